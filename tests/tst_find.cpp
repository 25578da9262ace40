// Finding text in the store: the folding, each direction with its wrap, and
// matches that must map back onto the line's own characters.
#include "core/findText.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// "line:start+length", or "-" for none.
QString where(const std::optional<findText::Match>& m)
{
    return m ? u"%1:%2+%3"_s.arg(m->line).arg(m->start).arg(m->length) : u"-"_s;
}

// Splits at "|", so a row can write a document as one string. Empty pieces are kept, and an empty
// text gives one empty line.
LineArray linesOf(const QString& text)
{
    LineArray lines;
    for (const QString& line : text.split(u'|'))
        lines.append(line);
    return lines;
}
} // namespace

class tst_find : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fold_data();
    void fold();
    void find_data();
    void find();
};

void tst_find::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii capitals") << u"MeMo.TXT"_s << u"memo.txt"_s;
    // Width is folded as well as case: Ａ becomes A and then a.
    QTest::newRow("full-width letters") << u"ＡＢＣ１２"_s << u"abc12"_s;
    QTest::newRow("half-width kana") << u"ｶﾅ"_s << u"カナ"_s;
    // Four characters become two, so positions in folded text differ from those in the line. The
    // find rows below check the way back.
    QTest::newRow("half-width voiced kana") << u"ｶﾞｷﾞ"_s << u"ガギ"_s;
    QTest::newRow("combining mark composes") << u"か\u3099"_s << u"が"_s;
    // Case is folded for the letters A to Z alone.
    QTest::newRow("non-ascii letters keep their case") << u"ÄÖ"_s << u"ÄÖ"_s;
    QTest::newRow("compatibility forms") << u"㈱ ｱﾊﾟｰﾄ"_s << u"(株) アパート"_s;
}

void tst_find::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(findText::Fold(text), folded);
}

void tst_find::find_data()
{
    QTest::addColumn<QString>("lines"); // separated by "|"
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("found");

    const QString doc = u"alpha|beta ALPHA|gamma|alpha"_s;
    QTest::newRow("at the caret") << doc << u"alpha"_s << 0 << 0 << false << u"0:0+5"_s;
    QTest::newRow("after the caret, other case") << doc << u"alpha"_s << 0 << 1 << false << u"1:5+5"_s;
    QTest::newRow("in the caret's line after it") << doc << u"alpha"_s << 1 << 2 << false << u"1:5+5"_s;
    QTest::newRow("wraps past the end") << doc << u"gamma"_s << 3 << 0 << false << u"2:0+5"_s;
    QTest::newRow("wraps onto the caret's line before it") << u"xx ab|cd"_s << u"xx"_s << 0 << 1 << false << u"0:0+2"_s;
    // The caret stands at the end of the selected match. The search goes once round and comes back
    // to the same one instead of reporting nothing.
    QTest::newRow("the only match is the one selected") << u"one|two"_s << u"two"_s << 1 << 3 << false << u"1:0+3"_s;
    QTest::newRow("not found") << doc << u"delta"_s << 0 << 0 << false << u"-"_s;
    QTest::newRow("empty needle") << doc << QString() << 0 << 0 << false << u"-"_s;
    QTest::newRow("longer than any line") << u"ab|c"_s << u"abcd"_s << 0 << 0 << false << u"-"_s;
    QTest::newRow("one-line document") << u"abab"_s << u"ab"_s << 0 << 1 << false << u"0:2+2"_s;

    // The match covers columns 5 to 10, so one that ends exactly at the caret counts as before it.
    QTest::newRow("backward before the caret") << doc << u"alpha"_s << 1 << 10 << true << u"1:5+5"_s;
    QTest::newRow("backward skips the selected one") << doc << u"alpha"_s << 1 << 5 << true << u"0:0+5"_s;
    QTest::newRow("backward, last in its line") << u"ab ab ab"_s << u"ab"_s << 0 << 5 << true << u"0:3+2"_s;
    QTest::newRow("backward wraps past the start") << doc << u"alpha"_s << 0 << 0 << true << u"3:0+5"_s;
    QTest::newRow("backward wraps onto the caret's line after it")
        << u"ab xx|cd"_s << u"xx"_s << 0 << 1 << true << u"0:3+2"_s;

    // Matches in folded lines cover the line's own characters.
    QTest::newRow("full-width in the line") << u"x|ＡＢＣ def"_s << u"abc"_s << 0 << 0 << false << u"1:0+3"_s;
    // The folded line is "データ ガイド", with the match at 4 and 3 long. In the line itself two marks
    // shift and stretch it to 5+5.
    QTest::newRow("half-width voiced kana in the line")
        << u"ﾃﾞｰﾀ ｶﾞｲﾄﾞ"_s << u"ガイド"_s << 0 << 0 << false << u"0:5+5"_s;
    // Column 1 is between the first kana and its mark. That pair began before the caret, so the
    // match is the second pair, at 2.
    QTest::newRow("after a folded cluster") << u"ｶﾞｶﾞ"_s << u"ガ"_s << 0 << 1 << false << u"0:2+2"_s;
    QTest::newRow("no half of a voiced kana") << u"ｶﾞ"_s << u"カ"_s << 0 << 0 << false << u"-"_s;
    QTest::newRow("no base without its combining mark") << u"か\u3099"_s << u"か"_s << 0 << 0 << false << u"-"_s;
    // A lone low surrogate must pass through folding without disturbing the matches around it.
    QTest::newRow("a byte kept as is") << u"a"_s + QChar(0xDC81) + u"b"_s << u"a"_s << 0 << 0 << false << u"0:0+1"_s;
    QTest::newRow("backward in a folded line") << u"ＡＡ"_s << u"a"_s << 0 << 2 << true << u"0:1+1"_s;
    QTest::newRow("a needle folded from half-width")
        << u"カナ"_s << findText::Fold(u"ｶﾅ"_s) << 0 << 0 << false << u"0:0+2"_s;
    // The emoji takes two UTF-16 units, so abc starts at 2.
    QTest::newRow("outside the BMP") << u"😀abc"_s << u"abc"_s << 0 << 0 << false << u"0:2+3"_s;
}

void tst_find::find()
{
    QFETCH(QString, lines);
    QFETCH(QString, needle);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, backward);
    QFETCH(QString, found);
    const LineArray store = linesOf(lines);
    // The needle is folded here, by the caller, while the lines go in as they are.
    const QString folded = findText::Fold(needle);
    const auto m
        = backward ? findText::Previous(store, folded, line, column) : findText::Next(store, folded, line, column);
    QCOMPARE(where(m), found);
}

// No widgets are used, so this runs without a display.
QTEST_GUILESS_MAIN(tst_find)
#include "tst_find.moc"
