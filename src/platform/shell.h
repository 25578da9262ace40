// The desktop services the program hands a file to: the properties view of a
// file, and the plain-text editor. Both return at once and report nothing.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace platform {

// The file manager's properties sheet (org.freedesktop.FileManager1 on the
// session bus) when one offers it, else a small window of our own. Never
// blocks; a path that does not exist shows nothing. details, when not empty,
// is one more line of our own window (the file manager's sheet has no room).
void ShowItemProperties(QWidget* owner, const QString& path, const QString& details = QString());
// The window of our own: name, folder, size, modification time, permissions,
// then details. Modeless; it deletes itself when closed. Null when the file
// does not exist.
QWidget* showPropertiesWindow(QWidget* owner, const QString& path, const QString& details = QString());

// A program started detached with its arguments (no shell in between).
struct Launch {
    QString program;
    QStringList arguments;
};
// How the desktop's text editor is started for path ("" = no file): the
// program QUILLEX_TEXT_EDITOR names (a path or a name on PATH) when there is
// one, else the first graphical editor found on PATH, else xdg-open for a
// file. The encoding option goes by the program a link leads to. A relative path is
// given as "./path", so a leading "-" is never read as an option. encoding is
// the file's character set by its iconv name ("CP932", "UTF-8"...); editors
// that take one on their command line are told it, as one argument.
std::optional<Launch> textEditorLaunch(const QString& path, const QString& encoding);
// Starts it; silent when there is no editor or it cannot be started. When
// the editor ends, focusAfter gets the focus back if the window manager
// then names no active window.
void StartTextEditor(const QString& path, const QString& encoding, QWidget* focusAfter = nullptr);

// Recording for tests: while enabled, nothing is started or shown; the
// launches and the properties requests are recorded instead.
namespace ShellScript {
void enable();
QList<Launch>& started();
QStringList& propertiesShown();
QStringList& propertiesDetails(); // the details of each, in the same order
void reset();
} // namespace ShellScript

} // namespace platform
