// The open document: the line store, the current line's text while it is
// edited, the changed flag, the file it belongs to, and the edit primitives
// that are the only way its text changes. Each primitive changes the store,
// records one undo step and appends one journal record, in that one place;
// the line editor only decides which primitive a key or a paste means.
#pragma once

#include "core/edit.h"
#include "core/gapText.h"
#include "core/lineArray.h"
#include "core/textForm.h"
#include "platform/base/fileReplace.h"

#include <QString>

#include <functional>
#include <optional>

// 16-bit truth values as the document state keeps them.
using Flag = qint16;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

namespace mdlPublic {
// The file as it was when the document last read or wrote it, so that a save
// can tell whether another program changed it since.
struct KnownFile {
    QString path;
    platform::FileIdentity identity;
};
} // namespace mdlPublic

class LineDocument {
public:
    using Place = editHistory::Place;

    // The state by its design names (mdlPublic's references). Indexes are
    // 32-bit: a document is limited by memory. The store's element intLine
    // may be older than text() until WriteBack.
    LineArray vntLines;
    int intLine = 0;
    QString strFileName;
    Flag blnChanged = kFalse;
    int intAnchor = 0;
    std::optional<mdlPublic::KnownFile> knownFile;
    // The form of the document's file: set when a file is read, written by
    // every save; CP932 with CR LF for a new document.
    TextForm udtTextForm;

    // The current line as it is being edited.
    const QString& text() const { return m_text.whole(); }
    qsizetype textLength() const { return m_text.size(); }
    // The edited text becomes value: a line shown, no edit.
    void setText(const QString& value);
    // The write-back: vntLines(intLine) takes the edited text.
    void WriteBack();

    // Leaves the current line for line, written back first, and shows it
    // (shown first: a line the view cannot take leaves the current one).
    void MoveTo(int line);

    // The edit primitives. `before` is the caret's place before the key;
    // each shows its result through the installed view before the store
    // changes, so a line the view cannot take leaves the document as it was.
    // Enter: the text from column on becomes the next line, now current.
    void SplitLine(int column, const Place& before);
    // Backspace at the start of a line after the first: the first `selected`
    // characters go, and the rest joins the line above. False on the first line.
    bool JoinBack(int selected, const Place& before);
    // Delete at the end of a line before the last: the next line joins it.
    bool JoinForward(const Place& before);
    // The view's own edit of the current line (typing, a cut, a paste, an
    // input method's commit): at column, removed gave way to inserted.
    // Where that makes a CR LF, the line is split there into lines, as a
    // paste is; true then, and the current line has been shown anew.
    bool ReplaceInLine(int column, const QString& removed, const QString& inserted, const Place& before,
        const Place& after, bool typing);
    // The whole document becomes lines (a file read, a recovery, New) at
    // line, shown; the history starts afresh, saved or not.
    void ReplaceAll(LineArray lines, int line, bool saved);

    // One step of the history back or forward, shown; false when none.
    bool Undo();
    bool Redo();

    // The lines a save wrote otherwise than they are (written(line) differs
    // from line) become what was written, as one step, so that the document
    // holds what the file holds.
    void TakeWrittenLines(const std::function<QString(const QString&)>& written);
    // The document is now the file on disk: unchanged, its journal gone.
    void MarkSaved();
    // The unsaved changes are given up or kept elsewhere: the journal goes.
    void DropJournal();

private:
    // Records e, a change just made, and marks the document changed.
    void record(editHistory::Edit e);
    void join(int upper, QString head, QString lower, int dropped, const Place& before);
    void replaceLines(int first, const LineArray& old, const QString& text, const Place& before);

    GapText m_text;
    // The edited text has been given a line since the document was made, so
    // the write-back has something to write.
    bool m_taken = false;
};
