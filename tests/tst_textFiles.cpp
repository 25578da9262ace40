// ReadLines and WriteLines: the file format byte for byte, failures that
// leave the document and the file as they were, permissions kept.
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "platform/base/cp932.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using mdlFunction::ReadLines;
using mdlFunction::WriteLines;

// addColumn<TextForm> and QFETCH carry their cells by meta type, so the form has to be known to
// Qt's type system before the data functions use it.
Q_DECLARE_METATYPE(TextForm)

namespace QTest {
// QCOMPARE calls this to print both forms when they differ. QTest frees the result with delete[],
// and the text behind qPrintable dies at the end of the statement, so a qstrdup copy has to be
// returned.
template <> char* toString(const TextForm& form)
{
    return qstrdup(qPrintable(textForm::Description(form)));
}
} // namespace QTest

namespace {

// Stands for the document open before a read. A successful read must replace all ten lines, a
// failed one must leave them equal to this.
const LineArray kTenLines { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s };

// The form WriteLines uses when none is passed, and the one ReadLines reports for a file with no
// bytes.
constexpr TextForm kCp932CrLf { TextEncoding::Cp932, LineEnd::CrLf };
constexpr TextForm kCp932Lf { TextEncoding::Cp932, LineEnd::Lf };
constexpr TextForm kUtf8CrLf { TextEncoding::Utf8, LineEnd::CrLf };
constexpr TextForm kUtf8Lf { TextEncoding::Utf8, LineEnd::Lf };
constexpr TextForm kUtf8BomCrLf { TextEncoding::Utf8Bom, LineEnd::CrLf };
constexpr TextForm kUtf8BomLf { TextEncoding::Utf8Bom, LineEnd::Lf };
constexpr TextForm kUtf16LeCrLf { TextEncoding::Utf16Le, LineEnd::CrLf };
constexpr TextForm kUtf16LeLf { TextEncoding::Utf16Le, LineEnd::Lf };
constexpr TextForm kUtf16BeLf { TextEncoding::Utf16Be, LineEnd::Lf };

// Encodes unit by unit and adds no mark, so the rows put FF FE or FE FF in front themselves.
// U+65E5 gives 65 E5 in big-endian order and E5 65 in little-endian. Surrogates, paired or lone,
// pass through as plain units.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// Builds a string from bare UTF-16 units, so that a row can hold lone surrogates. The constructor
// copies the units, so the result outlives the initializer list.
QString units(std::initializer_list<char16_t> u)
{
    return QString(reinterpret_cast<const QChar*>(u.begin()), qsizetype(u.size()));
}

// Gives the permission bits together with setuid, setgid and sticky. A failed stat gives 0, which
// equals none of the modes compared below. Links are followed, so the mode is that of the file
// pointed to.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Root passes the permission checks of the file system, so the cases that count on a refused open
// or create have to be skipped for it.
bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class tst_textFiles : public QObject {
    Q_OBJECT

private:
    // Shared by the tests and their rows, which reuse names such as in.txt and w.txt. Tests that
    // list a folder's entries or change its permissions make a folder of their own.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void readAndWriteBack_data();
    void readAndWriteBack();
    void readAcrossBufferEdges_data();
    void readAcrossBufferEdges();
    void reopenSharesUnchangedLines();
    void write_data();
    void write();
    void readFailures_data();
    void readFailures();
    void writeFailures_data();
    void writeFailures();
    void writeFailsMidway();
    void permissionsKept_data();
    void permissionsKept();
    void newFileTakesUmask();
    void symlinkKept();
    void readOnlyFolderWritesInPlace();
    void changedWhileRead_data();
    void changedWhileRead();
};

void tst_textFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Keeps anything that looks up its settings through XDG_CONFIG_HOME inside the temporary
    // folder instead of the user's own.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toLocal8Bit());
}

// The written column differs from bytes where the file had no final line end or mixed several
// kinds: each line goes back with the one line end of the form that was found.
void tst_textFiles::readAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineArray>("lines");
    QTest::addColumn<TextForm>("form");
    QTest::addColumn<QByteArray>("written");

    // A document has at least one line: no bytes at all still read as a single empty line, which
    // is then written as its line end alone.
    QTest::newRow("zero bytes") << QByteArray() << LineArray { QString() } << kCp932CrLf << "\r\n"_ba;
    QTest::newRow("only CR LF") << "\r\n"_ba << LineArray { QString() } << kCp932CrLf << "\r\n"_ba;
    QTest::newRow("only a lone CR") << "\r"_ba << LineArray { QString() } << kCp932CrLf << "\r\n"_ba;
    QTest::newRow("no final line end") << "abc"_ba << LineArray { u"abc"_s } << kCp932CrLf << "abc\r\n"_ba;
    // A line end closes a line and does not open another: two CR LF pairs give two lines, abc and
    // an empty one, not three.
    QTest::newRow("empty last line") << "abc\r\n\r\n"_ba << LineArray { u"abc"_s, QString() } << kCp932CrLf
                                     << "abc\r\n\r\n"_ba;
    QTest::newRow("lone CR ends a line") << "a\rb"_ba << LineArray { u"a"_s, u"b"_s } << kCp932CrLf << "a\r\nb\r\n"_ba;
    QTest::newRow("final lone CR") << "a\r"_ba << LineArray { u"a"_s } << kCp932CrLf << "a\r\n"_ba;
    // One CR anywhere makes CR and CR LF the line ends, and an LF without a CR before it is then
    // ordinary text. Here the CR after b splits the file into a LF b and c.
    QTest::newRow("lone LF stays in the line of a file with a CR")
        << "a\nb\rc"_ba << LineArray { u"a\nb"_s, u"c"_s } << kCp932CrLf << "a\nb\r\nc\r\n"_ba;
    QTest::newRow("LF CR") << "a\n\rb"_ba << LineArray { u"a\n"_s, u"b"_s } << kCp932CrLf << "a\n\r\nb\r\n"_ba;
    // The first CR is not followed by an LF and ends the line a on its own; the second forms a
    // pair with the LF and ends an empty line.
    QTest::newRow("CR CR LF") << "a\r\r\nb\r\n"_ba << LineArray { u"a"_s, QString(), u"b"_s } << kCp932CrLf
                              << "a\r\n\r\nb\r\n"_ba;
    QTest::newRow("three lines over ten")
        << "x\r\ny\r\nz\r\n"_ba << LineArray { u"x"_s, u"y"_s, u"z"_s } << kCp932CrLf << "x\r\ny\r\nz\r\n"_ba;
    // 0x5C is the trail byte of 表: splitting and decoding must not see a
    // backslash there; half-width kana and NEC row 13 as they stand.
    QTest::newRow("Japanese") << "\x95\x5C\x8e\xa6\r\n\xb1\xb2\xb3 \x87\x40\r\n"_ba
                              << LineArray { u"表示"_s, u"ｱｲｳ ①"_s } << kCp932CrLf
                              << "\x95\x5C\x8e\xa6\r\n\xb1\xb2\xb3 \x87\x40\r\n"_ba;
    // 0x82 opens a double-byte character, but the CR after it must not be taken as its second
    // byte. A byte that cannot be decoded is kept as the unit 0xDC00 plus the byte, here 0xDC82,
    // and is written back as that one byte.
    QTest::newRow("lead byte cut off by the line end")
        << "a\x82\r\n\x82"_ba << LineArray { u"a"_s + QChar(0xDC82), QString(QChar(0xDC82)) } << kCp932CrLf
        << "a\x82\r\n\x82\r\n"_ba;
    QTest::newRow("NUL and bad bytes survive")
        << "\0\x80\xFF\r\n"_ba << LineArray { QString(QChar(0)) + QChar(0xDC80) + QChar(0xDCFF) } << kCp932CrLf
        << "\0\x80\xFF\r\n"_ba;
    QTest::newRow("CP932 with a lone CR and a lone LF")
        << "\x95\x5C\r\x82\xa0\n\x82\xa2\r\n"_ba << LineArray { u"表"_s, u"あ\nい"_s } << kCp932CrLf
        << "\x95\x5C\r\n\x82\xa0\n\x82\xa2\r\n"_ba;

    // LF and no CR anywhere: each LF ends a line, and LF is written back;
    // pure ASCII so ended is UTF-8.
    QTest::newRow("LF-ended ASCII") << "a\nb\n"_ba << LineArray { u"a"_s, u"b"_s } << kUtf8Lf << "a\nb\n"_ba;
    QTest::newRow("only LF") << "\n"_ba << LineArray { QString() } << kUtf8Lf << "\n"_ba;
    QTest::newRow("LF-ended, empty lines, no final line end")
        << "\n\nx"_ba << LineArray { QString(), QString(), u"x"_s } << kUtf8Lf << "\n\nx\n"_ba;
    QTest::newRow("LF-ended CP932") << "\x95\x5C\x8e\xa6\n\xb1\x82\n"_ba
                                    << LineArray { u"表示"_s, u"ｱ"_s + QChar(0xDC82) } << kCp932Lf
                                    << "\x95\x5C\x8e\xa6\n\xb1\x82\n"_ba;

    // Valid UTF-8 with a byte >= 0x80, or a UTF-8 mark.
    QTest::newRow("UTF-8") << "日本語\r\nabc\r\n"_ba << LineArray { u"日本語"_s, u"abc"_s } << kUtf8CrLf
                           << "日本語\r\nabc\r\n"_ba;
    // The only row with UTF-8 text and no line end of any kind: nothing points to LF, so the form
    // falls back to CR LF.
    QTest::newRow("UTF-8 without a final line end")
        << "é 日本"_ba << LineArray { u"é 日本"_s } << kUtf8CrLf << "é 日本\r\n"_ba;
    QTest::newRow("LF-ended UTF-8") << "日本語\n\nｱ😀\n"_ba << LineArray { u"日本語"_s, QString(), u"ｱ😀"_s } << kUtf8Lf
                                    << "日本語\n\nｱ😀\n"_ba;
    QTest::newRow("UTF-8 with a lone CR and a lone LF")
        << "一\r二\n三\r\n"_ba << LineArray { u"一"_s, u"二\n三"_s } << kUtf8CrLf << "一\r\n二\n三\r\n"_ba;
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows: in one piece, abc would be read as part of \xBF.
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF"
                                   "abc\r\n"_ba
                                << LineArray { u"abc"_s } << kUtf8BomCrLf
                                << "\xEF\xBB\xBF"
                                   "abc\r\n"_ba;
    QTest::newRow("only a UTF-8 mark") << "\xEF\xBB\xBF"_ba << LineArray { QString() } << kUtf8BomCrLf
                                       << "\xEF\xBB\xBF\r\n"_ba;
    // Only the first three bytes of the file are taken off as the mark. The same bytes later on
    // are U+FEFF in the text and have to be written back as such.
    QTest::newRow("a second mark is a character")
        << "\xEF\xBB\xBF\xEF\xBB\xBFx\n\xEF\xBB\xBF\n"_ba << LineArray { u"\uFEFFx"_s, u"\uFEFF"_s } << kUtf8BomLf
        << "\xEF\xBB\xBF\xEF\xBB\xBFx\n\xEF\xBB\xBF\n"_ba;
    // With a mark the encoding is settled, so bad bytes do not turn the file into CP932. E3 81 is
    // cut off by the LF, and the 82 in the next line must not complete it to あ. Then come FF, an
    // overlong form, a surrogate and a value above U+10FFFF, each byte kept as its own unit, until
    // the whole E3 81 82 at the end decodes.
    QTest::newRow("UTF-8 mark, invalid bytes kept")
        << "\xEF\xBB\xBF\xE3\x81\n\x82\xFF\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE3\x81\x82\n"_ba
        << LineArray { units({ 0xDCE3, 0xDC81 }),
               units({ 0xDC82, 0xDCFF, 0xDCC0, 0xDC80, 0xDCED, 0xDCA0, 0xDC80, 0xDCF4, 0xDC90, 0xDC80, 0xDC80 })
                   + u"あ"_s }
        << kUtf8BomLf << "\xEF\xBB\xBF\xE3\x81\n\x82\xFF\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xE3\x81\x82\n"_ba;
    // Not valid UTF-8 as a whole: CP932, also where most of it would be.
    QTest::newRow("UTF-8 with one bad byte is CP932")
        << "\xE6\x97\xA5\x82"_ba << LineArray { u"譌･"_s + QChar(0xDC82) } << kCp932CrLf << "\xE6\x97\xA5\x82\r\n"_ba;
    // A lenient decoder would take C0 80 for a NUL. Refused as UTF-8, the bytes are read one by
    // one: C0 is the half-width ﾀ, and 80, which has no character, is kept as 0xDC80.
    QTest::newRow("overlong UTF-8 is CP932")
        << "\xC0\x80"_ba << LineArray { u"ﾀ"_s + QChar(0xDC80) } << kCp932CrLf << "\xC0\x80\r\n"_ba;
    // ED A0 is an NEC-selected IBM kanji, written in its IBM code as ever.
    QTest::newRow("UTF-8 of a surrogate is CP932")
        << "\xED\xA0\x80\n"_ba << LineArray { u"恝"_s + QChar(0xDC80) } << kCp932Lf << "\xFA\xBC\x80\n"_ba;

    // UTF-16 with its mark; a lone surrogate is kept as it is.
    QTest::newRow("UTF-16 LE") << "\xFF\xFE"_ba + utf16(u"日本\r\nx\r\n"_s, false) << LineArray { u"日本"_s, u"x"_s }
                               << kUtf16LeCrLf << "\xFF\xFE"_ba + utf16(u"日本\r\nx\r\n"_s, false);
    QTest::newRow("UTF-16 BE, LF-ended") << "\xFE\xFF"_ba + utf16(u"a\nあ😀\n"_s, true) << LineArray { u"a"_s, u"あ😀"_s }
                                         << kUtf16BeLf << "\xFE\xFF"_ba + utf16(u"a\nあ😀\n"_s, true);
    QTest::newRow("UTF-16 LE with a lone CR and a lone LF")
        << "\xFF\xFE"_ba + utf16(u"a\rb\nc"_s, false) << LineArray { u"a"_s, u"b\nc"_s } << kUtf16LeCrLf
        << "\xFF\xFE"_ba + utf16(u"a\r\nb\nc\r\n"_s, false);
    QTest::newRow("UTF-16 LE, lone surrogates kept")
        << "\xFF\xFE"_ba + utf16(units({ 0xD800, u'a', u'\n', 0xDC80, u'\n' }), false)
        << LineArray { units({ 0xD800, u'a' }), units({ 0xDC80 }) } << kUtf16LeLf
        << "\xFF\xFE"_ba + utf16(units({ 0xD800, u'a', u'\n', 0xDC80, u'\n' }), false);
    // The mark alone is one empty line, so its CR LF is added in UTF-16: six bytes in all. The
    // literal's length counts, so the NULs written in it belong to the array, the last one too.
    QTest::newRow("only a UTF-16 mark") << "\xFF\xFE"_ba << LineArray { QString() } << kUtf16LeCrLf
                                        << "\xFF\xFE\r\0\n\0"_ba;
    // An odd length is no UTF-16: its last byte would be lost.
    QTest::newRow("UTF-16 mark, odd length") << "\xFF\xFE"
                                                "a"_ba
                                             << LineArray { units({ 0xDCFF, 0xDCFE, u'a' }) } << kCp932CrLf
                                             << "\xFF\xFE"
                                                "a\r\n"_ba;
}

void tst_textFiles::readAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineArray, lines);
    QFETCH(TextForm, form);
    QFETCH(QByteArray, written);

    const QString in = path(u"in.txt"_s);
    QVERIFY(writeBytes(in, bytes));
    // Starts from ten lines, so that lines left over from the old document would show in rows with
    // fewer.
    LineArray got = kTenLines;
    // A value ReadLines has to overwrite. Only the UTF-16 BE row expects this very form, so in the
    // others a form left unset fails the comparison.
    TextForm found { TextEncoding::Utf16Be, LineEnd::Lf };
    const auto r = ReadLines(in, got, &found);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(got, lines);
    QCOMPARE(found, form);

    const QString out = path(u"out.txt"_s);
    const auto w = WriteLines(out, got, found);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(out), written);
    if (form == kCp932CrLf) {
        // The form of a new document: also what the defaults write.
        QVERIFY(WriteLines(out, got).ok);
        QCOMPARE(readBytes(out), written);
    }
}

// The file is read through a buffer of a few MB: with one of a few bytes,
// every edge falls inside a character, a CR LF pair, a mark or a long line
// somewhere, and the lines must come out as from one read. The document
// being replaced holds some of the same lines, moved, as a Reopen's does.
void tst_textFiles::readAcrossBufferEdges_data()
{
    // Takes over the columns and rows of the other test. The written column is not fetched here,
    // so the rows added below leave it empty.
    readAndWriteBack_data();
    // Twenty times two characters, 80 bytes. In the first line the pairs start at even offsets;
    // the x in front of the second copy moves its pairs to odd ones, so an even buffer size splits
    // pairs there as well. The final 81 is a lead byte cut off by the end of the file.
    const QByteArray kanji = QByteArray("\x8a\xbf\x8e\x9a").repeated(20);
    QTest::newRow("long CP932 line, pairs across every edge")
        << kanji + "\r\nx" + kanji + "\x81"_ba
        << LineArray { platform::fromCp932(kanji), u"x"_s + platform::fromCp932(kanji) + QChar(0xDC81) } << kCp932CrLf
        << QByteArray();
    // Eight characters of three bytes, eight times over: 192 bytes. In the next row the bad FF
    // comes at offset 386, after at least 16 full buffers of valid UTF-8, so what was decoded
    // until then must be given up and the file read as CP932 from its start.
    const QByteArray utf8 = "日本語のテキスト"_ba.repeated(8);
    QTest::newRow("UTF-8 failing after many buffers is CP932")
        << utf8 + "\r\n" + utf8 + "\xFF\r\n"_ba
        << LineArray { platform::fromCp932(utf8), platform::fromCp932(utf8 + "\xFF"_ba) } << kCp932CrLf << QByteArray();
    QTest::newRow("long UTF-8 line") << utf8 + "\n" + utf8 + "😀\n"_ba
                                     << LineArray { QString::fromUtf8(utf8), QString::fromUtf8(utf8 + "😀"_ba) }
                                     << kUtf8Lf << QByteArray();
}

void tst_textFiles::readAcrossBufferEdges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineArray, lines);
    QFETCH(TextForm, form);

    const QString in = path(u"in.txt"_s);
    QVERIFY(writeBytes(in, bytes));
    // The old document holds the lines in reverse, then in order, with a foreign line at index 1.
    // Whatever ReadLines takes over from it must not change the result. The insert needs a list
    // that is not empty, and each row has at least one line.
    LineArray before = lines;
    std::reverse(before.begin(), before.end());
    before += lines;
    before.insert(1, u"edited"_s);
    // The buffer size is global to mdlFunction, and a failing QCOMPARE leaves the function at
    // once. The guard puts 4 MB back on every way out.
    const auto restore = qScopeGuard([] { mdlFunction::SetReadBufferSize(qsizetype(4) << 20); });
    for (qsizetype size = 8; size <= 24; ++size) {
        mdlFunction::SetReadBufferSize(size);
        LineArray got = before;
        TextForm found { TextEncoding::Utf16Be, LineEnd::Lf };
        QVERIFY(ReadLines(in, got, &found).ok);
        QCOMPARE(got, lines);
        QCOMPARE(found, form);
        // SplitLines works on bytes already in memory and has to give the same lines as the
        // buffered read.
        LineArray split;
        QVERIFY(mdlFunction::SplitLines(bytes, split).ok);
        QCOMPARE(split, lines);
    }
}

// A Reopen holds only the lines that changed twice: the others take the
// open document's text, also after lines were inserted or removed.
void tst_textFiles::reopenSharesUnchangedLines()
{
    const QString in = path(u"in.txt"_s);
    QVERIFY(writeBytes(in, "one\r\ntwo\r\nthree\r\nfour\r\n"_ba));
    LineArray doc { u"one"_s, u"inserted"_s, u"two"_s, u"THREE"_s, u"four"_s };
    // A second holder of the same strings. It keeps the old buffers alive while ReadLines replaces
    // doc; otherwise a freed address could be used again and the pointer comparisons would prove
    // nothing.
    const LineArray open = doc;
    QVERIFY(ReadLines(in, doc).ok);
    QCOMPARE(doc, (LineArray { u"one"_s, u"two"_s, u"three"_s, u"four"_s }));
    QCOMPARE(doc[0].constData(), open[0].constData());
    // The same text at another index: two was at 2 behind the inserted line and is now at 1, still
    // in the old buffer. The line THREE differs from the file's three, so that one has to be new
    // text.
    QCOMPARE(doc[1].constData(), open[2].constData());
    QVERIFY(doc[2].constData() != open[3].constData());
    QCOMPARE(doc[3].constData(), open[4].constData());
}

// readBack differs from lines where the form cannot hold the text: a CR inside a line, or
// characters the encoding lacks.
void tst_textFiles::write_data()
{
    QTest::addColumn<LineArray>("lines");
    QTest::addColumn<TextForm>("form");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineArray>("readBack");

    QTest::newRow("one empty line") << LineArray { QString() } << kCp932CrLf << "\r\n"_ba << LineArray { QString() };
    QTest::newRow("a CR inside a line comes back as two lines")
        << LineArray { u"a\rb"_s } << kCp932CrLf << "a\rb\r\n"_ba << LineArray { u"a"_s, u"b"_s };
    // The symbols have CP932 codes but decode to their full-width relatives: 〜 is written as 81 60
    // and comes back as ～. 한 and 😀 have none and become one question mark each, the surrogate pair
    // too.
    QTest::newRow("JIS symbols and characters CP932 lacks")
        << LineArray { u"〜−‖—¢£¬"_s, u"한😀"_s } << kCp932CrLf
        << "\x81\x60\x81\x7C\x81\x61\x81\x5C\x81\x91\x81\x92\x81\xCA\r\n??\r\n"_ba
        << LineArray { u"～－∥―￠￡￢"_s, u"??"_s };
    QTest::newRow("null strings are empty lines") << LineArray { QString(), u"x"_s, QString() } << kCp932CrLf
                                                  << "\r\nx\r\n\r\n"_ba << LineArray { QString(), u"x"_s, QString() };
    QTest::newRow("UTF-8 holds what CP932 lacks")
        << LineArray { u"〜−한😀"_s, u"é"_s } << kUtf8Lf << "〜−한😀\né\n"_ba << LineArray { u"〜−한😀"_s, u"é"_s };
    QTest::newRow("UTF-8 mark") << LineArray { u"x"_s } << kUtf8BomCrLf << "\xEF\xBB\xBFx\r\n"_ba
                                << LineArray { u"x"_s };
    QTest::newRow("UTF-16 BE") << LineArray { u"あ"_s, QString() } << TextForm { TextEncoding::Utf16Be, LineEnd::CrLf }
                               << "\xFE\xFF\x30\x42\0\r\0\n\0\r\0\n"_ba << LineArray { u"あ"_s, QString() };
    // A byte read as itself goes back as that byte; another lone surrogate
    // has no UTF-8 form and becomes U+FFFD.
    QTest::newRow("lone surrogates in UTF-8") << LineArray { units({ 0xDC80, 0xD800, u'a', 0xDFFF }) } << kUtf8BomLf
                                              << "\xEF\xBB\xBF\x80\xEF\xBF\xBD"
                                                 "a\xEF\xBF\xBD\n"_ba
                                              << LineArray { units({ 0xDC80, 0xFFFD, u'a', 0xFFFD }) };

    // Longer than the buffer lines are encoded in, between short ones.
    const QString longLine(700000, QChar(0x3042));
    // 82 A0 is あ in CP932. The long line takes 1400000 bytes in this encoding and 2100000 in
    // UTF-8, where each あ has three.
    QByteArray longBytes;
    for (int k = 0; k < 700000; ++k)
        longBytes += "\x82\xA0";
    // Adjacent literals are joined before the suffix applies, so the whole line of seven bytes is
    // repeated: 1400000 bytes in all.
    QTest::newRow("lines across several buffer fills") << LineArray(200000, u"行abc"_s) << kCp932CrLf
                                                       << "\x8d\x73"
                                                          "abc\r\n"_ba.repeated(200000)
                                                       << LineArray(200000, u"行abc"_s);
    QTest::newRow("a line longer than the write buffer")
        << LineArray { u"a"_s, longLine, u"b"_s } << kCp932CrLf << "a\r\n"_ba + longBytes + "\r\nb\r\n"_ba
        << LineArray { u"a"_s, longLine, u"b"_s };
    QTest::newRow("a line longer than the write buffer, UTF-8")
        << LineArray { u"a"_s, longLine, u"b"_s } << kUtf8Lf << "a\n"_ba + "あ"_ba.repeated(700000) + "\nb\n"_ba
        << LineArray { u"a"_s, longLine, u"b"_s };
    // The mark stands outside the repeated part: it belongs once at the start of the file, not at
    // the start of a line or of a buffer fill.
    QTest::newRow("lines across several buffer fills, UTF-16 LE")
        << LineArray(200000, u"行abc"_s) << kUtf16LeLf << "\xFF\xFE"_ba + utf16(u"行abc\n"_s, false).repeated(200000)
        << LineArray(200000, u"行abc"_s);
}

void tst_textFiles::write()
{
    QFETCH(LineArray, lines);
    QFETCH(TextForm, form);
    QFETCH(QByteArray, bytes);
    QFETCH(LineArray, readBack);

    const QString file = path(u"w.txt"_s);
    // The file exists with other content, longer than what several rows write, so that a write
    // which failed to cut it off would leave a visible tail.
    QVERIFY(writeBytes(file, "a much longer old content that must be replaced entirely\r\n"_ba));
    const auto w = WriteLines(file, lines, form);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(file), bytes);
    LineArray got;
    TextForm found;
    QVERIFY(ReadLines(file, got, &found).ok);
    QCOMPARE(got, readBack);
    QCOMPARE(found, form);
}

void tst_textFiles::readFailures_data()
{
    // Names that start with a slash are opened as they stand, the others inside the temporary
    // folder.
    QTest::addColumn<QString>("file");
    QTest::newRow("missing file") << u"missing.txt"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("unreadable file") << u"unreadable.txt"_s;
    // Opens, but every read fails.
    QTest::newRow("read error after opening") << u"/proc/self/mem"_s;
    // Reading these would block or never end.
    QTest::newRow("a named pipe") << u"pipe"_s;
    QTest::newRow("a device") << u"/dev/zero"_s;
}

void tst_textFiles::readFailures()
{
    QFETCH(QString, file);
    QVERIFY(QDir(m_dir.path()).mkpath(u"folder"_s));
    const QString unreadable = path(u"unreadable.txt"_s);
    QVERIFY(writeBytes(unreadable, "secret\r\n"_ba));
    // Write permission alone makes reading fail and still lets the next row's writeBytes fill the
    // same file again.
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    if (file == u"unreadable.txt"_s && isRoot())
        QSKIP("root reads any file");
    if (file == u"pipe"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path(file)).constData(), 0600), 0);

    // Lines and form start with known values that a failed read must leave alone; the comparisons
    // at the end check both.
    LineArray lines = kTenLines;
    TextForm form = kUtf8Lf;
    const auto r = ReadLines(file.startsWith(u'/') ? file : path(file), lines, &form);
    QVERIFY(!r.ok);
    QVERIFY(!r.reason.isEmpty());
    QCOMPARE(lines, kTenLines);
    QCOMPARE(form, kUtf8Lf);
}

void tst_textFiles::writeFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("exists"); // an old file that must stay as it was
    QTest::newRow("missing folder") << u"nowhere/x.txt"_s << false;
    QTest::newRow("a folder of that name") << u"folder"_s << false;
    QTest::newRow("read-only file") << u"readonly.txt"_s << true;
}

void tst_textFiles::writeFailures()
{
    QFETCH(QString, file);
    QFETCH(bool, exists);
    if (file == u"readonly.txt"_s && isRoot())
        QSKIP("root writes any file");

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"folder"_s));
    const QString target = dir.filePath(file);
    const QByteArray old = "old\r\ncontent\r\n"_ba;
    if (exists) {
        QVERIFY(writeBytes(target, old));
        // Only the file is read-only. Its folder still takes new files and renames, so replacing
        // the file would be possible; the write has to fail because of the file's own permissions.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    // Hidden entries are listed too, so that a temporary file with a leading dot would show when
    // the list is compared after the write.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const auto w = WriteLines(target, LineArray { u"new"_s });
    QVERIFY(!w.ok);
    QVERIFY(!w.reason.isEmpty());
    if (exists)
        QCOMPARE(readBytes(target), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QFileInfo(dir.filePath(u"folder"_s)).isDir());
}

// A write that fails part-way (here the file size limit, as a full disk
// would) leaves the old file whole and no temporary file behind.
void tst_textFiles::writeFailsMidway()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"big.txt"_s);
    const QByteArray old = "old\r\n"_ba;
    QVERIFY(writeBytes(target, old));

    // Each line is 28 bytes in CP932, 16 for the Japanese, 10 for the rest and 2 for the line end.
    // That makes 140000 bytes, far past the limit of 4096.
    LineArray lines(5000, u"日本語のテキスト and ASCII"_s);
    FileSizeLimit limit(4096);
    QVERIFY(limit.active());
    const auto w = WriteLines(target, lines);
    // Lifted before the checks, since a file size limit holds for the whole process and would also
    // hit a test log written to a file.
    limit.lift();

    QVERIFY(!w.ok);
    QVERIFY(!w.reason.isEmpty());
    QCOMPARE(readBytes(target), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"big.txt"_s });
}

void tst_textFiles::permissionsKept_data()
{
    QTest::addColumn<int>("mode");
    // None of the three modes is the 0644 a new file gets under umask 022, so a file replaced
    // without taking over the old mode would be noticed under that mask.
    QTest::newRow("0640") << 0640;
    QTest::newRow("0755") << 0755;
    QTest::newRow("0604") << 0604;
}

void tst_textFiles::permissionsKept()
{
    QFETCH(int, mode);
    const QString file = path(u"perm.txt"_s);
    QVERIFY(writeBytes(file, "x\r\n"_ba));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    const auto w = WriteLines(file, LineArray { u"y"_s });
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(file), "y\r\n"_ba);
    QCOMPARE(int(modeOf(file)), mode);
    QFile::remove(file);
}

void tst_textFiles::newFileTakesUmask()
{
    // The mask is fixed so that the result does not depend on the caller's: 0666 without 022 is
    // 0644. It is put back before the first check that could leave the function. A private
    // temporary file renamed into place with mode 0600 would fail here.
    const mode_t mask = ::umask(022);
    const QString file = path(u"new.txt"_s);
    QFile::remove(file);
    const auto w = WriteLines(file, LineArray { u"y"_s });
    ::umask(mask);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(int(modeOf(file)), 0644);
}

// Saving through a link writes the file it points to; the link stays a link.
void tst_textFiles::symlinkKept()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"target.txt"_s);
    const QString link = dir.filePath(u"link.txt"_s);
    QVERIFY(writeBytes(target, "old\r\n"_ba));
    // The link's target is relative and resolves against the folder of the link, not the working
    // directory of the test.
    QVERIFY(QFile::link(u"target.txt"_s, link));
    const auto w = WriteLines(link, LineArray { u"new"_s });
    QVERIFY2(w.ok, qPrintable(w.reason));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), "new\r\n"_ba);
}

// A folder that takes no new file, holding a writable file: written in place.
void tst_textFiles::readOnlyFolderWritesInPlace()
{
    if (isRoot())
        QSKIP("root writes into any folder");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"f.txt"_s);
    QVERIFY(writeBytes(file, "old\r\n"_ba));
    // Without write permission the folder takes no new entry, so no temporary file can be made
    // beside f.txt. Execute permission has to stay, or the file itself could not be reached.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto w = WriteLines(file, LineArray { u"new"_s });
    // Restored before the checks, which may leave the function early: QTemporaryDir could not
    // delete the file from a folder without write permission.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(file), "new\r\n"_ba);
}

// A file another program rewrites while it is read is read again, never
// shown as a mix of the two; one that never holds still is refused, the
// lines left as they were.
void tst_textFiles::changedWhileRead_data()
{
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("read");
    QTest::newRow("rewritten once") << 1 << true;
    // Three rewrites are enough to use up the tries of ReadLines; after that it has to report
    // failure.
    QTest::newRow("rewritten at every try") << 3 << false;
}

void tst_textFiles::changedWhileRead()
{
    QFETCH(int, changes);
    QFETCH(bool, read);
    const QString file = path(u"changing.txt"_s);
    // Each version longer than the last, so that it tells itself apart by
    // its size even within one tick of the file system's clock.
    const auto version = [](int n) {
        // A line has 17 + n bytes, so version n has 170 + 10n: 170 at first, 180 after one
        // rewrite.
        QByteArray bytes;
        for (int i = 0; i < 10; ++i)
            bytes += "version " + QByteArray(n, 'x') + " line " + QByteArray::number(i) + "\r\n";
        return bytes;
    };
    // The file is closed when f goes out of scope, so the new version has left QFile's buffer
    // before the read goes on.
    const auto rewrite = [&](int n) {
        QFile f(file); // in place, as an editor that truncates first does
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(version(n)) > 0;
    };
    QVERIFY(rewrite(0));
    int done = 0;
    mdlFunction::SetReadBufferSize(64);
    // Runs inside ReadLines and rewrites the file until the row's count is reached. With 64 bytes
    // a buffer, even the first version of 170 bytes takes several reads.
    mdlFunction::SetReadHook([&] {
        if (done < changes)
            QVERIFY(rewrite(++done));
    });
    LineArray lines { u"kept"_s };
    platform::FileIdentity identity;
    const mdlFunction::IoResult r = mdlFunction::ReadLines(file, lines, nullptr, &identity);
    // The hook refers to locals of this function and would outlive them, so it is removed before
    // any check can return.
    mdlFunction::SetReadHook({});
    mdlFunction::SetReadBufferSize(4 << 20);
    QCOMPARE(bool(r), read);
    if (read) {
        LineArray now;
        QVERIFY(mdlFunction::SplitLines(version(done), now));
        QCOMPARE(lines, now);
        // The identity handed out must belong to the version whose lines were returned, that is
        // the file after its last rewrite, not the one first opened.
        QCOMPARE(std::optional(identity), platform::fileIdentity(file));
    } else {
        QCOMPARE(lines, LineArray { u"kept"_s });
    }
}

QTEST_GUILESS_MAIN(tst_textFiles)
#include "tst_textFiles.moc"
