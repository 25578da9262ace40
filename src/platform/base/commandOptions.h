// The few options the program takes before the file's name (help, version,
// the session manager's session) and the restart command that gives it back.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct CommandOptions {
    enum Action { Run, Help, Version, BadOption };
    Action action = Run;
    // The arguments that name the file, the options taken off; joined with
    // blanks they are the design's command line.
    QStringList file;
    // Qt's session arguments ("-session", "ID_KEY"[, "-name", NAME]), for Qt alone.
    QStringList session;
    QString badOption; // the unknown "--..." of BadOption
};

// Options are taken only at the start of the line: -h and --help, --version,
// -session ID (also --session, and either with "=ID", and a -name NAME after
// it, as Qt's restart command has them), and "--", after which
// everything is the file's. The first other argument starts the file's name,
// so "quillex memo --help" opens "memo --help" and "-x" is a name; an unknown
// argument starting with "--" is BadOption.
CommandOptions parseCommandOptions(const QStringList& arguments);

// What --help and --version print, and the two lines for a bad option.
QString usageText();
QString versionText();
QString badOptionText(const QString& option);

// The command a session manager restarts the program with: program, its
// session, then the file (after "--", so no name is read as an option).
QStringList restartCommand(const QString& program, const QString& session, const QString& file);

} // namespace platform
