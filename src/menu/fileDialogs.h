// The shared routines of mdlFunction that show a dialog: the file dialogs and
// the properties view.
#pragma once

#include <QString>

class QWidget;

namespace mdlFunction {

// File dialogs: the full path chosen, or "" for Cancel or failure. filter is
// description/pattern pairs separated by NUL characters.
QString OpenDialog(QWidget* hwndOwner, const QString& filter, const QString& title);
QString SaveDialog(QWidget* hwndOwner, const QString& defaultName, const QString& filter, const QString& title);
// Shows the file's properties without blocking and without any error.
void ShowProperties(QWidget* hwndOwner, const QString& path);

} // namespace mdlFunction
