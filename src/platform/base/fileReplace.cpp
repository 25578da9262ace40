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

IoResult rewriteInPlace(const QString& path, const QByteArray& content)
{
    const qint64 room = roomForRewrite(path);
    if (room >= 0 && room < content.size())
        return IoResult::failure(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return IoResult::failure(f.errorString());
    const QByteArray old = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return IoResult::failure(f.errorString());
    auto written = [&f](const QByteArray& bytes) {
        return f.seek(0) && f.resize(0) && f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    };
    if (written(content))
        return {};
    QString why = f.errorString();
    if (why.isEmpty())
        why = QString::fromLocal8Bit(std::strerror(errno));
    written(old);
    return IoResult::failure(why);
}

IoResult replaceFile(const QString& path, const ContentSource& content)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        // Where the folder takes no new file but the file itself is
        // writable, it is rewritten in place, as desktop file libraries do.
        if (!mayRewriteInPlace(path))
            return IoResult::failure(f.errorString());
        QByteArray whole;
        content([&whole](const char* data, qint64 size) {
            whole.append(data, size);
            return true;
        });
        return rewriteInPlace(path, whole);
    }
    const bool ok = content([&f](const char* data, qint64 size) { return f.write(data, size) == size; });
    // Qt 6.4 commits even when a buffered write failed (a full disk, a file
    // size limit), renaming a cut file over the old one: flush and look first.
    if (!ok || !f.flush()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return IoResult::failure(why);
    }
    if (!f.commit())
        return IoResult::failure(f.errorString());
    return {};
}

IoResult replaceFile(const QString& path, const QByteArray& content)
{
    return replaceFile(path, [&content](const ContentPut& put) { return put(content.constData(), content.size()); });
}

} // namespace platform
