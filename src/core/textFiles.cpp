// ReadLines and WriteLines: the one definition of the text file format.
#include "core/mdlFunction.h"

#include "platform/base/cp932.h"
#include "platform/base/fileReplace.h"
#include "platform/base/freedMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <emmintrin.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace mdlFunction {

namespace {

// The system's own words, in the user's language.
QString outOfMemory()
{
    return platform::errnoText(ENOMEM);
}

// The file is read through a buffer of this many bytes, twice (once when it
// fits): once to tell its form and count its lines, once to decode them. A
// whole-file buffer beside the lines it becomes would cost the file's size
// again at the peak.
qsizetype readBufferBytes = qsizetype(4) << 20;
std::function<void()> readHook;
constexpr int kReadTries = 3;

// Where the bytes come from: the open file, or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to n bytes into to: how many, 0 at the end, -1 on a failure.
    virtual qint64 read(char* to, qint64 n) = 0;
    virtual bool rewind() = 0;
    virtual QString error() const = 0;
    // The bytes there should be (a file may say 0 and hold more).
    virtual qint64 expectedSize() const = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(QFile& file)
        : m_file(file)
    {
    }
    qint64 read(char* to, qint64 n) override
    {
        const qint64 got = m_file.read(to, n);
        if (readHook && !std::exchange(m_hooked, true))
            readHook();
        return got;
    }
    bool rewind() override { return m_file.seek(0); }
    QString error() const override { return m_file.errorString(); }
    qint64 expectedSize() const override { return m_file.size(); }

private:
    QFile& m_file;
    bool m_hooked = false;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    qint64 read(char* to, qint64 n) override
    {
        n = qMin(n, qint64(m_bytes.size() - m_at));
        if (n > 0)
            std::memcpy(to, m_bytes.data() + m_at, size_t(n));
        m_at += qsizetype(n);
        return n;
    }
    bool rewind() override
    {
        m_at = 0;
        return true;
    }
    QString error() const override { return QString(); }
    qint64 expectedSize() const override { return m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// A window onto the file's units (bytes, or UTF-16 units in the host's
// order), refilled from the source. Its room is the buffer's size (or the
// file's, when that is smaller) plus a few units, so a refill always reads
// some.
template <typename Char> class Window {
public:
    Window(ByteSource& source, bool bigEndian)
        : m_source(source)
        , m_bigEndian(bigEndian)
        , m_chunk(qMax(
              qsizetype(qMin(source.expectedSize(), qint64(readBufferBytes))) / qsizetype(sizeof(Char)), qsizetype(8)))
        , m_size(m_chunk + 8)
        , m_buffer(new Char[size_t(m_size)])
        , m_end(m_buffer.get())
    {
    }
    const Char* begin() const { return m_buffer.get(); }
    const Char* end() const { return m_end; }
    bool atEnd() const { return m_atEnd; }
    // Units a line may gather before it is decoded in pieces.
    qsizetype chunk() const { return m_chunk; }

    // Moves [from, end) to the front and reads behind it until full or at
    // the end of the file; from then points at the front. False when a read
    // failed.
    bool refill(const Char*& from)
    {
        const qsizetype kept = m_end - from;
        if (kept && from != m_buffer.get())
            std::memmove(m_buffer.get(), from, size_t(kept) * sizeof(Char));
        from = m_buffer.get();
        auto* const into = reinterpret_cast<char*>(m_buffer.get() + kept);
        const qint64 room = qint64(m_size - kept) * qint64(sizeof(Char));
        qint64 got = 0;
        while (got < room) {
            const qint64 n = m_source.read(into + got, room - got);
            if (n < 0)
                return false;
            if (n == 0) {
                m_atEnd = true;
                break;
            }
            got += n;
        }
        // An odd byte at the end of a UTF-16 file is dropped, as it cannot
        // be written back.
        Char* const fresh = m_buffer.get() + kept;
        m_end = fresh + got / qint64(sizeof(Char));
        if constexpr (sizeof(Char) == 2) {
            for (Char* u = fresh; u != m_end; ++u)
                *u = m_bigEndian ? qFromBigEndian(*u) : qFromLittleEndian(*u);
        }
        return true;
    }

    // Back to the file's first unit, with p there and the window filled.
    // A file that fit into the window at its first filling is not read
    // again.
    bool restart(const Char*& p)
    {
        if (m_whole) {
            p = m_buffer.get();
            return true;
        }
        m_end = m_buffer.get();
        m_atEnd = false;
        p = m_end;
        if (!m_source.rewind() || !refill(p))
            return false;
        m_whole = m_atEnd && m_first;
        m_first = false;
        return true;
    }

private:
    ByteSource& m_source;
    bool m_bigEndian;
    qsizetype m_chunk;
    qsizetype m_size;
    std::unique_ptr<Char[]> m_buffer;
    Char* m_end;
    bool m_atEnd = false;
    bool m_first = true;
    bool m_whole = false;
};

// What the first pass learns: the first units (for a mark), the line ends
// and whether any byte is >= 0x80.
struct Census {
    qint64 units = 0;
    char16_t head[3] = {};
    qint64 crs = 0;
    qint64 lfs = 0;
    bool highByte = false;
    char16_t last[2] = {}; // the last two units, last[1] the very last
};

template <typename Char> void count(const Char* p, const Char* const end, Census& census)
{
    if constexpr (sizeof(Char) == 1) {
        // Byte counters, one per lane, summed before they can overflow.
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        __m128i high = zero;
        while (end - p >= 16) {
            __m128i crs = zero, lfs = zero;
            for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                crs = _mm_sub_epi8(crs, _mm_cmpeq_epi8(v, cr));
                lfs = _mm_sub_epi8(lfs, _mm_cmpeq_epi8(v, lf));
                high = _mm_or_si128(high, v);
            }
            const __m128i c = _mm_sad_epu8(crs, zero), l = _mm_sad_epu8(lfs, zero);
            census.crs += _mm_cvtsi128_si32(c) + _mm_extract_epi16(c, 4);
            census.lfs += _mm_cvtsi128_si32(l) + _mm_extract_epi16(l, 4);
        }
        census.highByte = census.highByte || _mm_movemask_epi8(high);
    }
    for (; p != end; ++p) {
        const auto u = char16_t(std::make_unsigned_t<Char>(*p));
        census.crs += u == u'\r';
        census.lfs += u == u'\n';
        census.highByte = census.highByte || u >= 0x80;
    }
}

// Reads the whole file once, keeping nothing but the census.
template <typename Char> bool takeCensus(Window<Char>& window, Census& census)
{
    census = Census();
    const Char* p = nullptr;
    if (!window.restart(p))
        return false;
    for (;;) {
        const Char* const end = window.end();
        const qsizetype n = end - p;
        const auto unit = [](Char c) { return char16_t(std::make_unsigned_t<Char>(c)); };
        for (qsizetype i = 0; i < n && census.units + i < 3; ++i)
            census.head[census.units + i] = unit(p[i]);
        if (n == 1)
            census.last[0] = census.last[1];
        if (n >= 2)
            census.last[0] = unit(end[-2]);
        if (n >= 1)
            census.last[1] = unit(end[-1]);
        count(p, end, census);
        census.units += end - p;
        p = end;
        if (window.atEnd())
            return true;
        if (!window.refill(p))
            return false;
    }
}

// The number of lines: in an LF-ended file each LF ends a line, else each
// CR does (a CR LF pair is one line end); text after the last line end is
// one more line, and an empty file is one empty line.
qint64 lineCount(const Census& census, qint64 skipped, LineEnd lineEnd)
{
    const qint64 units = census.units - skipped;
    const qint64 ends = lineEnd == LineEnd::Lf ? census.lfs : census.crs;
    const bool ended = units > 0
        && (lineEnd == LineEnd::Lf
                ? census.last[1] == u'\n'
                : census.last[1] == u'\r' || (census.last[1] == u'\n' && units > 1 && census.last[0] == u'\r'));
    return qMax(ends + (ended ? 0 : 1), qint64(1));
}

LineEnd lineEndOf(const Census& census)
{
    return census.crs == 0 && census.lfs > 0 ? LineEnd::Lf : LineEnd::CrLf;
}

// The next line end at or after p, or end.
const char* find(const char* p, const char* end, char c)
{
    const void* hit = p == end ? nullptr : std::memchr(p, c, size_t(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}
const char16_t* find(const char16_t* p, const char16_t* end, char16_t c)
{
    const qsizetype at = QStringView(p, end - p).indexOf(QChar(c));
    return at < 0 ? end : p + at;
}

// Where a line ending at e (a CR, or the LF of an LF-ended file) is followed
// by the next line: a CR LF pair is one line end.
template <typename Char> const Char* afterLineEnd(const Char* e, const Char* end, LineEnd lineEnd)
{
    ++e;
    if (lineEnd == LineEnd::CrLf && e != end && *e == Char('\n'))
        ++e;
    return e;
}

// The decoders: into(units, n, out) gives the number of UTF-16 units written
// (room for n), or -1 where a strict decoder refuses; cut(units, n) the
// longest prefix that decodes the same whatever follows, so a line longer
// than the buffer can be decoded in pieces.
struct Cp932Decoder {
    qsizetype into(const char* p, qsizetype n, char16_t* out) const
    {
        return platform::fromCp932Into(QByteArrayView(p, n), out);
    }
    qsizetype cut(const char* p, qsizetype n) const { return platform::cp932CharactersEnd(QByteArrayView(p, n)); }
};

struct Utf8Decoder {
    bool strict;
    qsizetype into(const char* p, qsizetype n, char16_t* out) const
    {
        return textForm::fromUtf8Into(QByteArrayView(p, n), out, strict);
    }
    qsizetype cut(const char* p, qsizetype n) const { return textForm::utf8CharactersEnd(QByteArrayView(p, n)); }
};

// A UTF-16 file's units are taken whole: a lone surrogate stays as it is
// and is written back so.
struct Utf16Decoder {
    qsizetype into(const char16_t* p, qsizetype n, char16_t* out) const
    {
        if (n)
            std::memcpy(out, p, size_t(n) * sizeof(char16_t));
        return n;
    }
    qsizetype cut(const char16_t*, qsizetype n) const { return n; }
};

// A line equal to one of the document being replaced shares its text, so a
// Reopen of a file that holds mostly the same lines does not hold two
// copies of them at the peak. The old lines are looked for near where the
// last one matched; after many misses (another file) only the line at the
// same place is compared.
class Reuse {
public:
    explicit Reuse(const LineArray& old)
        : m_old(old)
    {
    }
    void restart() { m_at = m_misses = 0; }

    template <typename Text> QString take(Text&& text)
    {
        const QStringView view(text);
        const qsizetype reach = m_misses < 64 ? 8 : 1;
        for (qsizetype k = m_at, last = qMin(m_old.size(), m_at + reach); k < last; ++k) {
            if (m_old[k].size() == view.size() && QStringView(m_old[k]) == view) {
                m_at = k + 1;
                m_misses = 0;
                return m_old[k];
            }
        }
        if (++m_misses >= 64)
            ++m_at;
        if constexpr (std::is_same_v<std::remove_cvref_t<Text>, QString>)
            return std::forward<Text>(text);
        else
            return view.toString();
    }

private:
    const LineArray& m_old;
    qsizetype m_at = 0;
    qsizetype m_misses = 0;
};

enum class Fill { Done, Refused, ReadFailed };

// Every line of the file from skip units on: in an LF-ended file each LF
// ends a line; else CR LF or a lone CR does, and a lone LF is an ordinary
// character. A line end at the very end makes no empty line. Each line is
// decoded into a scratch buffer and copied once into a string of exactly
// its size, so a document of many short lines carries no slack; a line
// longer than half the buffer is decoded in pieces into its own string.
// Refused when the decoder refuses a line (out is then cleared).
template <typename Char, typename Decoder>
Fill fillLines(Window<Char>& window, qsizetype skip, LineEnd lineEnd, const Decoder& decoder, qsizetype slack,
    Reuse& reuse, QList<QString>& out)
{
    const Char term = lineEnd == LineEnd::Lf ? Char('\n') : Char('\r');
    out.resize(slack);
    std::vector<char16_t> scratch;
    QString longLine;
    bool inLongLine = false;

    const auto piece = [&](const Char* p, qsizetype n) {
        const qsizetype at = longLine.size();
        longLine.resize(at + n);
        const qsizetype units = decoder.into(p, n, reinterpret_cast<char16_t*>(longLine.data()) + at);
        if (units < 0)
            return false;
        longLine.resize(at + units);
        inLongLine = true;
        return true;
    };
    const auto take = [&](const Char* p, qsizetype n) {
        if (inLongLine) {
            if (!piece(p, n))
                return false;
            longLine.squeeze();
            out.append(reuse.take(std::move(longLine)));
            longLine = QString();
            inLongLine = false;
        } else if (n == 0) {
            out.append(QString());
        } else {
            if (scratch.size() < size_t(n))
                scratch.resize(size_t(n));
            const qsizetype units = decoder.into(p, n, scratch.data());
            if (units < 0)
                return false;
            out.append(reuse.take(QStringView(scratch.data(), units)));
        }
        return true;
    };

    const Char* p = nullptr;
    if (!window.restart(p))
        return Fill::ReadFailed;
    p += qMin(skip, qsizetype(window.end() - p));
    for (;;) {
        const Char* const e = find(p, window.end(), term);
        // A CR at the window's end may be followed by an LF not read yet.
        const bool open = e == window.end() || (lineEnd == LineEnd::CrLf && e + 1 == window.end() && !window.atEnd());
        if (!open) {
            if (!take(p, e - p)) {
                out.clear();
                return Fill::Refused;
            }
            p = afterLineEnd(e, window.end(), lineEnd);
            continue;
        }
        if (window.atEnd()) {
            if ((p != e || inLongLine) && !take(p, e - p)) {
                out.clear();
                return Fill::Refused;
            }
            break;
        }
        if (e - p > window.chunk() / 2) {
            const qsizetype n = decoder.cut(p, e - p);
            if (!piece(p, n)) {
                out.clear();
                return Fill::Refused;
            }
            p += n;
        }
        if (!window.refill(p))
            return Fill::ReadFailed;
    }
    if (out.size() == slack)
        out.append(QString());
    out.remove(0, slack);
    return Fill::Done;
}

IoResult tooManyLines()
{
    return IoResult::failure(QCoreApplication::translate("mdlFunction", "The file has more lines than can be held"));
}

// Sizes the array once for the lines counted, with room for some more at
// either end, so the first line inserted in front or behind does not move
// the whole array: erasing from the front of a QList only moves its start.
// The slack in front, or nullopt for more lines than an int counts.
std::optional<qsizetype> reserveLines(qint64 lines, QList<QString>& out)
{
    if (lines > INT_MAX)
        return std::nullopt;
    const qsizetype slack = qsizetype(lines) / 64 + 16;
    out.reserve(qsizetype(lines) + 2 * slack);
    return slack;
}

// The form of the source and its lines. Without a byte-order mark, a file
// with a byte >= 0x80 is read as UTF-8 until its first byte that is not
// valid UTF-8, and then read again as CP932; a pure ASCII file is UTF-8 when
// LF-ended, else CP932.
IoResult readLines(ByteSource& source, const LineArray& old, TextForm& form, QList<QString>& out)
{
    form = TextForm();
    Reuse reuse(old);
    const auto failed = [&source] { return IoResult::failure(source.error()); };
    Window<char> bytes(source, false);
    Census census;
    if (!takeCensus(bytes, census))
        return failed();
    const char head[3] = { char(census.head[0]), char(census.head[1]), char(census.head[2]) };
    const QByteArrayView start(head, qMin(census.units, qint64(3)));
    if (const std::optional<TextEncoding> marked = textForm::EncodingOfBom(start, census.units))
        form.encoding = *marked;
    else if (census.highByte)
        form.encoding = TextEncoding::Utf8; // until a byte says otherwise
    else if (lineEndOf(census) == LineEnd::Lf)
        // Pure ASCII tells nothing of its encoding; LF line ends come from a
        // Unix tool, where UTF-8 is the rule, so new characters go in as UTF-8.
        form.encoding = TextEncoding::Utf8;

    if (form.encoding == TextEncoding::Utf16Le || form.encoding == TextEncoding::Utf16Be) {
        Window<char16_t> units(source, form.encoding == TextEncoding::Utf16Be);
        if (!takeCensus(units, census))
            return failed();
        form.lineEnd = lineEndOf(census);
        const std::optional<qsizetype> slack = reserveLines(lineCount(census, 1, form.lineEnd), out);
        if (!slack)
            return tooManyLines();
        return fillLines(units, 1, form.lineEnd, Utf16Decoder(), *slack, reuse, out) == Fill::Done ? IoResult()
                                                                                                   : failed();
    }

    const qsizetype skip = textForm::Bom(form.encoding).size();
    form.lineEnd = lineEndOf(census);
    const std::optional<qsizetype> slack = reserveLines(lineCount(census, skip, form.lineEnd), out);
    if (!slack)
        return tooManyLines();
    Fill fill = Fill::Refused;
    if (form.encoding == TextEncoding::Utf8Bom || form.encoding == TextEncoding::Utf8) {
        const bool strict = form.encoding == TextEncoding::Utf8;
        fill = fillLines(bytes, skip, form.lineEnd, Utf8Decoder { strict }, *slack, reuse, out);
    }
    if (fill == Fill::Refused) {
        form.encoding = TextEncoding::Cp932;
        reuse.restart();
        fill = fillLines(bytes, 0, form.lineEnd, Cp932Decoder(), *slack, reuse, out);
    }
    return fill == Fill::Done ? IoResult() : failed();
}

// Reads the source into a new array and gives it to lines only once all of
// it is read, so a failure leaves lines as they were; a large old
// document's memory goes back to the system.
IoResult replaceLines(ByteSource& source, LineArray& lines, TextForm* form)
{
    QList<QString> out;
    TextForm found;
    if (IoResult r = readLines(source, lines, found, out); !r)
        return r;
    ReplaceLines(lines, LineArray(std::move(out)));
    if (form)
        *form = found;
    return {};
}

} // namespace

void ReplaceLines(LineArray& lines, LineArray&& by)
{
    // Trimming the heap costs more than it gives for a small document, and
    // the pages it returns fault in again when the memory is used anew; a
    // document still shared (a copy being read into) frees nothing.
    const bool freesLarge = lines.isDetached() && lines.size() >= 65536;
    lines = std::move(by);
    if (freesLarge)
        platform::returnFreedMemory();
}

void SetReadBufferSize(qsizetype bytes)
{
    readBufferBytes = qMax(bytes, qsizetype(8));
}

void SetReadHook(std::function<void()> hook)
{
    readHook = std::move(hook);
}

IoResult SplitLines(const QByteArray& bytes, LineArray& lines, TextForm* form)
{
    try {
        MemorySource source(bytes);
        return replaceLines(source, lines, form);
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

IoResult ReadLines(const QString& path, LineArray& lines, TextForm* form, platform::FileIdentity* identity)
{
    try {
        // A folder, a pipe or a device is no text file; reading a pipe or
        // a device could block the program or never end.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            return IoResult::failure(info.isDir() ? platform::errnoText(EISDIR) : platform::notRegularFileText());
        }
        // A file another program writes while it is read would be shown cut
        // and then saved back as if it were the file: its identity before
        // and after the read must agree, or it is read again.
        const LineArray linesBefore = lines;
        const std::optional<TextForm> formBefore = form ? std::optional(*form) : std::nullopt;
        for (int attempt = 1;; ++attempt) {
            // Opened before anything is allocated: a file that cannot be
            // read costs nothing.
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                return IoResult::failure(f.errorString());
            const platform::FileIdentity before = platform::fileIdentity(f.handle());
            FileSource source(f);
            if (IoResult r = replaceLines(source, lines, form); !r)
                return r;
            const platform::FileIdentity after = platform::fileIdentity(f.handle());
            if (after == before) {
                if (identity)
                    *identity = after;
                return {};
            }
            if (attempt == kReadTries) {
                lines = linesBefore;
                if (form)
                    *form = *formBefore;
                return IoResult::failure(u"読み込んでいる間にファイルが他のプログラムによって変更されました。"_s);
            }
        }
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

namespace {

// How the lines go out in a form: the most bytes a UTF-16 unit can take, its
// conversion, the line end's bytes.
struct Encoder {
    qsizetype perUnit;
    char* (*encode)(QStringView, char*);
    QByteArrayView lineEnd;
};

Encoder encoderFor(const TextForm& form)
{
    const bool lf = form.lineEnd == LineEnd::Lf;
    switch (form.encoding) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return { 3, textForm::toUtf8Into, lf ? "\n" : "\r\n" };
    case TextEncoding::Utf16Le:
        return { 2, [](QStringView t, char* o) { return textForm::toUtf16Into(t, o, TextEncoding::Utf16Le); },
            lf ? QByteArrayView("\n\0", 2) : QByteArrayView("\r\0\n\0", 4) };
    case TextEncoding::Utf16Be:
        return { 2, [](QStringView t, char* o) { return textForm::toUtf16Into(t, o, TextEncoding::Utf16Be); },
            lf ? QByteArrayView("\0\n", 2) : QByteArrayView("\0\r\0\n", 4) };
    case TextEncoding::Cp932:
        break;
    }
    return { 2, platform::toCp932Into, lf ? "\n" : "\r\n" };
}

char* put(char* p, QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(p, bytes.data(), size_t(bytes.size()));
    return p + bytes.size();
}

// Encodes every line in the form, its line end after each, and hands the
// bytes to sink in pieces: a buffer that stays in the cache and is passed on
// whenever it is full is cheaper than building the whole file in fresh memory
// first. A line longer than the buffer gets its own. False when sink refused
// a piece.
template <typename Sink> bool encodeLines(const LineArray& lines, const TextForm& form, Sink&& sink)
{
    const Encoder encoder = encoderFor(form);
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    char* const begin = chunk.data();
    char* const limit = begin + kChunk;
    char* p = put(begin, textForm::Bom(form.encoding));
    for (const QString& line : lines) {
        const qsizetype most = encoder.perUnit * line.size() + encoder.lineEnd.size();
        if (most > limit - p) {
            if (!sink(begin, p - begin))
                return false;
            p = begin;
        }
        if (most > kChunk) {
            QByteArray own(most, Qt::Uninitialized);
            char* q = put(encoder.encode(line, own.data()), encoder.lineEnd);
            if (!sink(own.constData(), q - own.constData()))
                return false;
            continue;
        }
        p = put(encoder.encode(line, p), encoder.lineEnd);
    }
    return sink(begin, p - begin);
}

} // namespace

IoResult WriteLines(const QString& path, const LineArray& lines, const TextForm& form, platform::FileIdentity* written)
{
    try {
        return platform::replaceFile(
            path, [&lines, &form](const platform::ContentSink& put) { return encodeLines(lines, form, put); }, written);
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

namespace {
// The units of the character at `at` that code page 932 writes as one "?":
// a pair of surrogates, or one unit.
qsizetype lostUnits(QStringView line, qsizetype at)
{
    return line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate() ? 2 : 1;
}
} // namespace

QString AsCp932Writes(const QString& line)
{
    qsizetype at = platform::cp932LostAt(line);
    if (at < 0)
        return line;
    QString out;
    out.reserve(line.size());
    qsizetype from = 0;
    for (; at >= 0; at = platform::cp932LostAt(line, at)) {
        out += QStringView(line).mid(from, at - from);
        out += u'?';
        at += lostUnits(line, at);
        from = at;
    }
    out += QStringView(line).mid(from);
    return out;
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
            const qsizetype units = lostUnits(line, at);
            // A lone surrogate cannot be shown: its code stands for it.
            const QString character = units == 2 || !QChar::isSurrogate(c)
                ? line.mid(at, units)
                : u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0')).toUpper();
            at += units;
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
