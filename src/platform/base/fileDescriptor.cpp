/*
 * Closes descriptors with their owner and takes a blocking flock that ends when FileLock's
 * descriptor closes.
 */
#include "platform/base/fileDescriptor.h"

#include "platform/base/fileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

void Fd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

FileLock::FileLock(const QByteArray& path, int flags, const char* step)
    : m_fd(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | flags, 0600))
{
    if (!m_fd.valid())
        return;
    if (step)
        saveStep(step);
    // A signal may interrupt the wait, so EINTR tries again; another error ends the loop without
    // the lock.
    while (::flock(m_fd.get(), LOCK_EX) != 0 && errno == EINTR) { }
}

} // namespace platform
