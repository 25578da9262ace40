// The undo history: applying edits, grouping runs of typing, the bounds, and
// showing each step through the installed view.
#include "core/editHistory.h"

#include "core/documentView.h"
#include "core/recoveryJournal.h"

#include <deque>
#include <limits>

using namespace mdlPublic;

namespace editHistory {

namespace {

// Serials count up from 1, so no state carries this value: with it in saved, the document counts
// as changed at each step.
constexpr quint64 kNever = std::numeric_limits<quint64>::max();

// A step keeps its serial when it moves between undo and redo, so returning to a state gives the
// same number again.
struct Step {
    Edit edit;
    quint64 serial = 0; // names the state the step leads to
    qint64 bytes = 0;
};

struct History {
    std::deque<Step> undo;
    std::deque<Step> redo;
    quint64 next = 1;
    quint64 base = 0; // the state below the oldest undo step
    quint64 saved = 0;
    // Sum over undo and redo together; a step moving between them leaves it as it is.
    qint64 bytes = 0;
    bool mayMerge = false;
    bool recording = true;
    qint64 maxBytes = qint64(64) << 20;
    int maxSteps = 10'000;
};
History g;

// An estimate: two bytes a character, 32 a piece, 128 an edit. Typing "abc" counts 128 + 32 + 32 +
// 6 = 198.
qint64 sizeOf(const Edit& e)
{
    qint64 n = 128;
    for (const QString& s : e.removed)
        n += 32 + 2 * s.size();
    for (const QString& s : e.inserted)
        n += 32 + 2 * s.size();
    return n;
}

quint64 current()
{
    return g.undo.empty() ? g.base : g.undo.back().serial;
}

void dropRedo()
{
    for (const Step& s : g.redo)
        g.bytes -= s.bytes;
    g.redo.clear();
}

// The dropped step's serial becomes base, so current() still names the same state once undo is
// empty. A single step larger than maxBytes is dropped too.
void keepBounds()
{
    while (!g.undo.empty() && (g.bytes > g.maxBytes || int(g.undo.size()) > g.maxSteps)) {
        g.bytes -= g.undo.front().bytes;
        g.base = g.undo.front().serial;
        g.undo.pop_front();
    }
}

// A typed key that continues the run of typing on top of the history.
bool extends(Edit& top, const Edit& e)
{
    // A caret moved in between, another line or a line break ends the run; top is changed only
    // once a case below fits.
    if (!top.typing || !e.typing || e.before != top.after || e.line != top.line || top.removed.size() != 1
        || top.inserted.size() != 1 || e.removed.size() != 1 || e.inserted.size() != 1)
        return false;
    const QString& removed = e.removed[0];
    const QString& inserted = e.inserted[0];
    if (removed.isEmpty() && !inserted.isEmpty() && !top.inserted[0].isEmpty()
        && e.column == top.column + top.inserted[0].size()) {
        // With "ab" typed at column 4, the next key continues the run only at column 6.
        top.inserted[0] += inserted;
    } else if (inserted.isEmpty() && !removed.isEmpty() && top.inserted[0].isEmpty()
        && e.column + removed.size() == top.column) {
        // In "abc", "c" went at column 2; "b" then goes at 1, and 1 + 1 = 2, so the step becomes
        // "bc" removed at 1.
        top.column = e.column; // Backspace
        top.removed[0].prepend(removed);
    } else if (inserted.isEmpty() && !removed.isEmpty() && top.inserted[0].isEmpty() && e.column == top.column) {
        top.removed[0] += removed; // Delete
    } else {
        return false;
    }
    top.after = e.after;
    return true;
}

// The document as the step left it, shown with its caret and selection.
void show(const Place& place)
{
    intLine = qBound(0, place.line, int(vntLines.size()) - 1);
    // The callers move the step between the stacks first, so current() already names the state
    // being shown.
    blnChanged = current() == g.saved ? kFalse : kTrue;
    ShowLineNumber();
    ShowLine(vntLines[intLine]);
    if (DocumentView* view = DocumentView::installed()) {
        view->ShowSelection(place.anchor, place.caret);
        view->StateChanged();
    }
}

// Null and empty text alike (QString::startsWith tells them apart).
bool beginsWith(QStringView text, QStringView start)
{
    return text.size() >= start.size() && text.first(start.size()) == start;
}

} // namespace

bool Apply(LineArray& lines, const Edit& e)
{
    const qsizetype nr = e.removed.size();
    const qsizetype ni = e.inserted.size();
    if (nr < 1 || ni < 1 || e.line < 0 || e.line + nr > lines.size() || e.column < 0 || e.column > lines[e.line].size())
        return false;
    const QStringView first = QStringView(lines[e.line]).mid(e.column);
    if (nr == 1) {
        if (!beginsWith(first, e.removed[0]))
            return false;
    } else {
        // Over several lines the first piece must reach its line's end, the middle ones be whole
        // lines and the last start its line.
        if (first != e.removed[0] || !beginsWith(lines[e.line + nr - 1], e.removed.last()))
            return false;
        for (qsizetype i = 1; i + 1 < nr; ++i) {
            if (lines[e.line + i] != e.removed[i])
                return false;
        }
    }
    if (nr == 1 && ni == 1) {
        lines[e.line].replace(e.column, e.removed[0].size(), e.inserted[0]);
        return true;
    }
    const qsizetype endColumn = nr == 1 ? e.column + e.removed[0].size() : e.removed.last().size();
    // Head and tail are copied out before lines are added, removed or overwritten.
    const QString tail = lines[e.line + nr - 1].mid(endColumn);
    QString head = lines[e.line].left(e.column);
    if (ni > nr)
        lines.insert(e.line + nr, ni - nr, QString());
    else if (ni < nr)
        lines.remove(e.line + ni, nr - ni);
    for (qsizetype i = 0; i < ni; ++i)
        lines[e.line + i] = e.inserted[i];
    // Enter at column 2 of "abcd" leaves two empty pieces, which become "ab" and "cd". With one
    // piece inserted, head and tail join on the same line.
    lines[e.line].prepend(head);
    lines[e.line + ni - 1].append(tail);
    return true;
}

// The place stays the same, since the text before it is untouched in both directions.
Edit Inverse(const Edit& e)
{
    Edit r;
    r.line = e.line;
    r.column = e.column;
    r.removed = e.inserted;
    r.inserted = e.removed;
    r.before = e.after;
    r.after = e.before;
    return r;
}

void Record(Edit e)
{
    if (!g.recording)
        return;
    // Read before the new serial is given out, which changes current().
    const bool savedBefore = current() == g.saved;
    dropRedo();
    // Before the merge and the move of e: the journal gets each key as its own edit.
    recoveryJournal::Note(e, savedBefore);
    if (g.mayMerge && !g.undo.empty() && extends(g.undo.back().edit, e)) {
        Step& top = g.undo.back();
        g.bytes -= top.bytes;
        top.bytes = sizeOf(top.edit);
        g.bytes += top.bytes;
        // The longer run is a new state, so it needs a new serial.
        top.serial = g.next++;
    } else {
        Step s { std::move(e), g.next++, 0 };
        s.bytes = sizeOf(s.edit);
        g.bytes += s.bytes;
        g.undo.push_back(std::move(s));
    }
    g.mayMerge = true;
    keepBounds();
}

bool Undo()
{
    if (g.undo.empty())
        return false;
    // Apply compares with the store, so the edited line must be in it first.
    WriteBack();
    const Edit back = Inverse(g.undo.back().edit);
    const bool savedBefore = current() == g.saved;
    if (!Apply(vntLines, back)) {
        // The store no longer fits the history: nothing to take back.
        Reset(false);
        return false;
    }
    // back is an edit of its own and stays valid after this move.
    g.redo.push_back(std::move(g.undo.back()));
    g.undo.pop_back();
    g.mayMerge = false;
    show(back.after);
    recoveryJournal::Note(back, savedBefore);
    return true;
}

bool Redo()
{
    if (g.redo.empty())
        return false;
    WriteBack();
    const bool savedBefore = current() == g.saved;
    if (!Apply(vntLines, g.redo.back().edit)) {
        Reset(false);
        return false;
    }
    g.undo.push_back(std::move(g.redo.back()));
    g.redo.pop_back();
    g.mayMerge = false;
    const Edit& e = g.undo.back().edit;
    show(e.after);
    recoveryJournal::Note(e, savedBefore);
    return true;
}

void Reset(bool saved)
{
    g.undo.clear();
    g.redo.clear();
    g.bytes = 0;
    // next is not restarted, so no serial from the old history can match the new base.
    g.base = g.next++;
    g.saved = saved ? g.base : kNever;
    g.mayMerge = false;
}

void MarkSaved()
{
    g.saved = current();
    // The next key starts its own step, so undo can stop exactly at the saved state.
    g.mayMerge = false;
}

void SetRecording(bool on)
{
    g.recording = on;
}

void SetLimits(qint64 bytes, int steps)
{
    g.maxBytes = bytes;
    g.maxSteps = steps;
    keepBounds();
}

int UndoSteps()
{
    return int(g.undo.size());
}

int RedoSteps()
{
    return int(g.redo.size());
}

} // namespace editHistory
