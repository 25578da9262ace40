// ReadLines and WriteLines: the one definition of the text file format.
#include "core/mdlFunction.h"

#include "platform/cp932.h"
#include "platform/fileReplace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>

#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace mdlFunction {

namespace {

QString outOfMemory()
{
    return QCoreApplication::translate("mdlFunction", "Not enough memory");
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

IoResult ReadLines(const QString& path, LineArray& lines, TextForm* form)
{
    try {
        // A folder, a pipe or a device is no text file; reading a pipe or
        // a device could block the program or never end.
        const QFileInfo info(path);
        if (info.exists() && !info.isFile()) {
            return IoResult::failure(info.isDir()
                    ? QString::fromLocal8Bit(std::strerror(EISDIR))
                    : QCoreApplication::translate("mdlFunction", "Not a regular file"));
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return IoResult::failure(f.errorString());
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return IoResult::failure(f.errorString());
        f.close();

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

IoResult WriteLines(const QString& path, const LineArray& lines, const TextForm& form)
{
    // A temporary file in the same folder renamed over the target: a failed
    // write leaves the old file as it was. QSaveFile gives the new file the
    // old one's permissions.
    try {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            // Where the folder takes no new file but the file itself is
            // writable, it is rewritten in place, as desktop file libraries do.
            if (!platform::mayRewriteInPlace(path))
                return IoResult::failure(f.errorString());
            QByteArray content;
            encodeLines(lines, form, [&content](const char* data, qint64 size) {
                content.append(data, size);
                return true;
            });
            QString why;
            return platform::rewriteInPlace(path, content, why) ? IoResult{} : IoResult::failure(why);
        }
        const bool ok
            = encodeLines(lines, form, [&f](const char* data, qint64 size) { return f.write(data, size) == size; });
        // QSaveFile commits a file cut short by a failed write: flush first.
        if (!ok || !f.flush()) {
            const QString why = f.errorString();
            f.cancelWriting();
            return IoResult::failure(why);
        }
        if (!f.commit())
            return IoResult::failure(f.errorString());
        return {};
    } catch (const std::bad_alloc&) {
        return IoResult::failure(outOfMemory());
    }
}

} // namespace mdlFunction
