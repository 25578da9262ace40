// Number readings of settings values. std::from_chars/to_chars are used
// because they ignore the process locale: QCoreApplication sets LC_NUMERIC
// from the environment, and a "," decimal point must not change what a
// settings file written by this program reads back as.
#include "core/numberReading.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace numberReading {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII view of the text; anything else becomes a byte no number contains.
std::string asciiOf(QStringView text, bool dropBlanks)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (dropBlanks && (u == u' ' || u == u'\t' || u == u'\n'))
            continue;
        // Each kept character gives exactly one byte, so a letter or digit outside ASCII stays in
        // place as 0x7F. It ends a lenient reading there and makes a strict one fail.
        out.push_back(u < 0x80 ? char(u) : '\x7F');
    }
    return out;
}

struct Scan {
    size_t length = 0; // characters taken; 0: no number
    // Stays 0 when nothing was taken; LenientNumber returns it without looking at length.
    double value = 0;
};

// The longest decimal number at p: [sign] digits ["." digits] [e [sign] digits],
// at least one mantissa digit. An "e" without digits after it is not taken.
Scan scanDecimal(const std::string& s, size_t p)
{
    const size_t start = p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    std::string clean; // what from_chars gets: no "+", no leading zeros
    if (negative)
        clean.push_back('-');
    const size_t cleanMantissa = clean.size();
    // The value is 0.ddd times ten to this power: "123.4" gives 3, "0.5" gives 0 and "0.005" gives
    // -2. It is used only when from_chars cannot deliver a value.
    int64_t magnitude = 0; // decimal position of the first significant digit
    bool significant = false;
    bool anyDigit = false;
    for (; p < s.size() && isDigit(s[p]); ++p) {
        anyDigit = true;
        if (s[p] != '0')
            significant = true;
        if (significant) {
            clean.push_back(s[p]);
            ++magnitude;
        }
    }
    if (p < s.size() && s[p] == '.') {
        // Looks ahead with q, so that a lone "." with no digit on either side leaves p where it
        // was and counts as no number.
        size_t q = p + 1;
        bool fracDigit = false;
        std::string frac;
        for (; q < s.size() && isDigit(s[q]); ++q) {
            fracDigit = true;
            if (!significant && s[q] != '0')
                significant = true;
            else if (!significant)
                --magnitude;
            frac.push_back(s[q]);
        }
        if (anyDigit || fracDigit) {
            anyDigit = true;
            p = q;
            // Leading zeros were skipped above, so both ".5" and "000.5" arrive here without a
            // whole part and become "0.5".
            if (clean.size() == cleanMantissa)
                clean.push_back('0');
            clean.push_back('.');
            clean += frac;
        }
    }
    if (!anyDigit)
        return {};
    // For "000" every digit was skipped; one zero goes back so that from_chars has something to
    // parse.
    if (clean.size() == cleanMantissa)
        clean.push_back('0');
    int64_t exponent = 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        size_t q = p + 1;
        bool expNegative = false;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) {
            expNegative = s[q] == '-';
            ++q;
        }
        if (q < s.size() && isDigit(s[q])) {
            for (; q < s.size() && isDigit(s[q]); ++q) {
                // Further digits are still consumed but no longer counted, which keeps the
                // exponent below 1000000000 however long the text is.
                if (exponent < 100000000)
                    exponent = exponent * 10 + (s[q] - '0');
            }
            if (expNegative)
                exponent = -exponent;
            p = q;
            clean.push_back('e');
            clean += std::to_string(exponent);
        }
    }
    Scan result;
    result.length = p - start;
    const char* first = clean.data();
    const char* last = first + clean.size();
    auto [ptr, ec] = std::from_chars(first, last, result.value);
    // from_chars reports too large and too small with the same error and leaves the value
    // untouched, so the two cases must be told apart here.
    if (ec == std::errc::result_out_of_range || ptr != last) {
        // Decide by where the first significant digit stands.
        const bool overflow = significant && magnitude + exponent > 0;
        result.value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative)
            result.value = -result.value;
    }
    return result;
}

// "&H" hexadecimal or "&O" octal digits at p (p at the "&").
Scan scanRadix(const std::string& s, size_t p)
{
    if (p + 1 >= s.size() || s[p] != '&')
        return {};
    const char kind = s[p + 1];
    int base = 0;
    if (kind == 'H' || kind == 'h')
        base = 16;
    else if (kind == 'O' || kind == 'o')
        base = 8;
    else
        return {};
    Scan result;
    size_t q = p + 2;
    for (; q < s.size(); ++q) {
        const char c = s[q];
        int d = -1;
        if (isDigit(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= base)
            break;
        // Summed in a double, so long input loses low digits or reaches infinity instead of
        // wrapping. "&H1F" gives 1, then 1 * 16 + 15 = 31; "&HFFFF" is 65535, never -1, so
        // LenientInt16 refuses it.
        result.value = result.value * base + d;
    }
    result.length = q - p;
    return result;
}

std::optional<double> strictValue(QStringView text)
{
    const std::string s = asciiOf(text, false);
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    // Needed before the length test below: for blank text the scan's length 0 would equal e - b
    // and pass as the number 0.
    if (b == e)
        return std::nullopt;
    const Scan scan = scanDecimal(s, b);
    // An inner blank or trailing letter stops the scan early: "1 2" takes 1 character of 3 and is
    // refused.
    if (scan.length != e - b)
        return std::nullopt;
    return scan.value;
}

template <typename Int>
std::optional<Int> roundedTo(double value)
{
    const double r = RoundHalfEven(value);
    // Tested after rounding, so for 16 bits 32767.4 passes and 32767.5, rounded to 32768, does
    // not. The negated form also refuses NaN, for which both comparisons are false. The bounds
    // must be exact as doubles, which holds for 16 and 32 bits.
    if (!(r >= double(std::numeric_limits<Int>::min()) && r <= double(std::numeric_limits<Int>::max())))
        return std::nullopt;
    return Int(r);
}

} // namespace

double RoundHalfEven(double value)
{
    // Infinity minus its own floor would be NaN and lose the value.
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5)
        return below;
    if (rest > 0.5)
        return below + 1;
    // An exact half: for -2.5 below is -3, fmod gives -1, and the result is -2.
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::optional<float> StrictSingle(QStringView text)
{
    const std::optional<double> v = strictValue(text);
    if (!v)
        return std::nullopt;
    // Narrowed before the test, because 1e39 is finite as a double but infinite as a float. A
    // value too small for a float becomes 0 and is accepted.
    const float f = float(*v);
    if (std::isinf(f))
        return std::nullopt;
    return f;
}

std::optional<qint16> StrictInt16(QStringView text)
{
    const std::optional<double> v = strictValue(text);
    if (!v)
        return std::nullopt;
    return roundedTo<qint16>(*v);
}

double LenientNumber(QStringView text)
{
    const std::string s = asciiOf(text, true);
    // The "&" must come first; with a sign before it, as in "-&H10", the decimal scan finds no
    // digit and gives 0.
    if (!s.empty() && s[0] == '&')
        return scanRadix(s, 0).value;
    return scanDecimal(s, 0).value;
}

std::optional<qint16> LenientInt16(QStringView text)
{
    // Text without a number is 0 here, not std::nullopt; only a value such as 40000 is refused.
    return roundedTo<qint16>(LenientNumber(text));
}

std::optional<int> LenientInt32(QStringView text)
{
    return roundedTo<int>(LenientNumber(text));
}

QString SingleText(float value)
{
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc())
        return QString();
    // to_chars writes no terminating zero, so the length comes from ptr.
    return QString::fromLatin1(buf, ptr - buf);
}

} // namespace numberReading
