// ReadLines on arbitrary bytes: never fails on a readable file, gives at least
// one line and none holding the form's line end; the form is the one the
// bytes name (a mark, valid UTF-8 by Qt's own check, LF without CR). Written
// back in that form, a file whose every line is ended in it comes back byte
// for byte (CP932: every line's CP932 form, since characters with two codes
// take one); reading the written file gives the same lines and form again
// (but where a CP932 file written comes to look like another encoding); read
// through a buffer of a few bytes, every file gives what it gives at once.
#include "fuzzCommon.h"

#include "core/mdlFunction.h"
#include "platform/base/cp932.h"

#include <cstdint>

namespace {

TextEncoding expectedEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (bytes.size() % 2 == 0 && bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16Le;
    if (bytes.size() % 2 == 0 && bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16Be;
    bool high = false;
    for (char c : bytes)
        high = high || (unsigned char)c >= 0x80;
    if (!high) // ASCII: UTF-8 when LF-ended (no CR, an LF)
        return !bytes.contains('\r') && bytes.contains('\n') ? TextEncoding::Utf8 : TextEncoding::Cp932;
    return QByteArrayView(bytes).isValidUtf8() ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

// The file's units after its mark: bytes, or UTF-16 units in its byte order.
QList<char16_t> unitsOf(const QByteArray& bytes, TextEncoding encoding)
{
    QList<char16_t> out;
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    if (!utf16) {
        for (qsizetype i = encoding == TextEncoding::Utf8Bom ? 3 : 0; i < bytes.size(); ++i)
            out.append(char16_t((unsigned char)bytes[i]));
        return out;
    }
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = (unsigned char)bytes[i], b = (unsigned char)bytes[i + 1];
        out.append(encoding == TextEncoding::Utf16Le ? char16_t(b << 8 | a) : char16_t(a << 8 | b));
    }
    return out;
}

// Every line is ended, in the form's own way: what the writer gives back.
bool everyLineEnded(const QList<char16_t>& units, LineEnd lineEnd)
{
    if (units.isEmpty() || units.last() != u'\n')
        return false;
    if (lineEnd == LineEnd::Lf)
        return true;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r' && (i + 1 == units.size() || units[i + 1] != u'\n'))
            return false;
    }
    return units.size() >= 2 && units[units.size() - 2] == u'\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString in = fuzz::writeScratch(QStringLiteral("in.txt"), bytes);

    LineArray lines{QStringLiteral("stale"), QStringLiteral("lines"), QStringLiteral("before")};
    TextForm form { TextEncoding::Utf16Be, LineEnd::Lf };
    FUZZ_CHECK(mdlFunction::ReadLines(in, lines, &form).ok);
    FUZZ_CHECK(!lines.isEmpty());

    FUZZ_CHECK(form.encoding == expectedEncoding(bytes));
    const QList<char16_t> units = unitsOf(bytes, form.encoding);
    const bool lfEnded = !units.contains(u'\r') && units.contains(u'\n');
    FUZZ_CHECK((form.lineEnd == LineEnd::Lf) == lfEnded);
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
        if (lfEnded)
            FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    }
    if (!units.contains(u'\r') && !units.contains(u'\n'))
        FUZZ_CHECK(lines.size() == 1);

    // Read through a buffer of a few bytes (every edge inside a character,
    // a line end or a line somewhere), the same lines and form, also into a
    // document holding some of them.
    mdlFunction::SetReadBufferSize(qsizetype(8 + size % 17));
    LineArray small(lines.list().mid(1));
    TextForm formSmall;
    FUZZ_CHECK(mdlFunction::ReadLines(in, small, &formSmall).ok);
    mdlFunction::SetReadBufferSize(qsizetype(4) << 20);
    FUZZ_CHECK(small == lines);
    FUZZ_CHECK(formSmall == form);

    const QString out = fuzz::scratchDir() + QStringLiteral("/out.txt");
    FUZZ_CHECK(mdlFunction::WriteLines(out, lines, form).ok);
    const QByteArray written = fuzz::readBack(out);
    if (form.encoding == TextEncoding::Cp932) {
        QByteArray expected;
        for (const QString& line : lines)
            expected += platform::toCp932(line) + (lfEnded ? "\n" : "\r\n");
        FUZZ_CHECK(written == expected);
    } else if (everyLineEnded(units, form.lineEnd)) {
        FUZZ_CHECK(written == bytes);
    }

    // Read again, the file is the same lines in the same form, but for two
    // ways a CP932 file can come to look like another encoding: FF FE or
    // FE FF in front of an odd length are no mark, and the line end added
    // can make the length even; and the one code written for a character
    // with two can make the whole file valid UTF-8.
    LineArray again;
    TextForm formAgain;
    FUZZ_CHECK(mdlFunction::ReadLines(out, again, &formAgain).ok);
    if (expectedEncoding(written) == form.encoding) {
        FUZZ_CHECK(again == lines);
        FUZZ_CHECK(formAgain == form);
    } else {
        FUZZ_CHECK(form.encoding == TextEncoding::Cp932);
    }
    return 0;
}
