// Undo and redo across lines: every change of the document is one Edit (a
// run of text replaced, line breaks included), kept on a bounded history.
// The journal of unsaved changes (core/recoveryJournal.h) hears of each.
#pragma once

#include "core/mdlPublic.h"

namespace editHistory {

// Where the caret was: the line and the selection in it (anchor = caret when
// nothing is selected).
struct Place {
    int line = 0;
    int anchor = 0;
    int caret = 0;
    bool operator==(const Place&) const = default;
};

// From (line, column) on, the text removed gave way to the text inserted;
// each is held as its pieces between line breaks, so { "" } is no text and
// { "", "" } one line break.
struct Edit {
    int line = 0;
    int column = 0;
    LineArray removed { QString() };
    LineArray inserted { QString() };
    Place before;
    Place after;
    // Typed text, which a following key may extend (a run of typing, a run of
    // Backspaces or of Deletes is one step).
    bool typing = false;
};

// Makes e on lines: false, and lines untouched, when they do not hold
// e.removed at its place.
bool Apply(LineArray& lines, const Edit& e);
// The edit that takes e back.
Edit Inverse(const Edit& e);

// The document has just been changed by e (the store holds the change, the
// current line possibly only in the text box).
void Record(Edit e);
// One step back or forward: the lines, the current line, the caret and the
// selection as they were, shown; blnChanged false exactly at the state last
// saved. False when there is no step to take.
bool Undo();
bool Redo();

// The document changed in a way no record tells: a fresh history without a
// saved state, and the journal starts again from a copy of the document.
void Rebase(const Place& here);
// A fresh history for a document as read (saved: it is the state on disk)
// or as given back by a recovery (not saved).
void Reset(bool saved);
// The document is now the state on disk.
void MarkSaved();

// Off, edits are neither kept nor journalled (benchmarks measure the cost).
void SetRecording(bool on);

// The bounds: the oldest steps are dropped beyond either (tests lower them).
void SetLimits(qint64 bytes, int steps);
int UndoSteps();
int RedoSteps();

} // namespace editHistory
