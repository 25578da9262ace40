// The program's command line as one text, and the test for an ordinary file.
#pragma once

#include <QString>

#include <optional>

namespace platform {

// The arguments after Qt has taken its own options, joined with single blanks.
QString Command();
// Tests give the command line instead (nullopt: the real one again).
void setCommandForTests(std::optional<QString> command);

// A regular file, after following links, at exactly this path; no wildcards,
// no resource paths; names beginning with a dot count like any other.
bool isOrdinaryFile(const QString& path);

} // namespace platform
