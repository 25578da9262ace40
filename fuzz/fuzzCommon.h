// Shared by the fuzzers: a check that aborts with a message (so libFuzzer
// keeps the input) and a scratch file on a fast file system.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringView>

#include "platform/cp932.h"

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

// Known fault of the CP932 conversion, tolerated until it is fixed so that
// the fuzzers keep looking for others: a byte that was kept as an escape
// because it could lead a pair but its pair is unassigned (U+DC81..U+DC9F,
// U+DCE0..U+DCFC), directly followed by a character that has two codes and
// was read in the form the encoder does not write. The encoder writes the
// other form, whose first byte can complete the escaped byte's pair, so the
// file reads back as different text after a save. True when text (decoded
// from bytes) holds that pattern; it then prints it once.
inline bool knownEscapedLeadFault(QByteArrayView bytes, QStringView text)
{
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = platform::cp932Length(text.sliced(i, 1));
        const char16_t c = text[i].unicode();
        const bool escapedLead = (c >= 0xDC81 && c <= 0xDC9F) || (c >= 0xDCE0 && c <= 0xDCFC);
        if (escapedLead && i + 1 < text.size()) {
            const qsizetype nlen = platform::cp932Length(text.sliced(i + 1, 1));
            if (nlen == 2 && at + 1 + 2 <= bytes.size()
                && platform::toCp932(text.sliced(i + 1, 1)) != bytes.sliced(at + 1, 2)) {
                static bool told = false;
                if (!told)
                    std::fprintf(stderr, "known CP932 fault (escaped lead byte before a re-coded "
                                         "character) seen; not counted as a finding\n");
                told = true;
                return true;
            }
        }
        at += len;
    }
    return false;
}

} // namespace fuzz
