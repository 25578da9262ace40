// Shared by the fuzzers: a check that aborts with a message (so libFuzzer
// keeps the input) and a scratch file on a fast file system.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__,     \
                         __LINE__);                                                      \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

namespace fuzz {

// A folder of this process alone under $TMPDIR (scripts/fuzz.sh points it at
// a tmpfs and removes it afterwards); removed at a normal exit.
inline const QString& scratchDir()
{
    struct Dir {
        QString path;
        Dir() : path(QDir::tempPath() + QStringLiteral("/quillex-fuzz-") + QString::number(::getpid()))
        {
            QDir().mkpath(path);
        }
        ~Dir() { QDir(path).removeRecursively(); }
    };
    static const Dir dir;
    return dir.path;
}

inline QString writeScratch(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray readBack(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace fuzz
