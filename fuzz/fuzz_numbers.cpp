// The two settings number readings and the go-to-line number rule on
// arbitrary text: never fail; the rounded readings agree with the unrounded
// ones; a single-precision value written as text reads back bit for bit; and
// a line number the dialog accepts always gives an index inside the document.
#include "fuzzCommon.h"

#include "core/lineNumberInput.h"
#include "core/numberReading.h"
#include "platform/base/cp932.h"

#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace nr = numberReading;

namespace {

bool isWhole(double v) { return std::isfinite(v) && std::floor(v) == v; }

void checkRounding(double x)
{
    const double r = nr::RoundHalfEven(x);
    FUZZ_CHECK(std::isfinite(x) ? isWhole(r) : (std::isnan(x) ? std::isnan(r) : r == x));
    if (std::isfinite(x)) {
        FUZZ_CHECK(std::fabs(x - r) <= 0.5);
        if (std::fabs(x - r) == 0.5)
            FUZZ_CHECK(std::fmod(r, 2.0) == 0.0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both as CP932 text (what a settings file holds) and as raw UTF-16
    // (what an input method can type into the dialog).
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, (size / 2) * 2);
    const QString texts[] = {platform::fromCp932(bytes), utf16};

    for (const QString& text : texts) {
        const std::optional<float> single = nr::StrictSingle(text);
        const std::optional<qint16> i16 = nr::StrictInt16(text);
        if (single)
            FUZZ_CHECK(std::isfinite(*single));
        if (i16) {
            FUZZ_CHECK(single.has_value());
            FUZZ_CHECK(std::fabs(double(*single) - *i16) <= 0.5);
        }

        const double lenient = nr::LenientNumber(text);
        FUZZ_CHECK(!std::isnan(lenient));
        checkRounding(lenient);
        const double rounded = nr::RoundHalfEven(lenient);
        if (const auto l16 = nr::LenientInt16(text))
            FUZZ_CHECK(double(*l16) == rounded);
        else
            FUZZ_CHECK(!(rounded >= -32768 && rounded <= 32767));
        if (const auto l32 = nr::LenientInt32(text))
            FUZZ_CHECK(double(*l32) == rounded);
        else
            FUZZ_CHECK(!(rounded >= -2147483648.0 && rounded <= 2147483647.0));

        // The go-to-line rule in a few locales; N from the input's length.
        const int n = int(size % 40000) + 1;
        for (const char* name : {"C", "ja_JP", "de_DE", "fr_CH"}) {
            const std::optional<double> v = lineNumberInput::Read(text, QLocale(QString::fromLatin1(name)));
            if (!v)
                continue;
            FUZZ_CHECK(std::isfinite(*v));
            checkRounding(*v - 1);
            if (*v >= 0.5 && *v <= n) {
                const double index = nr::RoundHalfEven(*v - 1);
                FUZZ_CHECK(index >= 0 && index <= n - 1);
            }
        }
    }

    // Any float written by SingleText reads back as itself.
    if (size >= 4) {
        float f;
        std::memcpy(&f, data, 4);
        if (std::isfinite(f)) {
            const std::optional<float> back = nr::StrictSingle(nr::SingleText(f));
            FUZZ_CHECK(back.has_value());
            FUZZ_CHECK(std::memcmp(&*back, &f, 4) == 0);
        }
        checkRounding(double(f));
    }
    return 0;
}
