// Shared by the fuzzers: a check that aborts with a message (so libFuzzer
// keeps the input), a scratch file on a fast file system, and the input read
// as bytes, short texts and lines.
#pragma once

#include "core/lineArray.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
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

// The input, a byte at a time; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* p, size_t n)
        : m_p(p)
        , m_end(p + n)
    {
    }
    bool done() const { return m_p == m_end; }
    uint8_t take() { return m_p == m_end ? 0 : *m_p++; }
    QByteArray bytes(size_t n)
    {
        n = n < size_t(m_end - m_p) ? n : size_t(m_end - m_p);
        QByteArray out(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return out;
    }
    // A few characters of a small alphabet (line breaks and a lone
    // surrogate among them), so that edits often fit the text they meet.
    QString text()
    {
        static constexpr char16_t kUnits[] = { u'a', u'b', u'\r', u'\n', u'漢', 0xDC80, u'x', u' ' };
        QString s;
        for (int n = take() % 6; n > 0; --n)
            s += QChar(kUnits[take() % 8]);
        return s;
    }
    // One to `most` lines of such text.
    LineArray lines(int most)
    {
        LineArray out;
        for (int n = 1 + take() % most; n > 0; --n)
            out.append(text());
        return out;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
};

inline QByteArray readBack(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace fuzz
