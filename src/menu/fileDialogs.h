// The shared routines of mdlFunction that show a dialog: the file dialogs and
// the properties view.
#pragma once

#include "core/textForm.h"

#include <QString>

class QWidget;

namespace mdlFunction {

// File dialogs: the full path chosen, or "" for Cancel or failure. filter is
// description/pattern pairs separated by NUL characters. Both start in
// DialogFolder().
QString OpenDialog(QWidget* hwndOwner, const QString& filter, const QString& title);
// With form, the dialog also offers the encoding and line ends, starting at
// *form, and a chosen name sets *form to the choice.
QString SaveDialog(QWidget* hwndOwner, const QString& defaultName, const QString& filter, const QString& title,
    TextForm* form = nullptr);
// The folder the file dialogs start in: the document's, else the last one a
// dialog chose in this run, else that of the last file saved, else home
// (the working folder of a program started from a file manager is / or
// home). A folder that is gone gives its nearest existing parent.
QString DialogFolder();

// Shows the file's properties without blocking and without any error; our
// own properties window adds the line details (the document's form).
void ShowProperties(QWidget* hwndOwner, const QString& path, const QString& details = QString());

} // namespace mdlFunction
