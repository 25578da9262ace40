// The ASCII fast path the decoders share: sixteen bytes widened at once.
#pragma once

#include <emmintrin.h>

namespace platform {

// Widens the sixteen bytes at p into out (room for sixteen units) and returns
// how many of them, from the first, are ASCII: those units are the text.
inline int widenAscii16(const unsigned char* p, char16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    const unsigned mask = unsigned(_mm_movemask_epi8(v));
    return mask ? __builtin_ctz(mask) : 16;
}

} // namespace platform
