// This process's resident memory, and its peak since resetPeak(), in bytes
// (Linux's /proc/self).
#pragma once

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstring>

// The key needs its colon, because what follows it is read as a count of KiB: "VmRSS:  2048 kB"
// gives 2048 * 1024 = 2097152 bytes. Zero means an unreadable file or no such key.
inline std::size_t statusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line; !(line = f.readLine()).isEmpty();) {
        if (line.startsWith(key))
            return std::size_t(line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toULongLong()) * 1024;
    }
    return 0;
}

inline std::size_t resident()
{
    return statusBytes("VmRSS:");
}

inline std::size_t peakResident()
{
    return statusBytes("VmHWM:");
}

inline void resetPeak()
{
    // Writing 5 sets VmHWM back to the current VmRSS.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        std::fprintf(stderr, "cannot reset the peak of resident memory\n");
}
