// The line-number rule of the go-to-line dialog.
#include "core/lineNumberInput.h"

#include <QLocale>

#include <cmath>

namespace lineNumberInput {

namespace {
// A Japanese input method types full-width digits, signs and separators
// (U+FF01..U+FF5E); they stand for their ASCII counterparts.
QString narrowed(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(char16_t(c.unicode() - 0xFEE0));
    }
    return out;
}
} // namespace

std::optional<double> Read(const QString& text, const QLocale& userLocale)
{
    // Grouping is refused: "1,5" must not silently become line 15 in a locale
    // that groups with a comma.
    QLocale locale = userLocale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(narrowed(text).trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace lineNumberInput
