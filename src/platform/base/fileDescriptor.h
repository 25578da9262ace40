// A file descriptor that closes with its owner, and an exclusive lock on a
// lock file held the same way.
#pragma once

#include <QByteArray>

#include <utility>

namespace platform {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd;
};

// Opens the lock file at path (made 0600 where missing, O_RDWR | O_CREAT |
// O_CLOEXEC and `flags`) and waits for an exclusive flock on it, held until
// this goes; where the file cannot be opened nothing is held. `step`, when
// given, goes to the save-step hook once the file is open.
class FileLock {
public:
    explicit FileLock(const QByteArray& path, int flags = 0, const char* step = nullptr);

private:
    Fd m_fd;
};

} // namespace platform
