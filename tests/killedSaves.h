// Shared by the save fault tests: two large documents to alternate between,
// the child process that saves them until it is killed, and the immutable
// attribute that binds the superuser too.
#pragma once

#include "core/mdlFunction.h"
#include "platform/base/cp932.h"

#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// One of the two documents: about 100 bytes a line on disk, every line
// different, so a mixture or a cut passes for neither.
inline LineArray bigDocument(int which, int count)
{
    LineArray lines;
    lines.reserve(count);
    const QString fill(80, which == 0 ? u'a' : u'b');
    for (int i = 0; i < count; ++i)
        lines.append(QString::number(which) + u' ' + QString::number(i).rightJustified(9, u'0') + u' ' + fill
            + QStringLiteral("　漢字"));
    return lines;
}

inline QByteArray bigDocumentBytes(int which, int count)
{
    QByteArray out;
    for (const QString& line : bigDocument(which, count))
        out += platform::toCp932(line) + "\r\n";
    return out;
}

// The child: saves the two documents over path in turn until it is killed,
// saying "ready" once they are built.
inline int saveLoop(const QString& path, int lines)
{
    const LineArray docs[2] = { bigDocument(0, lines), bigDocument(1, lines) };
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0;; i = 1 - i) {
        if (!mdlFunction::WriteLines(path, docs[i]))
            return 1;
    }
}

// The immutable attribute: the one way to make a file or a folder unwritable
// that binds the superuser too (a folder's files stay writable). False when
// the file system has no such flag.
inline bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
