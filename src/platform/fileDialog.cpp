/*
 * Turns a FileDialogRequest into a Qt file dialog, runs it and hands back the picked path, or
 * plays back a queued answer instead. GetFileName is where the two ways part: the scripted one
 * returns before a dialog is built, the other goes through makeFileDialog, exec and chosenOptions.
 * addChoices and chosenOptions share no pointers and meet only through the object names of the
 * combo boxes. The script's state is kept in globals that last until reset.
 */
#include "platform/fileDialog.h"

#include "platform/messageBox.h"
#include "platform/translations.h"
#include "platform/windowSystem.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace platform {

namespace {
// A default Answer stands for Cancel: the path is empty, and empty options mean the request's own
// current values.
struct Answer {
    QString path;
    QList<int> options;
};
bool g_scripted = false;

// The save dialog refuses a name in a folder that does not exist and stays
// open (the common dialog's path-must-exist flag); Qt's own dialog closes
// with it, and only the save would fail afterwards.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        if (acceptMode() == AcceptSave) {
            const QString chosen = selectedFiles().value(0);
            const QFileInfo file(chosen);
            // An empty name or an existing folder goes on to the base class. With no folder
            // /tmp/none, the name /tmp/none/a.txt is stopped here.
            if (!chosen.isEmpty() && !file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                MessageBox(this, file.absolutePath() + u"\nこのフォルダーは存在しません。\nパスを確認してください。"_s,
                    MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
        QFileDialog::accept();
    }
};

QList<Answer> g_answers;
QList<FileDialogRequest> g_requests;

QList<int> currentOptions(const FileDialogRequest& request)
{
    QList<int> out;
    for (const FileDialogChoice& c : request.choices)
        out.append(c.current);
    return out;
}

// Qt's own dialog lays itself out in a grid: the choices go in rows of their
// own below the file type, label and list in its columns.
void addChoices(QFileDialog& dialog, const QList<FileDialogChoice>& choices)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    for (qsizetype i = 0; i < choices.size(); ++i) {
        // The dialog is the parent and deletes the box, so nothing here has to keep it.
        auto* box = new QComboBox(&dialog);
        box->setObjectName(u"choice"_s + QString::number(i));
        box->addItems(choices[i].options);
        box->setCurrentIndex(choices[i].current);
        auto* label = new QLabel(choices[i].label, &dialog);
        label->setBuddy(box);
        if (grid) {
            // Read anew for each choice: the widgets added below make the grid one row longer, so
            // the next choice lands under this one.
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(box, row, 1);
        } else if (dialog.layout()) {
            dialog.layout()->addWidget(label);
            dialog.layout()->addWidget(box);
        }
    }
}

QString dialogPatterns(const QString& pattern)
{
    QStringList out;
    const QStringList parts = QString(pattern).replace(u';', u' ').split(u' ', Qt::SkipEmptyParts);
    // For example "*.txt;*.*" becomes "*.txt *", and a pattern with nothing in it becomes "*".
    for (const QString& p : parts)
        out.append(p == u"*.*"_s ? u"*"_s : p);
    return out.isEmpty() ? u"*"_s : out.join(u' ');
}
} // namespace

QStringList nameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QChar(0));
    // Description and pattern are taken two at a time, and a last part without a partner is
    // dropped. "Text", "*.txt" and two closing NULs split into four parts: the first pair gives
    // "Text (*.txt)", the empty second pair ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break; // the list's own end
        out.append(parts[i] + u" ("_s + dialogPatterns(parts[i + 1]) + u')');
    }
    return out;
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request)
{
    loadTranslations();
    std::unique_ptr<QFileDialog> dialog = std::make_unique<FileDialog>(request.owner, request.title);
    // Qt's own dialog: it speaks the loaded Japanese translations, keeps the
    // descriptions as given and asks before replacing a file.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = nameFilters(request.filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.folder.isEmpty())
        dialog->setDirectory(request.folder);
    if (request.kind == FileDialogRequest::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.proposedName.isEmpty())
            dialog->selectFile(request.proposedName);
        // Needs DontUseNativeDialog set above, because the layout it extends is that of Qt's own
        // dialog.
        addChoices(*dialog, request.choices);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    return dialog;
}

QList<int> chosenOptions(const QFileDialog& dialog)
{
    QList<int> out;
    // Counts up until a name is missing, so the boxes must be numbered from 0 without a gap; a
    // dialog without choices gives an empty list.
    for (int i = 0;; ++i) {
        const auto* box = dialog.findChild<QComboBox*>(u"choice"_s + QString::number(i));
        if (!box)
            return out;
        out.append(box->currentIndex());
    }
}

QString GetFileName(const FileDialogRequest& request, QList<int>* chosen)
{
    // A queued answer is enough without enable(): after a single answer() the first call is
    // scripted and the second shows a real dialog.
    if (g_scripted || !g_answers.isEmpty()) {
        g_requests.append(request);
        // takeFirst must not be called on an empty list, hence the default Answer, which reads as
        // Cancel.
        const Answer a = g_answers.isEmpty() ? Answer() : g_answers.takeFirst();
        if (chosen)
            *chosen = a.options.isEmpty() ? currentOptions(request) : a.options;
        return a.path;
    }
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(request);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    returnFocus(request.owner);
    // Filled after Cancel as well, so a caller has to go by the returned path. The boxes are read
    // while the dialog still exists; it is destroyed on return.
    if (chosen)
        *chosen = chosenOptions(*dialog);
    return accepted ? dialog->selectedFiles().value(0) : QString();
}

namespace FileDialogScript {
void enable()
{
    g_scripted = true;
}
void answer(const QString& path, const QList<int>& options)
{
    g_answers.append(Answer { path, options });
}
void cancel()
{
    g_answers.append(Answer());
}
QList<FileDialogRequest>& requests()
{
    // This is the live list, not a copy: later scripted calls add to it and reset() empties it.
    return g_requests;
}
void reset()
{
    // Unused answers are dropped too; one left in the queue would keep the next GetFileName
    // scripted even with the flag off.
    g_scripted = false;
    g_answers.clear();
    g_requests.clear();
}
} // namespace FileDialogScript

} // namespace platform
