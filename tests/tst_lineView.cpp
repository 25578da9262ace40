// ShowLine, the write-back, the changed flag and the paste split, through the
// real txtMain and its Change event.
#include "stripFixture.h"

#include "platform/scriptedSeams.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_lineView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showLineNeverMarksChanged();
    void typingMarksChanged_data();
    void typingMarksChanged();
    void paste_data();
    void paste();
    void pasteSplitsAgainAfterASplit();
    void writeBack();
    void saveGateTakesTheComposition();
};

void tst_lineView::initTestCase()
{
    // Static, so that the directory lasts as long as the program. A plain local would delete it
    // when this function returns, with the variable still pointing there.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

void tst_lineView::showLineNeverMarksChanged()
{
    Strip strip({u"ab"_s, u"cd\r\nef"_s});
    // Cleared after the strip is built, so only the ShowLine calls below could set it.
    mdlPublic::blnChanged = kFalse;
    for (const QString& line : {u"cd"_s, u"cd\r\nef"_s, QString(), u"x\ry"_s}) {
        mdlPublic::ShowLine(line);
        // The box must give back each text unaltered, with its CR LF or lone CR, because this text
        // is what a write-back stores.
        QCOMPARE(strip.box->Text(), line);
        QCOMPARE(strip.box->SelStart(), 0);
    }
    QCOMPARE(mdlPublic::blnChanged, kFalse);
    QCOMPARE(mdlPublic::vntLines.size(), 2); // a CR LF shown is not split
}

// The caret stands between "a" and "b": Z gives "azb", Backspace takes the "a" and Delete takes
// the "b".
void tst_lineView::typingMarksChanged_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("a letter") << int(Qt::Key_Z) << u"azb"_s;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << u"b"_s;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << u"a"_s;
}

void tst_lineView::typingMarksChanged()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    Strip strip({u"ab"_s});
    strip.box->setSelStart(1);
    QTest::keyClick(strip.box, Qt::Key(key));
    QCOMPARE(strip.box->Text(), text);
    QCOMPARE(mdlPublic::blnChanged, kTrue);
    QCOMPARE(mdlPublic::vntLines, LineArray{u"ab"_s}); // typing changes the box only
}

// Pasted into "xy" of the document "xy", "z", at `caret`.
void tst_lineView::paste_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("after");

    // The text before the caret joins the first piece and the text after it joins the last: x + a,
    // then b + y.
    QTest::newRow("CR LF inside") << u"a\r\nb"_s << 1 << QStringList{u"xa"_s, u"by"_s, u"z"_s};
    QTest::newRow("LF, this platform's line break") << u"a\nb"_s << 1 << QStringList{u"xa"_s, u"by"_s, u"z"_s};
    // A break at the very end still starts a new line, here an empty one, since nothing follows
    // the caret.
    QTest::newRow("CR LF at the end") << u"a\r\n"_s << 2 << QStringList{u"xya"_s, u""_s, u"z"_s};
    QTest::newRow("LF at the end") << u"a\n"_s << 2 << QStringList{u"xya"_s, u""_s, u"z"_s};
    QTest::newRow("two CR LF in a row") << u"a\r\n\r\nb"_s << 1 << QStringList{u"xa"_s, u""_s, u"by"_s, u"z"_s};
    QTest::newRow("two LF in a row") << u"a\n\nb"_s << 1 << QStringList{u"xa"_s, u""_s, u"by"_s, u"z"_s};
    QTest::newRow("a lone CR stays inside") << u"a\rb"_s << 1 << QStringList{u"xa\rby"_s, u"z"_s};
    // Only the CR directly before the LF belongs to the break. The first one stays as the last
    // character of "xa\r".
    QTest::newRow("CR before CR LF") << u"a\r\r\nb"_s << 1 << QStringList{u"xa\r"_s, u"by"_s, u"z"_s};
    QTest::newRow("no break") << u"ab"_s << 1 << QStringList{u"xaby"_s, u"z"_s};
}

void tst_lineView::paste()
{
    QFETCH(QString, clip);
    QFETCH(int, caret);
    QFETCH(QStringList, after);

    Strip strip({u"xy"_s, u"z"_s});
    strip.box->setSelStart(caret);
    QApplication::clipboard()->setText(clip);
    QTest::keyClick(strip.box, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(strip.document(), after);
    // The strip stays on the first piece after a split, so neither the index nor the number shown
    // changes.
    QCOMPARE(mdlPublic::intLine, 0);
    QCOMPARE(strip.label(), u"1"_s);
    QCOMPARE(mdlPublic::blnChanged, kTrue);
    // The document starts with two lines, so more than two means that the paste was split. Without
    // a split the store isn't compared, as the new text may still be in the box only.
    if (after.size() > 2) { // split: the store holds the pieces, the box the first
        QCOMPARE(mdlPublic::vntLines, LineArray(after));
        QCOMPARE(strip.box->SelStart(), 0);
    }
}

void tst_lineView::pasteSplitsAgainAfterASplit()
{
    Strip strip({u"xy"_s});
    strip.box->setSelStart(1);
    QApplication::clipboard()->setText(u"a\nb"_s);
    QTest::keyClick(strip.box, Qt::Key_V, Qt::ControlModifier);
    // Cleared after the split, so that the next key must set it again. This shows that the box's
    // Change event still works after a split.
    mdlPublic::blnChanged = kFalse;
    QTest::keyClick(strip.box, Qt::Key_Q);
    QCOMPARE(mdlPublic::blnChanged, kTrue);
    QTest::keyClick(strip.box, Qt::Key_V, Qt::ControlModifier);
    // The first paste leaves "xa" and "by" with the caret at 0. Typing q gives "qxa" with the
    // caret after the q, and the second paste splits that into "qa" and "bxa", in front of "by".
    QCOMPARE(strip.document(), (QStringList{u"qa"_s, u"bxa"_s, u"by"_s}));
}

void tst_lineView::writeBack()
{
    Strip strip({u"ab"_s, u"cd"_s}, 1);
    QTest::keyClicks(strip.box, u"q"_s);
    QCOMPARE(mdlPublic::vntLines.at(1), u"cd"_s);
    mdlPublic::WriteBack();
    QCOMPARE(mdlPublic::vntLines, (LineArray{u"ab"_s, u"qcd"_s}));
}

// Closing or saving while an input method composes: the composition is in
// the text the save gate reads, and the box composes no more.
void tst_lineView::saveGateTakesTheComposition()
{
    Strip strip({ u"漢字"_s, u"b"_s });
    strip.box->setSelStart(2);
    // Carries only composing text and commits nothing, so without further steps the characters
    // would not be part of the box's text.
    QInputMethodEvent preedit(u"へんかん"_s, {});
    QApplication::sendEvent(strip.box, &preedit);
    QVERIFY(strip.box->isComposing());
    platform::ScriptedSeams seams; // the save question is cancelled
    // False because the question was cancelled. The composition is taken in all the same and stays
    // in both the store and the box, so cancelling loses nothing that was typed.
    QCOMPARE(mdlPublic::SaveCheck(kFalse, kFalse), kFalse);
    QCOMPARE(platform::MessageBoxScript::shown().size(), 1);
    QVERIFY(!strip.box->isComposing());
    QCOMPARE(mdlPublic::vntLines.at(0), u"漢字へんかん"_s);
    QCOMPARE(strip.box->Text(), u"漢字へんかん"_s);
}

QTEST_MAIN(tst_lineView)
#include "tst_lineView.moc"
