// How the go-to-line dialog reads the typed line number: one rule that both
// decides whether the text is a number and gives its value.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace lineNumberInput {

// The value of a plain decimal number in the user's locale, or nothing.
// Accepted: blanks around it, an optional sign, the locale's decimal
// separator, an exponent; full-width digits and signs as an input method
// types them. Refused: digit grouping, hexadecimal, infinities and NaN.
std::optional<double> Read(const QString& text, const QLocale& locale = QLocale::system());

} // namespace lineNumberInput
