// Finding text in the line store: NFKC folding with ASCII letter case
// ignored, from a place forward or backward, wrapping at the document's ends.
#pragma once

#include "core/lineArray.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace findText {

// The form both sides are compared in: NFKC, then ASCII capitals as small
// letters (ＡＢＣ and abc, ｶﾅ and カナ fold alike).
QString Fold(QStringView text);

struct Match {
    int line = 0;
    int start = 0; // in the line's own characters
    int length = 0;
};

// The first match of the folded needle starting at or after column of
// line, then in the lines after it, wrapping to the first line and on to
// the part of line before column. Backward: the last match starting before
// column, then the lines before it, wrapping from the last line. Nothing for
// an empty needle or no match.
std::optional<Match> Next(const LineArray& lines, const QString& foldedNeedle, int line, int column);
std::optional<Match> Previous(const LineArray& lines, const QString& foldedNeedle, int line, int column);

} // namespace findText
