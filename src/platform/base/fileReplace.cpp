#include "platform/base/fileReplace.h"

#include "platform/base/fileDescriptor.h"
#include "platform/base/stateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

constexpr QByteArrayView kBackupMagic = "Quillex save backup 1\n";

bool g_unnamed = true;

// Writes all of it, at the file's position or, given one, at offset at.
bool writeAll(int fd, const char* data, qint64 size, off_t at = -1)
{
    while (size > 0) {
        const size_t piece = size_t(qMin<qint64>(size, qint64(1) << 30));
        const ssize_t n = at < 0 ? ::write(fd, data, piece) : ::pwrite(fd, data, piece, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        if (at >= 0)
            at += n;
    }
    return true;
}

// The most a state file may hold: more than any document held in memory.
constexpr qint64 kMostStateBytes = qint64(2) << 30;

bool readAll(int fd, QByteArray& out, qint64 most = std::numeric_limits<qint64>::max())
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || st.st_size > most)
        return false;
    out.clear();
    out.reserve(qsizetype(st.st_size));
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (out.size() + n > most)
            return false;
        out.append(buf, n);
        at += n;
    }
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.first(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The file a save writes: path with every link followed. A dangling link
// names the file to create. False with why set for a link loop, a name the
// system refuses, or a path that is not a regular file.
bool resolveTarget(const QByteArray& path, QByteArray& real, struct stat& st, bool& exists, QString& why)
{
    if (::stat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            why = S_ISDIR(st.st_mode) ? errnoText(EISDIR) : notRegularFileText();
            return false;
        }
        char* resolved = ::realpath(path.constData(), nullptr);
        if (!resolved) {
            why = errnoText(errno);
            return false;
        }
        real = resolved;
        std::free(resolved);
        exists = true;
        return true;
    }
    if (errno != ENOENT) {
        why = errnoText(errno);
        return false;
    }
    exists = false;
    real = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat ls { };
        if (::lstat(real.constData(), &ls) != 0 || !S_ISLNK(ls.st_mode))
            return true;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(real.constData(), target, sizeof target - 1);
        if (n < 0) {
            why = errnoText(errno);
            return false;
        }
        const QByteArray next(target, n);
        real = next.startsWith('/') ? next : folderOf(real) + '/' + next;
    }
    why = errnoText(ELOOP);
    return false;
}

// Copies the user attributes and the access ACL of source to fd; false when
// one of them cannot be kept.
bool copyAttributes(const QByteArray& source, int fd)
{
    ssize_t size = ::listxattr(source.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    QByteArray names(size, '\0');
    size = ::listxattr(source.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (!name.startsWith("user.") && name != "system.posix_acl_access")
            continue;
        const ssize_t length = ::getxattr(source.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, '\0');
        const ssize_t got = ::getxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
        if (got < 0)
            return false;
        const bool set = ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) == 0;
        saveStep("fsetxattr");
        if (!set)
            return false;
    }
    return true;
}

// A short name for a temporary file, so that a name near the system's limit
// still has room for it.
QByteArray temporaryName()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".qlx";
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

QString backupFileFor(const QByteArray& target)
{
    const QByteArray hash = QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32);
    return stateFolder() + u"/save-"_s + QString::fromLatin1(hash) + u".bak"_s;
}

// A backup of target's old content, locked while the rewrite runs, so that a
// start-up of another instance leaves it alone.
class Backup {
public:
    bool write(const QByteArray& target, const QByteArray& old, QString& why)
    {
        if (const IoResult made = makeStateFolder(); !made) {
            why = made.reason;
            return false;
        }
        saveStep("make state folder");
        m_file = QFile::encodeName(backupFileFor(target));
        // A name of its own: another instance may be backing up the same file.
        const QByteArray temporary = m_file + temporaryName();
        m_fd.reset(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!m_fd.valid()) {
            why = errnoText(errno);
            return false;
        }
        saveStep("create backup");
        auto failed = [&] {
            why = errnoText(errno);
            ::unlink(temporary.constData());
            saveStep("unlink backup");
            m_fd.reset();
            return false;
        };
        const QByteArray header = kBackupMagic.toByteArray() + target.toPercentEncoding("/") + '\n';
        if (::flock(m_fd.get(), LOCK_EX) != 0 || !writeAll(m_fd.get(), header.constData(), header.size()))
            return failed();
        saveStep("write backup header");
        if (!writeAll(m_fd.get(), old.constData(), old.size()))
            return failed();
        saveStep("write backup");
        if (::fsync(m_fd.get()) != 0)
            return failed();
        saveStep("fsync backup");
        if (::rename(temporary.constData(), m_file.constData()) != 0)
            return failed();
        saveStep("rename backup");
        Fd folder(::open(QFile::encodeName(stateFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid()) {
            ::fsync(folder.get());
            saveStep("fsync state folder");
        }
        return true;
    }
    void remove()
    {
        ::unlink(m_file.constData());
        saveStep("unlink backup");
        m_fd.reset();
    }

private:
    QByteArray m_file;
    Fd m_fd;
};

// Bytes the file could take if written anew: the space an ordinary user may
// still use plus what the file already occupies; -1 when unknown.
qint64 roomForRewrite(int fd)
{
    struct statvfs fs { };
    struct stat st { };
    if (::fstatvfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize) + qint64(st.st_blocks) * 512;
}

// The old content goes to a backup first; then the new one is written over
// the old and the file cut to its length (never cut first), and the backup
// removed. A failed write puts the old content back.
bool rewriteInPlace(const QByteArray& real, const ContentSource& content, QString& why, FileIdentity* written)
{
    Fd fd(::open(real.constData(), O_RDWR | O_CLOEXEC));
    QByteArray old;
    if (!fd.valid() || !readAll(fd.get(), old)) {
        why = errnoText(errno);
        return false;
    }
    QByteArray bytes;
    content([&bytes](const char* data, qint64 size) {
        bytes.append(data, size);
        return true;
    });
    const qint64 room = roomForRewrite(fd.get());
    if (room >= 0 && room < bytes.size()) {
        why = errnoText(ENOSPC);
        return false;
    }
    Backup backup;
    if (!backup.write(real, old, why))
        return false;
    auto put = [&fd](const QByteArray& b) {
        if (!writeAll(fd.get(), b.constData(), b.size(), 0))
            return false;
        saveStep("write in place");
        if (::ftruncate(fd.get(), off_t(b.size())) != 0)
            return false;
        saveStep("truncate");
        if (::fsync(fd.get()) != 0)
            return false;
        saveStep("fsync");
        return true;
    };
    if (!put(bytes)) {
        why = errnoText(errno);
        // Where even the old content cannot be put back, the backup stays
        // and is offered at the next start.
        if (put(old))
            backup.remove();
        return false;
    }
    if (written)
        *written = fileIdentity(fd.get());
    backup.remove();
    return true;
}

// A temporary file in folder. Where the file system allows it the file has
// no name while it is written (name empty), so a kill leaves nothing behind.
int createTemporary(int folder, bool unnamed, QByteArray& name)
{
    name.clear();
    if (unnamed && g_unnamed) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            saveStep("create unnamed temporary");
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            saveStep("create temporary");
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether name is one temporaryName() makes.
bool isTemporaryName(const char* name)
{
    if (std::strncmp(name, ".qlx", 4) != 0 || std::strlen(name) != 10)
        return false;
    for (const char* p = name + 4; *p; ++p) {
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')))
            return false;
    }
    return true;
}

// The copies that saves killed at their rename left in folder: the user's
// own regular files of a temporary name that no running save holds locked.
void removeLeftovers(int folder)
{
    DIR* dir = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat st { };
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        Fd copy(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (copy.valid() && ::flock(copy.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Gives the unnamed file fd a temporary name in folder; false where the
// system cannot (no /proc).
bool nameTemporary(int fd, int folder, QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        if (::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            saveStep("link temporary");
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

} // namespace

void setUnnamedTemporaries(bool allowed)
{
    g_unnamed = allowed;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString notRegularFileText()
{
    return u"通常のファイルではありません"_s;
}

FileIdentity fileIdentity(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return {};
    return { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        qint64(st.st_mtim.tv_nsec) };
}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity { quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
        qint64(st.st_mtim.tv_nsec) };
}

namespace {

bool replaceWithReason(const QString& path, const ContentSource& content, QString& why, FileIdentity* written)
{
    QByteArray real;
    struct stat st { };
    bool exists = false;
    if (!resolveTarget(QFile::encodeName(path), real, st, exists, why))
        return false;
    if (exists && ::access(real.constData(), W_OK) != 0) {
        why = errnoText(errno);
        return false;
    }
    Fd folder(::open(folderOf(real).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        why = errnoText(errno);
        return false;
    }
    removeLeftovers(folder.get());
    // First unnamed; where it cannot be named at the end, once more with a
    // name from the start.
    for (const bool unnamed : { true, false }) {
        QByteArray temporary;
        Fd fd(createTemporary(folder.get(), unnamed, temporary));
        // Held while the save runs: a copy no save holds is a leftover.
        if (fd.valid())
            ::flock(fd.get(), LOCK_EX | LOCK_NB);
        if (!fd.valid()) {
            const int error = errno;
            if (exists && (error == EACCES || error == EPERM || error == EROFS || error == EDQUOT || error == ENOSPC))
                return rewriteInPlace(real, content, why, written);
            why = errnoText(error);
            return false;
        }
        auto drop = [&] {
            fd.reset();
            if (!temporary.isEmpty()) {
                ::unlinkat(folder.get(), temporary.constData(), 0);
                saveStep("unlink temporary");
            }
        };

        // The rename keeps the file's identity only when the new file can
        // take all of it; a second link would keep the old text.
        bool keepsIdentity = true;
        if (exists) {
            keepsIdentity = st.st_nlink == 1;
            if (keepsIdentity && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
                keepsIdentity = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
                saveStep("fchown");
            }
            if (keepsIdentity) {
                keepsIdentity = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
                saveStep("fchmod");
                keepsIdentity = keepsIdentity && copyAttributes(real, fd.get());
            }
        } else {
            // A new file gets the mode the user's umask gives.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd.get(), 0666 & ~mask);
            saveStep("fchmod");
        }
        if (!keepsIdentity) {
            drop();
            return rewriteInPlace(real, content, why, written);
        }

        const int out = fd.get();
        const bool ok = content([out](const char* data, qint64 size) {
            const bool all = writeAll(out, data, size);
            saveStep("write");
            return all;
        });
        if (!ok || ::fsync(out) != 0) {
            why = errnoText(errno);
            drop();
            return false;
        }
        saveStep("fsync");
        const FileIdentity identity = fileIdentity(out);
        if (temporary.isEmpty() && !nameTemporary(out, folder.get(), temporary)) {
            drop();
            continue;
        }
        if (::close(fd.release()) != 0) {
            why = errnoText(errno);
            ::unlinkat(folder.get(), temporary.constData(), 0);
            saveStep("unlink temporary");
            return false;
        }
        if (::renameat(folder.get(), temporary.constData(), folder.get(), nameOf(real).constData()) != 0) {
            why = errnoText(errno);
            ::unlinkat(folder.get(), temporary.constData(), 0);
            saveStep("unlink temporary");
            return false;
        }
        saveStep("rename");
        ::fsync(folder.get());
        saveStep("fsync folder");
        if (written)
            *written = identity;
        return true;
    }
    why = errnoText(EIO);
    return false;
}

} // namespace

IoResult replaceFile(const QString& path, const ContentSource& content, FileIdentity* written)
{
    QString why;
    if (replaceWithReason(path, content, why, written))
        return {};
    return IoResult::failure(why);
}

IoResult replaceFile(const QString& path, const QByteArray& content, FileIdentity* written)
{
    return replaceFile(
        path, [&content](const ContentSink& put) { return put(content.constData(), content.size()); }, written);
}

QList<SaveBackup> saveBackups()
{
    QList<SaveBackup> found;
    // Backups another user could have planted are never offered.
    if (!stateFolderTrusted())
        return found;
    const QDir folder(stateFolder());
    // A backup killed while it was written: the file it was for is whole.
    for (const QString& name : folder.entryList({ u"save-*.bak.qlx*"_s }, QDir::Files | QDir::Hidden)) {
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        Fd fd(::open(file.constData(), O_RDONLY | O_CLOEXEC));
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(file.constData());
    }
    for (const QString& name : folder.entryList({ u"save-*.bak"_s }, QDir::Files | QDir::Hidden)) {
        const QString file = folder.filePath(name);
        // Never blocks on a FIFO, never follows a link, reads only the
        // user's own regular files, and no more than a document can hold.
        Fd fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid() || !trustedStateFile(fd.get()) || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // gone, not ours, or a save is using it
        QByteArray bytes;
        try {
            if (!readAll(fd.get(), bytes, kMostStateBytes) || !bytes.startsWith(kBackupMagic))
                continue;
        } catch (const std::bad_alloc&) {
            continue;
        }
        const qsizetype end = bytes.indexOf('\n', kBackupMagic.size());
        if (end < 0)
            continue;
        SaveBackup b;
        b.backupFile = file;
        const QByteArray target
            = QByteArray::fromPercentEncoding(bytes.sliced(kBackupMagic.size(), end - kBackupMagic.size()));
        b.target = QFile::decodeName(target);
        b.content = bytes.sliced(end + 1);
        // Killed before the first byte was written over: nothing to offer.
        // The target is opened without blocking and read only when it is a
        // regular file of the backup's size (a device or a FIFO never ends).
        Fd current(::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat now { };
        QByteArray held;
        if (current.valid() && ::fstat(current.get(), &now) == 0 && S_ISREG(now.st_mode)
            && now.st_size == b.content.size() && readAll(current.get(), held, kMostStateBytes) && held == b.content) {
            QFile::remove(file);
            continue;
        }
        b.targetIsOwn = isOwnWritableFile(b.target);
        found.append(std::move(b));
    }
    return found;
}

bool isOwnWritableFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return false;
    // An existing file is written in place where its folder takes no new
    // file: the file itself must be writable; a new one needs its folder.
    struct stat st { };
    if (::stat(native.constData(), &st) == 0)
        return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::access(native.constData(), W_OK) == 0;
    return errno == ENOENT && ::access(folderOf(native).constData(), W_OK | X_OK) == 0;
}

void removeSaveBackup(const QString& target)
{
    QByteArray real = QFile::encodeName(target);
    if (char* resolved = ::realpath(real.constData(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    ::unlink(QFile::encodeName(backupFileFor(real)).constData());
}

} // namespace platform
