// The document's edit primitives without a widget: every line key and paste
// rule on the store, the current line and the changed flag, one undo step
// each, and undo giving the lines back.
#include "core/editHistory.h"
#include "core/mdlPublic.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

// Works on the global document directly. A test loads its lines with ReplaceAll(), edits, and
// calls WriteBack() or MoveTo() before it expects the edit in vntLines, because until then only
// document.text() has the new text of the current line.
class tst_document : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void primitive_data();
    void primitive();
    void typedEditsBecomeOneStep();
    void moveWritesBack();
};

void tst_document::init()
{
    // The document is global, so each test and each data row starts from a reset.
    ResetState();
}

void tst_document::primitive_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("op");
    // The place of the split or replacement. For "back" it is the length cut from the start of the
    // line before the join; for "forward" it goes only into the place handed over.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("result");
    // The current line expected after the edit, not the one it starts on.
    QTest::addColumn<int>("line");

    const QStringList xy { u"xy"_s };
    QTest::newRow("Enter in the middle") << QStringList { u"abcd"_s } << 0 << u"split"_s << 2 << QString() << QString()
                                         << QStringList { u"ab"_s, u"cd"_s } << 1;
    QTest::newRow("Enter at the start") << QStringList { u"ab"_s } << 0 << u"split"_s << 0 << QString() << QString()
                                        << QStringList { QString(), u"ab"_s } << 1;
    QTest::newRow("Enter at the end") << QStringList { u"ab"_s, u"z"_s } << 0 << u"split"_s << 2 << QString()
                                      << QString() << QStringList { u"ab"_s, QString(), u"z"_s } << 1;
    QTest::newRow("Backspace join") << QStringList { u"ab"_s, u"cd"_s } << 1 << u"back"_s << 0 << QString() << QString()
                                    << QStringList { u"abcd"_s } << 0;
    // Column 2 cuts "cd" from "cdef", and the "ef" that is left joins "ab" to make "abef".
    QTest::newRow("Backspace join, selection from the start")
        << QStringList { u"ab"_s, u"cdef"_s } << 1 << u"back"_s << 2 << QString() << QString()
        << QStringList { u"abef"_s } << 0;
    // There is no line above to join. A result equal to the start lines is how a row tells
    // primitive() that the edit is refused.
    QTest::newRow("Backspace on the first line") << QStringList { u"ab"_s, u"cd"_s } << 0 << u"back"_s << 0 << QString()
                                                 << QString() << QStringList { u"ab"_s, u"cd"_s } << 0;
    QTest::newRow("Delete join") << QStringList { u"ab"_s, u"cd"_s, u"e"_s } << 0 << u"forward"_s << 0 << QString()
                                 << QString() << QStringList { u"abcd"_s, u"e"_s } << 0;
    QTest::newRow("Delete on the last line") << QStringList { u"ab"_s, u"cd"_s } << 1 << u"forward"_s << 0 << QString()
                                             << QString() << QStringList { u"ab"_s, u"cd"_s } << 1;
    // A lone CR meeting a lone LF is a line break: split again, in the step.
    QTest::newRow("Delete join meeting CR and LF") << QStringList { u"a\r"_s, u"\nb"_s } << 0 << u"forward"_s << 0
                                                   << QString() << QString() << QStringList { u"a"_s, u"b"_s } << 0;
    // The join makes "a\r\nb", which is split again into "a" and "b"; the current line is the
    // first of the two, as after the Delete join.
    QTest::newRow("Backspace join meeting CR and LF") << QStringList { u"a\r"_s, u"\nb"_s } << 1 << u"back"_s << 0
                                                      << QString() << QString() << QStringList { u"a"_s, u"b"_s } << 0;
    QTest::newRow("typing") << xy << 0 << u"replace"_s << 1 << QString() << u"z"_s << QStringList { u"xzy"_s } << 0;
    QTest::newRow("a selection typed over")
        << xy << 0 << u"replace"_s << 0 << u"xy"_s << u"q"_s << QStringList { u"q"_s } << 0;
    // The paste cuts "xy" at column 1: "x" goes before the first pasted line and "y" after the
    // last, giving "xa" and "by". The current line stays at the first piece.
    QTest::newRow("paste of lines") << xy << 0 << u"replace"_s << 1 << QString() << u"a\r\nb"_s
                                    << QStringList { u"xa"_s, u"by"_s } << 0;
    QTest::newRow("paste ending in a line break")
        << xy << 0 << u"replace"_s << 1 << QString() << u"a\r\n"_s << QStringList { u"xa"_s, u"y"_s } << 0;
    // Between the two line breaks lies an empty line, which has to be kept; "z" moves from index 1
    // to 3.
    QTest::newRow("two line breaks in a row")
        << QStringList { u"xy"_s, u"z"_s } << 0 << u"replace"_s << 1 << QString() << u"\r\n\r\n"_s
        << QStringList { u"x"_s, QString(), u"y"_s, u"z"_s } << 0;
    QTest::newRow("a lone LF stays in the line")
        << xy << 0 << u"replace"_s << 1 << QString() << u"a\nb"_s << QStringList { u"xa\nby"_s } << 0;
    QTest::newRow("a lone CR stays in the line")
        << xy << 0 << u"replace"_s << 1 << QString() << u"\r"_s << QStringList { u"x\ry"_s } << 0;
    // The inserted text alone holds no line break. The pair appears only in the finished line,
    // "x\r\ny", so it has to be looked for there and not just in what was typed.
    QTest::newRow("a CR typed before a LF") << QStringList { u"x\ny"_s } << 0 << u"replace"_s << 1 << QString()
                                            << u"\r"_s << QStringList { u"x"_s, u"y"_s } << 0;
    // Taking "z" out at column 2 leaves "x\r\ny": an edit that inserts nothing can still make two
    // lines out of one.
    QTest::newRow("a deletion that brings CR and LF together")
        << QStringList { u"x\rz\ny"_s } << 0 << u"replace"_s << 2 << u"z"_s << QString()
        << QStringList { u"x"_s, u"y"_s } << 0;
}

void tst_document::primitive()
{
    QFETCH(QStringList, lines);
    QFETCH(int, current);
    QFETCH(QString, op);
    QFETCH(int, column);
    QFETCH(QString, removed);
    QFETCH(QString, inserted);
    QFETCH(QStringList, result);
    QFETCH(int, line);

    document.ReplaceAll(LineArray(lines), current, true);
    // Refusal is read from the row itself; it decides the return value, the changed flag and the
    // number of undo steps expected below.
    const bool refused = result == lines;
    const LineDocument::Place here { current, column, column };
    if (op == u"split")
        document.SplitLine(column, here);
    else if (op == u"back")
        QCOMPARE(document.JoinBack(column, here), !refused);
    else if (op == u"forward")
        QCOMPARE(document.JoinForward(here), !refused);
    else
        document.ReplaceInLine(column, removed, inserted, here, here, true);

    QCOMPARE(intLine, line);
    // Checked before WriteBack(), since text() must already show the edited line.
    QCOMPARE(document.text(), result.at(line));
    WriteBack();
    QCOMPARE(vntLines.list(), result);
    QCOMPARE(blnChanged, refused ? kFalse : kTrue);
    QCOMPARE(editHistory::UndoSteps(), refused ? 0 : 1);

    if (!refused) {
        QVERIFY(document.Undo());
        WriteBack();
        QCOMPARE(vntLines.list(), lines);
        // Undo back to the lines as loaded takes the changed flag back too, not only the text.
        QCOMPARE(blnChanged, kFalse);
        QVERIFY(document.Redo());
        WriteBack();
        QCOMPARE(vntLines.list(), result);
    }
}

// Letters typed one after another are one step; a line key ends the run.
void tst_document::typedEditsBecomeOneStep()
{
    document.ReplaceAll(LineArray { QString() }, 0, true);
    // The place after one letter is the place before the next, (0, 1, 1) after the first "a" and
    // before the second, so the three form an unbroken run.
    for (int i = 0; i < 3; ++i)
        document.ReplaceInLine(i, QString(), u"a"_s, { 0, i, i }, { 0, i + 1, i + 1 }, true);
    document.SplitLine(3, { 0, 3, 3 });
    document.ReplaceInLine(0, QString(), u"b"_s, { 1, 0, 0 }, { 1, 1, 1 }, true);
    // The run "aaa", the split and the "b" make three steps. The "b" cannot join the run, as the
    // split lies between them.
    QCOMPARE(editHistory::UndoSteps(), 3);
    WriteBack();
    QCOMPARE(vntLines.list(), (QStringList { u"aaa"_s, u"b"_s }));
    // These two take back the "b" and the split; the next one takes all of "aaa" at once.
    QVERIFY(document.Undo());
    QVERIFY(document.Undo());
    WriteBack();
    QCOMPARE(vntLines.list(), QStringList { u"aaa"_s });
    QVERIFY(document.Undo());
    QCOMPARE(document.text(), QString());
    // With no step left, Undo() returns false.
    QVERIFY(!document.Undo());
}

// Leaving a line keeps what was typed in it; the line left for is shown as
// the store holds it.
void tst_document::moveWritesBack()
{
    document.ReplaceAll(LineArray { u"one"_s, u"two"_s }, 0, true);
    // Column 3 is the end of "one", so the line becomes "one!".
    document.ReplaceInLine(3, QString(), u"!"_s, {}, {}, true);
    QCOMPARE(vntLines[0], u"one"_s); // not yet written back
    document.MoveTo(1);
    QCOMPARE(vntLines[0], u"one!"_s);
    QCOMPARE(document.text(), u"two"_s);
    QCOMPARE(intLine, 1);
}

// The primitives need no widget, so this main makes no GUI application and the test runs without a
// display.
QTEST_GUILESS_MAIN(tst_document)
#include "tst_document.moc"
