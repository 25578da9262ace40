// ReadLines and WriteLines: the file format byte for byte, failures that
// leave the document and the file as they were, permissions kept.
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "fileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using mdlFunction::ReadLines;
using mdlFunction::WriteLines;

namespace {

const LineArray kTenLines { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s };



mode_t modeOf(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace

class tst_textFiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase();
    void readAndWriteBack_data();
    void readAndWriteBack();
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
};

void tst_textFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toLocal8Bit());
}

void tst_textFiles::readAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineArray>("lines");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("zero bytes") << QByteArray() << LineArray { QString() } << "\r\n"_ba;
    QTest::newRow("only CR LF") << "\r\n"_ba << LineArray { QString() } << "\r\n"_ba;
    QTest::newRow("only a lone CR") << "\r"_ba << LineArray { QString() } << "\r\n"_ba;
    QTest::newRow("no final line end") << "abc"_ba << LineArray { u"abc"_s } << "abc\r\n"_ba;
    QTest::newRow("empty last line") << "abc\r\n\r\n"_ba << LineArray { u"abc"_s, QString() } << "abc\r\n\r\n"_ba;
    QTest::newRow("lone CR ends a line") << "a\rb"_ba << LineArray { u"a"_s, u"b"_s } << "a\r\nb\r\n"_ba;
    QTest::newRow("final lone CR") << "a\r"_ba << LineArray { u"a"_s } << "a\r\n"_ba;
    QTest::newRow("lone LF stays in the line") << "a\nb"_ba << LineArray { u"a\nb"_s } << "a\nb\r\n"_ba;
    QTest::newRow("LF only file is one line") << "a\nb\n"_ba << LineArray { u"a\nb\n"_s } << "a\nb\n\r\n"_ba;
    QTest::newRow("LF CR") << "a\n\rb"_ba << LineArray { u"a\n"_s, u"b"_s } << "a\n\r\nb\r\n"_ba;
    QTest::newRow("CR CR LF") << "a\r\r\nb\r\n"_ba << LineArray { u"a"_s, QString(), u"b"_s } << "a\r\n\r\nb\r\n"_ba;
    QTest::newRow("three lines over ten")
        << "x\r\ny\r\nz\r\n"_ba << LineArray { u"x"_s, u"y"_s, u"z"_s } << "x\r\ny\r\nz\r\n"_ba;
    // 0x5C is the trail byte of 表: splitting and decoding must not see a
    // backslash there; half-width kana and NEC row 13 as they stand.
    QTest::newRow("Japanese") << "\x95\x5C\x8e\xa6\r\n\xb1\xb2\xb3 \x87\x40\r\n"_ba
                              << LineArray { u"表示"_s, u"ｱｲｳ ①"_s }
                              << "\x95\x5C\x8e\xa6\r\n\xb1\xb2\xb3 \x87\x40\r\n"_ba;
    QTest::newRow("lead byte cut off by the line end")
        << "a\x82\r\n\x82"_ba << LineArray { u"a"_s + QChar(0xDC82), QString(QChar(0xDC82)) } << "a\x82\r\n\x82\r\n"_ba;
    QTest::newRow("NUL and bad bytes survive")
        << "\0\x80\xFF\r\n"_ba << LineArray { QString(QChar(0)) + QChar(0xDC80) + QChar(0xDCFF) }
        << "\0\x80\xFF\r\n"_ba;
}

void tst_textFiles::readAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(LineArray, lines);
    QFETCH(QByteArray, written);

    const QString in = path(u"in.txt"_s);
    QVERIFY(writeBytes(in, bytes));
    LineArray got = kTenLines;
    const auto r = ReadLines(in, got);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(got, lines);

    const QString out = path(u"out.txt"_s);
    const auto w = WriteLines(out, got);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(out), written);
}

void tst_textFiles::write_data()
{
    QTest::addColumn<LineArray>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<LineArray>("readBack");

    QTest::newRow("one empty line") << LineArray { QString() } << "\r\n"_ba << LineArray { QString() };
    QTest::newRow("a CR inside a line comes back as two lines")
        << LineArray { u"a\rb"_s } << "a\rb\r\n"_ba << LineArray { u"a"_s, u"b"_s };
    QTest::newRow("JIS symbols and characters CP932 lacks")
        << LineArray { u"〜−‖—¢£¬"_s, u"한😀"_s }
        << "\x81\x60\x81\x7C\x81\x61\x81\x5C\x81\x91\x81\x92\x81\xCA\r\n??\r\n"_ba
        << LineArray { u"～－∥―￠￡￢"_s, u"??"_s };
    QTest::newRow("null strings are empty lines") << LineArray { QString(), u"x"_s, QString() } << "\r\nx\r\n\r\n"_ba
                                                  << LineArray { QString(), u"x"_s, QString() };

    // Longer than the buffer lines are encoded in, between short ones.
    const QString longLine(700000, QChar(0x3042));
    QByteArray longBytes;
    for (int k = 0; k < 700000; ++k)
        longBytes += "\x82\xA0";
    QTest::newRow("lines across several buffer fills") << LineArray(200000, u"行abc"_s)
                                                       << "\x8d\x73"
                                                          "abc\r\n"_ba.repeated(200000)
                                                       << LineArray(200000, u"行abc"_s);
    QTest::newRow("a line longer than the write buffer")
        << LineArray { u"a"_s, longLine, u"b"_s } << "a\r\n"_ba + longBytes + "\r\nb\r\n"_ba
        << LineArray { u"a"_s, longLine, u"b"_s };
}

void tst_textFiles::write()
{
    QFETCH(LineArray, lines);
    QFETCH(QByteArray, bytes);
    QFETCH(LineArray, readBack);

    const QString file = path(u"w.txt"_s);
    QVERIFY(writeBytes(file, "a much longer old content that must be replaced entirely\r\n"_ba));
    const auto w = WriteLines(file, lines);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(file), bytes);
    LineArray got;
    QVERIFY(ReadLines(file, got).ok);
    QCOMPARE(got, readBack);
}

void tst_textFiles::readFailures_data()
{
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
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    if (file == u"unreadable.txt"_s && isRoot())
        QSKIP("root reads any file");
    if (file == u"pipe"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path(file)).constData(), 0600), 0);

    LineArray lines = kTenLines;
    const auto r = ReadLines(file.startsWith(u'/') ? file : path(file), lines);
    QVERIFY(!r.ok);
    QVERIFY(!r.reason.isEmpty());
    QCOMPARE(lines, kTenLines);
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
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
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

    LineArray lines(5000, u"日本語のテキスト and ASCII"_s);
    FileSizeLimit limit(4096);
    QVERIFY(limit.active());
    const auto w = WriteLines(target, lines);
    limit.lift();

    QVERIFY(!w.ok);
    QVERIFY(!w.reason.isEmpty());
    QCOMPARE(readBytes(target), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"big.txt"_s });
}

void tst_textFiles::permissionsKept_data()
{
    QTest::addColumn<int>("mode");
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
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto w = WriteLines(file, LineArray { u"new"_s });
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(w.ok, qPrintable(w.reason));
    QCOMPARE(readBytes(file), "new\r\n"_ba);
}

QTEST_GUILESS_MAIN(tst_textFiles)
#include "tst_textFiles.moc"
