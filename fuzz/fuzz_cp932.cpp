// Code page 932 on arbitrary input. Bytes: decoding never fails, and encoding
// the text gives bytes of the same length that decode to the same text (equal
// bytes but where CP932 has two codes for one character). Text: encoding never
// fails, its length is cp932Length, and text without escape codes comes out
// in the one form the conversion gives (decoding and encoding it again
// changes nothing).
#include "fuzzCommon.h"

#include "platform/base/cp932.h"

#include <cstdint>
#include <cstring>

using platform::cp932Length;
using platform::fromCp932;
using platform::toCp932;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString text = fromCp932(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    const QByteArray encoded = toCp932(text);
    FUZZ_CHECK(encoded.size() == bytes.size());
    FUZZ_CHECK(fromCp932(encoded) == text);
    FUZZ_CHECK(toCp932(fromCp932(encoded)) == encoded);
    FUZZ_CHECK(cp932Length(text) == encoded.size());

    // The same bytes read as UTF-16 text, lone surrogates and all.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, (size / 2) * 2);
    const QByteArray out = toCp932(utf16);
    FUZZ_CHECK(cp932Length(utf16) == out.size());
    FUZZ_CHECK(out.size() <= 2 * utf16.size());
    // Escape codes stand for raw bytes, which may pair up with their
    // neighbours when read again; any other text is written in the one form
    // the conversion gives.
    bool escapes = false;
    for (QChar c : utf16)
        escapes = escapes || (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF);
    if (!escapes)
        FUZZ_CHECK(toCp932(fromCp932(out)) == out);
    return 0;
}
