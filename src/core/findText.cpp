// The search over the store. Most lines need no normalising: where every
// character folds to one character by itself, the line is compared in place
// through a table; the others are folded cluster by cluster, with a map back
// to their own columns.
#include "core/findText.h"

#include <array>
#include <bitset>
#include <limits>
#include <vector>

namespace findText {

namespace {

char16_t asciiSmall(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// What each BMP character folds to when it folds to one character by itself
// and nothing next to it can change that: it starts a cluster, and its
// NFKC form is one character of combining class 0. Looked up, as the
// Unicode tables cost some twenty nanoseconds a character.
struct SingleFolds {
    std::bitset<0x10000> simple;
    std::array<char16_t, 0x10000> to {};
    // Joins the cluster before it: a combining mark, or a character whose
    // decomposition starts with one (the half-width voiced marks ﾞ and ﾟ).
    std::bitset<0x10000> continues;
    // A kana (full- or half-width) with a voiced or semi-voiced mark (either
    // width): the one character they compose to, 0 where none.
    static constexpr int kKana = 0x3100 - 0x3040 + 0xFFA0 - 0xFF61;
    std::array<std::array<char16_t, 2>, kKana> voiced {};
    static int kanaIndex(char16_t c)
    {
        if (c >= 0x3040 && c < 0x3100)
            return c - 0x3040;
        if (c >= 0xFF61 && c < 0xFFA0)
            return 0x3100 - 0x3040 + c - 0xFF61;
        return -1;
    }
    static int markIndex(char16_t c)
    {
        if (c == 0x3099 || c == 0xFF9E)
            return 0;
        if (c == 0x309A || c == 0xFF9F)
            return 1;
        return -1;
    }
    SingleFolds()
    {
        for (char16_t c : { char16_t(0x3040), char16_t(0xFF61) }) {
            for (; kanaIndex(c) >= 0; ++c) {
                for (const char16_t mark : { char16_t(0x3099), char16_t(0x309A) }) {
                    const QString d = (QString(QChar(c)) + QChar(mark)).normalized(QString::NormalizationForm_KC);
                    if (d.size() == 1)
                        voiced[size_t(kanaIndex(c))][size_t(markIndex(mark))] = d[0].unicode();
                }
            }
        }
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c)) {
                const QString d = QChar::decomposition(c);
                continues.set(c,
                    QChar::combiningClass(c) != 0 || (!d.isEmpty() && QChar::combiningClass(d.front().unicode()) != 0));
            }
            // Surrogates, combining marks, and the Hangul vowels and finals
            // that compose with the character before them.
            if (QChar::isSurrogate(c) || QChar::combiningClass(c) != 0 || (c >= 0x1160 && c <= 0x11FF))
                continue;
            char16_t folded = char16_t(c);
            if (QChar::decompositionTag(c) != QChar::NoDecomposition) {
                const QString d = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
                if (d.size() != 1 || d[0].isSurrogate() || QChar::combiningClass(d[0].unicode()) != 0)
                    continue;
                folded = d[0].unicode();
            }
            simple.set(c);
            to[c] = asciiSmall(folded);
        }
    }
};

const SingleFolds& singleFolds()
{
    static const SingleFolds table;
    return table;
}

// Whether every character of the line folds by itself, so that the line is
// compared in place, unit for unit.
bool plainLine(QStringView line, const SingleFolds& t)
{
    for (const QChar c : line) {
        if (!t.simple.test(c.unicode()))
            return false;
    }
    return true;
}

// A line folded, with the line's column each folded unit comes from and the
// column just after its cluster.
struct Folded {
    QString text;
    std::vector<int> from;
    std::vector<int> to;
};

// Whether the character at i joins the cluster before it.
bool continuesCluster(QStringView line, qsizetype i, const SingleFolds& t)
{
    const char16_t c = line[i].unicode();
    // The second half of a pair; a lone half is a byte of its own.
    if (QChar::isLowSurrogate(c))
        return line[i - 1].isHighSurrogate();
    if (QChar::isHighSurrogate(c))
        return i + 1 < line.size() && line[i + 1].isLowSurrogate()
            && QChar::combiningClass(QChar::surrogateToUcs4(line[i], line[i + 1])) != 0;
    return t.continues.test(c);
}

// A cluster's folded form; a kana with its voiced mark, frequent in
// half-width text, is looked up.
void appendClusterFold(QString& out, QStringView cluster, const SingleFolds& t)
{
    if (cluster.size() == 2) {
        const int kana = SingleFolds::kanaIndex(cluster[0].unicode());
        const int mark = SingleFolds::markIndex(cluster[1].unicode());
        if (kana >= 0 && mark >= 0 && t.voiced[size_t(kana)][size_t(mark)] != 0) {
            out.append(QChar(t.voiced[size_t(kana)][size_t(mark)]));
            return;
        }
    }
    for (const QChar c : cluster.toString().normalized(QString::NormalizationForm_KC))
        out.append(QChar(asciiSmall(c.unicode())));
}

// Into f, whose buffers are kept from line to line; the map only withMap.
void foldWithMap(QStringView line, const SingleFolds& t, Folded& f, bool withMap)
{
    f.text.truncate(0);
    f.from.clear();
    f.to.clear();
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype end = i + 1;
        while (end < line.size() && continuesCluster(line, end, t))
            ++end;
        const QStringView cluster = line.sliced(i, end - i);
        const qsizetype before = f.text.size();
        if (cluster.size() == 1 && t.simple.test(cluster.front().unicode())) {
            f.text.append(QChar(t.to[cluster.front().unicode()]));
        } else {
            appendClusterFold(f.text, cluster, t);
        }
        for (qsizetype k = before; withMap && k < f.text.size(); ++k) {
            f.from.push_back(int(i));
            f.to.push_back(int(end));
        }
        i = end;
    }
}

// Whether the folded needle matches the plain line at column.
bool plainMatchAt(QStringView line, QStringView needle, qsizetype column, const SingleFolds& t)
{
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (t.to[line[column + k].unicode()] != needle[k].unicode())
            return false;
    }
    return true;
}

// The match in one line whose start lies in [from, to), the first or, when
// last, the last.
std::optional<Match> inLine(QStringView line, QStringView needle, int lineIndex, int from, int to, bool last)
{
    const SingleFolds& t = singleFolds();
    if (plainLine(line, t)) {
        const qsizetype lastStart = qMin<qsizetype>(to - 1, line.size() - needle.size());
        if (last) {
            for (qsizetype c = lastStart; c >= from; --c) {
                if (plainMatchAt(line, needle, c, t))
                    return Match { lineIndex, int(c), int(needle.size()) };
            }
        } else {
            const char16_t first = needle.front().unicode();
            for (qsizetype c = from; c <= lastStart; ++c) {
                if (t.to[line[c].unicode()] == first && plainMatchAt(line, needle, c, t))
                    return Match { lineIndex, int(c), int(needle.size()) };
            }
        }
        return std::nullopt;
    }
    // Most folded lines do not hold the needle: the map is made for those
    // that do.
    thread_local Folded f;
    foldWithMap(line, t, f, false);
    if (!f.text.contains(needle))
        return std::nullopt;
    foldWithMap(line, t, f, true);
    std::optional<Match> found;
    for (qsizetype at = f.text.indexOf(needle); at >= 0; at = f.text.indexOf(needle, at + 1)) {
        const int start = f.from[size_t(at)];
        // A match must begin and end on whole clusters of the line.
        if (at > 0 && f.from[size_t(at - 1)] == start)
            continue;
        const size_t endUnit = size_t(at + needle.size() - 1);
        if (endUnit + 1 < f.from.size() && f.from[endUnit + 1] == f.from[endUnit])
            continue;
        if (start < from)
            continue;
        if (start >= to)
            break;
        found = Match { lineIndex, start, f.to[endUnit] - start };
        if (!last)
            break;
    }
    return found;
}

constexpr int kWholeLine = std::numeric_limits<int>::max();

} // namespace

QString Fold(QStringView text)
{
    QString folded = text.toString().normalized(QString::NormalizationForm_KC);
    for (QChar& c : folded)
        c = QChar(asciiSmall(c.unicode()));
    return folded;
}

std::optional<Match> Next(const LineArray& lines, const QString& foldedNeedle, int line, int column)
{
    const int n = int(lines.size());
    if (foldedNeedle.isEmpty() || n == 0)
        return std::nullopt;
    line = qBound(0, line, n - 1);
    if (auto m = inLine(lines[line], foldedNeedle, line, column, kWholeLine, false))
        return m;
    for (int k = 1; k < n; ++k) {
        const int i = (line + k) % n;
        if (auto m = inLine(lines[i], foldedNeedle, i, 0, kWholeLine, false))
            return m;
    }
    return inLine(lines[line], foldedNeedle, line, 0, column, false);
}

std::optional<Match> Previous(const LineArray& lines, const QString& foldedNeedle, int line, int column)
{
    const int n = int(lines.size());
    if (foldedNeedle.isEmpty() || n == 0)
        return std::nullopt;
    line = qBound(0, line, n - 1);
    if (auto m = inLine(lines[line], foldedNeedle, line, 0, column, true))
        return m;
    for (int k = 1; k < n; ++k) {
        const int i = ((line - k) % n + n) % n;
        if (auto m = inLine(lines[i], foldedNeedle, i, 0, kWholeLine, true))
            return m;
    }
    return inLine(lines[line], foldedNeedle, line, column, kWholeLine, true);
}

} // namespace findText
