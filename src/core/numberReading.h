// The two ways a settings value is read as a number (strict and lenient), the
// half-to-even rounding they share, and the text a single-precision value is
// written as.
#pragma once

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <optional>

namespace numberReading {

// Rounds to the nearest whole number, a half to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Infinities and NaN come back unchanged.
double RoundHalfEven(double value);

// Strict conversion: the whole text must be one decimal number in the C
// locale's notation (optional sign, digits with an optional ".", an optional
// exponent "e"/"E" with optional sign), blanks and tabs allowed around it.
// Anything else (letters, empty text, inner blanks, "&H", "inf") and values
// beyond the target's range give std::nullopt, so the caller keeps its default.
std::optional<float> StrictSingle(QStringView text);
// As StrictSingle, then rounded half to even; out of -32768..32767 refused.
std::optional<qint16> StrictInt16(QStringView text);

// Lenient reading: blanks, tabs and line feeds are dropped wherever they
// stand; then the longest number at the start is taken: either an optional
// sign, digits, "." and an exponent, or "&H" with hexadecimal or "&O" with
// octal digits. Reading stops at the first character that cannot continue the
// number; text without a leading number gives 0. Too large a number gives an
// infinity of its sign, too small a one 0. Not rounded.
double LenientNumber(QStringView text);
// LenientNumber rounded half to even to the 16-bit type (the Window key);
// out of range gives std::nullopt.
std::optional<qint16> LenientInt16(QStringView text);
// LenientNumber rounded half to even to the 32-bit line index type (the
// LastLine key); out of range gives std::nullopt.
std::optional<int> LenientInt32(QStringView text);

// The shortest decimal text that StrictSingle reads back as the same value,
// in the C locale's notation: 5370 -> "5370", 1234.5 -> "1234.5",
// 1e10 -> "1e+10". NaN and infinities give "nan", "inf", "-inf".
QString SingleText(float value);

} // namespace numberReading
