#include "window/stripFont.h"

#include "platform/twips.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace stripFont {

namespace {

constexpr float kDesignedRow = 195;

QFont sized(QFont font, bool fixedPitch, qreal points)
{
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setStyleHint(fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    return font;
}

// How well a font for Japanese suits the strip: fixed pitch (by its flag or
// its name) when asked, and made for Japanese rather than for Chinese or
// Korean glyph forms.
int suits(const QString& family, bool fixedPitch)
{
    int score = 0;
    if (fixedPitch && (QFontDatabase::isFixedPitch(family) || family.contains(u"Mono"_s, Qt::CaseInsensitive)))
        score += 2;
    if (family.contains(u"JP"_s) || family.contains(u"Japan"_s, Qt::CaseInsensitive))
        score += 1;
    return score;
}

} // namespace

// The font's own glyphs: QFontMetrics::inFont also counts the fallback fonts.
bool showsJapanese(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    return raw.supportsCharacter(U'あ') && raw.supportsCharacter(U'ア') && raw.supportsCharacter(U'漢');
}

QFont pick(const QStringList& families, bool fixedPitch, qreal points)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families) {
        const QFont font = sized(QFont(f), fixedPitch, points);
        if (installed.contains(f) && showsJapanese(font))
            return font;
    }
    const QFont desktop
        = sized(QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont),
            fixedPitch, points);
    if (showsJapanese(desktop))
        return desktop;
    QString best;
    int bestScore = -1;
    for (const QString& f : QFontDatabase::families(QFontDatabase::Japanese)) {
        const int score = suits(f, fixedPitch);
        if (score > bestScore && showsJapanese(sized(QFont(f), fixedPitch, points))) {
            best = f;
            bestScore = score;
        }
    }
    return best.isEmpty() ? desktop : sized(QFont(best), fixedPitch, points);
}

float rowTwips(const QFont& font)
{
    const int pixels = qCeil(QFontMetricsF(font).height());
    return qMax(kDesignedRow, float(platform::pixelsToTwips(pixels)));
}

} // namespace stripFont
