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
// blocks; a path that does not exist shows nothing.
void ShowItemProperties(QWidget* owner, const QString& path);
// The window of our own: name, folder, size, modification time, permissions.
// Modeless; it deletes itself when closed. Null when the file does not exist.
QWidget* showPropertiesWindow(QWidget* owner, const QString& path);

// A program started detached with its arguments (no shell in between).
struct Launch {
    QString program;
    QStringList arguments;
};
// How the desktop's text editor is started for path ("" = no file): the first
// graphical editor found on PATH, else xdg-open for a file. A relative path is
// given as "./path", so a leading "-" is never read as an option.
std::optional<Launch> textEditorLaunch(const QString& path);
// Starts it; silent when there is no editor or it cannot be started. When
// the editor ends, focusAfter gets the focus back if the window manager
// then names no active window.
void StartTextEditor(const QString& path, QWidget* focusAfter = nullptr);

// Recording for tests: while enabled, nothing is started or shown; the
// launches and the properties requests are recorded instead.
namespace ShellScript {
void enable();
QList<Launch>& started();
QStringList& propertiesShown();
void reset();
} // namespace ShellScript

} // namespace platform
