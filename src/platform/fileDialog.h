// The open and save dialogs: QFileDialog configured from a request that keeps
// the common-dialog conventions (NUL-separated filter pairs). Tests script the
// answers instead of showing a dialog.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

namespace platform {

struct FileDialogRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QWidget* owner = nullptr;
    QString filter; // description, pattern, description, pattern... joined by NUL
    QString title;
    QString proposedName; // save dialog only
};

// The dialog's name filters for a NUL-separated filter: one entry per pair,
// "description (patterns)" with ";" turned into blanks and "*.*" into "*", so
// the all-files pair also lists names without a dot.
QStringList nameFilters(const QString& filter);

// The real dialog for a request, not yet shown (tests look at it).
std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request);

// Shows the dialog modally: the chosen full path, or "" for Cancel.
QString GetFileName(const FileDialogRequest& request);

// Scripted answers for tests: while enabled or while an answer is queued,
// GetFileName shows nothing, records the request and takes the next answer
// ("" = Cancel); with nothing queued it answers Cancel.
namespace FileDialogScript {
void enable();
void answer(const QString& path);
void cancel();
QList<FileDialogRequest>& requests();
void reset();
} // namespace FileDialogScript

} // namespace platform
