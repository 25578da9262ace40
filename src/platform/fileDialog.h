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

// One more question the dialog asks beside the name, as a labelled list.
struct FileDialogChoice {
    QString label;
    QStringList options;
    int current = 0; // the one shown first
};

struct FileDialogRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QWidget* owner = nullptr;
    QString filter; // description, pattern, description, pattern... joined by NUL
    QString title;
    QString proposedName; // save dialog only
    QString folder; // the folder the dialog starts in ("" = Qt's choice)
    QList<FileDialogChoice> choices; // save dialog only
};

// The dialog's name filters for a NUL-separated filter: one entry per pair,
// "description (patterns)" with ";" turned into blanks and "*.*" into "*", so
// the all-files pair also lists names without a dot.
QStringList nameFilters(const QString& filter);

// The real dialog for a request, not yet shown (tests look at it). Each
// choice is a combo box (object name "choice0", "choice1"...) below the file
// type, as Qt's own dialog takes extra widgets.
std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request);
// The option picked in each choice of a dialog made by makeFileDialog.
QList<int> chosenOptions(const QFileDialog& dialog);

// Shows the dialog modally: the chosen full path, or "" for Cancel. chosen,
// when given, gets the option picked in each of the request's choices.
QString GetFileName(const FileDialogRequest& request, QList<int>* chosen = nullptr);

// Scripted answers for tests: while enabled or while an answer is queued,
// GetFileName shows nothing, records the request and takes the next answer
// ("" = Cancel; the choices as shown unless the answer picks others); with
// nothing queued it answers Cancel.
namespace FileDialogScript {
void enable();
void answer(const QString& path, const QList<int>& options = {});
void cancel();
QList<FileDialogRequest>& requests();
void reset();
} // namespace FileDialogScript

} // namespace platform
