// Telling a file's form from its bytes, its names, and UTF-8/UTF-16 with
// every byte of a damaged file kept.
#include "core/textForm.h"

#include "platform/base/asciiRun.h"
#include "platform/base/cp932.h"

#include <QtEndian>

#include <emmintrin.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace textForm {

namespace {

inline bool continuation(unsigned b)
{
    return (b & 0xC0) == 0x80;
}

// Five three-byte sequences in sixteen bytes: lead bytes 1110xxxx at 0, 3,
// 6, 9 and 12, continuation bytes 10xxxxxx between; the last byte never
// fits, so a run of five ends the count.
const __m128i kThreeMask = _mm_setr_epi8(char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0),
    char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0), char(0xF0), char(0xC0), char(0xC0), 0);
const __m128i kThreeForm = _mm_setr_epi8(char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80),
    char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80), char(0xE0), char(0x80), char(0x80), 1);
const __m128i kLeadE0
    = _mm_setr_epi8(char(0xE0), 0, 0, char(0xE0), 0, 0, char(0xE0), 0, 0, char(0xE0), 0, 0, char(0xE0), 0, 0, 0);
const __m128i kLeadED
    = _mm_setr_epi8(char(0xED), 0, 0, char(0xED), 0, 0, char(0xED), 0, 0, char(0xED), 0, 0, char(0xED), 0, 0, 0);

// The strict UTF-8 of the standard (no overlong forms, no surrogates, nothing
// beyond U+10FFFF). ASCII runs are widened sixteen bytes at a time; the
// buffer has room, as no sequence is shorter in units than in bytes.
template <bool Strict>
qsizetype decodeUtf8(const unsigned char* p, const unsigned char* const end, char16_t* const first)
{
    char16_t* out = first;
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            if (end - p >= 16) {
                const int ascii = platform::widenAscii16(p, out);
                p += ascii;
                out += ascii;
            } else {
                *out++ = char16_t(b);
                ++p;
            }
            continue;
        }
        const qsizetype left = end - p;
        if (b >= 0xE0 && b <= 0xEF && left >= 16) {
            // Kana and kanji are runs of three-byte sequences: up to five of
            // them checked at once, then decoded without a branch each.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i fits = _mm_cmpeq_epi8(_mm_and_si128(v, kThreeMask), kThreeForm);
            // E0 and ED need a narrower second byte: left to the loop below.
            const __m128i narrow = _mm_or_si128(_mm_cmpeq_epi8(v, kLeadE0), _mm_cmpeq_epi8(v, kLeadED));
            const unsigned ok = unsigned(_mm_movemask_epi8(_mm_andnot_si128(narrow, fits)));
            const int chars = __builtin_ctz(~ok) / 3;
            for (int k = 0; k < chars; ++k, p += 3)
                *out++ = char16_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (chars)
                continue;
        }
        if (b >= 0xE1 && b <= 0xEC && left >= 3 && continuation(p[1]) && continuation(p[2])) {
            // The common case for Japanese text, first.
            *out++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && left >= 2 && continuation(p[1])) {
            *out++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF && left >= 3) {
            const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned hi = b == 0xED ? 0x9F : 0xBF;
            if (p[1] >= lo && p[1] <= hi && continuation(p[2])) {
                *out++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
                p += 3;
                continue;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && left >= 4) {
            const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
            const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
            if (p[1] >= lo && p[1] <= hi && continuation(p[2]) && continuation(p[3])) {
                const char32_t c = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                    | char32_t(p[3] & 0x3F);
                *out++ = char16_t(0xD7C0 + (c >> 10));
                *out++ = char16_t(0xDC00 | (c & 0x3FF));
                p += 4;
                continue;
            }
        }
        if constexpr (Strict)
            return -1;
        // The byte stands for itself; the one after it is read afresh, so
        // the rest of a cut-off sequence is kept byte by byte too.
        *out++ = char16_t(0xDC00 + b);
        ++p;
    }
    return out - first;
}

} // namespace

std::optional<TextEncoding> EncodingOfBom(QByteArrayView start, qint64 size)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (size % 2 == 0) {
        if (start.startsWith("\xFF\xFE"))
            return TextEncoding::Utf16Le;
        if (start.startsWith("\xFE\xFF"))
            return TextEncoding::Utf16Be;
    }
    return std::nullopt;
}

QByteArrayView Bom(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF";
    case TextEncoding::Utf16Le:
        return "\xFF\xFE";
    case TextEncoding::Utf16Be:
        return "\xFE\xFF";
    case TextEncoding::Cp932:
    case TextEncoding::Utf8:
        break;
    }
    return {};
}

QString EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932:
        return u"Shift_JIS (CP932)"_s;
    case TextEncoding::Utf8:
        return u"UTF-8"_s;
    case TextEncoding::Utf8Bom:
        return u"UTF-8 (BOM付き)"_s;
    case TextEncoding::Utf16Le:
        return u"UTF-16 LE"_s;
    case TextEncoding::Utf16Be:
        return u"UTF-16 BE"_s;
    }
    return QString();
}

QString LineEndName(LineEnd lineEnd)
{
    return lineEnd == LineEnd::Lf ? u"LF"_s : u"CR LF"_s;
}

QString ShortName(const TextForm& form)
{
    // The encoding's name without its parenthesis, which would nest in the
    // title's own.
    QString encoding = EncodingName(form.encoding);
    if (form.encoding == TextEncoding::Cp932)
        encoding = u"Shift_JIS"_s;
    else if (form.encoding == TextEncoding::Utf8Bom)
        encoding = u"UTF-8 BOM"_s;
    return encoding + u", "_s + LineEndName(form.lineEnd);
}

QString Description(const TextForm& form)
{
    return u"文字コード: "_s + EncodingName(form.encoding) + u" / 改行: "_s + LineEndName(form.lineEnd);
}

QString IconvName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp932:
        return u"CP932"_s;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return u"UTF-8"_s;
    case TextEncoding::Utf16Le:
        return u"UTF-16LE"_s;
    case TextEncoding::Utf16Be:
        return u"UTF-16BE"_s;
    }
    return QString();
}

qsizetype fromUtf8Into(QByteArrayView bytes, char16_t* out, bool strict)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return strict ? decodeUtf8<true>(p, p + bytes.size(), out) : decodeUtf8<false>(p, p + bytes.size(), out);
}

qsizetype utf8CharactersEnd(QByteArrayView bytes)
{
    // Every byte but a continuation byte starts a step of the decoder, and
    // no sequence is longer than four bytes: when the last four are all
    // continuation bytes, none of them belongs to a sequence the end cuts.
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i) {
        if (!continuation(p[i]))
            return i;
    }
    return bytes.size();
}

char* toUtf8Into(QStringView text, char* out)
{
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    while (s < end) {
        const char16_t c = *s;
        if (c < 0x80) {
            if (end - s >= 8) {
                // Eight units at a time (the buffer has three bytes per unit).
                const int ascii = platform::storeAsciiRun8(s, out);
                s += ascii;
                out += ascii;
            } else {
                *out++ = char(c);
                ++s;
            }
            continue;
        }
        ++s;
        if (c < 0x800) {
            *out++ = char(0xC0 | c >> 6);
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c < 0xD800 || c > 0xDFFF) {
            *out++ = char(0xE0 | c >> 12);
            *out++ = char(0x80 | (c >> 6 & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c < 0xDC00 && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
            const char32_t u = 0x10000 + (char32_t(c - 0xD800) << 10 | char32_t(*s++ - 0xDC00));
            *out++ = char(0xF0 | u >> 18);
            *out++ = char(0x80 | (u >> 12 & 0x3F));
            *out++ = char(0x80 | (u >> 6 & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
            continue;
        }
        if (c >= 0xDC80 && c <= 0xDCFF) {
            *out++ = char(c - 0xDC00); // a byte that was read as itself
            continue;
        }
        *out++ = char(0xEF); // U+FFFD for any other lone surrogate
        *out++ = char(0xBF);
        *out++ = char(0xBD);
    }
    return out;
}

char* toUtf16Into(QStringView text, char* out, TextEncoding encoding)
{
    if (text.isEmpty())
        return out;
    if (encoding == TextEncoding::Utf16Be)
        qToBigEndian<char16_t>(text.utf16(), text.size(), out);
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), out);
    return out + 2 * text.size();
}

} // namespace textForm
