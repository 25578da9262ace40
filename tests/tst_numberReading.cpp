// The strict and lenient readings of settings values, the half-to-even
// rounding and the text a single-precision value is written as.
#include "core/numberReading.h"

#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace numberReading;

// Runs the number readers over tables of texts and values and compares each result with a
// hand-written one. Qt Test calls a slot ending in _data first to fill a table, then runs the slot
// of the same name without that ending once for each row, and QFETCH picks the columns up by name.
// Refusals by the integer readers are marked in the tables by a number outside the reader's range.
// Two further slots work without tables: one writes and rereads sampled floats, the other repeats
// a few readings under another locale. The macro here lets an optional float be a column type.
Q_DECLARE_METATYPE(std::optional<float>)

class tst_numberReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundHalfEven_data();
    void roundHalfEven();
    void strict_data();
    void strict();
    void lenient_data();
    void lenient();
    void lenientIndexes_data();
    void lenientIndexes();
    void singleText_data();
    void singleText();
    void singleTextRoundTrips();
    void localeDoesNotMatter();
};

void tst_numberReading::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("4.5") << 4.5 << 4.0;
    QTest::newRow("5.5") << 5.5 << 6.0;
    // The result may be negative zero, as -0.0 compares equal to 0.0.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("2.4999") << 2.4999 << 2.0;
    QTest::newRow("2.5001") << 2.5001 << 3.0;
    QTest::newRow("-2.6") << -2.6 << -3.0;
    // The neighbours are 32767 and 32768, and the even one lies just past the largest qint16. The
    // 16-bit readers therefore have to check the range after rounding, not before.
    QTest::newRow("large odd half") << 32767.5 << 32768.0;
    QTest::newRow("2^53") << 9007199254740992.0 << 9007199254740992.0;
}

void tst_numberReading::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

void tst_numberReading::strict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<float>>("single");
    QTest::addColumn<int>("int16"); // INT_MIN: refused
    const std::optional<float> none;
    // INT_MIN lies outside qint16, so the marker can't be mistaken for a value the reader could
    // return.
    const int no = std::numeric_limits<int>::min();
    QTest::newRow("designed width") << u"5370"_s << std::optional<float>(5370.f) << 5370;
    QTest::newRow("fraction") << u"1234.5"_s << std::optional<float>(1234.5f) << 1234;
    QTest::newRow("half up to even") << u"3.5"_s << std::optional<float>(3.5f) << 4;
    QTest::newRow("negative") << u"-240"_s << std::optional<float>(-240.f) << -240;
    QTest::newRow("negative half") << u"-2.5"_s << std::optional<float>(-2.5f) << -2;
    QTest::newRow("plus sign") << u"+7"_s << std::optional<float>(7.f) << 7;
    QTest::newRow("blanks around") << u"  12 \t"_s << std::optional<float>(12.f) << 12;
    QTest::newRow("leading point") << u".5"_s << std::optional<float>(0.5f) << 0;
    QTest::newRow("trailing point") << u"5."_s << std::optional<float>(5.f) << 5;
    QTest::newRow("exponent") << u"1.5e3"_s << std::optional<float>(1500.f) << 1500;
    // 25E-1 is 2.5, a tie between 2 and 3, so the integer reading is 2 while the single keeps its
    // half.
    QTest::newRow("exponent sign") << u"25E-1"_s << std::optional<float>(2.5f) << 2;
    // Too small even for a double, yet accepted as zero. Only overflow is refused, as the rows for
    // 1e39 and -1e400 show.
    QTest::newRow("tiny is zero") << u"1e-400"_s << std::optional<float>(0.f) << 0;
    QTest::newRow("int16 max") << u"32767"_s << std::optional<float>(32767.f) << 32767;
    QTest::newRow("int16 min") << u"-32768"_s << std::optional<float>(-32768.f) << -32768;
    QTest::newRow("rounds beyond int16") << u"32767.5"_s << std::optional<float>(32767.5f) << no;
    // A tie between -32768 and -32769 goes to the even -32768, which still fits. The positive
    // counterpart, 32767.5, goes to 32768 and is refused.
    QTest::newRow("rounds onto int16 min") << u"-32768.5"_s << std::optional<float>(-32768.5f) << -32768;
    QTest::newRow("beyond int16") << u"40000"_s << std::optional<float>(40000.f) << no;
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so a check for a finite
    // double alone would let it through.
    QTest::newRow("beyond single") << u"1e39"_s << none << no;
    QTest::newRow("far beyond double") << u"-1e400"_s << none << no;
    QTest::newRow("empty") << QString() << none << no;
    QTest::newRow("blanks only") << u"   "_s << none << no;
    QTest::newRow("letters") << u"abc"_s << none << no;
    QTest::newRow("number then letters") << u"2abc"_s << none << no;
    QTest::newRow("inner blank") << u"1 2"_s << none << no;
    QTest::newRow("hex") << u"&H10"_s << none << no;
    QTest::newRow("comma decimal") << u"1,5"_s << none << no;
    QTest::newRow("exponent without digits") << u"1e"_s << none << no;
    QTest::newRow("sign alone") << u"-"_s << none << no;
    QTest::newRow("point alone") << u"."_s << none << no;
    // The C function strtod accepts inf and nan, so a reader built on such a parser has to refuse
    // them itself.
    QTest::newRow("inf") << u"inf"_s << none << no;
    QTest::newRow("nan") << u"nan"_s << none << no;
    // These characters are decimal digits to Unicode, but only the ASCII digits count here.
    QTest::newRow("full-width digits") << u"１２"_s << none << no;
    // Spaces and tabs may surround a strict number, a line feed may not. The lenient reader does
    // skip line feeds.
    QTest::newRow("line feed around") << u"\n5"_s << none << no;
}

void tst_numberReading::strict()
{
    QFETCH(QString, text);
    QFETCH(std::optional<float>, single);
    QFETCH(int, int16);
    // Optionals are compared with their own ==, so the float has to match exactly, without the
    // tolerance QCOMPARE gives plain floats.
    QCOMPARE(StrictSingle(text), single);
    const std::optional<qint16> i = StrictInt16(text);
    // On a wrong acceptance the message shows the number that came back; value_or keeps that
    // expression valid when i is empty.
    if (int16 == std::numeric_limits<int>::min())
        QVERIFY2(!i, qPrintable(QString::number(i.value_or(0))));
    else
        QCOMPARE(i, std::optional<qint16>(qint16(int16)));
}

void tst_numberReading::lenient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << u"2"_s << 2.0;
    QTest::newRow("then letters") << u"2abc"_s << 2.0;
    QTest::newRow("letters alone") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("fraction") << u"4.5"_s << 4.5;
    QTest::newRow("negative") << u"-12.25x"_s << -12.25;
    QTest::newRow("plus") << u"+3"_s << 3.0;
    // Spaces, tabs and line feeds are dropped between digits too, so the four digits join to 1234.
    QTest::newRow("blanks inside") << u" 1 2\t3\n4 "_s << 1234.0;
    QTest::newRow("blank after sign") << u"- 7"_s << -7.0;
    QTest::newRow("exponent") << u"15e-1"_s << 1.5;
    QTest::newRow("exponent with blanks") << u"1 e 2"_s << 100.0;
    // An e belongs to the number only when digits follow it, after an optional sign. Otherwise
    // reading ends before the e and 3 stands.
    QTest::newRow("e without digits stops") << u"3e"_s << 3.0;
    QTest::newRow("e sign without digits stops") << u"3e+x"_s << 3.0;
    QTest::newRow("second point stops") << u"1.2.3"_s << 1.2;
    QTest::newRow("leading point") << u".5"_s << 0.5;
    // The second sign comes before any digit, so nothing has been read and the result is 0.
    QTest::newRow("second sign stops") << u"--1"_s << 0.0;
    QTest::newRow("comma stops") << u"1,5"_s << 1.0;
    QTest::newRow("carriage return stops") << u"1\r2"_s << 1.0;
    QTest::newRow("hex") << u"&HFF"_s << 255.0;
    QTest::newRow("hex lower case") << u"&h1a"_s << 26.0;
    QTest::newRow("hex with blanks") << u" & H 1 0"_s << 16.0;
    QTest::newRow("hex stops at g") << u"&H1G"_s << 1.0;
    QTest::newRow("hex without digits") << u"&H"_s << 0.0;
    QTest::newRow("octal") << u"&O17"_s << 15.0;
    // 8 is no octal digit, so reading ends after the 7. In the row for &O17 both digits count: 1 *
    // 8 + 7 = 15.
    QTest::newRow("octal stops at 8") << u"&o78"_s << 7.0;
    QTest::newRow("ampersand alone") << u"&12"_s << 0.0;
    QTest::newRow("sign before hex") << u"-&H10"_s << 0.0;
    QTest::newRow("hex is not a fraction") << u"&H1.5"_s << 1.0;
    // Overflow yields an infinity here rather than a refusal. The integer readers built for
    // indexes must turn it down, which the last row of lenientIndexes_data checks.
    QTest::newRow("huge") << u"1e999"_s << std::numeric_limits<double>::infinity();
    QTest::newRow("huge negative") << u"-1e999"_s << -std::numeric_limits<double>::infinity();
    QTest::newRow("tiny") << u"1e-999"_s << 0.0;
    QTest::newRow("leading zeros") << u"0000000000000000000000000000000042"_s << 42.0;
    QTest::newRow("full-width digits") << u"１"_s << 0.0;
}

void tst_numberReading::lenient()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(LenientNumber(text), value);
}

void tst_numberReading::lenientIndexes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("int16"); // INT_MIN: refused
    QTest::addColumn<qint64>("int32"); // LLONG_MIN: refused
    const int no16 = std::numeric_limits<int>::min();
    // The 32-bit column is a qint64 because INT_MIN is a valid result there, as the int32 min row
    // shows. The marker has to lie below it.
    const qint64 no32 = std::numeric_limits<qint64>::min();
    QTest::newRow("2 then letters") << u"2abc"_s << 2 << qint64(2);
    QTest::newRow("letters alone") << u"xyz"_s << 0 << qint64(0);
    QTest::newRow("4.5 down to even") << u"4.5"_s << 4 << qint64(4);
    QTest::newRow("5.5 up to even") << u"5.5"_s << 6 << qint64(6);
    QTest::newRow("negative half") << u"-0.5"_s << 0 << qint64(0);
    QTest::newRow("negative") << u"-3"_s << -3 << qint64(-3);
    QTest::newRow("hex") << u"&H2"_s << 2 << qint64(2);
    QTest::newRow("beyond int16") << u"40000"_s << no16 << qint64(40000);
    QTest::newRow("int16 max half") << u"32767.5"_s << no16 << qint64(32768);
    QTest::newRow("int16 min half") << u"-32768.5"_s << -32768 << qint64(-32768);
    // Four hex digits give 65535, not the -1 that a 16-bit two's complement reading would give, so
    // the 16-bit reader refuses them.
    QTest::newRow("hex 16 bits is positive") << u"&HFFFF"_s << no16 << qint64(65535);
    QTest::newRow("int32 max") << u"2147483647"_s << no16 << qint64(2147483647);
    // The tie goes to the even 2147483648, one past the largest int. A double holds this half
    // exactly, so the range check sees the true value.
    QTest::newRow("int32 max half") << u"2147483647.5"_s << no16 << no32;
    QTest::newRow("int32 min") << u"-2147483648"_s << no16 << qint64(-2147483648LL);
    QTest::newRow("beyond int32") << u"1e10"_s << no16 << no32;
    // Converting an infinity to an integer is undefined in C++, so the refusal has to come before
    // the cast.
    QTest::newRow("huge") << u"1e999"_s << no16 << no32;
}

void tst_numberReading::lenientIndexes()
{
    QFETCH(QString, text);
    QFETCH(int, int16);
    QFETCH(qint64, int32);
    const std::optional<qint16> i16 = LenientInt16(text);
    if (int16 == std::numeric_limits<int>::min())
        QVERIFY(!i16);
    else
        QCOMPARE(i16, std::optional<qint16>(qint16(int16)));
    const std::optional<int> i32 = LenientInt32(text);
    if (int32 == std::numeric_limits<qint64>::min())
        QVERIFY(!i32);
    else
        QCOMPARE(i32, std::optional<int>(int(int32)));
}

void tst_numberReading::singleText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("designed width") << 5370.f << u"5370"_s;
    QTest::newRow("fraction") << 1234.5f << u"1234.5"_s;
    QTest::newRow("negative") << -240.f << u"-240"_s;
    QTest::newRow("zero") << 0.f << u"0"_s;
    // The float nearest 0.1 is about 0.10000000149. The text is the shortest one that reads back
    // as the same float, not the full expansion.
    QTest::newRow("not exact in binary") << 0.1f << u"0.1"_s;
    QTest::newRow("large") << 1e10f << u"1e+10"_s;
    // As a double, this text is slightly larger than the largest float and only rounds down to it.
    // A reader that compared the double with the float maximum would refuse what SingleText wrote,
    // and the second check of singleText would fail.
    QTest::newRow("float max") << std::numeric_limits<float>::max() << u"3.4028235e+38"_s;
}

void tst_numberReading::singleText()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(SingleText(value), text);
    QCOMPARE(StrictSingle(text), std::optional<float>(value));
}

void tst_numberReading::singleTextRoundTrips()
{
    // Every pattern of a sample of finite floats reads back bit for bit.
    quint32 bits = 1;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps at 2^32, and with this multiplier and odd increment the
        // sequence visits all 2^32 patterns before repeating. The sample is thus free of
        // duplicates and the same on each run.
        bits = bits * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Infinities and NaNs are left out because StrictSingle refuses their texts.
        if (!std::isfinite(f))
            continue;
        const std::optional<float> back = StrictSingle(SingleText(f));
        // Comparing bytes tells -0.0 from 0.0, which == would not. The test of back comes first so
        // that an empty optional isn't dereferenced.
        QVERIFY2(back && std::memcmp(&*back, &f, sizeof f) == 0, qPrintable(SingleText(f)));
    }
}

void tst_numberReading::localeDoesNotMatter()
{
    // The process locale can use "," as the decimal point; the readings
    // and the written text must not follow it.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by a later call, so it is copied before the
    // locale changes.
    const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
    // The second locale is tried only if the first is not installed. A failed setlocale changes
    // nothing, so skipping needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no locale with a comma decimal point installed");
    QCOMPARE(SingleText(1234.5f), u"1234.5"_s);
    QCOMPARE(StrictSingle(u"1234.5"), std::optional<float>(1234.5f));
    QCOMPARE(LenientNumber(u"4.5"), 4.5);
    std::setlocale(LC_NUMERIC, saved.constData());
}

QTEST_GUILESS_MAIN(tst_numberReading)
#include "tst_numberReading.moc"
