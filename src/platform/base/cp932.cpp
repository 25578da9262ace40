// Code page 932 by table lookup; the tables are iconv's own CP932 mapping,
// generated at build time (tools/gen_cp932_tables.cpp).
#include "platform/base/cp932.h"

#include "platform/base/asciiRun.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

namespace platform {

namespace cp932_tables {
extern const std::uint16_t kSingle[256];
extern const std::uint32_t kDecode[65536];
extern const std::uint16_t kEncode[65536];
extern const std::size_t kAlternateCount;
extern const std::uint32_t kAlternates[];
} // namespace cp932_tables

namespace {

namespace T = cp932_tables;

constexpr std::uint16_t kLead = 0xFFFF;
constexpr std::uint16_t kNone = 0xFFFF;

// True when lead byte b and the byte after it make one character.
inline bool pair(unsigned char b, unsigned char t)
{
    return (T::kDecode[unsigned(b) << 8 | t] >> 16) == 2;
}

// Written after a bad lead byte, a character with two codes must not start
// with a byte that pairs with it, or the file would read back differently: it
// then takes the code it was read from (which did not pair), not its
// standard one.
std::uint16_t codeAfterBadLead(char16_t c, std::uint16_t standard, unsigned char lead)
{
    const std::uint32_t* first = T::kAlternates;
    const std::uint32_t* last = T::kAlternates + T::kAlternateCount;
    const std::uint32_t key = std::uint32_t(c) << 16;
    for (const std::uint32_t* a = std::lower_bound(first, last, key); a != last && (*a >> 16) == c; ++a) {
        const auto code = std::uint16_t(*a & 0xFFFF);
        if (!pair(lead, (unsigned char)(code >> 8)))
            return code;
    }
    return standard;
}

// A lead byte without a valid second byte stands for itself, and the byte
// after it is read afresh: that keeps every byte of a damaged file. Each
// character is one load from the byte-pair table; runs of ASCII are widened
// sixteen at a time.
char16_t* decodeInto(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    if (p == end)
        return out;
    const unsigned char* const last = end - 1; // has no next byte in view
    while (p < last) {
        if (*p < 0x80 && end - p >= 16) {
            // Widens all sixteen, keeps the ASCII ones: the buffer has room,
            // as no character takes fewer bytes than units.
            const int ascii = widenAscii16(p, out);
            p += ascii;
            out += ascii;
            continue;
        }
        const std::uint32_t e = T::kDecode[unsigned(p[0]) << 8 | p[1]];
        *out++ = char16_t(e);
        // A branch, not an add of the table's length: predicted, it lets
        // the next character start before this one's lookup is done.
        if (__builtin_expect(e >= 0x20000, 1)) {
            p += 2;
            continue;
        }
        ++p;
    }
    if (p == last) {
        const char16_t u = T::kSingle[*p];
        *out++ = u == kLead ? char16_t(0xDC00 + *p) : u;
    }
    return out;
}

} // namespace

qsizetype fromCp932Into(QByteArrayView bytes, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return decodeInto(p, p + bytes.size(), out) - out;
}

qsizetype cp932CharactersEnd(QByteArrayView bytes)
{
    const auto* const p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // A byte that is no lead byte and follows no lead byte as its pair
    // stands alone wherever it is, and the decoder starts afresh behind it:
    // such a byte near the end (ASCII below 0x40, a line's blanks and
    // digits) gives the answer at once.
    static const std::array<bool, 256> alone = [] {
        std::array<bool, 256> a {};
        for (unsigned t = 0; t < 256; ++t) {
            bool trails = false;
            for (unsigned b = 0; b < 256 && !trails; ++b)
                trails = pair((unsigned char)b, (unsigned char)t);
            a[t] = !trails && T::kSingle[t] != kLead;
        }
        return a;
    }();
    for (qsizetype i = n - 1; i >= 0 && i >= n - 256; --i) {
        if (alone[p[i]])
            return i + 1;
    }
    // Else the decoder's own steps from the start.
    qsizetype i = 0;
    while (i < n - 1)
        i += pair(p[i], p[i + 1]) ? 2 : 1;
    return i == n - 1 && T::kSingle[p[i]] == kLead ? i : n;
}

QString fromCp932(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    // Decoded aside and copied once into a string of exactly its size, so a
    // document of many short lines carries no slack.
    char16_t onStack[512];
    std::unique_ptr<char16_t[]> onHeap;
    char16_t* buf = onStack;
    if (bytes.size() > qsizetype(std::size(onStack))) {
        onHeap.reset(new char16_t[size_t(bytes.size())]);
        buf = onHeap.get();
    }
    const qsizetype n = fromCp932Into(bytes, buf);
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

char* toCp932Into(QStringView text, char* out)
{
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    while (s < end) {
        if (*s < 0x80) {
            if (end - s >= 8) {
                // Eight units at a time (the buffer has two bytes per unit,
                // so the store stays inside it).
                const int ascii = storeAsciiRun8(s, out);
                s += ascii;
                out += ascii;
            } else {
                *out++ = char(*s++);
            }
            continue;
        }
        // A run of other characters, each through the table.
        unsigned char badLead = 0; // a lead byte just written on its own
        do {
            const char16_t c = *s++;
            std::uint16_t e = T::kEncode[c];
            if (e < 0x100) {
                *out++ = char(e);
                badLead = T::kSingle[e] == kLead ? (unsigned char)e : 0;
            } else if (e != kNone) {
                if (badLead && pair(badLead, (unsigned char)(e >> 8))) [[unlikely]]
                    e = codeAfterBadLead(c, e, badLead);
                badLead = 0;
                *out++ = char(e >> 8);
                *out++ = char(e & 0xFF);
            } else {
                badLead = 0;
                // A character outside the BMP is one "?", not two.
                if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s))
                    ++s;
                *out++ = '?';
            }
        } while (s < end && *s >= 0x80);
    }
    return out;
}

QByteArray toCp932(QStringView text)
{
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    char* end = toCp932Into(text, out.data());
    out.truncate(end - out.constData());
    return out;
}

namespace {

// One bit per UTF-16 unit that CP932 has no code for: 8 KB, which stays in
// the first-level cache where the encode table (128 KB) does not.
const std::uint8_t* lostBits()
{
    static const auto bits = [] {
        std::array<std::uint8_t, 65536 / 8> b {};
        for (unsigned c = 0; c < 65536; ++c) {
            if (T::kEncode[c] == kNone)
                b[c >> 3] |= std::uint8_t(1u << (c & 7));
        }
        return b;
    }();
    return bits.data();
}

inline unsigned isLost(const std::uint8_t* bits, char16_t c)
{
    return (bits[c >> 3] >> (c & 7)) & 1u;
}

} // namespace

qsizetype cp932LostAt(QStringView text, qsizetype from)
{
    const std::uint8_t* const bits = lostBits();
    const char16_t* const begin = text.utf16();
    const char16_t* s = begin + from;
    const char16_t* const end = begin + text.size();
    const __m128i limit = _mm_set1_epi16(0x7F);
    // Eight units at a time: all ASCII costs one compare; otherwise eight
    // bit lookups without a branch, and only a miss is looked at closer.
    for (; end - s >= 8; s += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i high = _mm_or_si128(_mm_cmpgt_epi16(v, limit), _mm_cmplt_epi16(v, _mm_setzero_si128()));
        if (_mm_movemask_epi8(high) == 0)
            continue;
        const unsigned any = isLost(bits, s[0]) | isLost(bits, s[1]) | isLost(bits, s[2]) | isLost(bits, s[3])
            | isLost(bits, s[4]) | isLost(bits, s[5]) | isLost(bits, s[6]) | isLost(bits, s[7]);
        if (!any)
            continue;
        for (int k = 0;; ++k) {
            if (isLost(bits, s[k]))
                return s + k - begin;
        }
    }
    for (; s < end; ++s) {
        if (isLost(bits, *s))
            return s - begin;
    }
    return -1;
}

qsizetype cp932Length(QStringView text)
{
    qsizetype n = 0;
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    while (s < end) {
        const char16_t c = *s++;
        const std::uint16_t e = T::kEncode[c];
        if (e >= 0x100 && e != kNone) {
            n += 2;
        } else {
            if (e == kNone && QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s))
                ++s;
            ++n;
        }
    }
    return n;
}

} // namespace platform
