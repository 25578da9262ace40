// The document's edit primitives. Each works out its result first, shows it,
// then changes the store, and records one step for undo and the journal: a
// step that runs out of memory before the store changes leaves the document
// exactly as it was.
#include "core/document.h"

#include "core/documentView.h"
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

void stateChanged()
{
    if (DocumentView* view = DocumentView::installed())
        view->StateChanged();
}

void show(const QString& text, int anchor, int caret)
{
    if (DocumentView* view = DocumentView::installed()) {
        view->ShowLine(text);
        view->ShowSelection(anchor, caret);
    }
}

// Whether text, with [column, column + removed) replaced by inserted, holds
// a CR LF the text did not: inside inserted, or where it meets the rest.
bool makesBreak(const GapText& text, qsizetype column, qsizetype removed, QStringView inserted)
{
    if (inserted.contains(kCrLf))
        return true;
    const qsizetype end = column + removed;
    const QChar before = column > 0 ? text.at(column - 1) : QChar();
    const QChar after = end < text.size() ? text.at(end) : QChar();
    const QChar first = inserted.isEmpty() ? after : inserted.front();
    const QChar last = inserted.isEmpty() ? before : inserted.back();
    return (before == u'\r' && first == u'\n') || (last == u'\r' && after == u'\n');
}

// Whether joining a line ending in `head` to one starting with `tail` makes
// a CR LF.
bool joinMakesBreak(const QString& head, const QString& tail)
{
    return head.endsWith(u'\r') && tail.startsWith(u'\n');
}

} // namespace

void LineDocument::WriteBack()
{
    if (m_taken && intLine >= 0 && intLine < vntLines.size())
        vntLines[intLine] = m_text.whole();
}

void LineDocument::setText(const QString& value)
{
    m_text.assign(value);
    m_taken = true;
}

void LineDocument::MoveTo(int line)
{
    WriteBack();
    if (DocumentView* view = DocumentView::installed())
        view->ShowLine(vntLines[line]);
    intLine = line;
    setText(vntLines[line]);
}

void LineDocument::SplitLine(int column, const Place& before)
{
    const QString& line = m_text.whole();
    const QString head = line.left(column);
    const QString tail = line.mid(column);
    editHistory::Edit e;
    e.line = intLine;
    e.column = column;
    e.inserted = { QString(), QString() };
    e.before = before;
    e.after = { intLine + 1, 0, 0 };
    show(tail, 0, 0);
    mdlFunction::InsertItem(vntLines, tail, intLine + 1);
    vntLines[intLine] = head;
    ++intLine;
    setText(tail);
    record(std::move(e));
}

bool LineDocument::JoinBack(int selected, const Place& before)
{
    if (intLine <= 0)
        return false;
    join(intLine - 1, vntLines[intLine - 1], m_text.whole(), selected, before);
    return true;
}

bool LineDocument::JoinForward(const Place& before)
{
    if (intLine >= vntLines.size() - 1)
        return false;
    join(intLine, m_text.whole(), vntLines[intLine + 1], 0, before);
    return true;
}

// Line `upper` (head) and the one after it (lower, its first `dropped`
// characters going) become one line, current, the caret at the join.
void LineDocument::join(int upper, QString head, QString lower, int dropped, const Place& before)
{
    const QString tail = lower.mid(dropped);
    const QString joined = head + tail;
    if (joinMakesBreak(head, tail)) {
        replaceLines(upper, { head, lower }, joined, before);
        return;
    }
    const int at = int(head.size());
    editHistory::Edit e;
    e.line = upper;
    e.column = at;
    e.removed = { QString(), lower.left(dropped) };
    e.before = before;
    e.after = { upper, at, at };
    show(joined, at, at);
    mdlFunction::RemoveItem(vntLines, upper + 1);
    intLine = upper;
    vntLines[upper] = joined;
    setText(joined);
    record(std::move(e));
}

bool LineDocument::ReplaceInLine(
    int column, const QString& removed, const QString& inserted, const Place& before, const Place& after, bool typing)
{
    if (!makesBreak(m_text, column, removed.size(), inserted)) {
        m_text.replace(column, removed.size(), inserted);
        m_taken = true;
        editHistory::Edit e;
        e.line = intLine;
        e.column = column;
        e.removed = { removed };
        e.inserted = { inserted };
        e.before = before;
        e.after = after;
        e.typing = typing;
        record(std::move(e));
        return false;
    }
    QString line = m_text.whole();
    line.replace(column, removed.size(), inserted);
    replaceLines(intLine, { m_text.whole() }, line, before);
    return true;
}

// The lines `old` from `first` on become text cut at its CR LFs, as one step
// from the start of the first: a paste of lines, or a join that met a lone CR
// and a lone LF. The pieces are cut once and shared by the store and the
// step.
void LineDocument::replaceLines(int first, const LineArray& old, const QString& text, const Place& before)
{
    LineArray pieces;
    QStringView rest(text);
    for (qsizetype p = rest.indexOf(kCrLf); p >= 0; p = rest.indexOf(kCrLf)) {
        pieces.append(rest.left(p).toString());
        rest = rest.mid(p + 2);
    }
    pieces.append(rest.toString());
    editHistory::Edit e;
    e.line = first;
    e.column = 0;
    e.removed = old;
    e.inserted = pieces;
    e.before = before;
    e.after = { first, 0, 0 };
    show(pieces[0], 0, 0);
    const qsizetype more = pieces.size() - old.size();
    if (more > 0) {
        LineArray added;
        added.reserve(more);
        for (qsizetype i = old.size(); i < pieces.size(); ++i)
            added.append(pieces[i]);
        mdlFunction::InsertItems(vntLines, std::move(added), first + int(old.size()));
    }
    for (qsizetype i = more; i < 0; ++i)
        mdlFunction::RemoveItem(vntLines, first + int(pieces.size()));
    for (qsizetype i = 0; i < qMin(pieces.size(), old.size()); ++i)
        vntLines[first + i] = pieces[i];
    intLine = first;
    setText(pieces[0]);
    record(std::move(e));
}

void LineDocument::ReplaceAll(LineArray lines, int line, bool saved)
{
    if (lines.isEmpty())
        lines = LineArray { QString() };
    line = qBound(0, line, int(lines.size()) - 1);
    if (DocumentView* view = DocumentView::installed())
        view->ShowLine(lines[line]);
    mdlFunction::ReplaceLines(vntLines, std::move(lines));
    intLine = line;
    setText(vntLines[line]);
    blnChanged = saved ? kFalse : kTrue;
    editHistory::Reset(saved);
    if (saved)
        recoveryJournal::Remove();
    if (DocumentView* view = DocumentView::installed())
        view->ShowLineNumber();
    stateChanged();
}

bool LineDocument::Undo()
{
    return editHistory::Undo();
}

bool LineDocument::Redo()
{
    return editHistory::Redo();
}

void LineDocument::TakeWrittenLines(const std::function<QString(const QString&)>& written)
{
    WriteBack();
    QList<std::pair<int, QString>> changed;
    for (int i = 0; i < vntLines.size(); ++i) {
        QString line = written(vntLines[i]);
        if (line != vntLines[i])
            changed.append({ i, std::move(line) });
    }
    if (changed.isEmpty())
        return;
    const int first = changed.first().first;
    const int last = changed.last().first;
    editHistory::Edit e;
    e.line = first;
    e.removed = LineArray(qsizetype(0));
    for (int i = first; i <= last; ++i)
        e.removed.append(vntLines[i]);
    e.inserted = e.removed;
    for (const auto& [i, line] : changed)
        e.inserted[i - first] = line;
    e.before = e.after = { intLine, 0, 0 };
    for (const auto& [i, line] : changed)
        vntLines[i] = line;
    if (intLine >= first && intLine <= last) {
        if (DocumentView* view = DocumentView::installed())
            view->ShowLine(vntLines[intLine]);
        setText(vntLines[intLine]);
    }
    record(std::move(e));
}

void LineDocument::MarkSaved()
{
    blnChanged = kFalse;
    editHistory::MarkSaved();
    recoveryJournal::Remove();
    stateChanged();
}

void LineDocument::DropJournal()
{
    recoveryJournal::Remove();
}

void LineDocument::record(editHistory::Edit e)
{
    blnChanged = kTrue;
    editHistory::Record(std::move(e));
    stateChanged();
}
