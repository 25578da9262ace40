#include "platform/base/fileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Bytes the file could take if written anew: the space an ordinary user may
// still use plus what the file already occupies; -1 when unknown.
qint64 roomForRewrite(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct statvfs fs { };
    if (::statvfs(native.constData(), &fs) != 0)
        return -1;
    qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    struct stat st { };
    if (::stat(native.constData(), &st) == 0)
        room += qint64(st.st_blocks) * 512;
    return room;
}

} // namespace

bool mayRewriteInPlace(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isWritable() && !QFileInfo(info.absolutePath()).isWritable();
}

bool rewriteInPlace(const QString& path, const QByteArray& content, QString& why)
{
    const qint64 room = roomForRewrite(path);
    if (room >= 0 && room < content.size()) {
        why = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        why = f.errorString();
        return false;
    }
    const QByteArray old = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        why = f.errorString();
        return false;
    }
    auto written = [&f](const QByteArray& bytes) {
        return f.seek(0) && f.resize(0) && f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    };
    if (written(content))
        return true;
    why = f.errorString();
    if (why.isEmpty())
        why = QString::fromLocal8Bit(std::strerror(errno));
    written(old);
    return false;
}

bool replaceFile(const QString& path, const QByteArray& content, QString& why)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (mayRewriteInPlace(path))
            return rewriteInPlace(path, content, why);
        why = f.errorString();
        return false;
    }
    // Qt 6.4 commits even when a buffered write failed (a full disk, a file
    // size limit), renaming a cut file over the old one: flush and look first.
    // Returning without commit() drops the temporary file.
    if (f.write(content) != content.size() || !f.flush() || !f.commit()) {
        why = f.errorString();
        return false;
    }
    return true;
}

} // namespace platform
