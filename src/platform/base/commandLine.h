// The program's command line as one text, and the test for an ordinary file.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The program's own arguments, all of them, as the program was started with
// them (platform::createApplication keeps them here before Qt sees any).
void setArguments(QStringList arguments);

// The program's arguments joined with single blanks (all of them, as given to
// setArguments; without it, those after Qt's own).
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
