// Conversion between the program's text and code page 932, the ANSI code page
// of the files, the settings file and the edit control's byte offsets.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <emmintrin.h>

namespace platform {

// Bytes that are not valid CP932 become U+DC00 + byte, so that they can be
// written back unchanged. Never fails.
QString fromCp932(QByteArrayView bytes);
// fromCp932 into a caller's buffer, which must have room for bytes.size()
// units; returns the number of units written.
qsizetype fromCp932Into(QByteArrayView bytes, char16_t* out);

// The longest prefix of bytes that fromCp932Into decodes the same whatever
// follows it (it never ends on a lead byte whose pair is still to come).
qsizetype cp932CharactersEnd(QByteArrayView bytes);

// U+DC80..U+DCFF go back to their byte; the JIS symbols that Linux input
// methods produce go to CP932's codes for them; anything else CP932 cannot
// express becomes "?". Never fails.
QByteArray toCp932(QStringView text);

// Index of the first unit at or after from that toCp932 writes as "?" (a
// character CP932 has no code for; a pair of surrogates starts at its
// first), or -1 when there is none.
qsizetype cp932LostAt(QStringView text, qsizetype from = 0);

// Number of bytes the text takes in CP932, without building it.
qsizetype cp932Length(QStringView text);

// toCp932 into a caller's buffer, which must have room for 2 * text.size()
// bytes; returns the end of what was written.
char* toCp932Into(QStringView text, char* out);

// Eight units at s stored as eight bytes at out; the number of them, from the
// first, that are ASCII (the ones the caller keeps). Shared by the encoders
// that write ASCII as itself.
inline int storeAsciiRun8(const char16_t* s, char* out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const unsigned high = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F)), _mm_cmplt_epi16(v, _mm_setzero_si128()))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
    return high ? __builtin_ctz(high) / 2 : 8;
}

} // namespace platform
