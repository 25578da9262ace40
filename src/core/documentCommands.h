// The document commands behind the menu items, their shortcut keys and a
// drop: each asks and reports through the installed DocumentView.
#pragma once

#include <QStringList>

namespace documentCommands {

// New: after the save question, one empty line, untitled.
void New();
// Open: after the save question, the file the open dialog chooses.
void Open();
// Save: writes the document, asking for a name when untitled.
void Save();
// Save as: writes under a name the save dialog chooses; cancelled or
// failed, name and changed state stay as they were.
void SaveAs();
// Reopen: after the user's word, reads the file again, dropping the changes.
void Reopen();
// A drop of files: after the save question, opens the first.
void Drop(const QStringList& files);
// A recent file: after the save question, opens path at the line it was
// left on.
void OpenPath(const QString& path);

} // namespace documentCommands
