// GetIni and WriteIni on the settings file in a temporary XDG_CONFIG_HOME:
// where the file lives, CP932 on disk, the 255-byte cut, empty values.
#include "core/mdlFunction.h"
#include "fileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using mdlFunction::GetIni;
using mdlFunction::SettingsPath;
using mdlFunction::WriteIni;

namespace {



} // namespace

// Checks settings read and written through GetIni and WriteIni, mostly against the exact bytes on
// disk. HOME is redirected once and init gives each data row its own XDG_CONFIG_HOME, so
// SettingsPath must be called inside the test, after init has run. Tests that change the variable
// themselves rely on init to set it again for the next one.
class tst_settings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void settingsPath_data();
    void settingsPath();
    void missingFileGivesDefaults();
    void firstWriteCreatesFolderFileAndSection();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void readCutTo255Bytes_data();
    void readCutTo255Bytes();
    void emptyValueIsNotTheDefault();
    void valueEndsAtNul();
    void unwritableReportsFalse();

private:
    // Shared by the tests, so the folders made in it need different names.
    QTemporaryDir dir;
    // The configuration folder of the running test; init only names it and does not create it.
    QString config;
};

void tst_settings::initTestCase()
{
    QVERIFY(dir.isValid());
    // Settings fall back to .config under HOME when XDG_CONFIG_HOME is not usable, so HOME must
    // not be the user's own.
    qputenv("HOME", QFile::encodeName(dir.filePath(u"home"_s)));
}

void tst_settings::init()
{
    // A fresh, not yet existing configuration folder for each test.
    static int n = 0;
    // Two levels deep, such as config1/sub, so the first write has to make the parent folder as
    // well. The counter goes up for each data row.
    config = dir.filePath(u"config%1/sub"_s.arg(++n));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
}

// A null array means the variable is unset and an empty one that it is set to nothing; both must
// lead to HOME. The /SET prefix stands for a folder whose real path is known only at run time.
void tst_settings::settingsPath_data()
{
    QTest::addColumn<QByteArray>("xdg"); // null: unset
    QTest::addColumn<QString>("expected"); // relative to the temporary folder
    QTest::newRow("set") << "/SET"_ba << u"/SET/Quillex.ini"_s;
    QTest::newRow("unset") << QByteArray() << u"home/.config/Quillex.ini"_s;
    QTest::newRow("empty") << ""_ba << u"home/.config/Quillex.ini"_s;
    QTest::newRow("relative is ignored") << "rel/conf"_ba << u"home/.config/Quillex.ini"_s;
}

void tst_settings::settingsPath()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else if (xdg.startsWith('/'))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"set"_s)));
    else
        qputenv("XDG_CONFIG_HOME", xdg);
    // mid(4) drops the four characters of /SET, which leaves /Quillex.ini to be put after the real
    // folder.
    if (expected.startsWith(u"/SET"))
        expected = dir.filePath(u"set"_s) + expected.mid(4);
    else
        expected = dir.filePath(expected);
    QCOMPARE(SettingsPath(), expected);
}

// Reading must not leave anything behind: the folder still does not exist after both calls.
void tst_settings::missingFileGivesDefaults()
{
    QCOMPARE(GetIni(SettingsPath(), u"Settings"_s, u"Window"_s, u"0"_s), u"0"_s);
    QCOMPARE(GetIni(SettingsPath(), u"Settings"_s, u"LastFile"_s, QString()), QString());
    QVERIFY(!QDir(config).exists());
}

void tst_settings::firstWriteCreatesFolderFileAndSection()
{
    const QString path = SettingsPath();
    const QStringList keys{u"Width"_s, u"Top"_s, u"Left"_s, u"Window"_s, u"ForeColor"_s, u"BackColor"_s,
                           u"UDKey"_s};
    const QStringList values{u"5370"_s, u"-120"_s, u"1234.5"_s, u"1"_s, u"3"_s, u"2"_s, u"1"_s};
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(WriteIni(path, u"Settings"_s, keys[i], values[i]));
    // The section header comes first, then the keys in the order they were written, each line
    // ended by a bare line feed.
    QCOMPARE(readBytes(path), "[Settings]\nWidth=5370\nTop=-120\nLeft=1234.5\nWindow=1\nForeColor=3\n"
                              "BackColor=2\nUDKey=1\n"_ba);
    // The default d is none of the values, so a key that was not found cannot pass.
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(GetIni(path, u"Settings"_s, keys[i], u"d"_s), values[i]);
    // A second shutdown changes only the values.
    QVERIFY(WriteIni(path, u"Settings"_s, u"Width"_s, u"6000"_s));
    QCOMPARE(GetIni(path, u"Settings"_s, u"Width"_s, u"d"_s), u"6000"_s);
    QCOMPARE(GetIni(path, u"Settings"_s, u"Top"_s, u"d"_s), u"-120"_s);
}

void tst_settings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("onDisk");
    // 表 and ソ end in the byte of a backslash.
    QTest::newRow("Japanese path") << u"/home/u/メモ/表ソ.txt"_s
                                   << "/home/u/\x83\x81\x83\x82/\x95\x5C\x83\x5C.txt"_ba;
    QTest::newRow("half-width kana") << u"ｱｲ"_s << "\xB1\xB2"_ba;
    // A byte that does not decode is held as 0xDC00 plus the byte, here 0xDC00 + 0x80, and must be
    // written back as that one byte.
    QTest::newRow("bad byte kept") << QString(QChar(0xDC80)) << "\x80"_ba;
    // The value is split off at the first equals sign only, and neither quotes nor a semicolon
    // inside it are treated specially.
    QTest::newRow("equals and quotes") << u"/a=\"b\"; c"_s << "/a=\"b\"; c"_ba;
}

void tst_settings::valuesRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, onDisk);
    const QString path = SettingsPath();
    QVERIFY(WriteIni(path, u"Settings"_s, u"LastFile"_s, value));
    QCOMPARE(readBytes(path), "[Settings]\nLastFile=" + onDisk + "\n");
    QCOMPARE(GetIni(path, u"Settings"_s, u"LastFile"_s, QString()), value);
}

// The limit counts CP932 bytes, not characters. 127 double-byte characters take 254 bytes and the
// 128th would be cut in half, so it is dropped whole; with one single byte in front, 1 + 254 fills
// the 255 exactly.
void tst_settings::readCutTo255Bytes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read");
    QTest::newRow("300 single-byte") << QString(300, u'a') << QString(255, u'a');
    QTest::newRow("200 double-byte") << QString(200, u'表') << QString(127, u'表');
    QTest::newRow("one byte, then double-byte") << u"a"_s + QString(200, u'あ') << u"a"_s + QString(127, u'あ');
}

void tst_settings::readCutTo255Bytes()
{
    QFETCH(QString, value);
    QFETCH(QString, read);
    const QString path = SettingsPath();
    QVERIFY(WriteIni(path, u"Settings"_s, u"LastFile"_s, value));
    QCOMPARE(GetIni(path, u"Settings"_s, u"LastFile"_s, QString()), read);
    // The default is cut the same way.
    QCOMPARE(GetIni(path, u"Settings"_s, u"Missing"_s, value), read);
}

// Width is present with nothing after the equals sign and reads as empty; Top is absent and gives
// the default.
void tst_settings::emptyValueIsNotTheDefault()
{
    const QString path = SettingsPath();
    QVERIFY(WriteIni(path, u"Settings"_s, u"Width"_s, QString()));
    QCOMPARE(GetIni(path, u"Settings"_s, u"Width"_s, u"5370"_s), QString());
    QCOMPARE(GetIni(path, u"Settings"_s, u"Top"_s, u"0"_s), u"0"_s);
}

void tst_settings::valueEndsAtNul()
{
    const QString path = SettingsPath();
    // The file is written directly here, without WriteIni, which would have made the folder.
    QVERIFY(QDir().mkpath(config));
    // Split so that the zero is not read together with 34 as one octal escape. sizeof less 1 keeps
    // the zero inside and drops only the terminator.
    static const char content[] = "[Settings]\nWidth=12\0" "34\n";
    QVERIFY(writeBytes(path, QByteArray(content, sizeof content - 1)));
    QCOMPARE(GetIni(path, u"Settings"_s, u"Width"_s, u"d"_s), u"12"_s);
}

void tst_settings::unwritableReportsFalse()
{
    // The configuration folder would have to be made inside a regular file.
    const QString blocker = dir.filePath(u"blocker"_s);
    QVERIFY(writeBytes(blocker, "x"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + u"/conf"_s));
    QVERIFY(!WriteIni(SettingsPath(), u"Settings"_s, u"Width"_s, u"1"_s));
    QCOMPARE(GetIni(SettingsPath(), u"Settings"_s, u"Width"_s, u"d"_s), u"d"_s);
    QCOMPARE(readBytes(blocker), "x"_ba);
}

// No window is involved, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
