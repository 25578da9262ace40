// The profile-file stand-in: what a read finds, what a write changes and
// keeps, cutting to the caller's buffer, damaged files and failed writes.
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "platform/base/profile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using platform::FindProfileValue;
using platform::GetPrivateProfileString;
using platform::SetProfileValue;
using platform::WritePrivateProfileString;

namespace {


// A literal that may hold NUL bytes, all of it.
template <size_t N>
QByteArray bytes(const char (&s)[N])
{
    // N includes the literal's closing NUL, which is dropped. Taking the length from the array
    // type keeps NUL bytes inside the literal, where a plain char pointer would end at the first.
    return QByteArray(s, N - 1);
}


// Reads through the file function with the settings' buffer of 256 bytes.
QByteArray get(const QString& path, QByteArrayView section, QByteArrayView key, QByteArrayView def,
               qsizetype size = 256)
{
    // The # fill serves as a marker: the byte at index size must still hold it after the call.
    // With a size of 0 that is the only byte, so even a lone NUL would be noticed.
    QByteArray buffer(size + 1, '#'); // one guard byte past the size given
    const qsizetype n = GetPrivateProfileString(section, key, def, buffer.data(), size, path);
    // QVERIFY returns without a value and can't be used in a function returning bytes. A broken
    // rule is reported as a text that fails the caller's comparison instead.
    if (buffer[size] != '#')
        return "<wrote past the buffer>";
    // A buffer of size 0 has no room for a NUL, so the check applies only from size 1 on.
    if (size > 0 && buffer[n] != '\0')
        return "<no NUL after the value>";
    // The returned count decides the length, not the first NUL, so a value that itself holds NUL
    // bytes comes back whole.
    return buffer.first(n);
}

} // namespace

// Tests the profile functions in two layers. FindProfileValue and SetProfileValue work on bytes in
// memory and are checked by tables and random contents; the functions that take a path are then
// checked on real files for cutting, damage, permissions, failed writes and competing writers.
// File tests read back through get() or compare the raw bytes, so both the value and the untouched
// rest are covered.
class tst_profile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data();
    void find();
    void set_data();
    void set();
    void setThenFindRoundTrips();
    void cutToBuffer_data();
    void cutToBuffer();
    void missingFileGivesDefault();
    void damagedFiles_data();
    void damagedFiles();
    void hugeLineIsKeptOnWrite();
    void firstWriteCreatesFolderAndFile();
    void writeKeepsPermissions();
    void refusedWritesLeaveTheFile_data();
    void refusedWritesLeaveTheFile();
    void failedWriteLeavesTheOldFile();
    void specialFileIsNeitherReadNorReplaced();
    void twoWritersLoseNoKeys();
    void severalKeysAllOrNone();

private:
    // Shared by the slots and removed with the test object. Slots using it choose their own file
    // names, because files and lock files of earlier slots stay in it. The two threaded tests hide
    // it with a local directory.
    QTemporaryDir dir;
};

void tst_profile::find_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    // Null and empty differ here: a default-constructed QByteArray means not found, while an empty
    // literal is a value that was found and has no bytes.
    QTest::addColumn<QByteArray>("value"); // null: missing
    const QByteArray missing;
    QTest::newRow("plain") << "[Settings]\nWidth=5370\n"_ba << "Settings"_ba << "Width"_ba << "5370"_ba;
    QTest::newRow("letter case") << "[SETTINGS]\nwidth=1\n"_ba << "Settings"_ba << "WIDTH"_ba << "1"_ba;
    // Blanks are trimmed around the section name, the key and the value, but the one inside "5 6"
    // stays.
    QTest::newRow("blanks around") << "  [ Settings ]  \n \t Width \t= \t 5 6 \t \n"_ba << "Settings"_ba
                                   << "Width"_ba << "5 6"_ba;
    QTest::newRow("empty value") << "[Settings]\nWidth=\nTop=2\n"_ba << "Settings"_ba << "Width"_ba << ""_ba;
    QTest::newRow("blanks only value") << "[Settings]\nWidth=   \n"_ba << "Settings"_ba << "Width"_ba << ""_ba;
    QTest::newRow("missing key") << "[Settings]\nTop=1\n"_ba << "Settings"_ba << "Width"_ba << missing;
    QTest::newRow("missing section") << "[Other]\nWidth=1\n"_ba << "Settings"_ba << "Width"_ba << missing;
    QTest::newRow("key before any section") << "Width=1\n[Settings]\n"_ba << "Settings"_ba << "Width"_ba
                                            << missing;
    QTest::newRow("key of the next section") << "[Settings]\n[B]\nWidth=1\n"_ba << "Settings"_ba << "Width"_ba
                                             << missing;
    QTest::newRow("no section at all") << "Width=1\n"_ba << "Settings"_ba << "Width"_ba << missing;
    // Keys match as a whole: neither a longer key that starts with the name nor a shorter one that
    // begins it will do.
    QTest::newRow("prefix of a key") << "[Settings]\nWidthX=1\nWid=2\n"_ba << "Settings"_ba << "Width"_ba
                                     << missing;
    QTest::newRow("line without equals") << "[Settings]\nWidth\n"_ba << "Settings"_ba << "Width"_ba << missing;
    QTest::newRow("semicolon comment") << "[Settings]\n;Width=1\n"_ba << "Settings"_ba << "Width"_ba << missing;
    QTest::newRow("hash comment") << "[Settings]\n  # Width=1\nWidth=2\n"_ba << "Settings"_ba << "Width"_ba
                                  << "2"_ba;
    // The first equals sign ends the key, so later ones belong to the value. This matters for
    // paths such as /a=b.
    QTest::newRow("equals in value") << "[Settings]\nLastFile=/a=b\n"_ba << "Settings"_ba << "LastFile"_ba
                                     << "/a=b"_ba;
    QTest::newRow("quotes kept") << "[Settings]\nLastFile=\"x\"\n"_ba << "Settings"_ba << "LastFile"_ba
                                 << "\"x\""_ba;
    QTest::newRow("CR LF") << "[Settings]\r\nTop=1\r\nWidth=2\r\n"_ba << "Settings"_ba << "Width"_ba << "2"_ba;
    // A carriage return alone ends a line. If it did not, this whole content would be one line and
    // Width would not be found.
    QTest::newRow("lone CR") << "[Settings]\rTop=1\rWidth=2\r"_ba << "Settings"_ba << "Width"_ba << "2"_ba;
    QTest::newRow("no final line end") << "[Settings]\nWidth=2"_ba << "Settings"_ba << "Width"_ba << "2"_ba;
    // The mark has to be passed over, or the first line would not begin with a bracket and its
    // section would be missed.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[Settings]\nWidth=2\n"_ba << "Settings"_ba << "Width"_ba
                                     << "2"_ba;
    QTest::newRow("text after header") << "[Settings] ; main\nWidth=2\n"_ba << "Settings"_ba << "Width"_ba
                                       << "2"_ba;
    QTest::newRow("duplicate key: first") << "[Settings]\nWidth=1\nWidth=2\n"_ba << "Settings"_ba << "Width"_ba
                                          << "1"_ba;
    QTest::newRow("duplicate section: first") << "[Settings]\nWidth=1\n[Settings]\nWidth=2\n"_ba << "Settings"_ba
                                              << "Width"_ba << "1"_ba;
    // A section of the right name without the key doesn't end the search. It goes on past [Other],
    // whose Width=9 must not be taken, to the second section, whose name matches in another letter
    // case.
    QTest::newRow("duplicate section: key in the second")
        << "[Settings]\nTop=1\n[Other]\nWidth=9\n[settings]\nWidth=2\n"_ba << "Settings"_ba << "Width"_ba
        << "2"_ba;
    // 0x83 0x5D is one character whose trail byte is "]".
    QTest::newRow("double-byte section with ] trail") << "[\x83\x5D]\nk=1\n"_ba << "\x83\x5D"_ba << "k"_ba
                                                      << "1"_ba;
    // 0x82 0x60 and 0x82 0x80 differ only in what would be a letter's case bit.
    QTest::newRow("trail bytes do not fold") << "[\x82\x41]\nk=1\n"_ba << "\x82\x61"_ba << "k"_ba << missing;
    // The value holds 0x5C as a trail byte, which is a backslash when taken alone. It must come
    // back unchanged, not be treated as an escape.
    QTest::newRow("double-byte value") << "[Settings]\nLastFile=/\x83\x5C\x83\x74\x83\x67\n"_ba << "Settings"_ba
                                       << "LastFile"_ba << "/\x83\x5C\x83\x74\x83\x67"_ba;
    // The literal is split before the 2 because \02 would be read as one octal escape. NUL bytes
    // around the header are ignored, but the one inside the value is part of it.
    QTest::newRow("NUL bytes around")
        << bytes("\0\0\n[Settings]\0\nWidth=1\0" "2\n") << "Settings"_ba << "Width"_ba << bytes("1\0" "2");
    // A header without its closing bracket still opens the section, its name running to the end of
    // the line.
    QTest::newRow("unclosed header") << "[Settings\nWidth=1\n"_ba << "Settings"_ba << "Width"_ba << "1"_ba;
}

void tst_profile::find()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const std::optional<QByteArrayView> found = FindProfileValue(content, section, key);
    // isNull rather than isEmpty, since rows with an empty value expect the key to be found.
    QCOMPARE(found.has_value(), !value.isNull());
    if (found)
        QCOMPARE(found->toByteArray(), value);
}

void tst_profile::set_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty file") << QByteArray() << "Width"_ba << "5370"_ba << "[Settings]\nWidth=5370\n"_ba;
    // Only the bytes of the value change: the blanks around 9, the comment, the empty line and the
    // Width of section A stay as they were.
    QTest::newRow("replace, keep the rest")
        << "; mine\n[A]\nWidth=1\n\n[Settings]\nTop=1\n  Width = 9 \n[B]\ny=2\n"_ba << "Width"_ba << "5"_ba
        << "; mine\n[A]\nWidth=1\n\n[Settings]\nTop=1\n  Width = 5 \n[B]\ny=2\n"_ba;
    // The new key goes directly after the last key of its section, so the comment and empty line
    // that lead up to the next section stay next to it.
    QTest::newRow("new key after the section's last key")
        << "[Settings]\nTop=1\n; about B\n\n[B]\ny=2\n"_ba << "Width"_ba << "5"_ba
        << "[Settings]\nTop=1\nWidth=5\n; about B\n\n[B]\ny=2\n"_ba;
    // The header has no line end, so one must be added before the key. Without it the key would
    // become text after the header and be ignored on reading.
    QTest::newRow("new key under a bare header") << "[Settings]"_ba << "Width"_ba << "5"_ba
                                                 << "[Settings]\nWidth=5\n"_ba;
    QTest::newRow("new key after a last line without end") << "[Settings]\nTop=1"_ba << "Width"_ba << "5"_ba
                                                           << "[Settings]\nTop=1\nWidth=5\n"_ba;
    QTest::newRow("new section after others") << "[A]\nx=1"_ba << "Width"_ba << "5"_ba
                                              << "[A]\nx=1\n[Settings]\nWidth=5\n"_ba;
    // Added lines take the line end the file already uses, here CR LF for both the new header and
    // the key.
    QTest::newRow("CR LF stays") << "[A]\r\nx=1\r\n"_ba << "Width"_ba << "5"_ba
                                 << "[A]\r\nx=1\r\n[Settings]\r\nWidth=5\r\n"_ba;
    QTest::newRow("spelling of the file kept") << "[settings]\nwidth=1\n"_ba << "Width"_ba << "5"_ba
                                               << "[settings]\nwidth=5\n"_ba;
    // The first of two equal keys is replaced because reading takes the first. Changing the second
    // would leave the old value in force.
    QTest::newRow("duplicate key: first replaced") << "[Settings]\nWidth=1\nWidth=2\n"_ba << "Width"_ba << "5"_ba
                                                   << "[Settings]\nWidth=5\nWidth=2\n"_ba;
    // Writing searches later sections of the same name as reading does. A Width added to the first
    // section would leave two of them in the file.
    QTest::newRow("duplicate section: key in the second replaced")
        << "[Settings]\nTop=1\n[Settings]\nWidth=2\n"_ba << "Width"_ba << "5"_ba
        << "[Settings]\nTop=1\n[Settings]\nWidth=5\n"_ba;
    QTest::newRow("duplicate section: new key into the first")
        << "[Settings]\nTop=1\n[Settings]\nLeft=2\n"_ba << "Width"_ba << "5"_ba
        << "[Settings]\nTop=1\nWidth=5\n[Settings]\nLeft=2\n"_ba;
    QTest::newRow("empty value written") << "[Settings]\nLastFile=/a\n"_ba << "LastFile"_ba << ""_ba
                                         << "[Settings]\nLastFile=\n"_ba;
    // The old value has no bytes to replace, so the new one is inserted right after the equals
    // sign and the next line stays intact.
    QTest::newRow("empty value replaced") << "[Settings]\nLastFile=\nTop=1\n"_ba << "LastFile"_ba << "/b"_ba
                                          << "[Settings]\nLastFile=/b\nTop=1\n"_ba;
    QTest::newRow("byte-order mark kept") << "\xEF\xBB\xBF[Settings]\nWidth=1\n"_ba << "Width"_ba << "2"_ba
                                          << "\xEF\xBB\xBF[Settings]\nWidth=2\n"_ba;
    QTest::newRow("junk before the section kept")
        << bytes("\x01\xFF\0junk\n[Settings]\nWidth=1\n") << "Width"_ba << "2"_ba
        << bytes("\x01\xFF\0junk\n[Settings]\nWidth=2\n");
}

void tst_profile::set()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    QCOMPARE(SetProfileValue(before, "Settings", key, value), after);
}

void tst_profile::setThenFindRoundTrips()
{
    // Whatever the file held, a written value is what the next read finds,
    // and the other keys keep theirs.
    QRandomGenerator rng(932);
    // The pieces mix two spellings of the section and key with broken headers, a line without a
    // key, a double-byte character and a stray carriage return. Random joins of them give repeated
    // sections, keys outside their section and mixed line ends.
    const QByteArray pieces[] = {"[Settings]", "[settings]", "[B]", "Width=1", "Top=2", "width = 3",
                                 "; c", "", "x", "[", "=", "\x83\x5D", "\r", "\t"};
    // The generator has a fixed seed, so a failing round comes up again on the next run.
    for (int round = 0; round < 2000; ++round) {
        QByteArray content;
        // From 0 to 7 lines, so the empty file is among the cases.
        const int lines = int(rng.bounded(8));
        for (int i = 0; i < lines; ++i)
            content += pieces[rng.bounded(int(std::size(pieces)))] + (rng.bounded(2) ? "\n" : "\r\n");
        const auto topBefore = FindProfileValue(content, "Settings", "Top");
        const QByteArray topWas = topBefore ? topBefore->toByteArray() : QByteArray();
        const QByteArray written = SetProfileValue(content, "Settings", "Width", "42");
        const auto width = FindProfileValue(written, "Settings", "Width");
        // Percent encoding keeps control and double-byte characters readable in the failure
        // message, so the content can be rebuilt from it.
        QVERIFY2(width && *width == "42", content.toPercentEncoding().constData());
        const auto topAfter = FindProfileValue(written, "Settings", "Top");
        // Presence is compared apart from the value: a Top that was missing must not appear
        // because a section was added or a line was split.
        QCOMPARE(topAfter.has_value(), topBefore.has_value());
        if (topAfter)
            QCOMPARE(topAfter->toByteArray(), topWas);
    }
}

void tst_profile::cutToBuffer_data()
{
    QTest::addColumn<QByteArray>("value");
    // The size counts the closing NUL, so 256 leaves room for 255 bytes of value.
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray a254(254, 'a');
    const QByteArray a253(253, 'a');
    QTest::newRow("300 bytes to 255") << QByteArray(300, 'z') << 256 << QByteArray(255, 'z');
    QTest::newRow("255 fit") << QByteArray(255, 'z') << 256 << QByteArray(255, 'z');
    // After 254 letters one byte is left, which would hold only the lead byte 0x82. The cut moves
    // back to 254 so that no half character is returned.
    QTest::newRow("double-byte would be split") << a254 + "\x82\xA0\x82\xA2" << 256 << a254;
    QTest::newRow("double-byte ends at 255") << a253 + "\x82\xA0\x82\xA2" << 256 << a253 + "\x82\xA0";
    // 0xB1 is a whole character in Shift_JIS although its high bit is set. It may fill byte 255,
    // so the high bit alone can't decide where to cut.
    QTest::newRow("half-width kana are single") << a254 + "\xB1\xB2" << 256 << a254 + "\xB1";
    // The last byte that fits, 0x5C, would be a single character on its own but here completes
    // 0x83 0x5C. Telling the two apart takes the bytes before it, not just the one at the cut.
    QTest::newRow("trail byte that looks single")
        << a253 + "\x83\x5C" + "x" << 256 << a253 + "\x83\x5C";
    QTest::newRow("buffer of one") << "abc"_ba << 1 << ""_ba;
    // One byte remains beside the NUL, too little for the two-byte character, so the result is
    // empty.
    QTest::newRow("buffer of two, double-byte first") << "\x82\xA0"_ba << 2 << ""_ba;
    QTest::newRow("buffer of zero") << "abc"_ba << 0 << ""_ba;
}

void tst_profile::cutToBuffer()
{
    QFETCH(QByteArray, value);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    const QString path = dir.filePath(u"cut.ini"_s);
    QVERIFY(writeBytes(path, "[Settings]\nLastFile=" + value + "\n"));
    // The default "d" would show up here if the key were not found, so a lost value can't pass for
    // a cut one.
    QCOMPARE(get(path, "Settings", "LastFile", "d", size), expected);
    // The default is cut the same way.
    QCOMPARE(get(path, "Settings", "Missing", value, size), expected);
}

void tst_profile::missingFileGivesDefault()
{
    // The folder is missing as well as the file. The last check makes sure that reading created
    // nothing.
    const QString path = dir.filePath(u"none/missing.ini"_s);
    QCOMPARE(get(path, "Settings", "Width", "5370"), "5370"_ba);
    QCOMPARE(get(path, "Settings", "Width", ""), ""_ba);
    QVERIFY(!QFile::exists(path));
}

void tst_profile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("width"); // default "d"
    QRandomGenerator rng(20);
    QByteArray junk(1 << 16, '\0');
    // The 65536 bytes are filled as 16384 numbers of four bytes. The fixed seed gives the same
    // junk each run, which the expected default relies on.
    rng.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    QTest::newRow("binary junk") << junk << "d"_ba;
    // The line feed before the header matters: a header counts only at the start of a line, and
    // the junk may end in the middle of one.
    QTest::newRow("binary junk, then the section") << junk + "\n[Settings]\nWidth=7\n" << "7"_ba;
    QTest::newRow("the section, then binary junk") << "[Settings]\nWidth=7\n" + junk << "7"_ba;
    const QByteArray line(10 << 20, 'x');
    QTest::newRow("10 MB line, then the section") << line + "\n[Settings]\nWidth=7\n" << "7"_ba;
    QTest::newRow("10 MB line without end") << line << "d"_ba;
    // The unclosed header is taken as one name of 10 MB. It matches no section asked for, so the
    // default comes back.
    QTest::newRow("10 MB header") << "[" + line << "d"_ba;
    // The value is found but cut to the 255 bytes that get() leaves room for.
    QTest::newRow("10 MB value") << "[Settings]\nWidth=" + line << QByteArray(255, 'x');
    QTest::newRow("10 MB of line ends") << QByteArray(10 << 20, '\n') + "[Settings]\nWidth=7" << "7"_ba;
    QTest::newRow("only NUL bytes") << QByteArray(4096, '\0') << "d"_ba;
    // A lead byte must not swallow the line feed after it as its trail byte. If it did, the header
    // and the Width line would run together. The lone 0x82 fits the buffer and is returned as it
    // is.
    QTest::newRow("lead byte before the line end") << "[Settings]\x82\nWidth=\x82\n"_ba << "\x82"_ba;
}

void tst_profile::damagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, width);
    const QString path = dir.filePath(u"damaged.ini"_s);
    QVERIFY(writeBytes(path, content));
    QCOMPARE(get(path, "Settings", "Width", "d"), width);
}

void tst_profile::hugeLineIsKeptOnWrite()
{
    const QString path = dir.filePath(u"huge.ini"_s);
    // About ten million bytes that each look like a lead byte in Shift_JIS. The write has to copy
    // them unchanged and still find the section on the next line.
    const QByteArray line(10 << 20, '\x9F');
    QVERIFY(writeBytes(path, line + "\n[Settings]\nWidth=1\n"));
    QVERIFY(WritePrivateProfileString("Settings", "Width", "2", path));
    QCOMPARE(readBytes(path), line + "\n[Settings]\nWidth=2\n");
}

void tst_profile::firstWriteCreatesFolderAndFile()
{
    // Neither folder exists yet, so the first write has to create both levels before the file.
    const QString path = dir.filePath(u"a/b/Quillex.ini"_s);
    QVERIFY(WritePrivateProfileString("Settings", "Width", "5370", path));
    QVERIFY(WritePrivateProfileString("Settings", "Top", "0", path));
    // Section and key differ from the file only in letter case, so this replaces Width in place.
    // The file keeps its own spelling and the order of its keys.
    QVERIFY(WritePrivateProfileString("settings", "width", "6000", path));
    QCOMPARE(readBytes(path), "[Settings]\nWidth=6000\nTop=0\n"_ba);
    QCOMPARE(get(path, "Settings", "Width", "d"), "6000"_ba);
    // Only the file and its lock file are left: no temporary file beside it.
    QCOMPARE(QDir(dir.filePath(u"a/b"_s)).entryList(QDir::Files | QDir::Hidden),
        (QStringList { u"Quillex.ini"_s, u"Quillex.ini.lock"_s }));
}

void tst_profile::writeKeepsPermissions()
{
    const QString path = dir.filePath(u"perm.ini"_s);
    QVERIFY(writeBytes(path, "[Settings]\nWidth=1\n"));
    // Access for the owner only, narrower than a new file usually gets, so a replacement made with
    // default permissions would show.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(WritePrivateProfileString("Settings", "Width", "2", path));
    // Qt reports the owner's rights apart from those of the current user. The mask drops the owner
    // bits and leaves user, group and others, so an added right for group or others fails the
    // comparison.
    QCOMPARE(QFile::permissions(path) & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
}

void tst_profile::refusedWritesLeaveTheFile_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // Written as it is, this value would add a second header and a Width of its own to the file.
    QTest::newRow("line feed in value") << "Settings"_ba << "LastFile"_ba << "/a\n[Settings]\nWidth=9"_ba;
    QTest::newRow("CR in value") << "Settings"_ba << "LastFile"_ba << "/a\rb"_ba;
    QTest::newRow("NUL in value") << "Settings"_ba << "LastFile"_ba << bytes("a\0b");
    QTest::newRow("empty key") << "Settings"_ba << ""_ba << "1"_ba;
    QTest::newRow("empty section") << ""_ba << "Width"_ba << "1"_ba;
    // Reading splits at the first equals sign, so this line would come back as key a with the
    // value b=1.
    QTest::newRow("equals in key") << "Settings"_ba << "a=b"_ba << "1"_ba;
    // The line would be read as a comment, and the next row's key as a header, so neither value
    // could be found again.
    QTest::newRow("comment key") << "Settings"_ba << ";Width"_ba << "1"_ba;
    QTest::newRow("header key") << "Settings"_ba << "[Width"_ba << "1"_ba;
    // Reading trims blanks around a key, so the name with its blank would not survive a round
    // trip.
    QTest::newRow("blank around key") << "Settings"_ba << "Width "_ba << "1"_ba;
    QTest::newRow("] in section") << "Set]tings"_ba << "Width"_ba << "1"_ba;
}

void tst_profile::refusedWritesLeaveTheFile()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const QString path = dir.filePath(u"refused.ini"_s);
    const QByteArray old = "[Settings]\nWidth=1\nLastFile=/x\n"_ba;
    QVERIFY(writeBytes(path, old));
    QVERIFY(!WritePrivateProfileString(section, key, value, path));
    QCOMPARE(readBytes(path), old);
}

void tst_profile::failedWriteLeavesTheOldFile()
{
    // A file-size limit makes the write fail even for root, the way a full
    // disk would.
    const QString path = dir.filePath(u"full.ini"_s);
    const QByteArray old = "[Settings]\nWidth=1\n"_ba;
    QVERIFY(writeBytes(path, old));
    // The old content is 19 bytes and fits the limit. The new one needs 210 more for the LastFile
    // line, 229 in all, so writing it has to fail partway.
    FileSizeLimit limit(64);
    QVERIFY(limit.active());
    const bool ok = WritePrivateProfileString("Settings", "LastFile", QByteArray(200, 'p'), path);
    // The result is kept in ok and the limit lifted before it is checked, so that the test's own
    // output is not written under the limit.
    limit.lift();
    QVERIFY(!ok);
    QCOMPARE(readBytes(path), old);
    // A half-written temporary file must not stay behind, while the lock file may. The name filter
    // is needed because other slots leave files in the same directory.
    QCOMPARE(QDir(dir.path()).entryList({ u"full.ini*"_s }, QDir::Files | QDir::Hidden),
        (QStringList { u"full.ini"_s, u"full.ini.lock"_s }));
}

void tst_profile::specialFileIsNeitherReadNorReplaced()
{
    // A FIFO must not block the start-up, and a folder of that name gives
    // the default.
    const QString fifo = dir.filePath(u"fifo.ini"_s);
    // Opening a FIFO for reading normally waits until a writer opens it, and none does here. A
    // read that did not check the file type first would hang the test.
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QCOMPARE(get(fifo, "Settings", "Width", "d"), "d"_ba);
    QVERIFY(!WritePrivateProfileString("Settings", "Width", "1", fifo));
    const QString folder = dir.filePath(u"folder.ini"_s);
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(get(folder, "Settings", "Width", "d"), "d"_ba);
    QVERIFY(!WritePrivateProfileString("Settings", "Width", "1", folder));
    // Replacing by rename could remove an empty folder on some paths, so the test confirms that it
    // is still a folder.
    QVERIFY(QFileInfo(folder).isDir());
}

// Two instances writing at once: every key of both arrives, none is lost
// between one's read and the other's replace.
void tst_profile::twoWritersLoseNoKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillex.ini"_s);
    // QVERIFY returns from the lambda only: a failed write ends that writer's loop, and the other
    // thread runs on.
    auto writer = [&path](char who) {
        for (int i = 0; i < 200; ++i) {
            // The thread's letter comes before the number, giving a0 to a199 and b0 to b199. The
            // two writers thus share no key, and a missing one can only have been lost.
            const QByteArray key = who + QByteArray::number(i);
            QVERIFY(WritePrivateProfileString("Settings", key, "v" + key, path));
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    // Both threads are joined before the file is read, so the count below sees the final state.
    a.join();
    b.join();
    int found = 0;
    for (char who : { 'a', 'b' }) {
        for (int i = 0; i < 200; ++i) {
            const QByteArray key = who + QByteArray::number(i);
            // The comparison counts as 1 or 0. A key whose value was damaged is left out of the
            // count just as a missing one is.
            found += get(path, "Settings", key, "<lost>") == "v" + key;
        }
    }
    QCOMPARE(found, 400);
}

// The shutdown's keys go in one replace: two strips closing together leave
// one's keys or the other's, never a mixture; a key that cannot be written
// writes none of them.
void tst_profile::severalKeysAllOrNone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quillex.ini"_s);
    // Each call gives all three keys the same value, so any difference between them at the end
    // means that two calls were mixed.
    auto writer = [&path](const QByteArray& value) {
        for (int i = 0; i < 100; ++i)
            QVERIFY(platform::WritePrivateProfileStrings(
                "Settings", { { "Width", value }, { "Top", value }, { "Left", value } }, path));
    };
    std::thread a(writer, "1111");
    std::thread b(writer, "2222");
    a.join();
    b.join();
    // Either writer may finish last, so both values are accepted. The other two keys are then held
    // to whichever one Width has.
    const QByteArray width = get(path, "Settings", "Width", "d");
    QVERIFY(width == "1111" || width == "2222");
    QCOMPARE(get(path, "Settings", "Top", "d"), width);
    QCOMPARE(get(path, "Settings", "Left", "d"), width);

    const QByteArray before = readBytes(path);
    // LastFile is refused for its line feed. LastLine could be written on its own, but must be
    // held back with it, which the comparison of the whole file shows.
    QVERIFY(!platform::WritePrivateProfileStrings("Settings", { { "LastFile", "a\nb" }, { "LastLine", "3" } }, path));
    QCOMPARE(readBytes(path), before);
}

QTEST_GUILESS_MAIN(tst_profile)
#include "tst_profile.moc"
