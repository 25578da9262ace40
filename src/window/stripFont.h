// The strip's fonts: the design's families where the machine has one that
// shows Japanese, else a font that does; and the row height a font needs.
#pragma once

#include <QFont>
#include <QStringList>

namespace stripFont {

// The first of `families` the machine has that shows Japanese; else the
// desktop's own font (fixed pitch or general) when it does; else the font
// for Japanese that suits best (fixed pitch when asked, made for Japanese);
// else the desktop's font as it is.
QFont pick(const QStringList& families, bool fixedPitch, qreal points);

// Whether the font itself (not a fallback) has glyphs for kana and kanji.
bool showsJapanese(const QFont& font);

// The strip's one row: 195 twips as designed while the font fits in it,
// else the font's line height.
float rowTwips(const QFont& font);

} // namespace stripFont
