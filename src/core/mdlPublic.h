// The open document's program-wide state and the document routines that
// every subsystem shares.
#pragma once

#include "core/lineArray.h"
#include "core/textForm.h"
#include "platform/base/fileReplace.h"

#include <QList>
#include <QString>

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

// The document. Indexes are 32-bit: a document is limited by memory.
struct DocumentState {
    LineArray vntLines;
    int intLine = 0;
    QString strFileName;
    Flag blnChanged = kFalse;
    Flag blnLock = kFalse;
    int intAnchor = 0;
    std::optional<KnownFile> knownFile;
    // The form of the document's file: set when a file is read, written by
    // every save; CP932 with CR LF for a new document.
    TextForm udtTextForm;
};
// The one document; resetting it is assigning a fresh DocumentState.
inline DocumentState documentState;

// The document's parts by their design names. strFileName is read-only here:
// every change goes through SetFileName.
inline constinit LineArray& vntLines = documentState.vntLines;
inline constinit int& intLine = documentState.intLine;
inline constinit const QString& strFileName = documentState.strFileName;
inline constinit Flag& blnChanged = documentState.blnChanged;
inline constinit Flag& blnLock = documentState.blnLock;
inline constinit int& intAnchor = documentState.intAnchor;
inline constinit std::optional<KnownFile>& knownFile = documentState.knownFile;
inline constinit TextForm& udtTextForm = documentState.udtTextForm;

// strFileName takes name; the view hears of a change (core/documentState.cpp).
void SetFileName(const QString& name);

// The installed DocumentView's ShowLine, WriteBack and ShowLineNumber
// (core/documentView.h); nothing without a view.
void ShowLine(const QString& value);
void WriteBack();
void ShowLineNumber();

// The save gate (core/saveCheck.cpp): kTrue when the caller may go on.
Flag SaveCheck(Flag NoPrompt, Flag Force);
// Reads strFileName, asking for a file first when untitled (core/openFile.cpp).
void OpenFile();
// OpenFile for a command that set strFileName itself: when the file cannot be
// read, strFileName becomes nameOnFailure again and nothing else changes.
// True once the file is read (core/openFile.cpp).
bool OpenFileOrRestore(const QString& nameOnFailure);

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

// Resets the document state to its values before the start-up (for tests).
void ResetState();

} // namespace mdlPublic
