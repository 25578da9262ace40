// ReadLines and WriteLines: the one definition of the text file format.
#include "core/mdlFunction.h"

#include "platform/base/cp932.h"
#include "platform/base/fileReplace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <climits>
#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

namespace mdlFunction {

namespace {

// The system's own words, in the user's language.
QString outOfMemory()
{
    return platform::errnoText(ENOMEM);
}

// Next CR at or after p, or end.
const char* nextCr(const char* p, const char* end)
{
    const void* cr = std::memchr(p, '\r', size_t(end - p));
    return cr ? static_cast<const char*>(cr) : end;
}

// Every line of the bytes: CR LF or a lone CR ends a line, a lone LF is an
// ordinary character, a line end at the very end makes no empty line.
IoResult splitLines(const QByteArray& bytes, LineArray& out)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();

    // Counted first, so the array is allocated once.
    qsizetype count = 0;
    const char* p = begin;
    for (const char* cr; (cr = nextCr(p, end)) != end;) {
        ++count;
        p = cr + 1;
        if (p != end && *p == '\n')
            ++p;
    }
    if (p != end || count == 0)
        ++count;
    if (count > INT_MAX) {
        return IoResult::failure(
            QCoreApplication::translate("mdlFunction", "The file has more lines than can be held"));
    }
    // Room for some lines more at either end, so the first line inserted
    // in front or behind does not move the whole array: erasing from the
    // front of a QList only moves its start.
    const qsizetype slack = count / 64 + 16;
    out.reserve(count + 2 * slack);
    out.resize(slack);

    p = begin;
    while (p != end) {
        const char* cr = nextCr(p, end);
        out.append(platform::fromCp932(QByteArrayView(p, cr - p)));
        if (cr == end)
            break;
        p = cr + 1;
        if (p != end && *p == '\n')
            ++p;
    }
    if (out.size() == slack)
        out.append(QString());
    out.remove(0, slack);
    return {};
}

} // namespace

IoResult SplitLines(const QByteArray& bytes, LineArray& lines)
{
    try {
        // Built aside, so a failure leaves the caller's array as it was.
        LineArray out;
        if (IoResult r = splitLines(bytes, out); !r)
            return r;
        lines = std::move(out);
        return {};
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

IoResult ReadLines(const QString& path, LineArray& lines, platform::FileIdentity* identity)
{
    try {
        // A folder, a pipe or a device is no text file; reading a pipe or
        // a device could block the program or never end.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            return IoResult::failure(
                info.isDir() ? platform::errnoText(EISDIR) : platform::notRegularFileText());
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return IoResult::failure(f.errorString());
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return IoResult::failure(f.errorString());
        const platform::FileIdentity read = platform::fileIdentity(f.handle());
        f.close();

        if (IoResult r = SplitLines(bytes, lines); !r)
            return r;
        if (identity)
            *identity = read;
        return {};
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

namespace {

// Encodes every line with CR LF after it and hands the bytes to sink in
// pieces: a buffer that stays in the cache and is passed on whenever it is
// full is cheaper than building the whole file in fresh memory first. A line
// longer than the buffer gets its own. False when sink refused a piece.
template <typename Sink>
bool encodeLines(const LineArray& lines, Sink&& sink)
{
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    char* const begin = chunk.data();
    char* const limit = begin + kChunk;
    char* p = begin;
    for (const QString& line : lines) {
        const qsizetype most = 2 * line.size() + 2; // two bytes per unit, CR LF
        if (most > limit - p) {
            if (!sink(begin, p - begin))
                return false;
            p = begin;
        }
        if (most > kChunk) {
            QByteArray own(most, Qt::Uninitialized);
            char* q = platform::toCp932Into(line, own.data());
            *q++ = '\r';
            *q++ = '\n';
            if (!sink(own.constData(), q - own.constData()))
                return false;
            continue;
        }
        p = platform::toCp932Into(line, p);
        *p++ = '\r';
        *p++ = '\n';
    }
    return sink(begin, p - begin);
}

} // namespace

IoResult WriteLines(const QString& path, const LineArray& lines, platform::FileIdentity* written)
{
    try {
        return platform::replaceFile(
            path, [&lines](const platform::ContentSink& put) { return encodeLines(lines, put); }, written);
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

LostCharacters CharactersCp932Loses(const LineArray& lines, int most)
{
    LostCharacters lost;
    for (qsizetype i = 0; i < lines.size() && lost.characters.size() < most; ++i) {
        // Every line is an allocation of its own: fetching a few lines ahead
        // hides the memory's latency, which is most of the scan's cost.
        if (i + 8 < lines.size())
            __builtin_prefetch(lines[i + 8].constData());
        const QString& line = lines[i];
        for (qsizetype at = platform::cp932LostAt(line); at >= 0; at = platform::cp932LostAt(line, at)) {
            const char16_t c = line[at].unicode();
            QString character;
            if (QChar::isHighSurrogate(c) && at + 1 < line.size() && line[at + 1].isLowSurrogate()) {
                character = line.mid(at, 2);
                at += 2;
            } else {
                // A lone surrogate cannot be shown: its code stands for it.
                character
                    = QChar::isSurrogate(c) ? u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0')).toUpper() : QString(QChar(c));
                ++at;
            }
            if (lost.firstLine < 0)
                lost.firstLine = int(i);
            if (!lost.characters.contains(character)) {
                lost.characters.append(character);
                if (lost.characters.size() == most)
                    break;
            }
        }
    }
    return lost;
}

} // namespace mdlFunction
