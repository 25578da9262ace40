// The shortcut keys of txtMain's KeyDown: the window width in twips, Escape
// hiding the strip, and Ctrl+N/O/S/A running the menu's commands; the letters
// without Ctrl are typed.
#include "stripFixture.h"

#include "menu/frmMenu.h"
#include "platform/scriptedSeams.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class tst_shortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void width_data();
    void width();
    void widthInTwipsIsNotRounded();
    void escapeHidesOnlyWhenVisible();
    void ctrlSRewritesAnUnchangedTitledFile();
    void ctrlARunsSaveAsAndSelectsNothing();
    void ctrlNStartsANewDocument();
    void ctrlORunsOpen();
    void lettersWithoutCtrlAreTyped();

private:
    QTemporaryDir dir;
    std::optional<platform::ScriptedSeams> m_seams;
};

void tst_shortcuts::initTestCase()
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QVERIFY(dir.isValid());
}

void tst_shortcuts::init()
{
    m_seams.emplace();
}

void tst_shortcuts::cleanup()
{
    frmMenu::Unload();
    m_seams.reset();
}

void tst_shortcuts::width_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("after");
    QTest::newRow("Ctrl+Right widens") << int(Qt::Key_Right) << 5370.f << 5470.f;
    QTest::newRow("Ctrl+Right at 101") << int(Qt::Key_Right) << 101.f << 201.f;
    QTest::newRow("Ctrl+Right at 100 does nothing") << int(Qt::Key_Right) << 100.f << 100.f;
    QTest::newRow("Ctrl+Right at 40 does nothing") << int(Qt::Key_Right) << 40.f << 40.f;
    QTest::newRow("Ctrl+Left narrows") << int(Qt::Key_Left) << 5370.f << 5270.f;
    QTest::newRow("Ctrl+Left at 660") << int(Qt::Key_Left) << 660.f << 560.f;
    QTest::newRow("Ctrl+Left at 641") << int(Qt::Key_Left) << 641.f << 541.f;
    QTest::newRow("Ctrl+Left at 640 does nothing") << int(Qt::Key_Left) << 640.f << 640.f;
}

// The key is always stopped: the caret stays where it was, in the same line.
void tst_shortcuts::width()
{
    QFETCH(int, key);
    QFETCH(float, before);
    QFETCH(float, after);
    Strip strip({u"ab"_s, u"abcd"_s, u"cd"_s}, 1);
    strip.form->setWidth(before);
    for (int caret : {0, 2, 4}) {
        strip.form->setWidth(before);
        strip.box->setSelStart(caret);
        QTest::keyClick(strip.box, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(strip.form->Width(), after);
        QCOMPARE(strip.box->Width(), qMax(0.f, after - 540.f));
        QCOMPARE(strip.box->SelStart(), caret);
        QCOMPARE(mdlPublic::intLine, 1);
        QCOMPARE(strip.label(), u"2"_s);
    }
}

void tst_shortcuts::widthInTwipsIsNotRounded()
{
    Strip strip;
    strip.form->setWidth(5377);
    QTest::keyClick(strip.box, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(strip.box, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(strip.box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(strip.form->Width(), 5277.f);
}

void tst_shortcuts::escapeHidesOnlyWhenVisible()
{
    Strip strip({u"ab"_s});
    frmMenu* menu = frmMenu::instance();
    mdlPublic::udtOptions.window = 0;
    menu->ShowOptions();
    QTest::keyClick(strip.box, Qt::Key_Escape);
    QVERIFY(!strip.form->isVisible());
    QVERIFY(menu->mnuMenuWindowSub[2]->isChecked());
    QVERIFY(!menu->mnuMenuWindowSub[0]->isChecked());

    mdlPublic::udtOptions.window = 0;
    menu->ShowOptions();
    QTest::keyClick(strip.box, Qt::Key_Escape); // hidden: nothing
    QVERIFY(menu->mnuMenuWindowSub[0]->isChecked());
    QVERIFY(!menu->mnuMenuWindowSub[2]->isChecked());
    QCOMPARE(strip.box->Text(), u"ab"_s);
}

void tst_shortcuts::ctrlSRewritesAnUnchangedTitledFile()
{
    const QString path = dir.filePath(u"saved.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old contents");
    f.close();
    Strip strip({u"ab"_s, u"cd"_s});
    mdlPublic::SetFileName(path);
    mdlPublic::blnChanged = kFalse;
    QTest::keyClick(strip.box, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(platform::MessageBoxScript::shown().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("ab\r\ncd\r\n"));
    QCOMPARE(strip.box->Text(), u"ab"_s);
}

void tst_shortcuts::ctrlARunsSaveAsAndSelectsNothing()
{
    const QString path = dir.filePath(u"saveas.txt"_s);
    Strip strip({u"abc"_s});
    strip.box->setSelStart(1);
    platform::FileDialogScript::answer(path);
    QTest::keyClick(strip.box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(platform::FileDialogScript::requests().size(), 1);
    QCOMPARE(platform::FileDialogScript::requests().first().kind, platform::FileDialogRequest::Save);
    QCOMPARE(strip.box->SelText(), QString());
    QCOMPARE(strip.box->SelStart(), 1);
    QCOMPARE(strip.box->Text(), u"abc"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("abc\r\n"));
}

void tst_shortcuts::ctrlNStartsANewDocument()
{
    Strip strip({u"ab"_s, u"cd"_s}, 1);
    QTest::keyClick(strip.box, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(mdlPublic::vntLines, LineArray{QString()});
    QCOMPARE(strip.box->Text(), QString());
    QCOMPARE(strip.label(), u"1"_s);
}

void tst_shortcuts::ctrlORunsOpen()
{
    Strip strip({u"ab"_s});
    QTest::keyClick(strip.box, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(platform::FileDialogScript::requests().size(), 1);
    QCOMPARE(platform::FileDialogScript::requests().first().kind, platform::FileDialogRequest::Open);
    QCOMPARE(strip.box->Text(), u"ab"_s); // cancelled
}

void tst_shortcuts::lettersWithoutCtrlAreTyped()
{
    Strip strip({QString()});
    for (Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_A})
        QTest::keyClick(strip.box, key);
    QTest::keyClick(strip.box, Qt::Key_A, Qt::ShiftModifier);
    QCOMPARE(strip.box->Text().toLower(), u"nosaa"_s);
    QVERIFY(platform::FileDialogScript::requests().isEmpty());
    QCOMPARE(mdlPublic::blnChanged, kTrue);
}

QTEST_MAIN(tst_shortcuts)
#include "tst_shortcuts.moc"
