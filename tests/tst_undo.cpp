// Undo and redo across lines through the real txtMain: typing runs, the
// Enter split, the Backspace and Delete joins, the paste split, each step's
// lines, caret and changed flag, the saved state, the bounds and the fresh
// history of New and Open.
#include "stripFixture.h"
#include "support/testFolders.h"

#include "core/documentCommands.h"
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "platform/scriptedSeams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace {

// "ab|cd @1:0 *": the lines, the current line, the caret (anchor-caret with
// a selection) and, with the star, the document changed.
QString state(const Strip& s)
{
    // Anchor and caret are read apart, and not as a sorted span, so that a selection made
    // leftwards shows as such: anchor 2 and caret 0 print as 2-0. The steps can then tell whether
    // undo gives the direction back too.
    const int anchor = s.box->selectionAnchor();
    const int caret = s.box->caretPosition();
    QString place = QString::number(caret);
    if (anchor != caret)
        place = QString::number(anchor) + u'-' + place;
    // An empty document at its start gives " @0:0", with the blank in front kept. Lines holding a
    // '|' of their own could not be told from split ones, so the rows use none.
    return s.document().join(u'|') + u" @"_s + QString::number(intLine) + u':' + place
        + (blnChanged != kFalse ? u" *"_s : QString());
}

// Plays one step as keys or events sent to the box; only "sel:" and "save" call the program or the
// fixture directly. Case counts: "z" is Ctrl+Z, "Z" is Ctrl+Shift+Z.
void act(Strip& s, const QString& step)
{
    QWidget* box = s.box;
    if (step.startsWith(u"type:"_s)) {
        // Skips the five characters of "type:" and sends the rest key by key, so "type:cd" is two
        // key presses which the history has to gather into one step.
        QTest::keyClicks(box, step.mid(5));
    } else if (step.startsWith(u"paste:"_s)) {
        QGuiApplication::clipboard()->setText(step.mid(6));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (step.startsWith(u"sel:"_s)) {
        // Anchor first, caret second: "sel:4600-4500" selects leftwards. Both ends must be there,
        // as the second is read without a look at the list's size.
        const QStringList ends = step.mid(4).split(u'-');
        s.select(ends[0].toInt(), ends[1].toInt());
    } else if (step == u"enter") {
        QTest::keyClick(box, Qt::Key_Return);
    } else if (step == u"back") {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else if (step == u"del") {
        QTest::keyClick(box, Qt::Key_Delete);
    } else if (step == u"home") {
        QTest::keyClick(box, Qt::Key_Home);
    } else if (step == u"z") {
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    } else if (step == u"y") {
        QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    } else if (step == u"Z") {
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (step.startsWith(u"compose:"_s)) {
        // Carries composing text but no commit string, so the document must stay as it was.
        // sendEvent delivers at once and takes no ownership, which lets the event live on the
        // stack.
        QInputMethodEvent preedit(step.mid(8), {});
        QCoreApplication::sendEvent(box, &preedit);
    } else if (step.startsWith(u"commit:"_s)) {
        // An event with an empty preedit and a commit string: it ends any composition and puts the
        // text in.
        QInputMethodEvent commit;
        commit.setCommitString(step.mid(7));
        QCoreApplication::sendEvent(box, &commit);
    } else if (step == u"save") {
        documentCommands::Save();
    } else {
        // QFAIL returns from act() alone; the failure is recorded, and the loop in steps() still
        // makes its own comparison.
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

} // namespace

// Every test builds its own Strip, but the lines, the current line, the changed flag and the
// history are globals that the Strip works on.
class tst_undo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void steps_data();
    void steps();
    void oldestStepsDropped();
    void newAndOpenStartAfresh();
    void joinSplitAgainIsOneStep();
    void storeChangedBehindTheHistory();

private:
    QTemporaryDir m_dir;
};

void tst_undo::initTestCase()
{
    // Every file path below is built from this folder. When initTestCase fails, Qt Test runs none
    // of the tests, so nothing is written without it.
    QVERIFY(m_dir.isValid());
    useFoldersIn(m_dir);
}

// Each step is "action => state after it"; the document starts unchanged,
// titled with a file of the test's own (so "save" writes it).
void tst_undo::steps_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("steps");

    // The last "z" finds nothing left to undo and must leave lines, caret and flag as they are.
    QTest::newRow("a run of typing is one step") << QStringList { u"ab"_s } << 0 << 2
                                                 << QStringList { u"type:cd => abcd @0:4 *"_s, u"z => ab @0:2"_s,
                                                        u"y => abcd @0:4 *"_s, u"z => ab @0:2"_s, u"z => ab @0:2"_s };
    // Home changes no text, yet it ends the run, so x and y take two undos. The first puts the
    // caret back at 0, where y was typed, and not at the end of the line.
    QTest::newRow("a caret moved between keys parts the runs")
        << QStringList { u"ab"_s } << 0 << 2
        << QStringList { u"type:x => abx @0:3 *"_s, u"home => abx @0:0 *"_s, u"type:y => yabx @0:1 *"_s,
               u"z => abx @0:0 *"_s, u"z => ab @0:2"_s, u"Z => abx @0:3 *"_s, u"y => yabx @0:1 *"_s };
    // One undo takes both back, and the caret returns to 4, where the first Backspace was pressed.
    QTest::newRow("Backspaces in a row are one step")
        << QStringList { u"abcd"_s } << 0 << 4
        << QStringList { u"back => abc @0:3 *"_s, u"back => ab @0:2 *"_s, u"z => abcd @0:4"_s };
    QTest::newRow("Deletes in a row are one step")
        << QStringList { u"abcd"_s } << 0 << 1
        << QStringList { u"del => acd @0:1 *"_s, u"del => ad @0:1 *"_s, u"z => abcd @0:1"_s, u"y => ad @0:1 *"_s };
    QTest::newRow("typing over a selection gives the selection back")
        << QStringList { u"abcd"_s } << 0 << 0
        << QStringList { u"sel:1-3 => abcd @0:1-3"_s, u"type:X => aXd @0:2 *"_s, u"z => abcd @0:1-3"_s };
    QTest::newRow("Enter split") << QStringList { u"abcd"_s, u"e"_s } << 0 << 2
                                 << QStringList { u"enter => ab|cd|e @1:0 *"_s, u"z => abcd|e @0:2"_s,
                                        u"y => ab|cd|e @1:0 *"_s };
    QTest::newRow("typing after a split, undone line by line")
        << QStringList { u"ab"_s } << 0 << 1
        << QStringList { u"enter => a|b @1:0 *"_s, u"type:xy => a|xyb @1:2 *"_s, u"z => a|b @1:0 *"_s,
               u"z => ab @0:1"_s, u"y => a|b @1:0 *"_s, u"y => a|xyb @1:2 *"_s };
    // Backspace at column 0 joins with the line above; the caret lands at 2, the old length of
    // "ab".
    QTest::newRow("Backspace join") << QStringList { u"ab"_s,
        u"cd"_s } << 1 << 0 << QStringList { u"back => abcd @0:2 *"_s, u"z => ab|cd @1:0"_s, u"y => abcd @0:2 *"_s };
    // The selection runs from 2 back to 0, so the caret stands at the line's start: one Backspace
    // removes "cd" and joins "ef" to "ab". One undo gives back both, with the selection still
    // leftwards.
    QTest::newRow("Backspace join taking a selection from the line's start")
        << QStringList { u"ab"_s, u"cdef"_s } << 1 << 0
        << QStringList { u"sel:2-0 => ab|cdef @1:2-0"_s, u"back => abef @0:2 *"_s, u"z => ab|cdef @1:2-0"_s };
    // Joining an empty line leaves the current line's text and caret the same, so only the list of
    // lines shows that a step was made.
    QTest::newRow("Delete join of an empty line") << QStringList { u"ab"_s, QString(),
        u"c"_s } << 0 << 2 << QStringList { u"del => ab|c @0:2 *"_s, u"z => ab||c @0:2"_s, u"y => ab|c @0:2 *"_s };
    // "x\ny\nz" put between a and b gives "ax", "y" and "zb". The current line stays 0 and the
    // caret goes to its start, unlike after Enter.
    QTest::newRow("paste split") << QStringList { u"ab"_s } << 0 << 1
                                 << QStringList { u"paste:x\ny\nz => ax|y|zb @0:0 *"_s, u"z => ab @0:1"_s,
                                        u"y => ax|y|zb @0:0 *"_s };
    // Two commits in a row need two undos, where two typed letters would need one. Composing adds
    // no step and leaves the changed flag alone.
    QTest::newRow("each input method commit is a step of its own")
        << QStringList { QString() } << 0 << 0
        << QStringList { u"compose:かんじ =>  @0:0"_s, u"commit:漢字 => 漢字 @0:2 *"_s,
               u"compose:へんかん => 漢字 @0:2 *"_s, u"commit:変換 => 漢字変換 @0:4 *"_s, u"z => 漢字 @0:2 *"_s,
               u"z =>  @0:0"_s, u"y => 漢字 @0:2 *"_s };
    QTest::newRow("letters typed around a commit keep their runs")
        << QStringList { QString() } << 0 << 0
        << QStringList { u"type:ab => ab @0:2 *"_s, u"commit:漢字 => ab漢字 @0:4 *"_s, u"type:cd => ab漢字cd @0:6 *"_s,
               u"z => ab漢字 @0:4 *"_s, u"z => ab @0:2 *"_s, u"z =>  @0:0"_s };
    // LF and CR LF both part lines, so "A\nB\r\nC" after the x gives "xA", "B" and "Cy". A CR
    // alone does not: it goes into the line as a character and moves the caret to 1.
    QTest::newRow("a commit's line breaks split the line as a paste's")
        << QStringList { u"xy"_s, u"z"_s } << 0 << 1
        << QStringList { u"commit:A\nB\r\nC => xA|B|Cy|z @0:0 *"_s, u"z => xy|z @0:1"_s, u"y => xA|B|Cy|z @0:0 *"_s,
               u"commit:\r => \rxA|B|Cy|z @0:1 *"_s };
    // Saving moves the unchanged state to "abc". From then on "ab", the text the test began with,
    // counts as changed, and "abc" is unchanged whether undo or redo leads to it.
    QTest::newRow("undone to the state saved: unchanged; beyond it: changed")
        << QStringList { u"ab"_s } << 0 << 2
        << QStringList { u"type:c => abc @0:3 *"_s, u"save => abc @0:3"_s, u"type:d => abcd @0:4 *"_s,
               u"z => abc @0:3"_s, u"z => ab @0:2 *"_s, u"y => abc @0:3"_s };
    // Far beyond the rows the box holds: every place is the whole line's.
    const QString x(5'000, u'x');
    const QString ab = x.left(4'000) + u"ab"_s + x.mid(4'000);
    // Two letters put in at 4000 leave the caret at 4002. Q then replaces the hundred characters
    // from 4500 to 4600, so the caret is at 4501, and undo restores the leftward selection.
    QTest::newRow("places in a long line")
        << QStringList { x } << 0 << 4'000
        << QStringList { u"type:ab => "_s + ab + u" @0:4002 *"_s, u"z => "_s + x + u" @0:4000"_s,
               u"y => "_s + ab + u" @0:4002 *"_s, u"z => "_s + x + u" @0:4000"_s,
               u"sel:4600-4500 => "_s + x + u" @0:4600-4500"_s,
               u"type:Q => "_s + x.left(4'500) + u'Q' + x.mid(4'600) + u" @0:4501 *"_s,
               u"z => "_s + x + u" @0:4600-4500"_s };
    // Typing d after the undo discards the undone c, so "y" changes nothing and the next undo goes
    // from "abd" straight to "ab".
    QTest::newRow("a new edit after an undo leaves nothing to redo")
        << QStringList { u"ab"_s } << 0 << 2
        << QStringList { u"type:c => abc @0:3 *"_s, u"z => ab @0:2"_s, u"type:d => abd @0:3 *"_s, u"y => abd @0:3 *"_s,
               u"z => ab @0:2"_s };
}

void tst_undo::steps()
{
    QFETCH(QStringList, lines);
    QFETCH(int, line);
    QFETCH(int, caret);
    QFETCH(QStringList, steps);
    platform::ScriptedSeams seams;
    const QString file = m_dir.filePath(u"doc.txt"_s);
    // The file has to be on disk before its identity is taken below, since that result is
    // dereferenced unchecked.
    QVERIFY(mdlFunction::WriteLines(file, lines));
    Strip s(lines, line);
    SetFileName(file);
    knownFile = KnownFile { file, *platform::fileIdentity(file) };
    s.box->setSelStart(caret);
    for (const QString& step : steps) {
        // Splits at " => " with its blanks. A state of an empty document begins with a blank
        // itself, hence the two blanks after the arrow in such rows.
        const QStringList parts = step.split(u" => "_s);
        act(s, parts[0]);
        QCOMPARE(state(s), parts[1]);
        // The label counts from one and intLine from zero, so the label has to follow each split,
        // join and undo.
        QCOMPARE(s.label(), QString::number(intLine + 1));
    }
    QCOMPARE(platform::MessageBoxScript::shown().size(), 0);
}

void tst_undo::oldestStepsDropped()
{
    Strip s;
    // Three is the bound on the number of steps; the first bound is wide enough to play no part
    // here. Its shift is done in qint64.
    editHistory::SetLimits(qint64(64) << 20, 3);
    // Each letter and each Enter is a step of its own, since the Enter between them parts the
    // runs: ten steps, of which the last three are kept.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(s.box, Qt::Key_A);
        QTest::keyClick(s.box, Qt::Key_Return);
    }
    QCOMPARE(editHistory::UndoSteps(), 3);
    // Five undos against three steps: the first three take back Enter, a, Enter, and the other two
    // must do nothing.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    // Only the last three of the ten steps come back.
    QCOMPARE(s.document(), (QStringList { u"a"_s, u"a"_s, u"a"_s, u"a"_s }));
    // The steps leading back to the empty start were dropped, so undo cannot reach the unchanged
    // state any more.
    QCOMPARE(blnChanged, kTrue);
    editHistory::SetLimits(1, 10'000); // a step larger than the bound is not kept
    QCOMPARE(editHistory::UndoSteps(), 0);
    // The limits belong to the history and not to the Strip, so they outlast this test and must be
    // widened again for the next ones.
    editHistory::SetLimits(qint64(64) << 20, 10'000);
}

void tst_undo::newAndOpenStartAfresh()
{
    platform::ScriptedSeams seams;
    const QString file = m_dir.filePath(u"other.txt"_s);
    QVERIFY(mdlFunction::WriteLines(file, { u"other"_s }));
    Strip s;
    QTest::keyClicks(s.box, u"typed"_s);
    // The typed text makes New ask about the changes. The answer has to be queued before the call;
    // IDNO gives the text up.
    platform::MessageBoxScript::answer(platform::IDNO);
    documentCommands::New();
    QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(s), u" @0:0"_s);
    QTest::keyClicks(s.box, u"x"_s);
    platform::MessageBoxScript::answer(platform::IDNO);
    // Open first asks about the changed text and then for a file, so it needs both answers
    // waiting.
    platform::FileDialogScript::answer(file);
    documentCommands::Open();
    QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(s), u"other @0:0"_s);
    QCOMPARE(editHistory::UndoSteps() + editHistory::RedoSteps(), 0);
}

// A Delete join that forms a CR LF is split there again, as a paste is; the
// split is part of the join's one step, so undo takes both back.
void tst_undo::joinSplitAgainIsOneStep()
{
    Strip s({ u"x"_s, u"a\r"_s, u"\nb"_s }, 1);
    QTest::keyClick(s.box, Qt::Key_X);
    // With the x typed in front, "xa\r" is three characters long: 3 is its end, behind the CR,
    // where Delete joins the next line.
    s.box->setSelStart(3);
    QTest::keyClick(s.box, Qt::Key_Delete);
    QCOMPARE(s.document(), (QStringList { u"x"_s, u"xa"_s, u"b"_s }));
    QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.document(), (QStringList { u"x"_s, u"xa\r"_s, u"\nb"_s }));
    QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.document(), (QStringList { u"x"_s, u"a\r"_s, u"\nb"_s }));
    QCOMPARE(blnChanged, kFalse);
}

// The store changed in a way no step tells (as a program fault would):
// undo then takes nothing back rather than a wrong text, and the history is
// dropped.
void tst_undo::storeChangedBehindTheHistory()
{
    Strip s({ u"ab"_s, u"cd"_s }, 0);
    s.box->setSelStart(2);
    QTest::keyClicks(s.box, u"xy"_s);
    QTest::keyClick(s.box, Qt::Key_Return);
    // Written straight to the store, past the history, which still holds the typing and the Enter
    // made on "ab".
    vntLines = LineArray { u"other"_s };
    intLine = 0;
    ShowLine(vntLines[0]);
    QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.document(), QStringList { u"other"_s });
    QCOMPARE(editHistory::UndoSteps() + editHistory::RedoSteps(), 0);
}

QTEST_MAIN(tst_undo)
#include "tst_undo.moc"
