// ReadLines and WriteLines: the one definition of the text file format.
#include "core/mdlFunction.h"

#include "platform/base/cp932.h"
#include "platform/base/fileReplace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>

#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace mdlFunction {

namespace {

// The system's own words, in the user's language.
QString outOfMemory()
{
    return platform::errnoText(ENOMEM);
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

// Every line of the text: in an LF-ended file each LF ends a line; else CR LF
// or a lone CR does, and a lone LF is an ordinary character. A line end at
// the very end makes no empty line. decode(p, n, line) turns one line's units
// into text; when it refuses one, fillLines gives false and out is cleared.
template <typename Char, typename Decode>
bool fillLines(
    const Char* const begin, const Char* const end, LineEnd lineEnd, Decode&& decode, qsizetype slack, LineArray& out)
{
    const Char term = lineEnd == LineEnd::Lf ? Char('\n') : Char('\r');
    out.resize(slack);
    for (const Char* p = begin; p != end;) {
        const Char* e = find(p, end, term);
        QString line;
        if (!decode(p, e - p, line)) {
            out.clear();
            return false;
        }
        out.append(std::move(line));
        if (e == end)
            break;
        p = afterLineEnd(e, end, lineEnd);
    }
    if (out.size() == slack)
        out.append(QString());
    out.remove(0, slack);
    return true;
}

// Counts the lines first, so the array is allocated once.
template <typename Char>
std::optional<qsizetype> reserveLines(const Char* const begin, const Char* const end, LineEnd lineEnd, LineArray& out)
{
    const Char term = lineEnd == LineEnd::Lf ? Char('\n') : Char('\r');
    qsizetype count = 0;
    const Char* p = begin;
    for (const Char* e; (e = find(p, end, term)) != end;) {
        ++count;
        p = afterLineEnd(e, end, lineEnd);
    }
    if (p != end || count == 0)
        ++count;
    if (count > INT_MAX)
        return std::nullopt;
    // Room for some lines more at either end, so the first line inserted
    // in front or behind does not move the whole array: erasing from the
    // front of a QList only moves its start.
    const qsizetype slack = count / 64 + 16;
    out.reserve(count + 2 * slack);
    return slack;
}

// A line decoded into a scratch buffer and copied once into a string of
// exactly its size, so a document of many short lines carries no slack.
template <typename Into> auto byteDecoder(std::vector<char16_t>& scratch, Into&& into)
{
    return [&scratch, into](const char* p, qsizetype n, QString& line) {
        if (n == 0)
            return true;
        if (scratch.size() < size_t(n))
            scratch.resize(size_t(n));
        const qsizetype units = into(QByteArrayView(p, n), scratch.data());
        if (units < 0)
            return false;
        line = QString(reinterpret_cast<const QChar*>(scratch.data()), units);
        return true;
    };
}

IoResult tooManyLines()
{
    return IoResult::failure(QCoreApplication::translate("mdlFunction", "The file has more lines than can be held"));
}

// The lines of a byte-oriented file (CP932 or UTF-8): a CP932 trail byte is
// never CR or LF, and in UTF-8 neither is any byte of a longer sequence.
// Without a byte-order mark, UTF-8 is tried first and the file is read as
// CP932 at its first byte that is not valid UTF-8.
IoResult splitBytes(QByteArrayView bytes, TextForm& form, LineArray& out)
{
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    form.lineEnd = textForm::DetectLineEnd(bytes);
    const std::optional<qsizetype> slack = reserveLines(begin, end, form.lineEnd, out);
    if (!slack)
        return tooManyLines();
    std::vector<char16_t> scratch;
    if (form.encoding == TextEncoding::Utf8Bom) {
        fillLines(begin, end, form.lineEnd,
            byteDecoder(scratch, [](QByteArrayView b, char16_t* o) { return textForm::fromUtf8Into(b, o, false); }),
            *slack, out);
        return {};
    }
    if (form.encoding == TextEncoding::Utf8
        && fillLines(begin, end, form.lineEnd,
            byteDecoder(scratch, [](QByteArrayView b, char16_t* o) { return textForm::fromUtf8Into(b, o, true); }),
            *slack, out))
        return {};
    form.encoding = TextEncoding::Cp932;
    fillLines(begin, end, form.lineEnd, byteDecoder(scratch, platform::fromCp932Into), *slack, out);
    return {};
}

// The lines of a UTF-16 file: its units taken whole (a lone surrogate stays
// as it is and is written back so), then split like bytes.
IoResult splitUtf16(QByteArrayView bytes, TextForm& form, LineArray& out)
{
    const qsizetype n = bytes.size() / 2;
    QString text(n, Qt::Uninitialized);
    if (n > 0 && form.encoding == TextEncoding::Utf16Be)
        qFromBigEndian<char16_t>(bytes.data(), n, text.data());
    else if (n > 0)
        qFromLittleEndian<char16_t>(bytes.data(), n, text.data());
    const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + n;
    form.lineEnd = textForm::DetectLineEnd(text);
    const std::optional<qsizetype> slack = reserveLines(begin, end, form.lineEnd, out);
    if (!slack)
        return tooManyLines();
    fillLines(
        begin, end, form.lineEnd,
        [](const char16_t* p, qsizetype units, QString& line) {
            if (units)
                line = QString(reinterpret_cast<const QChar*>(p), units);
            return true;
        },
        *slack, out);
    return {};
}

// The file's form and its lines.
IoResult splitLines(const QByteArray& bytes, TextForm& form, LineArray& out)
{
    QByteArrayView view(bytes);
    form = TextForm();
    if (const std::optional<TextEncoding> marked = textForm::EncodingOfBom(view)) {
        form.encoding = *marked;
        view = view.sliced(textForm::Bom(*marked).size());
    } else if (textForm::HasHighByte(view)) {
        form.encoding = TextEncoding::Utf8; // until a byte says otherwise
    }
    if (form.encoding == TextEncoding::Utf16Le || form.encoding == TextEncoding::Utf16Be)
        return splitUtf16(view, form, out);
    return splitBytes(view, form, out);
}

} // namespace

IoResult SplitLines(const QByteArray& bytes, LineArray& lines, TextForm* form)
{
    try {
        // Built aside, so a failure leaves the caller's array as it was.
        LineArray out;
        TextForm found;
        if (IoResult r = splitLines(bytes, found, out); !r)
            return r;
        lines = std::move(out);
        if (form)
            *form = found;
        return {};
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

        if (IoResult r = SplitLines(bytes, lines, form); !r)
            return r;
        if (identity)
            *identity = read;
        return {};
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
            path, [&lines, &form](const platform::ContentSink& put) { return encodeLines(lines, form, put); },
            written);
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
