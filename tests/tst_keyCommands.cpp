// The line keys through the real txtMain: moving, splitting and joining lines
// at the edges of the current line, wrapped rows, the changed flag and the label.
#include "stripFixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Each test builds a Strip from a list of lines and a current index, sends keys to its box and
// then compares the globals in mdlPublic with what the box and the label show. Those globals
// outlive a test, so a test has to begin with a Strip of its own and can't count on what the one
// before it left.
class tst_keyCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // QTest pairs a slot with its rows by name: lineKeys runs once for each row that lineKeys_data
    // adds, so the two have to be renamed together.
    void lineKeys_data();
    void lineKeys();
    void backspaceJoinKeepsSpaceOutOfTheStore();
    void negativeColumnStopsUpAndDown();
    void everyKeyRefreshesTheLabel_data();
    void everyKeyRefreshesTheLabel();
};

void tst_keyCommands::initTestCase()
{
    // Static, because QTemporaryDir deletes its directory when destroyed; as a plain local it
    // would be gone before the first test. initTestCase runs ahead of the other slots, so the
    // variable is set before any Strip exists.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

// Rows hold 10 characters. x25 = 25 'x': rows of 10, 10 and 5.
void tst_keyCommands::lineKeys_data()
{
    // The values of a row must follow these columns in order and in type. QTest rejects an enum in
    // an int column, hence the int(...) around the keys and modifiers below.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("lineAfter");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<bool>("changed");

    const QString x25(25, u'x');
    const QString two = u"0123456789abcdef"_s; // rows "0123456789", "abcdef"
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const QStringList abcd{u"ab"_s, u"cd"_s};

    QTest::newRow("Right at the end goes to the next line's start")
        << abcd << 0 << 2 << 2 << int(Qt::Key_Right) << none << abcd << 1 << 0 << false;
    QTest::newRow("Right inside the line moves one character")
        << abcd << 0 << 1 << 1 << int(Qt::Key_Right) << none << abcd << 0 << 2 << false;
    QTest::newRow("Right at the end of the last line stays")
        << abcd << 1 << 2 << 2 << int(Qt::Key_Right) << none << abcd << 1 << 2 << false;
    QTest::newRow("Right with a selection to the end leaves it to the box")
        << abcd << 0 << 0 << 2 << int(Qt::Key_Right) << none << abcd << 0 << 2 << false;
    QTest::newRow("Left at the start goes to the previous line's end")
        << abcd << 1 << 0 << 0 << int(Qt::Key_Left) << none << abcd << 0 << 2 << false;
    QTest::newRow("Left at the start of the first line stays")
        << abcd << 0 << 0 << 0 << int(Qt::Key_Left) << none << abcd << 0 << 0 << false;

    QTest::newRow("Up on the second row stays in the line")
        << QStringList{u"ab"_s, x25} << 1 << 15 << 15 << int(Qt::Key_Up) << none
        << QStringList{u"ab"_s, x25} << 1 << 5 << false;
    QTest::newRow("Ctrl+Up on the second row leaves the line")
        << QStringList{u"abcdefgh"_s, x25} << 1 << 13 << 13 << int(Qt::Key_Up) << ctrl
        << QStringList{u"abcdefgh"_s, x25} << 0 << 3 << false;
    // The line above is entered by its last row, which starts at 10, so column 3 becomes 10 + 3 =
    // 13 and not 3.
    QTest::newRow("Up from column 3 lands in the last row of a two-row line")
        << QStringList{two, u"ghijkl"_s} << 1 << 3 << 3 << int(Qt::Key_Up) << none
        << QStringList{two, u"ghijkl"_s} << 0 << 13 << false;
    // The last row "abcdef" has only 6 characters. Column 8 would be position 18, past the end, so
    // the caret stops at the line's length, 16.
    QTest::newRow("Up into a shorter row lands at the end")
        << QStringList{two, u"ghijklmn"_s} << 1 << 8 << 8 << int(Qt::Key_Up) << none
        << QStringList{two, u"ghijklmn"_s} << 0 << 16 << false;
    QTest::newRow("Up on the first line stays")
        << abcd << 0 << 1 << 1 << int(Qt::Key_Up) << none << abcd << 0 << 1 << false;
    QTest::newRow("Down on the first row stays in the line")
        << QStringList{x25, u"ab"_s} << 0 << 5 << 5 << int(Qt::Key_Down) << none
        << QStringList{x25, u"ab"_s} << 0 << 15 << false;
    // The third row starts at 20, so position 23 is column 3, and the next line is entered at 3 in
    // its first row.
    QTest::newRow("Down from the last row keeps the column")
        << QStringList{x25, u"abcdefgh"_s} << 0 << 23 << 23 << int(Qt::Key_Down) << none
        << QStringList{x25, u"abcdefgh"_s} << 1 << 3 << false;
    // Wrapping at the space makes the first row short, yet the caret goes to 5 counted from the
    // start of the line. The row's end does not cap the column; only the line's end does.
    QTest::newRow("Down from column 5 past a first row of 2 characters")
        << QStringList{u"0123456"_s, u"ab cdefghijklmn"_s} << 0 << 5 << 5 << int(Qt::Key_Down) << none
        << QStringList{u"0123456"_s, u"ab cdefghijklmn"_s} << 1 << 5 << false;
    // Position 14 is column 4 of the middle row. Without Ctrl the third row would be next; with it
    // the caret goes straight to column 4 of the next line.
    QTest::newRow("Ctrl+Down on a middle row leaves the line")
        << QStringList{x25, u"abcdefgh"_s} << 0 << 14 << 14 << int(Qt::Key_Down) << ctrl
        << QStringList{x25, u"abcdefgh"_s} << 1 << 4 << false;
    QTest::newRow("Down into a shorter line lands at its end")
        << QStringList{u"abcdef"_s, u"gh"_s} << 0 << 5 << 5 << int(Qt::Key_Down) << none
        << QStringList{u"abcdef"_s, u"gh"_s} << 1 << 2 << false;
    // A caretAfter of -1 means that the caret is not compared for this row; lineKeys checks only
    // values from 0 up.
    QTest::newRow("Down on the last line stays")
        << abcd << 1 << 1 << 1 << int(Qt::Key_Down) << none << abcd << 1 << -1 << false;

    // Splitting at 0 leaves an empty line in front, and the current line becomes the second piece,
    // so the user stays with the text "abcd" at caret 0.
    QTest::newRow("Enter at 0")
        << QStringList{u"abcd"_s, u"z"_s} << 0 << 0 << 0 << int(Qt::Key_Return) << none
        << QStringList{u""_s, u"abcd"_s, u"z"_s} << 1 << 0 << true;
    QTest::newRow("Enter in the middle")
        << QStringList{u"abcd"_s, u"z"_s} << 0 << 2 << 2 << int(Qt::Key_Return) << none
        << QStringList{u"ab"_s, u"cd"_s, u"z"_s} << 1 << 0 << true;
    QTest::newRow("Enter at the end")
        << QStringList{u"abcd"_s, u"z"_s} << 0 << 4 << 4 << int(Qt::Key_Return) << none
        << QStringList{u"abcd"_s, u""_s, u"z"_s} << 1 << 0 << true;
    // "bc" is selected. The split falls at the start of the selection, 1, and the selected text is
    // kept: "a" and "bcd", not "a" and "d".
    QTest::newRow("keypad Enter with a selection takes it with the tail")
        << QStringList{u"abcd"_s} << 0 << 1 << 3 << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
        << QStringList{u"a"_s, u"bcd"_s} << 1 << 0 << true;
    QTest::newRow("Shift+Enter splits too")
        << QStringList{u"abcd"_s} << 0 << 2 << 2 << int(Qt::Key_Return) << int(Qt::ShiftModifier)
        << QStringList{u"ab"_s, u"cd"_s} << 1 << 0 << true;

    QTest::newRow("Backspace at the start joins")
        << QStringList{u"ab"_s, u"cd"_s, u"z"_s} << 1 << 0 << 0 << int(Qt::Key_Backspace) << none
        << QStringList{u"abcd"_s, u"z"_s} << 0 << 2 << true;
    // One key does two things: "cd" is deleted from "cdef", then the remaining "ef" is joined to
    // "ab". The caret lands on the seam, which is the old length of the line above, 2.
    QTest::newRow("Backspace with a selection from column 0 deletes it and joins")
        << QStringList{u"ab"_s, u"cdef"_s} << 1 << 0 << 2 << int(Qt::Key_Backspace) << none
        << QStringList{u"abef"_s} << 0 << 2 << true;
    // The text left over equals the old second line, but a line has gone, so the document still
    // counts as changed.
    QTest::newRow("Backspace onto an empty line")
        << QStringList{u""_s, u"cd"_s} << 1 << 0 << 0 << int(Qt::Key_Backspace) << none
        << QStringList{u"cd"_s} << 0 << 0 << true;
    QTest::newRow("Backspace at the start of the first line does nothing")
        << QStringList{u"ab"_s, u"cd"_s} << 0 << 0 << 0 << int(Qt::Key_Backspace) << none
        << QStringList{u"ab"_s, u"cd"_s} << 0 << 0 << false;
    QTest::newRow("Delete at the end joins")
        << QStringList{u"ab"_s, u"cd"_s, u"z"_s} << 0 << 2 << 2 << int(Qt::Key_Delete) << none
        << QStringList{u"abcd"_s, u"z"_s} << 0 << 2 << true;
    // Joining an empty line leaves "ab" as it was in the box. The change is only in the number of
    // lines, and the flag has to be set all the same.
    QTest::newRow("Delete at the end joins an empty line")
        << QStringList{u"ab"_s, u""_s} << 0 << 2 << 2 << int(Qt::Key_Delete) << none
        << QStringList{u"ab"_s} << 0 << 2 << true;
    QTest::newRow("Delete at the end of the last line does nothing")
        << QStringList{u"ab"_s, u"cd"_s} << 1 << 2 << 2 << int(Qt::Key_Delete) << none
        << QStringList{u"ab"_s, u"cd"_s} << 1 << 2 << false;
    // The keys whose work is shared with the box, with every mixture of
    // modifiers: the box's own handling of a modified key differs (Ctrl+
    // Backspace removes a word, Alt+Backspace nothing).
    const QList<QPair<const char*, int>> mixtures {
        { "Ctrl", ctrl },
        { "Alt", int(Qt::AltModifier) },
        { "Shift", int(Qt::ShiftModifier) },
        { "Ctrl+Shift", ctrl | int(Qt::ShiftModifier) },
        { "Ctrl+Alt", ctrl | int(Qt::AltModifier) },
        { "Alt+Shift", int(Qt::AltModifier | Qt::ShiftModifier) },
        { "Ctrl+Alt+Shift", ctrl | int(Qt::AltModifier | Qt::ShiftModifier) },
        { "Meta", int(Qt::MetaModifier) },
    };
    // "hello world" has 11 characters, so caret 11 is its end and also the seam after a join. Its
    // two words would show a word-wise deletion, which these keys must not do at a line's edge.
    const QStringList hello { u"hello world"_s, u"cd"_s };
    for (const auto& [name, mods] : mixtures) {
        // Each mixture runs twice, without and with the keypad flag. That gives four rows in the
        // first pass and two in the second, 48 for the eight mixtures.
        for (const int pad : { 0, int(Qt::KeypadModifier) }) {
            const QByteArray with = QByteArray(name) + (pad ? " keypad " : " ");
            // The Backspace rows don't use pad, so a second pass would only repeat them under
            // another name.
            if (!pad) {
                QTest::newRow(with + "Backspace joins") << hello << 1 << 0 << 0 << int(Qt::Key_Backspace) << mods
                                                        << QStringList { u"hello worldcd"_s } << 0 << 11 << true;
                QTest::newRow(with + "Backspace joins empty lines")
                    << QStringList { u""_s, u""_s } << 1 << 0 << 0 << int(Qt::Key_Backspace) << mods
                    << QStringList { u""_s } << 0 << 0 << true;
            }
            QTest::newRow(with + "Delete joins") << hello << 0 << 11 << 11 << int(Qt::Key_Delete) << (mods | pad)
                                                 << QStringList { u"hello worldcd"_s } << 0 << 11 << true;
            // The keypad's key is Key_Enter and the main one Key_Return, so the key changes
            // together with the flag. Splitting at 5 keeps the space, which becomes the first
            // character of " world".
            QTest::newRow(with + "Enter splits")
                << hello << 0 << 5 << 5 << int(pad ? Qt::Key_Enter : Qt::Key_Return) << (mods | pad)
                << QStringList { u"hello"_s, u" world"_s, u"cd"_s } << 1 << 0 << true;
        }
    }
    // The mixtures contain no entry for an unmodified key, so that case is added here by hand.
    QTest::newRow("Backspace joins empty lines")
        << QStringList { u""_s, u""_s } << 1 << 0 << 0 << int(Qt::Key_Backspace) << none << QStringList { u""_s } << 0
        << 0 << true;

    // With the caret before "a" there is no line edge involved: the box deletes the character
    // itself, and the flag has to be set through its change.
    QTest::newRow("Delete inside the line is the box's")
        << QStringList{u"ab"_s, u"cd"_s} << 0 << 0 << 0 << int(Qt::Key_Delete) << none
        << QStringList{u"b"_s, u"cd"_s} << 0 << 0 << true;
}

void tst_keyCommands::lineKeys()
{
    QFETCH(QStringList, lines);
    QFETCH(int, line);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, after);
    QFETCH(int, lineAfter);
    QFETCH(int, caretAfter);
    QFETCH(bool, changed);

    Strip strip(lines, line);
    strip.select(anchor, caret);
    // keyClick delivers the key before it returns, so the results can be compared at once without
    // waiting.
    QTest::keyClick(strip.box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(strip.document(), after);
    QCOMPARE(mdlPublic::intLine, lineAfter);
    // The box is compared apart from the document, since after a move or split it must show the
    // new current line and not the one the key was pressed in.
    QCOMPARE(strip.box->Text(), after.at(lineAfter));
    if (caretAfter >= 0)
        QCOMPARE(strip.box->textCursor().position(), caretAfter);
    // The label counts from 1, the index from 0: index 1 is shown as "2".
    QCOMPARE(strip.label(), QString::number(lineAfter + 1));
    // The flag is not a bool, so it is compared with kFalse; whatever differs from kFalse counts
    // as changed.
    QCOMPARE(mdlPublic::blnChanged != kFalse, changed);
    // None of the rows contains a CR, so one in the box could only come from the splitting or
    // joining itself.
    QVERIFY(!strip.box->Text().contains(u'\r'));
}

// The joined line keeps the space in the store until the next write-back; it
// must never reach what the user sees.
void tst_keyCommands::backspaceJoinKeepsSpaceOutOfTheStore()
{
    Strip strip({u"ab"_s, u"cd"_s}, 1);
    strip.box->setSelStart(0);
    QTest::keyClick(strip.box, Qt::Key_Backspace);
    QCOMPARE(strip.box->Text(), u"abcd"_s);
    QTest::keyClick(strip.box, Qt::Key_End);
    // After the join "abcd" is the only line, so Right at its end has nowhere to go and must leave
    // the store alone.
    QTest::keyClick(strip.box, Qt::Key_Right); // last line: nothing, no write-back
    // WriteBack puts the box's text into the store. The comparison after it is exact, so a space
    // left in the box would show up as an extra character.
    mdlPublic::WriteBack();
    QCOMPARE(mdlPublic::vntLines, LineArray{u"abcd"_s});
}

// Selected from the first row into a later one, with the caret at the far end.
void tst_keyCommands::negativeColumnStopsUpAndDown()
{
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        const QString x25(25, u'x');
        // The current line has a neighbour on both sides. On a first or last line the key would
        // stay anyway, and the test would prove nothing.
        Strip strip({u"ab"_s, x25, u"cd"_s}, 1);
        // The selection starts at 2 in the first row and its caret is at 14 in the second; for
        // this shape CaretColumn gives a value below zero.
        strip.select(2, 14);
        QVERIFY(strip.form->CaretColumn() < 0);
        // Ctrl+Up and Ctrl+Down normally leave the line even from a middle row, so staying here
        // can only be due to the negative column.
        QTest::keyClick(strip.box, key, Qt::ControlModifier);
        QCOMPARE(mdlPublic::intLine, 1);
        // Both ends are checked, because the key must neither drop the selection nor move its
        // caret.
        QCOMPARE(strip.box->SelStart(), 2);
        QCOMPARE(strip.box->textCursor().position(), 14);
    }
}

void tst_keyCommands::everyKeyRefreshesTheLabel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // Of these keys only the letter changes the text. A freshly shown line has its caret at 0, so
    // "q" goes in front of "abc".
    QTest::newRow("a letter") << int(Qt::Key_Q) << u"qabc"_s;
    QTest::newRow("Home") << int(Qt::Key_Home) << u"abc"_s;
    QTest::newRow("End") << int(Qt::Key_End) << u"abc"_s;
    QTest::newRow("Henkan") << int(Qt::Key_Henkan) << u"abc"_s;
    QTest::newRow("Muhenkan") << int(Qt::Key_Muhenkan) << u"abc"_s;
    QTest::newRow("Zenkaku_Hankaku") << int(Qt::Key_Zenkaku_Hankaku) << u"abc"_s;
    QTest::newRow("VolumeUp") << int(Qt::Key_VolumeUp) << u"abc"_s;
    QTest::newRow("VolumeMute") << int(Qt::Key_VolumeMute) << u"abc"_s;
    QTest::newRow("a key without a code") << int(Qt::Key_Massyo) << u"abc"_s;
}

void tst_keyCommands::everyKeyRefreshesTheLabel()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    Strip strip({u"x"_s, u"abc"_s}, 1);
    // A marker that the label never shows for a line. If a key skipped the refresh, "?" would
    // still be there; index 1 has to give "2".
    strip.form->lblLine->setText(u"?"_s);
    // With the text given: QTest knows no character for keys like Henkan.
    QTest::sendKeyEvent(QTest::Click, strip.box, Qt::Key(key), key == Qt::Key_Q ? u"q"_s : QString(), Qt::NoModifier);
    QCOMPARE(strip.label(), u"2"_s);
    QCOMPARE(strip.box->Text(), text);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included after it.
// QTEST_MAIN supplies the QApplication that widgets need.
QTEST_MAIN(tst_keyCommands)
#include "tst_keyCommands.moc"
