/*
 * Asks the kernel how much room a file system has left and flushes a file's data to it.
 */
#include "platform/diskSpace.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

qint64 roomForRewrite(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct statvfs fs {};
    if (::statvfs(native.constData(), &fs) != 0)
        return -1;
    qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    struct stat st {};
    // st_blocks counts units of 512 bytes, so 8 blocks add 4096 to the room.
    if (::stat(native.constData(), &st) == 0)
        room += qint64(st.st_blocks) * 512;
    return room;
}

bool syncFile(int fd)
{
    return ::fsync(fd) == 0;
}

} // namespace platform
