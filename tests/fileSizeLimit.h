// A file-size limit for tests: while it is in force, a write beyond the limit
// fails the way it does on a full disk, also for root.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    // Writes beyond bytes fail; SIGXFSZ is ignored meanwhile, so the process
    // sees the failed write instead of being killed.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        if (m_active) {
            rlimit small = m_before;
            small.rlim_cur = bytes;
            m_active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The limit took effect.
    bool active() const { return m_active; }

    // Puts the limit and the signal's handler back as they were.
    void lift()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        m_active = false;
        if (m_handler != SIG_ERR)
            std::signal(SIGXFSZ, m_handler);
        m_handler = SIG_ERR;
    }

private:
    rlimit m_before {};
    bool m_active = false;
    void (*m_handler)(int) = SIG_ERR;
};
