/*
 * Works out where the program keeps its state and makes that folder; stateFolder reads the
 * environment afresh on each call, and makeStateFolder hands back the system's reason when a step
 * fails.
 */
#include "platform/base/stateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    // EEXIST passes, since a folder left by an earlier run is no failure; stat then follows links
    // and turns down whatever is not a directory, such as a plain file of that name.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st { };
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(errno ? errno : ENOTDIR)));
    return {};
}

} // namespace platform
