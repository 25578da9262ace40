/*
 * Creates, finds, reads and retires journal files, each held by an open descriptor whose flock
 * marks it as in use. create() makes and locks a new file, which append() then extends;
 * leftBehind() reopens files whose lock is free and hands them back locked. remove() and
 * moveAside() close the descriptor, so no read, append or truncate may follow them.
 */
#include "platform/base/journalFile.h"

#include "platform/base/fileReplace.h"
#include "platform/base/stateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

JournalFile::JournalFile(QString path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

// Closing drops the lock but keeps the file, so a later leftBehind() can pick it up. After
// remove() or moveAside() the descriptor is -1 and nothing is closed twice.
JournalFile::~JournalFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<JournalFile> JournalFile::create(QString& why)
{
    if (const IoResult made = makeStateFolder(); !made) {
        why = made.reason;
        return nullptr;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = stateFolder() + u"/journal-"_s
            + QString::number(QRandomGenerator::global()->generate64(), 36) + u".qlj"_s;
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
        // O_EXCL makes a name already taken fail with EEXIST; only that is worth another random
        // name, any other error ends the loop.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Taken before close(), which may change errno.
            why = errnoText(errno);
            if (fd >= 0)
                ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<JournalFile>(new JournalFile(path, fd));
    }
    why = errnoText(EEXIST);
    return nullptr;
}

QList<std::shared_ptr<JournalFile>> JournalFile::leftBehind()
{
    QList<std::shared_ptr<JournalFile>> found;
    if (!stateFolderTrusted())
        return found;
    const QDir folder(stateFolder());
    // QDir::Time lists the most recently modified first, and the result keeps that order.
    for (const QString& name : folder.entryList({ u"journal-*.qlj"_s }, QDir::Files | QDir::Hidden, QDir::Time)) {
        const QString path = folder.filePath(name);
        // Never blocks on a planted FIFO; nothing but the user's own regular
        // files is read.
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (!trustedStateFile(fd)) {
            ::close(fd);
            continue;
        }
        // flock belongs to the open file description, so a journal this same process already holds
        // is skipped here too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // its program is running
            continue;
        }
        struct stat st { };
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd); // removed while we waited for it
            continue;
        }
        found.append(std::shared_ptr<JournalFile>(new JournalFile(path, fd)));
    }
    return found;
}

bool JournalFile::read(QByteArray& out) const
{
    struct stat st { };
    // A journal larger than any document held in memory is no journal of
    // ours: refused before anything is allocated for it.
    constexpr qint64 kMostBytes = qint64(2) << 30;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostBytes)
        return false;
    try {
        out.resize(qsizetype(st.st_size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    qsizetype at = 0;
    while (at < out.size()) {
        // pread takes its own offset and may return fewer bytes than asked, hence the loop.
        const ssize_t n = ::pread(m_fd, out.data() + at, size_t(out.size() - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    // Drops the unfilled tail if the file shrank after fstat.
    out.resize(at);
    return true;
}

IoResult JournalFile::append(QByteArrayView data, bool sync)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Pieces written before the error stay in the file.
        if (n < 0)
            return IoResult::failure(errnoText(errno));
        p += n;
        left -= n;
    }
    if (sync && ::fdatasync(m_fd) != 0)
        return IoResult::failure(errnoText(errno));
    return {};
}

bool JournalFile::truncate(qint64 size)
{
    // The descriptor is O_APPEND, so the next append() lands at the new end.
    return ::ftruncate(m_fd, off_t(size)) == 0;
}

QString JournalFile::moveAside()
{
    // The suffix takes the name out of leftBehind()'s "journal-*.qlj" filter. If ".damaged"
    // exists, ".damaged2" is tried next.
    QString to = m_path + u".damaged"_s;
    for (int n = 2; QFileInfo::exists(to) && n < 100; ++n)
        to = m_path + u".damaged"_s + QString::number(n);
    const bool moved = ::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(to).constData()) == 0;
    ::close(m_fd);
    m_fd = -1;
    return moved ? to : QString();
}

// Unlinks while still locked, so whoever gets the lock afterwards sees a link count of 0 in
// leftBehind() and skips it.
void JournalFile::remove()
{
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
