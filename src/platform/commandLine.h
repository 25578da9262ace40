// The program's command line as one text, and the test for an ordinary file.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QApplication;

namespace platform {

// The program's QApplication. Qt is shown the program's name only: every
// argument belongs to the document, so a file named like one of Qt's options
// (-style, -reverse, -stylesheet=x.txt...) opens as a file. Qt's options stay
// reachable through its environment variables (QT_QPA_PLATFORM,
// QT_STYLE_OVERRIDE, QT_SCALE_FACTOR...). Call once; argv must outlive it.
std::unique_ptr<QApplication> createApplication(int argc, char** argv);

// The program's arguments joined with single blanks (all of them, as given to
// createApplication; without it, those after Qt's own).
QString Command();
// Tests give the command line instead (nullopt: the real one again).
void setCommandForTests(std::optional<QString> command);

// path made absolute against the working folder without resolving symbolic
// links: the file keeps the name it was given. "." and empty components go;
// ".." goes with the component before it only where that is a real folder
// (after a symbolic link it would name another place than the kernel's).
QString absolutePath(const QString& path);

// A regular file, after following links, at exactly this path; no wildcards,
// no resource paths; names beginning with a dot count like any other.
bool isOrdinaryFile(const QString& path);

} // namespace platform
