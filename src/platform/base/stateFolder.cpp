/*
 * Builds the state folder's path from the environment, creates the folder, and checks owner and
 * mode bits before its contents are relied on. The path is worked out afresh in each call, so a
 * changed variable takes effect at once. makeStateFolder ends with stateFolderTrusted, which runs
 * ownFolder on the folder and then looks at its parent. Failures carry the system's error text or
 * a Japanese sentence naming the path.
 */
#include "platform/base/stateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString xdgBaseFolder(const char* variable, const QString& homeRelative)
{
    const QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + homeRelative;
    return base;
}

QString stateFolder()
{
    return xdgBaseFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QStringLiteral("/Quillex");
}

IoResult makeStateFolder()
{
    const QString dir = stateFolder();
    // The folders above are made as the base directory rules ask (0700).
    if (!QDir().mkpath(QFileInfo(dir).absolutePath()))
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno ? errno : EACCES)));
    const QByteArray native = QFile::encodeName(dir);
    // EEXIST also comes back for a file or a link of that name, so the check at the end decides
    // whether the entry will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return stateFolderTrusted();
}

IoResult ownFolder(const QString& path, unsigned forbidden)
{
    struct stat st { };
    // lstat describes a link itself; stat would follow it and hide it from the next test.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return IoResult::failure(path + QStringLiteral(" はリンクです。"));
    if (!S_ISDIR(st.st_mode))
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    if (st.st_uid != ::geteuid())
        return IoResult::failure(path + QStringLiteral(" は他のユーザーのフォルダーです。"));
    // With forbidden 0077, mode 0755 leaves 0055: no write bit, so the readable message is given.
    // With 0022 the same mode leaves 0 and passes.
    const unsigned granted = st.st_mode & forbidden;
    if ((granted & (S_IWGRP | S_IWOTH)) != 0)
        return IoResult::failure(path + QStringLiteral(" は他のユーザーも書き込めます。"));
    if (granted != 0)
        return IoResult::failure(path + QStringLiteral(" は他のユーザーも読めます。"));
    return {};
}

IoResult stateFolderTrusted()
{
    const QString dir = stateFolder();
    if (IoResult own = ownFolder(dir, S_IWGRP | S_IWOTH); !own)
        return own;
    const uid_t me = ::geteuid();
    struct stat st { };
    // Another user who may rename entries of the folder above could put a
    // folder of theirs in its place.
    const QByteArray parent = QFile::encodeName(QFileInfo(dir).absolutePath());
    if (::stat(parent.constData(), &st) != 0)
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno)));
    // A parent of root's with mode 1777 passes, since the sticky bit keeps others from renaming
    // entries they do not own; 0777 fails.
    if ((st.st_uid != me && st.st_uid != 0) || ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0))
        return IoResult::failure(QFile::decodeName(parent) + QStringLiteral(" は他のユーザーも書き込めます。"));
    return {};
}

bool trustedStateFile(int fd)
{
    struct stat st { };
    // Asking the descriptor checks the file already open, whatever its path names by now.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace platform
