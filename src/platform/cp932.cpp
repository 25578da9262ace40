// Code page 932 by table lookup; the tables are iconv's own CP932 mapping,
// generated at build time (tools/gen_cp932_tables.cpp).
#include "platform/cp932.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace cp932_tables {
extern const std::uint16_t kSingle[256];
extern const std::uint16_t kDouble[128 * 256];
extern const std::uint16_t kEncode[65536];
extern const std::size_t kAlternateCount;
extern const std::uint32_t kAlternates[];
} // namespace cp932_tables

namespace {

namespace T = cp932_tables;

constexpr std::uint16_t kLead = 0xFFFF;
constexpr std::uint16_t kNone = 0xFFFF;

// The character a lead byte b and the byte after it make, or 0.
inline char16_t pair(unsigned char b, unsigned char t)
{
    return T::kDouble[unsigned(b - 0x80) << 8 | t];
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

qsizetype decodedLength(const unsigned char* p, const unsigned char* end)
{
    qsizetype len = 0;
    while (p < end) {
        const unsigned char b = *p;
        p += (T::kSingle[b] == kLead && p + 1 < end && pair(b, p[1])) ? 2 : 1;
        ++len;
    }
    return len;
}

// A lead byte without a valid second byte stands for itself, and the byte
// after it is read afresh: that keeps every byte of a damaged file.
char16_t* decodeInto(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
        const unsigned char b = *p;
        const char16_t u = T::kSingle[b];
        if (u != kLead) {
            *out++ = u;
            ++p;
            continue;
        }
        if (p + 1 < end) {
            if (const char16_t v = pair(b, p[1])) {
                *out++ = v;
                p += 2;
                continue;
            }
        }
        *out++ = char16_t(0xDC00 + b);
        ++p;
    }
    return out;
}

} // namespace

QString fromCp932(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    const qsizetype len = decodedLength(p, end);
    if (len == 0)
        return QString();
    // Sized exactly, so a document of many short lines carries no slack.
    QString out(len, Qt::Uninitialized);
    decodeInto(p, end, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

char* toCp932Into(QStringView text, char* out)
{
    const char16_t* s = text.utf16();
    const char16_t* end = s + text.size();
    unsigned char badLead = 0; // a lead byte just written on its own
    while (s < end) {
        const char16_t c = *s++;
        std::uint16_t e = T::kEncode[c];
        if (e < 0x100) {
            *out++ = char(e);
            badLead = T::kSingle[e] == kLead ? (unsigned char)e : 0;
        } else if (e != kNone) {
            if (badLead && pair(badLead, (unsigned char)(e >> 8)))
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
