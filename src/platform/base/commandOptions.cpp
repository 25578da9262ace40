// Options before the file's name, and the restart command built from them.
#include "platform/base/commandOptions.h"

using namespace Qt::StringLiterals;

namespace platform {

CommandOptions parseCommandOptions(const QStringList& arguments)
{
    CommandOptions out;
    qsizetype i = 0;
    // On leaving the loop, i is the index where the file's name begins: for "-session", "K",
    // "memo" it stops at 2 and file becomes {"memo"}.
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Steps over the "--" itself, so a second one is kept: "--", "--" gives the name "--".
        if (a == u"--"_s) {
            ++i;
            break;
        }
        if (a == u"-h"_s || a == u"--help"_s) {
            // Returns at once with file left empty; the arguments after it are not looked at, not
            // even an unknown option.
            out.action = CommandOptions::Help;
            return out;
        }
        if (a == u"--version"_s) {
            out.action = CommandOptions::Version;
            return out;
        }
        // A session manager restarts us with what Qt's restart command holds.
        if ((a == u"-session"_s || a == u"--session"_s) && i + 1 < arguments.size()) {
            // Either spelling is stored as Qt's "-session". Without an ID after it, "-session"
            // starts the file's name and "--session" ends as BadOption.
            out.session = { u"-session"_s, arguments[++i] };
            continue;
        }
        if (a.startsWith(u"-session="_s) || a.startsWith(u"--session="_s)) {
            out.session = { u"-session"_s, a.mid(a.indexOf(u'=') + 1) };
            continue;
        }
        // Qt's restart command names the application after its session when
        // the name differs from the program's.
        if (a == u"-name"_s && !out.session.isEmpty() && i + 1 < arguments.size()) {
            // Appended to the session's two entries; with no session before it, "-name" starts the
            // file's name.
            out.session << a << arguments[++i];
            continue;
        }
        // Must come after the tests for "--", "--help", "--version" and "--session", which begin
        // the same way.
        if (a.startsWith(u"--"_s)) {
            out.action = CommandOptions::BadOption;
            out.badOption = a;
            return out;
        }
        break;
    }
    // Empty when i has reached the end.
    out.file = arguments.mid(i);
    return out;
}

QString usageText()
{
    return u"Usage: quillex [--] [FILE]\n"
           "       quillex -h | --help | --version\n"
           "Shows one line of a plain-text file at a time in a thin strip.\n"
           "The rest of the command line, blanks kept and double quotes removed, is\n"
           "the name of the file to open; a name that does not exist is the name of\n"
           "the new file.\n"
           "\n"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and exit\n"
           "  --           end the options: what follows is the file's name, also\n"
           "               when it begins with \"-\"\n"_s;
}

QString versionText()
{
    return u"quillex "_s + QStringLiteral(QUILLEX_VERSION) + u'\n';
}

QString badOptionText(const QString& option)
{
    return u"quillex: unknown option "_s + option + u"\nTry \"quillex --help\", or \"quillex -- "_s + option
        + u"\" to open a file of that name.\n"_s;
}

QStringList restartCommand(const QString& program, const QString& session, const QString& file)
{
    QStringList command { program };
    if (!session.isEmpty())
        command << u"-session"_s << session;
    // The file stays one argument, blanks included, and parseCommandOptions gets the same session
    // and file back from what follows program.
    if (!file.isEmpty())
        command << u"--"_s << file;
    return command;
}

} // namespace platform
