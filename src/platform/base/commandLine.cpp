// The command line from QCoreApplication and the file test over stat(2).
#include "platform/base/commandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

namespace platform {

namespace {
std::optional<QString> g_command;
}

QString Command()
{
    if (g_command)
        return *g_command;
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

void setCommandForTests(std::optional<QString> command)
{
    g_command = std::move(command);
}

bool isOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace platform
