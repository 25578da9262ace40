// The strip's fonts and its row on a machine whose fonts the test chooses
// (its own font configuration, made before the application starts): DejaVu,
// which has no Japanese, and Noto CJK, taller than the designed row.
#include "stripFixture.h"

#include "window/stripFont.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

// Fontconfig sees only the fonts above; false when one is missing.
bool useOnlyTheTestsFonts(const QTemporaryDir& dir)
{
    for (const char* file : kFontFiles) {
        const QString path = QString::fromUtf8(file);
        if (!QFile::link(path, dir.filePath(path.section(u'/', -1))))
            return false;
    }
    QFile conf(dir.filePath(u"fonts.conf"_s));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.path().toUtf8() + "</dir><cachedir>"
        + dir.path().toUtf8() + "/cache</cachedir></fontconfig>\n");
    conf.close();
    qputenv("FONTCONFIG_FILE", conf.fileName().toUtf8());
    return true;
}

bool g_fontsReady = false;

} // namespace

class tst_stripFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pick_data();
    void pick();
    void rowKeepsItsHeightWhileTheFontFits();
    void stripGrowsToATallFont();
};

void tst_stripFont::initTestCase()
{
    QVERIFY2(g_fontsReady, "DejaVu and Noto CJK are needed (scripts/install-deps.sh test)");
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

void tst_stripFont::pick_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<bool>("fixedPitch");
    QTest::addColumn<QString>("family");
    QTest::newRow("a listed font without Japanese gives way")
        << QStringList { u"DejaVu Sans Mono"_s } << true << u"Noto Sans Mono CJK JP"_s;
    QTest::newRow("none listed is here: fixed pitch, made for Japanese")
        << QStringList { u"ＭＳ ゴシック"_s, u"IPAGothic"_s } << true << u"Noto Sans Mono CJK JP"_s;
    QTest::newRow("none listed is here: proportional, made for Japanese")
        << QStringList { u"IPAPGothic"_s } << false << u"Noto Sans CJK JP"_s;
    QTest::newRow("the first listed one that shows Japanese") << QStringList { u"IPAGothic"_s, u"DejaVu Sans"_s,
        u"Noto Sans CJK KR"_s, u"Noto Sans CJK JP"_s } << true << u"Noto Sans CJK KR"_s;
}

void tst_stripFont::pick()
{
    QFETCH(QStringList, families);
    QFETCH(bool, fixedPitch);
    QFETCH(QString, family);
    const QFont font = stripFont::pick(families, fixedPitch, 9);
    QCOMPARE(QFontInfo(font).family(), family);
    QVERIFY(stripFont::showsJapanese(font));
    QCOMPARE(font.pointSizeF(), 9.0);
}

void tst_stripFont::rowKeepsItsHeightWhileTheFontFits()
{
    QFont small(u"DejaVu Sans Mono"_s);
    small.setPointSizeF(5);
    QVERIFY(QFontMetricsF(small).height() < platform::twipsToPixels(195));
    QCOMPARE(stripFont::rowTwips(small), 195.0f);
    QFont tall(u"Noto Sans Mono CJK JP"_s);
    tall.setPointSizeF(9);
    const int pixels = qCeil(QFontMetricsF(tall).height());
    QVERIFY(pixels > platform::twipsToPixels(195));
    QCOMPARE(stripFont::rowTwips(tall), float(platform::pixelsToTwips(pixels)));
}

// Without IPAGothic the box takes Noto CJK, whose rows are taller than 195
// twips: the strip, the box and the line number are as high as a row, and
// the box shows the whole row, not its upper part.
void tst_stripFont::stripGrowsToATallFont()
{
    Strip s({ u"日本語の行"_s, u"二行目"_s });
    const QFont font = s.box->font();
    QVERIFY(stripFont::showsJapanese(font));
    const int row = qCeil(QFontMetricsF(font).height());
    QVERIFY(row > platform::twipsToPixels(195));
    QCOMPARE(s.form->height(), row);
    QCOMPARE(s.box->height(), row);
    QCOMPARE(s.form->lblLine->height(), row);
    QCOMPARE(s.box->viewport()->geometry().bottom(), s.box->height() - 1);
    const QRect caret = s.box->cursorRect();
    QVERIFY2(caret.top() >= -1 && caret.bottom() <= row, qPrintable(QString::number(caret.bottom())));
    QTest::keyClick(s.box, Qt::Key_Down);
    QCOMPARE(s.box->Text(), u"二行目"_s);
    QCOMPARE(s.form->height(), row);
}

int main(int argc, char** argv)
{
    QTemporaryDir fonts;
    g_fontsReady = fonts.isValid() && useOnlyTheTestsFonts(fonts);
    QApplication app(argc, argv);
    tst_stripFont test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stripFont.moc"
