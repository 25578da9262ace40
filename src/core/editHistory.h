// Undo and redo across lines: every change of the document is one Edit (a
// run of text replaced, line breaks included), kept on a bounded history.
// The journal of unsaved changes (core/recoveryJournal.h) hears of each.
#pragma once

#include "core/edit.h"
#include "core/mdlPublic.h"

namespace editHistory {

// Makes e on lines: false, and lines untouched, when they do not hold
// e.removed at its place.
bool Apply(LineArray& lines, const Edit& e);
// The edit that takes e back.
Edit Inverse(const Edit& e);

// The document has just been changed by e (the store holds the change, the
// current line possibly only in the document's edited text). Only the
// document's primitives call it (core/document.h).
void Record(Edit e);
// One step back or forward: the lines, the current line, the caret and the
// selection as they were, shown; blnChanged false exactly at the state last
// saved. False when there is no step to take.
bool Undo();
bool Redo();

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
