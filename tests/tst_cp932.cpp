// Code page 932: the traps of the mapping, byte-exact round trips of any
// bytes, and the tables against the system's iconv.
#include "platform/base/cp932.h"

#include <QRandomGenerator>
#include <QTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace {

// Takes raw UTF-16 units, so an expected text can hold a lone surrogate such as 0xDC82, which
// stands for the undecodable byte 0x82.
QString units(std::initializer_list<char16_t> u)
{
    // The size counts 16-bit units, so a surrogate pair would count as two.
    return QString(reinterpret_cast<const QChar*>(u.begin()), qsizetype(u.size()));
}

// What iconv itself makes of these bytes, or nullopt when it refuses them.
std::optional<QString> iconvDecode(iconv_t cd, QByteArrayView bytes)
{
    // One descriptor serves thousands of calls. The call with null pointers puts it back in its
    // initial state, so that a refused sequence cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    // Eight units are ample for the one or two bytes passed in, so a failure means refused input
    // and not a full buffer.
    char16_t buf[8];
    char* out = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    // A lead byte without its trail also counts as refused: iconv reports incomplete input as an
    // error.
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    // outLeft is in bytes: one character leaves 14 of the 16, and (16 - 14) / 2 gives one unit.
    return QString(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - outLeft) / 2));
}

// The encoding counterpart of iconvDecode for a single unit. Its two bytes go in as they lie in
// memory, which matches the UTF-16LE descriptor on a little-endian host.
std::optional<QByteArray> iconvEncode(iconv_t cd, char16_t u)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&u);
    size_t inLeft = 2;
    char buf[8];
    char* out = buf;
    size_t outLeft = sizeof buf;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    return QByteArray(buf, qsizetype(sizeof buf - outLeft));
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which runs once per
// row. The fixed tables hold chosen edge cases; the last two slots cover random strings and whole
// ranges.
class tst_cp932 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeTraps_data();
    void decodeTraps();
    void encode_data();
    void encode();
    void randomBytesRoundTrip();
    void tablesMatchIconv();
};

void tst_cp932::decodeTraps_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written"); // what the text encodes back to

    QTest::newRow("empty") << QByteArray() << QString() << QByteArray();
    // An undecodable byte becomes 0xDC00 plus its value, here 0xDC82, so the encoder can give the
    // same byte back.
    QTest::newRow("lone lead byte at the end") << "a\x82"_ba << units({ u'a', 0xDC82 }) << "a\x82"_ba;
    QTest::newRow("lead byte before a byte that cannot follow it")
        << "\x81\x20x"_ba << units({ 0xDC81, u' ', u'x' }) << "\x81\x20x"_ba;
    // 85 82 is no character, so only 0x85 is set aside. 0x82 must then be tried again as a lead,
    // giving 82 A0, U+3042.
    QTest::newRow("lead byte before a lead byte and its pair")
        << "\x85\x82\xA0"_ba << units({ 0xDC85, 0x3042 }) << "\x85\x82\xA0"_ba;
    QTest::newRow("backslash and tilde stay ASCII") << "\\~"_ba << u"\\~"_s << "\\~"_ba;
    QTest::newRow("0x8160 wave dash") << "\x81\x60"_ba << units({ 0xFF5E }) << "\x81\x60"_ba;
    QTest::newRow("NEC row 13 circled one") << "\x87\x40"_ba << units({ 0x2460 }) << "\x87\x40"_ba;
    // Two codes share U+7E8A and the text does not record which was read, so the encoder settles
    // on FA 5C. The length stays two bytes.
    QTest::newRow("NEC-selected IBM extension ED 40 comes back as FA 5C")
        << "\xED\x40"_ba << units({ 0x7E8A }) << "\xFA\x5C"_ba;
    QTest::newRow("IBM extension FA 5C") << "\xFA\x5C"_ba << units({ 0x7E8A }) << "\xFA\x5C"_ba;
    QTest::newRow("NEC row 13 and IBM not-sign: 81CA is the standard form")
        << "\xEE\xF9"_ba << units({ 0xFFE2 }) << "\x81\xCA"_ba;
    // The first EE stands alone, EE FA is U+FFE4 and 6E is n. If U+FFE4 were written with its
    // other code, FA 55, the lone EE would pair with that FA at the next read and the text would
    // change.
    QTest::newRow("a second code after a bad lead byte keeps its code")
        << "\xEE\xEE\xFA\x6E"_ba << units({ 0xDCEE, 0xFFE4, u'n' }) << "\xEE\xEE\xFA\x6E"_ba;
    QTest::newRow("half-width kana") << "\xB1\xDF\xA1"_ba << units({ 0xFF71, 0xFF9F, 0xFF61 }) << "\xB1\xDF\xA1"_ba;
    QTest::newRow("bytes CP932 does not define")
        << "\x80\xA0\xFD\xFE\xFF"_ba << units({ 0xDC80, 0xDCA0, 0xDCFD, 0xDCFE, 0xDCFF }) << "\x80\xA0\xFD\xFE\xFF"_ba;
    // Ten lead bytes, F0 to F9, with 188 trails each make 1880 codes, so the last one is U+E000 +
    // 1879 = U+E757.
    QTest::newRow("user-defined area") << "\xF0\x40\xF9\xFC"_ba << units({ 0xE000, 0xE757 }) << "\xF0\x40\xF9\xFC"_ba;
    // The _ba literal takes its length from the array, so the NUL is part of the data and does not
    // end it.
    QTest::newRow("CR, LF and NUL pass through") << "\r\n\0x"_ba << units({ u'\r', u'\n', 0, u'x' }) << "\r\n\0x"_ba;
    QByteArray ascii(128, Qt::Uninitialized);
    for (int b = 0; b < 128; ++b)
        ascii[b] = char(b);
    QTest::newRow("every ASCII byte in one run") << ascii << QString::fromLatin1(ascii) << ascii;
    // Twenty ASCII characters go past one sixteen-byte step, so the cut-off lead is met in the
    // shorter remainder.
    QTest::newRow("ASCII run ending in a cut-off lead byte")
        << "0123456789abcdefghij\x82"_ba << u"0123456789abcdefghij"_s + QChar(0xDC82) << "0123456789abcdefghij\x82"_ba;
    QTest::newRow("Japanese with ASCII") << "\x93\xfa\x96\x7b\x8c\xea abc"_ba << u"日本語 abc"_s
                                         << "\x93\xfa\x96\x7b\x8c\xea abc"_ba;
}

void tst_cp932::decodeTraps()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    const QString decoded = platform::fromCp932(bytes);
    QCOMPARE(decoded, text);
    QCOMPARE(platform::toCp932(decoded), written);
    // cp932Length must agree with the real encoding, also where the written form differs from the
    // bytes read.
    QCOMPARE(platform::cp932Length(decoded), written.size());
    // The standard form must read back as the same text, or a second save would alter the
    // document.
    QCOMPARE(platform::fromCp932(written), text);
}

void tst_cp932::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The JIS symbols Linux input methods produce go to CP932's codes.
    QTest::newRow("U+301C wave dash") << units({ 0x301C }) << "\x81\x60"_ba;
    QTest::newRow("U+2016 double vertical line") << units({ 0x2016 }) << "\x81\x61"_ba;
    QTest::newRow("U+2212 minus") << units({ 0x2212 }) << "\x81\x7C"_ba;
    QTest::newRow("U+00A2 cent") << units({ 0x00A2 }) << "\x81\x91"_ba;
    QTest::newRow("U+00A3 pound") << units({ 0x00A3 }) << "\x81\x92"_ba;
    QTest::newRow("U+00AC not") << units({ 0x00AC }) << "\x81\xCA"_ba;
    QTest::newRow("U+2014 em dash") << units({ 0x2014 }) << "\x81\x5C"_ba;
    // These share their codes with the JIS symbols above. Decoding gives the fullwidth forms, so a
    // JIS symbol does not survive a round trip as itself.
    QTest::newRow("the fullwidth forms too") << units({ 0xFF5E, 0x2225, 0xFF0D }) << "\x81\x60\x81\x61\x81\x7C"_ba;

    QTest::newRow("Hangul is not in CP932") << u"a한b"_s << "a?b"_ba;
    QTest::newRow("a character outside the BMP is one ?") << u"a😀b"_s << "a?b"_ba;
    QTest::newRow("lone surrogates") << units({ 0xD800, u'x', 0xDFFF }) << "?x?"_ba;
    // Only U+DC80 to U+DCFF stand for bytes. 0xDC41 is not turned back into 0x41.
    QTest::newRow("reserved units below U+DC80 are not bytes") << units({ 0xDC41, 0xDC7F }) << "??"_ba;
    QTest::newRow("U+0080 and U+00A0") << units({ 0x0080, 0x00A0 }) << "??"_ba;
    QTest::newRow("replacement character") << units({ 0xFFFD }) << "?"_ba;
    // Reserved units are written without regard to what follows: 0xDC81 and A give 81 41, which is
    // a valid pair when read again.
    QTest::newRow("reserved units are their bytes") << units({ 0xDC80, 0xDCFF, 0xDC81, u'A' }) << "\x80\xFF\x81\x41"_ba;
}

void tst_cp932::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(platform::toCp932(text), bytes);
    QCOMPARE(platform::cp932Length(text), bytes.size());
}

// Any bytes, valid or not, read and written again give the same bytes, but
// for characters with two codes, which are written in their standard form
// (of the same length) and from then on stay as they are.
void tst_cp932::randomBytesRoundTrip()
{
    // The fixed seed gives the same strings on each run, so a failure can be repeated.
    QRandomGenerator rng(20240607);
    int standardised = 0;
    for (int n = 0; n < 20000; ++n) {
        // Half the strings with half their bytes high, so that pairs, bad
        // trails and cut-off leads are common; half mostly ASCII, in runs
        // longer than the decoder's sixteen-byte steps.
        const bool mostlyAscii = n % 2;
        // The upper bound is exclusive: lengths run from 1 to 99, or from 1 to 47.
        QByteArray bytes(rng.bounded(1, mostlyAscii ? 100 : 48), Qt::Uninitialized);
        for (char& b : bytes) {
            // bounded(20) is zero once in twenty, so about 95 percent of these bytes are ASCII.
            if (mostlyAscii)
                b = char(rng.bounded(20) ? rng.bounded(0, 0x80) : rng.bounded(0x80, 0x100));
            else
                b = char(rng.bounded(2) ? rng.bounded(0x80, 0x100) : rng.bounded(0, 0x100));
        }
        const QString text = platform::fromCp932(bytes);
        const QByteArray written = platform::toCp932(text);
        // A difference is allowed only as a change to the standard form: same length, same text,
        // and stable when read and written once more.
        if (written != bytes) {
            ++standardised;
            QCOMPARE(written.size(), bytes.size());
            QCOMPARE(platform::fromCp932(written), text);
            QCOMPARE(platform::toCp932(platform::fromCp932(written)), written);
        }
        QCOMPARE(platform::cp932Length(text), written.size());
    }
    // Double-coded characters are a small share of the space.
    QVERIFY2(standardised < 20000 / 2, qPrintable(QString::number(standardised)));
}

// Every byte, every byte pair and every BMP character against iconv.
void tst_cp932::tablesMatchIconv()
{
    // Naming the byte order keeps iconv from putting a byte order mark into its output.
    iconv_t dec = iconv_open("UTF-16LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-16LE");
    QVERIFY(dec != iconv_t(-1) && enc != iconv_t(-1));
    // A failing QCOMPARE returns from the function, so the descriptors are closed by the guard.
    auto closer = qScopeGuard([&] {
        iconv_close(dec);
        iconv_close(enc);
    });

    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const auto want = iconvDecode(dec, one);
        const QString got = platform::fromCp932(one);
        // A lead byte on its own is refused by iconv too, so 0x82 is expected as 0xDC82.
        QCOMPARE(got, want ? *want : units({ char16_t(0xDC00 + b) }));
    }
    // Bytes below 0x80 are ASCII and start no pair.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
            const char pair[2] = { char(lead), char(trail) };
            const QByteArray two(pair, 2);
            const auto want = iconvDecode(dec, two);
            // Two units mean two single-byte characters, for example half-width kana B1 followed
            // by 41, so only a single unit proves a pair.
            if (want && want->size() == 1) {
                QCOMPARE(platform::fromCp932(two), *want);
            } else {
                // Not one character to iconv: each byte is read on its own.
                QCOMPARE(
                    platform::fromCp932(two), platform::fromCp932(two.first(1)) + platform::fromCp932(two.last(1)));
            }
        }
    }
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int u = 0; u < 0x10000; ++u) {
        // Surrogates are not characters; their treatment is checked in the rows of encode.
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const QString text = units({ char16_t(u) });
        const auto want = iconvEncode(enc, char16_t(u));
        // For a character with two codes this also checks that the encoder picks the same one as
        // iconv.
        QCOMPARE(platform::toCp932(text), want ? *want : "?"_ba);
    }
}

// No widget is used, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_cp932)
#include "tst_cp932.moc"
