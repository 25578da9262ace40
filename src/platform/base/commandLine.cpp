// The command line kept from Qt, the file test over stat(2) and absolute paths
// that keep their symbolic links.
#include "platform/base/commandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {
std::optional<QString> g_command;
std::optional<QStringList> g_arguments;

bool sameFile(const QByteArray& a, const char* b)
{
    struct stat sa {
    }, sb {};
    return ::stat(a.constData(), &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The working folder as the shell that started us names it ($PWD, which may
// hold links) when that still is the working folder, else the system's.
QString workingFolder()
{
    const QByteArray pwd = qgetenv("PWD");
    if (pwd.startsWith('/') && sameFile(pwd, ".")) {
        const QStringList parts = QFile::decodeName(pwd).split(u'/');
        if (!parts.contains(u"."_s) && !parts.contains(u".."_s))
            return QFile::decodeName(pwd);
    }
    return QDir::currentPath();
}

bool isRealFolder(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

void setArguments(QStringList arguments)
{
    g_arguments = std::move(arguments);
}

QString Command()
{
    if (g_command)
        return *g_command;
    if (g_arguments)
        return g_arguments->join(u' ');
    return QCoreApplication::arguments().mid(1).join(u' ');
}

void setCommandForTests(std::optional<QString> command)
{
    g_command = std::move(command);
}

QString absolutePath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString full = QDir::isAbsolutePath(path) ? path : workingFolder() + u'/' + path;
    QStringList kept;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            if (kept.isEmpty())
                continue; // "/.." is "/"
            if (kept.last() != u".."_s && isRealFolder(u'/' + kept.join(u'/'))) {
                kept.removeLast();
                continue;
            }
        }
        kept.append(part);
    }
    QString out = u'/' + kept.join(u'/');
    if (path.endsWith(u'/') && !out.endsWith(u'/'))
        out += u'/';
    return out;
}

bool isOrdinaryFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace platform
