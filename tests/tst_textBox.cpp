// The text box contract of txtMain on its own: text given back exactly, the
// Change event, KeyDown/KeyPress, drops, the input method, one row shown, and
// the edit-control row queries (also on scripted rows).
#include "editor/TextBox.h"
#include "platform/editControl.h"
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

using namespace Qt::StringLiterals;
using platform::EM_GETLINECOUNT;
using platform::EM_LINEFROMCHAR;
using platform::EM_LINEINDEX;
using platform::SendMessageA;

namespace {

// Records every event; stops the keys and characters it is told to.
class Recorder : public TextBoxEvents {
public:
    explicit Recorder(TextBox* box) : m_box(box) {}
    // Text and caret are read while the event runs, so a test can check the state a handler would
    // see and not only the state left afterwards. Entry i of carets belongs to entry i of changes.
    void txtMain_Change() override
    {
        changes << m_box->Text();
        carets << m_box->SelStart();
    }
    // KeyCode is a reference and works both ways: the code is recorded first, then set to 0 when
    // it equals stopKey. A stopped key therefore still shows up in keyDowns.
    void txtMain_KeyDown(int& KeyCode, int Shift) override
    {
        keyDowns << QPair<int, int>(KeyCode, Shift);
        if (KeyCode == stopKey)
            KeyCode = 0;
    }
    // Works like txtMain_KeyDown, but one step later and by character: setting KeyAscii to 0 drops
    // the character although its key was let through.
    void txtMain_KeyPress(int& KeyAscii) override
    {
        keyPresses << KeyAscii;
        if (KeyAscii == dropChar)
            KeyAscii = 0;
    }
    void txtMain_MouseUp(int Button, int Shift, float, float) override { mouseUps << QPair<int, int>(Button, Shift); }
    void txtMain_OLEDragDrop(const QStringList& files) override { drops << files; }

    QStringList changes;
    QList<int> carets;
    QList<QPair<int, int>> keyDowns;
    QList<int> keyPresses;
    QList<QPair<int, int>> mouseUps;
    QList<QStringList> drops;
    // -1 switches the stop off, as none of the key codes or characters the tests expect is
    // negative. The same holds for dropChar.
    int stopKey = -1;
    int dropChar = -1;

private:
    TextBox* m_box;
};

// Rows given by a test instead of a layout.
class ScriptedRows : public platform::EditControl {
public:
    QString text;
    // Character index at which each row starts, in UTF-16 units and not in bytes. The default is a
    // single row starting at 0, which is also what an empty box has.
    QList<int> starts{0};
    int selStart = 0;
    int caret = 0;
    QString editText() const override { return text; }
    int editRowCount() const override { return int(starts.size()); }
    // value() gives 0 for a row outside the list, so this cannot tell a missing row from the first
    // one. The -1 the tests expect past the last row has to come from a check against
    // editRowCount().
    int editRowStart(int row) const override { return starts.value(row); }
    int editSelectionStart() const override { return selStart; }
    int editCaret() const override { return caret; }
};

// The byte offset of every display row's start.
QList<qintptr> rowStarts(const TextBox* box)
{
    // For ASCII text the byte offsets equal the character indexes, so tests with such text can
    // compare them with positions in the string. Japanese text takes two bytes for most
    // characters.
    QList<qintptr> starts;
    const qintptr n = SendMessageA(box->hWnd(), EM_GETLINECOUNT, 0, 0);
    for (qintptr row = 0; row < n; ++row)
        starts << SendMessageA(box->hWnd(), EM_LINEINDEX, row, 0);
    return starts;
}

} // namespace

// QtTest calls init() and cleanup() around each test function and also around each data row, so
// every row starts with an empty box and a recorder without entries. Counts such as changes.size()
// rely on this.
class tst_textBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void textComesBackExactly_data();
    void textComesBackExactly();
    void editsNextToSymbolsKeepTheText();
    void editsAcrossLfKeepTheText_data();
    void editsAcrossLfKeepTheText();
    void lfRowsAndTheCaretsRow();
    void changeOncePerChange();
    void keyCodesAndShiftMask_data();
    void keyCodesAndShiftMask();
    void keysWithoutCharacterReachKeyDown_data();
    void keysWithoutCharacterReachKeyDown();
    void stoppedKeysAndDroppedCharacters();
    void enterNeverBreaksAndCtrlANeverSelects();
    void selectionAndSelText();
    void copyGivesTheRealText();
    void pasteBreaksBecomeCrLf();
    void dropsOnlyFiles();
    void mouseUpAfterThePlacedCaret();
    void inputMethodOwnsKeysWhileComposing();
    void compositionShowsItsRow();
    void showsTheCaretsRow();
    void emptyBoxRows();
    void rowsFollowFontAndWidth();
    void scriptedRows_data();
    void scriptedRows();

private:
    // The box is a child of window and is deleted with it. The recorder has no parent, so
    // cleanup() deletes it separately.
    TextBox* box = nullptr;
    Recorder* events = nullptr;
    QWidget* window = nullptr;
};

void tst_textBox::initTestCase()
{
    // Static, so that the directory lasts as long as the process. A local one would be removed
    // when this function returns, and XDG_CONFIG_HOME would name a directory that is gone for all
    // the tests that follow.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

void tst_textBox::init()
{
    window = new QWidget;
    box = new TextBox(window);
    // Wide enough for ten x and 2 pixels more, which is less than an eleventh needs. Tests count
    // on this: 25 x wrap into rows of 10, 10 and 5.
    box->resize(QFontMetrics(box->font()).horizontalAdvance(QString(10, u'x')) + 2, 20);
    events = new Recorder(box);
    box->setEvents(events);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    box->setFocus();
}

void tst_textBox::cleanup()
{
    // The window goes first and takes the box with it, so the recorder the box was given is still
    // alive while the box is being destroyed.
    delete window;
    delete events;
}

void tst_textBox::textComesBackExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("lone CR") << u"a\rb"_s;
    QTest::newRow("lone LF") << u"a\nb"_s;
    QTest::newRow("CR LF") << u"\r\n"_s;
    QTest::newRow("line separator") << u"a\u2028b"_s;
    QTest::newRow("paragraph separator") << u"\u2029"_s;
    // The _s literal takes its length from the array, so the NUL stays inside a string of three
    // characters. A conversion from a plain pointer would stop at it and leave only "a".
    QTest::newRow("NUL") << QString(u"a\0b"_s);
    // QTextDocument uses U+FDD0 and U+FDD1 itself as the marks of a frame's begin and end, and
    // toPlainText() turns them into line feeds. As part of the text they must come back unchanged.
    QTest::newRow("frame marks") << u"\uFDD0x\uFDD1"_s;
    // These are ordinary characters when the text itself holds them, so Text() must not take them
    // for a CR, a LF or a paragraph separator that is merely shown that way.
    QTest::newRow("the symbols themselves") << u"\u240D\u240A\u00B6"_s;
    // toPlainText() would return the NBSP as a plain space, so this row fails if the text is read
    // back that way.
    QTest::newRow("tab, NBSP, Japanese") << u"\tａ\u00A0漢字"_s;
}

void tst_textBox::textComesBackExactly()
{
    QFETCH(QString, text);
    // Typing first leaves the caret at 3 and text in the box, so the checks below show that
    // setText() replaces the old content and moves the caret back to 0.
    box->setSelStart(0);
    typeText(box, u"old"_s);
    box->setText(text);
    QCOMPARE(box->Text(), text);
    QCOMPARE(box->SelStart(), 0);
    QCOMPARE(box->SelText(), QString());
    // A LF is a block separator; every other break is one symbol.
    QCOMPARE(box->document()->blockCount(), 1 + text.count(u'\n'));
    // Equal sizes mean that one UTF-16 unit of text takes one position in the document, so a caret
    // position is also an index into Text(). For "\r\n" that is one symbol and one block
    // separator: size 2, two blocks.
    QCOMPARE(box->document()->toRawText().size(), text.size());
}

void tst_textBox::editsNextToSymbolsKeepTheText()
{
    box->setText(u"a\rb\nc"_s);
    box->setSelStart(2);
    typeText(box, u"\u240D"_s); // the symbol itself, typed right after a real CR
    QCOMPARE(box->Text(), u"a\r\u240Db\nc"_s);
    // The caret stands at 3, after the typed symbol. The first Backspace removes that symbol and
    // the second the real CR, although the two look alike in the box; the caret ends at 1, between
    // a and b.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->Text(), u"ab\nc"_s);
    // Right moves the caret from 1 to 2, behind the b, so that Delete hits the LF and joins the
    // two blocks.
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->Text(), u"abc"_s);
    box->selectAll();
    box->cut();
    QCOMPARE(box->Text(), QString());
}

enum class LfEdit { SetText, SetSelText, Paste, Backspace, Delete, Type, Cut };
Q_DECLARE_METATYPE(LfEdit)

// Each way the text changes, at and across a LF (a block separator inside).
void tst_textBox::editsAcrossLfKeepTheText_data()
{
    QTest::addColumn<QString>("text");
    // anchor and caret are positions in text, counted in UTF-16 units; equal values mean no
    // selection.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<LfEdit>("edit");
    QTest::addColumn<QString>("with"); // set, pasted or typed
    QTest::addColumn<QString>("expected");

    QTest::newRow("setText with LFs") << u"x"_s << 0 << 0 << LfEdit::SetText << u"\na\n\nb\n"_s << u"\na\n\nb\n"_s;
    QTest::newRow("setSelText puts a LF in") << u"ab"_s << 1 << 1 << LfEdit::SetSelText << u"\n"_s << u"a\nb"_s;
    // The selection from 1 to 4 is "\nb\n", so both LFs go. The new paragraph separator and CR
    // must not start a block: the expected text has no LF, and the test wants a block count of 1.
    QTest::newRow("setSelText over a LF") << u"a\nb\nc"_s << 1 << 4 << LfEdit::SetSelText << u"\u2029\r"_s
                                          << u"a\u2029\rc"_s;
    // Position 2 lies between the two LFs. The pasted LF becomes CR LF while the LFs already there
    // stay as they are; setSelText() two rows up keeps its LF plain.
    QTest::newRow("paste between LFs") << u"a\n\nb"_s << 2 << 2 << LfEdit::Paste << u"p\nq"_s << u"a\np\r\nq\nb"_s;
    QTest::newRow("Backspace deletes the LF") << u"ab\ncd"_s << 3 << 3 << LfEdit::Backspace << QString() << u"abcd"_s;
    QTest::newRow("Backspace before the LF") << u"ab\ncd"_s << 2 << 2 << LfEdit::Backspace << QString() << u"a\ncd"_s;
    QTest::newRow("Delete deletes the LF") << u"ab\ncd"_s << 2 << 2 << LfEdit::Delete << QString() << u"abcd"_s;
    QTest::newRow("Delete a selection across LFs") << u"a\nb\nc"_s << 0 << 4 << LfEdit::Delete << QString() << u"c"_s;
    QTest::newRow("typed over a LF") << u"a\nb"_s << 1 << 2 << LfEdit::Type << u"\u00B6"_s << u"a\u00B6b"_s;
    QTest::newRow("typed after a LF") << u"a\n"_s << 2 << 2 << LfEdit::Type << u"z"_s << u"a\nz"_s;
    QTest::newRow("cut across a LF, symbols kept") << u"\r\n\u2029\n"_s << 1 << 3 << LfEdit::Cut << QString()
                                                   << u"\r\n"_s;
}

void tst_textBox::editsAcrossLfKeepTheText()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(LfEdit, edit);
    QFETCH(QString, with);
    QFETCH(QString, expected);
    box->setText(text);
    QTextCursor c = box->textCursor();
    c.setPosition(anchor);
    c.setPosition(caret, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    // Read before the edit, because cut() removes the selection that the clipboard is compared
    // with.
    const QString selected = box->SelText();
    switch (edit) {
    case LfEdit::SetText: box->setText(with); break;
    case LfEdit::SetSelText: box->setSelText(with); break;
    case LfEdit::Paste:
        QApplication::clipboard()->setText(with);
        box->paste();
        break;
    case LfEdit::Backspace: QTest::keyClick(box, Qt::Key_Backspace); break;
    case LfEdit::Delete: QTest::keyClick(box, Qt::Key_Delete); break;
    case LfEdit::Type: typeText(box, with); break;
    case LfEdit::Cut:
        box->cut();
        QCOMPARE(QApplication::clipboard()->text(), selected);
        break;
    }
    QCOMPARE(box->Text(), expected);
    // The last Change event must already have carried the final text; a handler that only listens
    // to events would otherwise keep an outdated copy.
    QCOMPARE(events->changes.last(), expected);
    QCOMPARE(box->document()->blockCount(), 1 + expected.count(u'\n'));
    // What the document shows still maps back one to one.
    QString shown = box->document()->toRawText();
    // toRawText() gives U+2029 where a block ends. Both sides are brought to LF, so the comparison
    // does not depend on which of the two stands for a block's end.
    shown.replace(QChar(0x2029), u'\n');
    QCOMPARE(shown, TextBox::displayText(expected).replace(QChar(0x2029), u'\n'));
}

// A LF ends a display row; the rows run on across the blocks, and the box
// scrolls to the caret's row whichever block it is in.
void tst_textBox::lfRowsAndTheCaretsRow()
{
    // Three pixels less than the font's height, so no row fits completely and the box has to
    // scroll to the right one for the caret check below to hold.
    box->resize(box->width(), QFontMetrics(box->font()).height() - 3);
    box->setText(u"abc\n"_s + QString(25, u'x') + u"\n\nde"_s);
    // "abc" and its LF fill 0 to 3. The 25 x start at 4 and wrap at 14 and 24, with their LF at
    // 29. The empty line is the LF at 30, and "de" starts at 31.
    QCOMPARE(rowStarts(box), (QList<qintptr>{0, 4, 14, 24, 30, 31}));
    box->setSelStart(26);
    // -1 asks about the current position instead of a given one. Position 26 lies in the row that
    // starts at 24, the fourth, so its index is 3.
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEFROMCHAR, -1, 0), qintptr(3));
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEINDEX, -1, 0), qintptr(24));
    // The carets cover each kind of place: row starts, the end of a line at 3 and 29, the empty
    // line at 30 and the last block at 32. The final 1 makes the box scroll all the way back.
    for (int caret : {0, 3, 4, 20, 29, 30, 32, 1}) {
        box->setSelStart(caret);
        QCoreApplication::processEvents();
        const QRect r = box->cursorRect();
        QVERIFY2(r.top() >= -1 && r.top() < box->viewport()->height(), qPrintable(QString::number(caret)));
    }
    // A LF typed and deleted again: one block's rows change, the rest follow.
    box->setSelStart(6);
    box->setSelText(u"\n"_s);
    // The LF at 6 leaves two x in the row at 4. The other 23 start at 7 and wrap at 17 and 27, and
    // the rows of the following blocks move by one, from 30 and 31 to 31 and 32.
    QCOMPARE(rowStarts(box), (QList<qintptr>{0, 4, 7, 17, 27, 31, 32}));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(rowStarts(box), (QList<qintptr>{0, 4, 14, 24, 30, 31}));
    QCOMPARE(box->Text(), u"abc\n"_s + QString(25, u'x') + u"\n\nde"_s);
}

void tst_textBox::changeOncePerChange()
{
    box->setText(u"abc"_s);
    QCOMPARE(events->changes, QStringList{u"abc"_s});
    QCOMPARE(events->carets, QList<int>{0}); // already at 0 inside the event
    box->setText(u"abc"_s);
    QCOMPARE(events->changes.size(), 1); // the same text is no change
    box->setSelStart(1);
    box->setSelText(u"XY"_s);
    QCOMPARE(events->changes.last(), u"aXYbc"_s);
    QCOMPARE(events->carets.last(), 3);
    // Nothing is selected and nothing is put in, so the text stays the same and no event may come:
    // the count stays 2.
    box->setSelText(QString());
    QCOMPARE(events->changes.size(), 2);
    QTest::keyClick(box, Qt::Key_Q);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(events->changes, (QStringList{u"abc"_s, u"aXYbc"_s, u"aXYqbc"_s, u"aXYbc"_s}));
    QApplication::clipboard()->setText(u"p\nq"_s);
    box->paste();
    // The paste puts in several characters and a line break, yet raises a single event, the fifth.
    QCOMPARE(events->changes.size(), 5);
    QCOMPARE(events->changes.last(), u"aXYp\r\nqbc"_s);
}

void tst_textBox::keyCodesAndShiftMask_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("character"); // -1: no KeyPress

    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 37 << 0 << -1;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 38 << 0 << -1;
    QTest::newRow("Shift+Right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 39 << 1 << -1;
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << 40 << 2 << -1;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 13 << 0 << 13;
    // The keypad modifier has no bit in the shift mask, so this key looks exactly like Return to a
    // handler.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13 << 0 << 13;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << 8 << 0 << 8;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 46 << 0 << -1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 27 << 0 << 27;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 36 << 0 << -1;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << 35 << 0 << -1;
    QTest::newRow("a") << int(Qt::Key_A) << 0 << 65 << 0 << int('a');
    // The character is the control code of the letter: 83 - 64 = 19. The KeyDown code stays that
    // of the plain S key.
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << 83 << 2 << 19;
    // The mask adds Shift 1, Ctrl 2 and Alt 4, so Alt+Shift is 5. The character -2 matches neither
    // branch of the test, which leaves KeyPress unchecked for this row.
    QTest::newRow("Alt+Shift+Z") << int(Qt::Key_Z) << int(Qt::AltModifier | Qt::ShiftModifier) << 90 << 5 << -2;
}

// Keys that type nothing and that QTest has no character for: those of a
// Japanese keyboard, media keys, and keys the table has no code for.
void tst_textBox::keysWithoutCharacterReachKeyDown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("keyCode");
    QTest::newRow("Henkan") << int(Qt::Key_Henkan) << 28;
    QTest::newRow("Muhenkan") << int(Qt::Key_Muhenkan) << 29;
    QTest::newRow("Zenkaku_Hankaku") << int(Qt::Key_Zenkaku_Hankaku) << 244;
    QTest::newRow("VolumeUp") << int(Qt::Key_VolumeUp) << 175;
    QTest::newRow("without a code") << int(Qt::Key_Massyo) << 255;
}

void tst_textBox::keysWithoutCharacterReachKeyDown()
{
    QFETCH(int, key);
    QFETCH(int, keyCode);
    box->setText(u"abc"_s);
    // The empty text is given explicitly, as keyClick() would look up a character for the key.
    // Click sends press and release, and the single expected entry shows that the release raises
    // no KeyDown.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key(key), QString(), Qt::NoModifier);
    QCOMPARE(events->keyDowns, (QList<QPair<int, int>> { { keyCode, 0 } }));
    QCOMPARE(events->keyPresses, QList<int> {});
    QCOMPARE(box->Text(), u"abc"_s);
}

void tst_textBox::keyCodesAndShiftMask()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, keyCode);
    QFETCH(int, shift);
    QFETCH(int, character);
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!events->keyDowns.isEmpty()); // the modifier keys come first
    QCOMPARE(events->keyDowns.last(), (QPair<int, int>(keyCode, shift)));
    // For a character of 0 or more the whole list is compared, so for Ctrl+S the press of Ctrl
    // itself must not have raised a KeyPress.
    if (character == -1)
        QVERIFY(events->keyPresses.isEmpty());
    else if (character >= 0)
        QCOMPARE(events->keyPresses, QList<int>{character});
}

void tst_textBox::stoppedKeysAndDroppedCharacters()
{
    box->setText(u"abc"_s);
    events->stopKey = 39;
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(box->SelStart(), 0);
    QVERIFY(events->keyPresses.isEmpty());
    // 81 is the code of the Q key. Clearing it in KeyDown must also keep the letter from being
    // typed.
    events->stopKey = 81;
    QTest::keyClick(box, Qt::Key_Q);
    QCOMPARE(box->Text(), u"abc"_s);
    events->stopKey = -1;
    events->dropChar = int('w');
    QTest::keyClick(box, Qt::Key_W);
    QCOMPARE(box->Text(), u"abc"_s);
    // Backspace sends character 8 through KeyPress, and dropping that must stop the deletion too,
    // even though KeyDown let the key through.
    events->dropChar = 8;
    box->setSelStart(2);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->Text(), u"abc"_s);
    events->dropChar = -1;
    // With nothing stopped the keys work again: the caret goes from 2 to 3 and back to 2, and
    // Backspace deletes the b.
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(box->SelStart(), 3);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->Text(), u"ac"_s);
}

void tst_textBox::enterNeverBreaksAndCtrlANeverSelects()
{
    // Without a handler nobody clears the keys, so it is the box itself that has to refuse line
    // breaks and Ctrl+A. It also has to work with no events object set.
    box->setEvents(nullptr);
    box->setText(u"abcd"_s);
    box->setSelStart(2);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->Text(), u"abcd"_s);
    QCOMPARE(box->document()->blockCount(), 1);
    QCOMPARE(box->SelText(), QString());
    QCOMPARE(box->SelStart(), 2);
}

void tst_textBox::selectionAndSelText()
{
    box->setText(u"a\rbcd"_s);
    QTextCursor c = box->textCursor();
    // Selected backwards, with the anchor at 4 and the caret at 1. SelStart() must give the lower
    // end, not the anchor.
    c.setPosition(4);
    c.setPosition(1, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    QCOMPARE(box->SelStart(), 1);
    QCOMPARE(box->SelText(), u"\rbc"_s);
    box->setSelText(u"\n"_s);
    QCOMPARE(box->Text(), u"a\nd"_s);
    QCOMPARE(box->SelStart(), 2);
    // Positions outside the text are clamped: 99 becomes the length of "a\nd", which is 3, and -5
    // becomes 0.
    box->setSelStart(99);
    QCOMPARE(box->SelStart(), 3);
    box->setSelStart(-5);
    QCOMPARE(box->SelStart(), 0);
}

void tst_textBox::copyGivesTheRealText()
{
    box->setText(u"x\ry\nz"_s);
    box->selectAll();
    box->copy();
    // The clipboard gets the characters of the text, not the symbols shown for them, and the LF is
    // not widened to CR LF on the way out as it is on a paste.
    QCOMPARE(QApplication::clipboard()->text(), u"x\ry\nz"_s);
}

void tst_textBox::pasteBreaksBecomeCrLf()
{
    const struct {
        QString clip, text;
    } cases[] = {
        {u"a\nb"_s, u"a\r\nb"_s},   {u"a\r\nb"_s, u"a\r\nb"_s}, {u"a\rb"_s, u"a\rb"_s},
        {u"\n\n"_s, u"\r\n\r\n"_s}, {u"a\r\r\n"_s, u"a\r\r\n"_s},
    };
    // Only a LF without a CR before it gets one. A lone CR stays, and in "a\r\r\n" the LF already
    // has its CR, so nothing is added. The box is emptied each time so that Text() is just the
    // paste.
    for (const auto& c : cases) {
        box->setText(QString());
        QApplication::clipboard()->setText(c.clip);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->Text(), c.text);
    }
}

namespace {
// A drag that enters the box and is dropped on it, as the window system
// delivers it; whether the box took it.
bool dragAndDrop(QWidget* viewport, const QMimeData* data)
{
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A drop follows only on an accepted enter, so a refused drag ends here and no drop event is
    // sent.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}
} // namespace

void tst_textBox::dropsOnlyFiles()
{
    box->setText(u"ab"_s);
    QMimeData text;
    text.setText(u"dropped"_s);
    QVERIFY(!dragAndDrop(box->viewport(), &text));
    QCOMPARE(box->Text(), u"ab"_s);
    QVERIFY(events->drops.isEmpty());

    QMimeData files;
    // The web address between the two files must be left out, with the files kept in their order.
    // The text set alongside must not be inserted either.
    files.setUrls({QUrl::fromLocalFile(u"/tmp/one.txt"_s), QUrl(u"https://example.invalid/x"_s),
                   QUrl::fromLocalFile(u"/tmp/two.txt"_s)});
    files.setText(u"also text"_s);
    QVERIFY(dragAndDrop(box->viewport(), &files));
    QCOMPARE(events->drops, (QList<QStringList>{{u"/tmp/one.txt"_s, u"/tmp/two.txt"_s}}));
    QCOMPARE(box->Text(), u"ab"_s);
}

void tst_textBox::mouseUpAfterThePlacedCaret()
{
    box->setText(u"abc"_s);
    box->setSelStart(3);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(1, 5));
    // Buttons count 1 for left and 2 for right, and the second number is the same mask as for
    // keys: Ctrl 2, Shift 1. The click at x = 1 falls on the left edge of the a and moves the
    // caret from 3 to 0.
    QCOMPARE(events->mouseUps, (QList<QPair<int, int>>{{1, 2}}));
    QCOMPARE(box->SelStart(), 0);
    QTest::mouseClick(box->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(1, 5));
    QCOMPARE(events->mouseUps.last(), (QPair<int, int>(2, 1)));
}

void tst_textBox::inputMethodOwnsKeysWhileComposing()
{
    box->setText(u"ab"_s);
    box->setSelStart(2);
    // The composition is shown but is not yet part of the text, so Text() stays "ab". The keys
    // sent meanwhile must neither raise events nor move the caret.
    QInputMethodEvent preedit(u"か"_s, {});
    QApplication::sendEvent(box, &preedit);
    QVERIFY(box->isComposing());
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Left);
    QVERIFY(events->keyDowns.isEmpty());
    QVERIFY(events->keyPresses.isEmpty());
    QCOMPARE(box->Text(), u"ab"_s);

    // A commit's LF is a paste's line break.
    const qsizetype changes = events->changes.size();
    QInputMethodEvent commit;
    commit.setCommitString(u"漢\n字"_s);
    QApplication::sendEvent(box, &commit);
    QVERIFY(!box->isComposing());
    QCOMPARE(box->Text(), u"ab漢\r\n字"_s);
    QCOMPARE(events->changes.size(), changes + 1);
    QTest::keyClick(box, Qt::Key_Left);
    // This is the first KeyDown recorded in the test: once the commit has ended the composition,
    // keys reach the handler again.
    QCOMPARE(events->keyDowns.size(), 1);
}

// A composition running past the row the caret is on: the box shows the
// row of the composition's cursor and puts the candidate window there, and
// tells the input method about the shown row, not the whole line.
void tst_textBox::compositionShowsItsRow()
{
    box->resize(box->width(), QFontMetrics(box->font()).height());
    box->setText(QString(9, u'x'));
    box->setSelStart(9);
    // The composition starts at 9, so its cursor 12 is at 21 of the shown line, in the third row
    // of ten, and 25 is at 34, in the fourth. Going back to 3 makes the box scroll up again.
    for (int cursor : { 1, 12, 25, 3 }) {
        QInputMethodEvent preedit(QString(25, u'x'), { { QInputMethodEvent::Cursor, cursor, 1 } });
        QApplication::sendEvent(box, &preedit);
        QCoreApplication::processEvents();
        const QRect r = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(r.top() >= -1 && r.top() < box->height() / 2,
            qPrintable(QString::number(cursor) + u' ' + QString::number(r.top()) + u' '
                + QString::number(box->verticalScrollBar()->value())));
    }
    QInputMethodEvent commit;
    commit.setCommitString(u"y"_s);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->Text(), QString(9, u'x') + u'y');

    // 1440 characters in rows of about ten, so the size limit below fails if the input method is
    // given the whole line.
    const QString line = u"0123456789abcdefghijklmnopqrstuvwxyz"_s.repeated(40);
    box->setText(line);
    for (int caret : { 0, 5, 700, 1439 }) {
        // Selects the one character before the caret, or nothing at 0, to give the anchor a
        // position of its own.
        box->setSelection(caret - 1 > 0 ? caret - 1 : caret, caret);
        const int row = box->editRowOf(caret);
        const int start = box->editRowStart(row);
        const QString text = box->inputMethodQuery(Qt::ImSurroundingText).toString();
        QVERIFY(text.size() < 40);
        QCOMPARE(text, line.mid(start, text.size()));
        // The text given must end exactly where the next row starts; the second condition covers
        // the last row, which ends with the line.
        QVERIFY(box->editRowStart(row + 1) == start + text.size() || start + text.size() == line.size());
        QCOMPARE(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), caret - start);
        // Both positions count from the start of the shown row. If the selected character is on
        // the row before, the anchor is not in the given text and is clamped to 0.
        QCOMPARE(box->inputMethodQuery(Qt::ImAnchorPosition).toInt(), qMax(start, caret - 1) - start);
    }
}

void tst_textBox::showsTheCaretsRow()
{
    // Lower than a row, as a tall fallback font makes it in the strip.
    box->resize(box->width(), QFontMetrics(box->font()).height() - 3);
    box->setText(QString(25, u'x'));
    // With rows at 0, 10 and 20 these carets lie in rows 0, 1, 2 and 0, so the box has to scroll
    // down and up again.
    for (int caret : {0, 15, 25, 5}) {
        box->setSelStart(caret);
        QCoreApplication::processEvents();
        const QRect r = box->cursorRect();
        QVERIFY2(r.top() >= -1 && r.top() < box->viewport()->height(), qPrintable(QString::number(caret)));
    }
}

// The box keeps the shaped line between edits: a new font or width must still
// give the rows a box set up that way from the start has.
void tst_textBox::rowsFollowFontAndWidth()
{
    const QString line = u"日本語の文章 and words, "_s.repeated(6);
    box->setText(line);
    box->setSelStart(10);
    // An edit in the middle of the line, so that the rows checked below come from a changed line
    // and not from a fresh setText().
    typeText(box, u"かな"_s);
    const QString text = box->Text();
    const QList<qintptr> before = rowStarts(box);
    QVERIFY(before.size() > 2);

    QFont bigger = box->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    // Builds a second box with the same font, size and text and compares the row starts. A failed
    // check returns only from the lambda; the test is marked as failed but goes on to the next
    // step.
    const auto sameAsFresh = [&](const char* step) {
        TextBox fresh(window);
        fresh.setFont(box->font());
        fresh.resize(box->size());
        fresh.show();
        fresh.setText(text);
        QCOMPARE(box->Text(), text);
        QVERIFY2(rowStarts(box) == rowStarts(&fresh), step);
    };
    box->setFont(bigger);
    // Shows that the doubled font really changed the rows, so the comparison with the fresh box is
    // not made on the old layout.
    QVERIFY(rowStarts(box).size() > before.size());
    sameAsFresh("font");
    box->resize(box->width() * 3, box->height());
    sameAsFresh("width");
}

void tst_textBox::emptyBoxRows()
{
    box->setText(QString());
    QCOMPARE(SendMessageA(box->hWnd(), EM_GETLINECOUNT, 0, 0), qintptr(1));
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEFROMCHAR, -1, 0), qintptr(0));
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEINDEX, 0, 0), qintptr(0));
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEINDEX, -1, 0), qintptr(0));
    // An empty box has the one row 0, so row 1 is already past the end and gives -1.
    QCOMPARE(SendMessageA(box->hWnd(), EM_LINEINDEX, 1, 0), qintptr(-1));
}

void tst_textBox::scriptedRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("fromChar");  // EM_LINEFROMCHAR -1
    QTest::addColumn<int>("caretIndex"); // EM_LINEINDEX -1
    QTest::addColumn<QList<int>>("indexes"); // EM_LINEINDEX 0..n

    QTest::newRow("ASCII") << u"abcdefgh"_s << QList<int>{0, 3, 6} << 4 << 4 << 1 << 3 << QList<int>{0, 3, 6, -1};
    // Each of these characters takes two bytes in CP932, so the row starting at character 5 starts
    // at byte 10.
    QTest::newRow("double-byte") << u"あいうえおか"_s << QList<int>{0, 5} << 5 << 5 << 1 << 10 << QList<int>{0, 10, -1};
    // The two queries with -1 look at different ends: the selection starts at 1, in row 0, while
    // the caret at 4 is in row 2. Row 1 starts after 1 + 2 = 3 bytes and row 2 after another 1 +
    // 2, at 6.
    QTest::newRow("mixed, selection across rows") << u"aあbいc"_s << QList<int>{0, 2, 4} << 1 << 4 << 0 << 6
                                                  << QList<int>{0, 3, 6, -1};
    QTest::newRow("half-width katakana is one byte") << u"ｱｲｳｴｵ"_s << QList<int>{0, 3} << 4 << 4 << 1 << 3
                                                     << QList<int>{0, 3, -1};
    // The emoji is two UTF-16 units but becomes a single "?", so the row starting at index 2
    // starts at byte 1. Converting each unit by itself would give 2.
    QTest::newRow("outside CP932 counts as ?") << u"😀xy"_s << QList<int>{0, 2} << 3 << 3 << 1 << 1 << QList<int>{0, 1, -1};
}

void tst_textBox::scriptedRows()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, starts);
    QFETCH(int, selStart);
    QFETCH(int, caret);
    QFETCH(int, fromChar);
    QFETCH(int, caretIndex);
    QFETCH(QList<int>, indexes);
    ScriptedRows rows;
    rows.text = text;
    rows.starts = starts;
    rows.selStart = selStart;
    rows.caret = caret;
    QCOMPARE(SendMessageA(&rows, EM_GETLINECOUNT, 0, 0), qintptr(starts.size()));
    QCOMPARE(SendMessageA(&rows, EM_LINEFROMCHAR, -1, 0), qintptr(fromChar));
    QCOMPARE(SendMessageA(&rows, EM_LINEINDEX, -1, 0), qintptr(caretIndex));
    for (int i = 0; i < indexes.size(); ++i)
        QCOMPARE(SendMessageA(&rows, EM_LINEINDEX, i, 0), qintptr(indexes.at(i)));
    // Only -1 stands for the caret's row; another negative row is answered like one past the end.
    QCOMPARE(SendMessageA(&rows, EM_LINEINDEX, -2, 0), qintptr(-1));
}

QTEST_MAIN(tst_textBox)
#include "tst_textBox.moc"
