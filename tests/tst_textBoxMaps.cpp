// The text box's pure mappings as tables: key codes, character codes, the
// shown symbols and back, pasted line breaks, shift masks and button values.
#include "editor/textBoxMaps.h"

#include <QTest>

using namespace Qt::StringLiterals;
using textBoxMaps::KeyStroke;

// Calls the mapping functions directly with plain values, with no box or window, so a failure here
// lies in a table and not in the event handling that tst_textBox covers.
class tst_textBoxMaps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyCodes_data();
    void keyCodes();
    void shownAndBack_data();
    void shownAndBack();
    void pastedBreaks_data();
    void pastedBreaks();
    void masks();
};

// text is what the key event carries. keyCode goes by the key and its keypad flag, charCode mostly
// by the text, and a charCode of 0 means the key gives no character.
void tst_textBoxMaps::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("charCode");
    const Qt::KeyboardModifiers none;
    QTest::newRow("a") << int(Qt::Key_A) << none << u"a"_s << 65 << 97;
    QTest::newRow("shift+z") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"Z"_s << 90 << 90;
    QTest::newRow("ctrl+a") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"\x01"_s << 65 << 1;
    // The key event has no text in this case, so the character is 0, where Ctrl+A alone gives 1.
    QTest::newRow("ctrl+alt+a") << int(Qt::Key_A) << (Qt::ControlModifier | Qt::AltModifier) << QString() << 65 << 0;
    QTest::newRow("digit 5") << int(Qt::Key_5) << none << u"5"_s << 53 << 53;
    // The keypad flag alone tells the two fives apart: 101 here and 53 in the main row, with the
    // same character.
    QTest::newRow("keypad 5") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << u"5"_s << 101 << 53;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << QString() << 112 << 0;
    // The function keys run on without a gap from F1 at 112: 112 + 23 = 135.
    QTest::newRow("F24") << int(Qt::Key_F24) << none << QString() << 135 << 0;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << u"\b"_s << 8 << 8;
    QTest::newRow("return") << int(Qt::Key_Return) << none << u"\r"_s << 13 << 13;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << u"\r"_s << 13
                                  << 13;
    QTest::newRow("escape") << int(Qt::Key_Escape) << none << u"\x1b"_s << 27 << 27;
    QTest::newRow("left") << int(Qt::Key_Left) << none << QString() << 37 << 0;
    // The event does carry a character, 0x7F, but Delete must report none.
    QTest::newRow("delete") << int(Qt::Key_Delete) << none << u"\x7f"_s << 46 << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << none << u"+"_s << 187 << 43;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << Qt::KeyboardModifiers(Qt::KeypadModifier) << u"+"_s << 107
                                 << 43;
    QTest::newRow("yen") << int(Qt::Key_yen) << none << u"¥"_s << 220 << 0xA5;
    // An unknown key that brings text gets 229; without text, as in the last row, it gets 255.
    QTest::newRow("input method key") << int(Qt::Key_unknown) << none << u"あ"_s << 229 << 0x3042;
    QTest::newRow("henkan") << int(Qt::Key_Henkan) << none << QString() << 28 << 0;
    QTest::newRow("zenkaku/hankaku") << int(Qt::Key_Zenkaku_Hankaku) << none << QString() << 244 << 0;
    QTest::newRow("AltGr") << int(Qt::Key_AltGr) << none << QString() << 18 << 0;
    QTest::newRow("volume up") << int(Qt::Key_VolumeUp) << none << QString() << 175 << 0;
    // No command matches it, but KeyDown still runs for it.
    QTest::newRow("no code, no text") << int(Qt::Key_unknown) << none << QString() << 255 << 0;
}

void tst_textBoxMaps::keyCodes()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    const KeyStroke stroke { key, modifiers, text };
    // QTEST compares with the column of that name in the current row, so the expected values need
    // no QFETCH.
    QTEST(textBoxMaps::designKeyCode(stroke), "keyCode");
    QTEST(textBoxMaps::characterCode(stroke), "charCode");
}

// The way back is only partly an inverse: U+2029 becomes LF again, while the other symbols stay
// symbols. Which of them stand for a real CR or NUL cannot be told from the shown text, so the box
// has to know it by other means.
void tst_textBoxMaps::shownAndBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("back"); // what reading the shown text gives
    QTest::newRow("plain") << u"abc あ"_s << u"abc あ"_s << u"abc あ"_s;
    QTest::newRow("LF") << u"a\nb"_s << u"a\u2029b"_s << u"a\nb"_s;
    QTest::newRow("CR") << u"a\rb"_s << u"a\u240Db"_s << u"a\u240Db"_s;
    QTest::newRow("NUL") << QString(QChar(0)) << u"\u2400"_s << u"\u2400"_s;
    QTest::newRow("line separator") << u"\u2028"_s << u"\u2424"_s << u"\u2424"_s;
    QTest::newRow("paragraph separator") << u"\u2029"_s << u"\u00B6"_s << u"\u00B6"_s;
    QTest::newRow("frame marks") << u"\uFDD0\uFDD1"_s << u"\uFFFD\uFFFD"_s << u"\uFFFD\uFFFD"_s;
}

// One unit for one unit, so positions in the shown text are positions in the text.
void tst_textBoxMaps::shownAndBack()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(textBoxMaps::displayText(text), shown);
    // toRealText() changes its argument in place, so it gets a copy.
    QString back = shown;
    textBoxMaps::toRealText(back);
    QTEST(back, "back");
}

void tst_textBoxMaps::pastedBreaks_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("inBox");
    QTest::newRow("LF") << u"a\nb"_s << u"a\r\nb"_s;
    QTest::newRow("leading LF") << u"\na"_s << u"\r\na"_s;
    QTest::newRow("CR LF stays") << u"a\r\nb"_s << u"a\r\nb"_s;
    QTest::newRow("lone CR stays") << u"a\rb"_s << u"a\rb"_s;
    // The LF before the second one is no CR, so each gets its own: two units become four.
    QTest::newRow("two LF") << u"\n\n"_s << u"\r\n\r\n"_s;
}

void tst_textBoxMaps::pastedBreaks()
{
    QFETCH(QString, pasted);
    QTEST(textBoxMaps::withCrLf(pasted), "inBox");
}

// The shift mask adds 1, 2 and 4 to 7, and keypad and Meta count for nothing. Buttons are 1 for
// left, 2 for right and 4 for middle, so left with middle gives 5, and the back button is ignored.
void tst_textBoxMaps::masks()
{
    QCOMPARE(textBoxMaps::shiftMask(Qt::NoModifier), 0);
    QCOMPARE(textBoxMaps::shiftMask(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    QCOMPARE(textBoxMaps::shiftMask(Qt::ControlModifier | Qt::KeypadModifier | Qt::MetaModifier), 2);
    QCOMPARE(textBoxMaps::buttonValue(Qt::NoButton), 0);
    QCOMPARE(textBoxMaps::buttonValue(Qt::LeftButton | Qt::MiddleButton), 5);
    QCOMPARE(textBoxMaps::buttonValue(Qt::RightButton | Qt::BackButton), 2);
}

// No widget is involved, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_textBoxMaps)
#include "tst_textBoxMaps.moc"
