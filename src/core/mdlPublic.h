// The open document's program-wide state and the document routines that
// every subsystem shares.
#pragma once

#include "core/document.h"

#include <QList>
#include <QString>

#include <optional>

namespace mdlPublic {

// The one document; resetting it is assigning a fresh LineDocument.
inline LineDocument document;

// The document's parts by their design names. The program changes the text
// only through the document's primitives (core/document.h), which keep undo
// and the journal in step; tests set a document up through these directly.
// strFileName is read-only here: every change goes through SetFileName.
inline constinit LineArray& vntLines = document.vntLines;
inline constinit int& intLine = document.intLine;
inline constinit const QString& strFileName = document.strFileName;
inline constinit Flag& blnChanged = document.blnChanged;
inline constinit int& intAnchor = document.intAnchor;
inline constinit std::optional<KnownFile>& knownFile = document.knownFile;
inline constinit TextForm& udtTextForm = document.udtTextForm;

// strFileName takes name; the view hears of a change (core/documentState.cpp).
void SetFileName(const QString& name);

// Shows value in the installed view's txtMain (core/documentView.h) and
// makes it the current line's edited text, without counting it as an edit.
void ShowLine(const QString& value);
// The document's write-back (LineDocument::WriteBack), with text an input
// method is composing committed first.
void WriteBack();
// The installed view's line number; nothing without a view.
void ShowLineNumber();

// The save gate (core/saveCheck.cpp): kTrue when the caller may go on.
Flag SaveCheck(Flag NoPrompt, Flag Force);
// Reads strFileName, asking for a file first when untitled (core/openFile.cpp).
void OpenFile();
// OpenFile for a command that set strFileName itself: when the file cannot be
// read, or the open dialog is cancelled, strFileName becomes nameOnFailure
// again and nothing else changes. True once the file is read
// (core/openFile.cpp).
bool OpenFileOrRestore(QString nameOnFailure);

// Starts reading the file at path on a thread of its own, so that it is read
// while the window is being built; the next OpenFileOrRestore of exactly
// that path takes the lines read (or, when that read failed, reads again)
// (core/openFile.cpp).
void PrefetchFile(const QString& path);

// A backup left by a save that did not finish is offered back: Yes shows its
// text as the changed document, No removes it (core/saveBackups.cpp). Without
// one taken, a journal of unsaved changes is offered the same way
// (core/recoveryJournal.h).
void OfferSaveBackups();
// False for a name decoded from bytes that are not valid in the system's
// encoding (a replacement character naming no file): written under this
// name, the file would get another name than the one given.
bool NameKeepsItsBytes(const QString& path);

// One empty line, untitled, unchanged, in the default form, with a fresh
// history and no journal (core/documentState.cpp).
void NewDocument();

// Resets the document state to its values before the start-up (for tests).
void ResetState();

} // namespace mdlPublic
