// Faults around the user's text: saves that cannot be written, files that go
// away before Reopen, settings that are damaged or cannot be written, the
// desktop ending the program, and paths handed to the text editor. Each case
// checks the file on disk byte for byte, that the document is as it was, and
// that the strip still takes keys.
#include "core/documentCommands.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "killedSaves.h"
#include "menu/frmLine.h"
#include "menu/frmMenu.h"
#include "platform/base/commandLine.h"
#include "platform/base/cp932.h"
#include "platform/base/stateFolder.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/sessionEnd.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "support/documentFixture.h"
#include "support/saveSteps.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
namespace MessageBoxScript = platform::MessageBoxScript;
namespace FileDialogScript = platform::FileDialogScript;

namespace {

constexpr int kStop = platform::MB_OK | platform::MB_ICONSTOP;

struct Document {
    LineArray lines;
    int line = 0;
    QString name;
    Flag changed = kFalse;
    bool operator==(const Document&) const = default;
};

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Makes path unwritable for this process: permissions for a user, the
// immutable attribute for the superuser, whom permissions do not bind.
bool makeUnwritable(const QString& path, bool folder)
{
    if (::geteuid() != 0) {
        return QFile::setPermissions(path, folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
    }
    return setImmutable(path, true);
}

void makeWritable(const QString& path)
{
    if (::geteuid() == 0)
        setImmutable(path, false);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// For the superuser, permission checks of open() are skipped by two
// capabilities; taking them out of the effective set (and back) lets a test
// see what a user sees. They stay in the permitted set, so this is reversible.
bool setDacOverride(bool on)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
        if (on)
            data[cap / 32].effective |= 1u << (cap % 32);
        else
            data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A small file system that fills up: a tmpfs where this process may mount
// one (in a mount namespace of its own when it can have one), otherwise a
// file size limit with SIGXFSZ ignored, which fails writes the same way.
class FullFileSystem {
public:
    explicit FullFileSystem(const QString& dir)
        : m_dir(dir)
    {
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) == 0)
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            m_mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=64k,nr_inodes=64")
                == 0;
        }
    }
    ~FullFileSystem()
    {
        lift();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // With a tmpfs nothing is needed; otherwise writes stop beyond bytes.
    void limit(rlim_t bytes)
    {
        if (!m_mounted)
            m_limit.emplace(bytes);
    }
    void lift() { m_limit.reset(); }

private:
    QString m_dir;
    bool m_mounted = false;
    std::optional<FileSizeLimit> m_limit;
};

} // namespace

class tst_faults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void unwritableSave_data();
    void unwritableSave();
    void fullDiskDirectWrite();
    void unreadableReopen_data();
    void unreadableReopen();
    void unreadableAtStart();
    void settingsFolderNotWritable();
    void damagedSettings_data();
    void damagedSettings();
    void nameCannotWriteSettings();
    void editorTakesPathAsOneArgument_data();
    void editorTakesPathAsOneArgument();
    void typingSurvivesASaveEndedAtEveryStep_data();
    void typingSurvivesASaveEndedAtEveryStep();
    void typingSurvivesRandomKills_data();
    void typingSurvivesRandomKills();
    void saveEndedAtEveryStep_data();
    void saveEndedAtEveryStep();
    void killWhileSaving();
    void sigtermAsksToSave();
    void sigtermDuringDialog_data();
    void sigtermDuringDialog();

private:
    QString path(const QString& name) const { return m_dir->path() + u'/' + name; }
    Document document() const;
    void editDocument(const QString& file);
    void verifyResponsive();
    void watchCloses();
    void verifyCancelledClose(const QString& file, const Document& doc);

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_form;
    QStringList m_undo; // paths to make writable again
    int m_closes = 0; // closes asked by termination requests
};

void tst_faults::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // Journals of this run only: one left by an earlier run would be offered
    // back by the start-up tests.
    qputenv("XDG_STATE_HOME", m_config.filePath(u"state"_s).toLocal8Bit());
    m_form = std::make_unique<frmMain>();
    m_form->show();
}

void tst_faults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    freshDocument();
}

void tst_faults::cleanup()
{
    setDacOverride(true);
    for (const QString& p : std::as_const(m_undo))
        makeWritable(p);
    m_undo.clear();
    // Each test's edits end with it, as they would with the program.
    recoveryJournal::Remove();
    m_dir.reset();
}

void tst_faults::cleanupTestCase()
{
    frmMenu::Unload();
    m_form.reset();
    MessageBoxScript::reset();
    FileDialogScript::reset();
}

Document tst_faults::document() const
{
    LineArray lines = vntLines;
    lines[intLine] = m_form->txtMain->Text();
    return { lines, intLine, strFileName, blnChanged };
}

// A three-line document titled file, its middle line edited in the box.
void tst_faults::editDocument(const QString& file)
{
    vntLines = LineArray { u"一行目"_s, u"second"_s, u"三"_s };
    SetFileName(file);
    intLine = 1;
    ShowLine(vntLines[1]);
    ShowLineNumber();
    m_form->txtMain->setFocus();
    m_form->txtMain->setSelStart(6);
    QTest::keyClicks(m_form->txtMain, u"!"_s);
    QCOMPARE(m_form->txtMain->Text(), u"second!"_s);
    QCOMPARE(blnChanged, kTrue);
}

// The strip still takes a key and the document still counts it.
void tst_faults::verifyResponsive()
{
    const QString before = m_form->txtMain->Text();
    m_form->txtMain->setSelStart(int(before.size()));
    QTest::keyClick(m_form->txtMain, Qt::Key_Z);
    QCOMPARE(m_form->txtMain->Text(), before + u'z');
    QCOMPARE(blnChanged, kTrue);
}

// Termination requests close the strip; m_closes counts them.
void tst_faults::watchCloses()
{
    m_closes = 0;
    platform::watchSessionEnd([this] {
        ++m_closes;
        return m_form->close();
    });
}

// After a request whose save question was answered Cancel: that one question,
// and the program, the document and file (holding "old") as they were.
void tst_faults::verifyCancelledClose(const QString& file, const Document& doc)
{
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text, u"現在の内容を "_s + file + u" に上書きしますか？"_s);
    QVERIFY(m_form->isVisible());
    QCOMPARE(document(), doc);
    QCOMPARE(readBytes(file), QByteArray("old\r\n"));
    verifyResponsive();
}

void tst_faults::unwritableSave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << u"readonly"_s;
    QTest::newRow("folder no longer exists") << u"gone"_s;
    QTest::newRow("path is a folder") << u"folder"_s;
    QTest::newRow("full file system") << u"full"_s;
}

void tst_faults::unwritableSave()
{
    QFETCH(QString, kind);
    const QByteArray old = "old line\r\n\x8c\xc3\x82\xa2\r\n";
    QString folder = m_dir->path();
    QString target = path(u"a.txt"_s);
    std::unique_ptr<FullFileSystem> full;

    if (kind == u"gone") {
        QVERIFY(QDir().mkpath(path(u"sub"_s)));
        target = path(u"sub/a.txt"_s);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(target));
        QVERIFY(writeBytes(target + u"/inside"_s, old));
    } else if (kind == u"full") {
        folder = path(u"small"_s);
        QVERIFY(QDir().mkpath(folder));
        full = std::make_unique<FullFileSystem>(folder);
        target = folder + u"/a.txt"_s;
        QVERIFY(writeBytes(target, old));
        qInfo("full file system: %s", full->mounted() ? "a 64 KiB tmpfs" : "a 4 KiB file size limit (no mount)");
    } else {
        QVERIFY(writeBytes(target, old));
        if (!makeUnwritable(target, false))
            QSKIP("this file system cannot make a file unwritable for the superuser");
        m_undo << target;
    }

    editDocument(target);
    // Much more than the small file system holds.
    vntLines += LineArray(3000, QString(100, u'x'));
    if (kind == u"gone")
        QVERIFY(QDir(path(u"sub"_s)).removeRecursively());
    const QStringList before = entries(folder);
    const Document doc = document();

    if (full)
        full->limit(4096);
    frmMenu::instance()->mnuMenuSaveClick();
    if (full)
        full->lift();

    QCOMPARE(document(), doc);
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].style, kStop);
    QVERIFY2(MessageBoxScript::shown()[0].text.contains(target), qPrintable(MessageBoxScript::shown()[0].text));
    if (kind == u"folder")
        QCOMPARE(readBytes(target + u"/inside"_s), old);
    else if (kind != u"gone")
        QCOMPARE(readBytes(target), old);
    else
        QVERIFY(!QFileInfo::exists(path(u"sub"_s)));
    QCOMPARE(entries(folder), before); // no temporary file left behind
    verifyResponsive();
}

// A folder that cannot take a temporary file makes the save write in place;
// when the disk fills up in the middle, the old text must still be there.
void tst_faults::fullDiskDirectWrite()
{
    const QString folder = path(u"small"_s);
    QVERIFY(QDir().mkpath(folder));
    FullFileSystem full(folder);
    const QString target = folder + u"/a.txt"_s;
    const QByteArray old = "old line\r\n";
    QVERIFY(writeBytes(target, old));
    const bool root = ::geteuid() == 0;
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    m_undo << folder;
    if (root && !setDacOverride(false))
        QSKIP("cannot take the superuser's permission override away");

    editDocument(target);
    vntLines += LineArray(3000, QString(100, u'x'));
    const Document doc = document();
    full.limit(4096);
    frmMenu::instance()->mnuMenuSaveClick();
    full.lift();
    if (root)
        setDacOverride(true);

    QCOMPARE(document(), doc);
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].style, kStop);
    QCOMPARE(readBytes(target), old);
    verifyResponsive();
}

void tst_faults::unreadableReopen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file vanished") << u"gone"_s;
    QTest::newRow("file lost its permissions") << u"noperm"_s;
}

void tst_faults::unreadableReopen()
{
    QFETCH(QString, kind);
    const QString file = path(u"a.txt"_s);
    const QByteArray bytes = "a1\r\na2\r\na3\r\n";
    QVERIFY(writeBytes(file, bytes));
    SetFileName(file);
    OpenFile();
    QCOMPARE(vntLines.size(), 3);
    editDocument(file);
    const Document doc = document();

    if (kind == u"gone") {
        QVERIFY(QFile::remove(file));
    } else {
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        m_undo << file;
        if (::geteuid() == 0 && !setDacOverride(false))
            QSKIP("cannot take the superuser's permission override away");
    }
    MessageBoxScript::answer(platform::IDYES);
    frmMenu::instance()->mnuMenuReopen_Click();
    setDacOverride(true);

    QCOMPARE(document(), doc);
    QCOMPARE(MessageBoxScript::shown().size(), 2);
    QCOMPARE(MessageBoxScript::shown()[1].style, kStop);
    QVERIFY(MessageBoxScript::shown()[1].text.contains(file));
    if (kind == u"noperm") {
        makeWritable(file);
        QCOMPARE(readBytes(file), bytes);
    }
    verifyResponsive();
}

// A file named on the command line that exists but cannot be read leaves the
// document untitled, so the first Save asks for a name instead of writing the
// empty document over the file.
void tst_faults::unreadableAtStart()
{
    const QString file = path(u"secret.txt"_s);
    const QByteArray bytes = "keep\r\nme\r\n";
    QVERIFY(writeBytes(file, bytes));
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
    m_undo << file;
    if (::geteuid() == 0 && !setDacOverride(false))
        QSKIP("cannot take the superuser's permission override away");
    platform::TrayScript::enable(true);
    platform::setCommandForTests(file);
    m_form->Form_Load();
    setDacOverride(true);
    platform::setCommandForTests(std::nullopt);

    QVERIFY(strFileName.isEmpty());
    QCOMPARE(vntLines, LineArray { QString() });
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].style, kStop);
    const QStringList lines = MessageBoxScript::shown()[0].text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], file + u" を開けませんでした。"_s);
    QVERIFY(!lines[1].trimmed().isEmpty()); // the system's reason

    FileDialogScript::cancel();
    frmMenu::instance()->mnuMenuSaveClick();
    QCOMPARE(FileDialogScript::requests().size(), 1);
    makeWritable(file);
    QCOMPARE(readBytes(file), bytes);
    m_form->objIconTray.reset();
    platform::TrayScript::reset();
}

// Settings that cannot be kept are not noticed: the save itself succeeds.
void tst_faults::settingsFolderNotWritable()
{
    const QString config = path(u"config"_s);
    QVERIFY(QDir().mkpath(config));
    const QByteArray settings = "[Settings]\r\nLastFile=/elsewhere.txt\r\nLastLine=7\r\n";
    QVERIFY(writeBytes(config + u"/Quillex.ini"_s, settings));
    QVERIFY(makeUnwritable(config + u"/Quillex.ini"_s, false));
    m_undo << config + u"/Quillex.ini"_s;
    if (!makeUnwritable(config, true))
        QSKIP("this file system cannot make a folder unwritable for the superuser");
    m_undo << config;
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());

    const QString file = path(u"a.txt"_s);
    editDocument(file);
    frmMenu::instance()->mnuMenuSaveClick();
    QCOMPARE(blnChanged, kFalse);
    QCOMPARE(strFileName, file);
    QCOMPARE(readBytes(file), QByteArray("\x88\xea\x8d\x73\x96\xda\r\nsecond!\r\n\x8e\x4f\r\n"));
    QVERIFY(MessageBoxScript::shown().isEmpty());

    Flag cancel = kFalse;
    m_form->Form_Unload(cancel);
    QCOMPARE(cancel, kFalse);
    QCOMPARE(readBytes(config + u"/Quillex.ini"_s), settings);
    QCOMPARE(entries(config), QStringList { u"Quillex.ini"_s });
    m_form->Form_Load();
    verifyResponsive();
}

void tst_faults::damagedSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("binary junk") << junk;
    QTest::newRow("one 10 MB line") << "[Settings]\r\nWindow=" + QByteArray(10 * 1024 * 1024, '2');
    QTest::newRow("duplicate sections and keys")
        << QByteArray("[Settings]\r\nWindow=1\r\nWindow=2\r\n[settings]\r\nForeColor=3\r\n[Settings]\r\n"
                      "Window=0\r\nUDKey=1\r\nUDKey=0\r\n");
}

// A damaged settings file gives defaults (or its first readable values), never
// a failed start, and writing the settings keeps every byte it does not set.
void tst_faults::damagedSettings()
{
    QFETCH(QByteArray, content);
    const QString settings = mdlFunction::SettingsPath();
    QVERIFY(writeBytes(settings, content));

    Flag cancel = kFalse;
    m_form->Form_Unload(cancel);
    QCOMPARE(cancel, kFalse);
    QVERIFY(writeBytes(settings, content));
    m_form->Form_Load();
    const QString window = mdlFunction::GetIni(settings, u"Settings"_s, u"Window"_s, u"0"_s);
    QVERIFY(window.toUtf8().size() <= 255);
    frmMenu* menu = frmMenu::instance();
    int marked = 0;
    for (QAction* a : menu->mnuMenuWindowSub)
        marked += a->isChecked() ? 1 : 0;
    QCOMPARE(marked, 1);

    const QString file = path(u"a.txt"_s);
    editDocument(file);
    frmMenu::instance()->mnuMenuSaveClick();
    QCOMPARE(blnChanged, kFalse);
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, QString()), file);
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastLine"_s, QString()), u"1"_s);
    const QByteArray after = readBytes(settings);
    if (content.size() > 1024 * 1024)
        QVERIFY(after.contains(content.mid(12)));
    else if (!content.startsWith("[Settings]"))
        QVERIFY(after.startsWith(content));
    verifyResponsive();
}

// A saved file's name goes into the settings as a value: line breaks in it
// must not add keys or sections of their own.
void tst_faults::nameCannotWriteSettings()
{
    const QString file = path(u"x\r\n[Settings]\nUDKey=1\rWindow=2\n.txt"_s);
    editDocument(file);
    frmMenu::instance()->mnuMenuSaveClick();
    QCOMPARE(blnChanged, kFalse);
    QCOMPARE(readBytes(file), QByteArray("\x88\xea\x8d\x73\x96\xda\r\nsecond!\r\n\x8e\x4f\r\n"));
    const QString settings = mdlFunction::SettingsPath();
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"UDKey"_s, u"none"_s), u"none"_s);
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"Window"_s, u"none"_s), u"none"_s);
    const QString last = mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, u"none"_s);
    QVERIFY2(last == u"none"_s || last == file, qPrintable(last));
}

void tst_faults::editorTakesPathAsOneArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << u"my notes  2.txt"_s;
    QTest::newRow("quotes") << u"it's \"quoted\".txt"_s;
    QTest::newRow("command substitution") << u"$(touch pwned) `touch pwned2`.txt"_s;
    QTest::newRow("newline") << u"two\nlines.txt"_s;
    QTest::newRow("leading dash") << u"-rf.txt"_s;
    QTest::newRow("not in CP932") << u"naïve ☃ 😀.txt"_s;
    QTest::newRow("semicolon and pipe") << u"a;b|c&d>e.txt"_s;
}

// A fake editor first on PATH records its arguments; the path must arrive as
// one argument, unchanged, and nothing in it may run.
void tst_faults::editorTakesPathAsOneArgument()
{
    QFETCH(QString, name);
    const QString bin = path(u"bin"_s);
    const QString record = path(u"argv"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString script = bin + u"/gnome-text-editor"_s;
    QVERIFY(writeBytes(script,
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QUILLEX_ARGV.tmp\"\n"
        "/bin/mv \"$QUILLEX_ARGV.tmp\" \"$QUILLEX_ARGV\"\n"));
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("QUILLEX_ARGV", QFile::encodeName(record));
    const QString file = path(name);
    QVERIFY(writeBytes(file, "x\r\n"));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());

    platform::StartTextEditor(file, u"CP932"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 10000);
    QDir::setCurrent(cwd);
    // A relative name is made a path, so a leading "-" is never an option.
    const std::optional<platform::Launch> relative = platform::textEditorLaunch(name, u"CP932"_s);
    qputenv("PATH", oldPath);
    QVERIFY(relative);
    QCOMPARE(relative->program, script);
    QCOMPARE(relative->arguments, QStringList { u"./"_s + name });

    QByteArray args = readBytes(record);
    QVERIFY(args.endsWith('\0'));
    args.chop(1);
    QCOMPARE(args.split('\0'), QList<QByteArray> { QFile::encodeName(file) });
    QVERIFY(!QFileInfo::exists(path(u"pwned"_s)));
    QVERIFY(!QFileInfo::exists(path(u"pwned2"_s)));
}

void tst_faults::saveEndedAtEveryStep_data()
{
    QTest::addColumn<bool>("fileInPlace"); // its folder takes no new file
    QTest::addColumn<bool>("settingsInPlace");
    QTest::newRow("both renamed") << false << false;
    QTest::newRow("the file in place") << true << false;
    QTest::newRow("the file and the settings in place") << true << true;
}

// Save ended after each step of the file's and then the settings' write (a
// child of this binary that ends itself there): each file is old or new
// whole, or its old text is whole in the backup the next start offers.
void tst_faults::saveEndedAtEveryStep()
{
    QFETCH(bool, fileInPlace);
    QFETCH(bool, settingsInPlace);
    QByteArray old;
    QByteArray text;
    for (int i = 0; i < 30'000; ++i) {
        old += QByteArray(100, 'o') + "\r\n";
        if (i < 25'000) // in 1 MiB pieces: three writes
            text += QByteArray::number(i).rightJustified(100, 'n') + "\r\n";
    }
    const QByteArray oldSettings = "[Settings]\r\nLastFile=/elsewhere.txt\r\nLastLine=7\r\n";
    const QString target = path(u"a.txt"_s);
    const QString textFile = m_config.filePath(u"text.txt"_s);
    const QString settings = mdlFunction::SettingsPath();
    QVERIFY(writeBytes(textFile, text));
    QVERIFY(platform::makeStateFolder());
    QByteArray newSettings;

    auto prepare = [&] {
        for (const QString& p : std::as_const(m_undo))
            makeWritable(p);
        m_undo.clear();
        QVERIFY(writeBytes(target, old));
        QVERIFY(writeBytes(settings, oldSettings));
        for (const platform::SaveBackup& b : platform::saveBackups())
            QFile::remove(b.backupFile);
        if (fileInPlace) {
            QVERIFY(makeUnwritable(m_dir->path(), true));
            m_undo << m_dir->path();
        }
        if (settingsInPlace) {
            QVERIFY(makeUnwritable(m_config.path(), true));
            m_undo << m_config.path();
        }
    };
    int whole = 0;
    int fromBackup = 0;
    int damaged = 0;
    // One file after a step: whole, or its old text whole in a backup.
    auto verify = [&](const QString& file, const QByteArray& before, const QByteArray& after,
                      const QList<platform::SaveBackup>& left, const QString& step) {
        const QByteArray now = readBytes(file);
        if (now == before || now == after) {
            ++whole;
            return;
        }
        for (const platform::SaveBackup& b : left) {
            if (b.target == file && b.content == before) {
                ++fromBackup;
                return;
            }
        }
        ++damaged;
        qWarning("after %s, %s holds %lld bytes and no backup its old text", qPrintable(step), qPrintable(file),
            qint64(now.size()));
    };
    auto check = [&](int n, const QString& step) {
        if (n == 0) {
            QCOMPARE(readBytes(target), text);
            newSettings = readBytes(settings);
            QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, QString()), target);
            QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastLine"_s, QString()), u"1"_s);
            return;
        }
        const QList<platform::SaveBackup> left = platform::saveBackups();
        verify(target, old, text, left, step);
        verify(settings, oldSettings, newSettings, left, step);
    };
    const QStringList steps = saveSteps::walk({ u"--save-command"_s, target, textFile }, prepare, check);
    QVERIFY(!steps.isEmpty());
    qInfo("%d steps (%s): %d whole files, %d old texts whole in a backup, %d damaged", int(steps.size()),
        qPrintable(steps.join(u", "_s)), whole, fromBackup, damaged);
    QCOMPARE(damaged, 0);
    QCOMPARE(steps.count(u"rename"_s), int(!fileInPlace) + int(!settingsInPlace));
    QCOMPARE(steps.count(u"truncate"_s), int(fileInPlace) + int(settingsInPlace));
    for (const platform::SaveBackup& b : platform::saveBackups())
        QFile::remove(b.backupFile);
}

void tst_faults::typingSurvivesASaveEndedAtEveryStep_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("renamed") << u"renamed"_s;
    QTest::newRow("in place, the folder takes no new file") << u"folder"_s;
    QTest::newRow("in place, a second hard link") << u"link"_s;
}

// Typing journalled, then a Save that ends after each of its steps: the
// next start, every question answered by its default, leaves the typed text
// in the file or in the document (changed, titled), and the file whole: old
// or new, never cut without its backup.
void tst_faults::typingSurvivesASaveEndedAtEveryStep()
{
    QFETCH(QString, path);
    QByteArray old;
    for (int i = 0; i < 20'000; ++i)
        old += QByteArray::number(i).rightJustified(60, 'o') + "\r\n";
    const QByteArray typed = "x" + old;
    LineArray typedLines;
    QVERIFY(mdlFunction::SplitLines(typed, typedLines));
    const QString target = this->path(u"a.txt"_s);
    const QString state = platform::stateFolder();
    auto clearState = [&] {
        for (const QString& name : QDir(state).entryList({ u"journal-*"_s, u"save-*"_s }, QDir::Files))
            QFile::remove(state + u'/' + name);
    };
    auto prepare = [&] {
        for (const QString& p : std::as_const(m_undo))
            makeWritable(p);
        m_undo.clear();
        QFile::remove(this->path(u"link.txt"_s));
        QVERIFY(writeBytes(target, old));
        clearState();
        if (path == u"folder") {
            QVERIFY(makeUnwritable(m_dir->path(), true));
            m_undo << m_dir->path();
        } else if (path == u"link") {
            QVERIFY(
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(this->path(u"link.txt"_s)).constData())
                == 0);
        }
    };
    int lost = 0;
    int cut = 0;
    int inFile = 0;
    int inDocument = 0;
    auto check = [&](int n, const QString& step) {
        if (n == 0) {
            QCOMPARE(readBytes(target), typed);
            return;
        }
        freshDocument();
        MessageBoxScript::answer(platform::IDYES); // a backup: put the file right
        MessageBoxScript::answer(platform::IDYES); // the journal: show its text
        OfferSaveBackups();
        const QByteArray now = readBytes(target);
        WriteBack();
        if (now != old && now != typed) {
            ++cut;
            qWarning("after %s the file is cut (%lld bytes)", qPrintable(step), qint64(now.size()));
        }
        if (now == typed)
            ++inFile;
        else if (blnChanged == kTrue && strFileName == target && vntLines == typedLines)
            ++inDocument;
        else {
            ++lost;
            qWarning("after %s the typing is lost", qPrintable(step));
        }
        recoveryJournal::Remove();
        clearState();
    };
    const QStringList steps = saveSteps::walk({ u"--typed-save"_s, target }, prepare, check);
    QVERIFY(!steps.isEmpty());
    qInfo("%d steps (%s): typing in the file %d, in the document %d, lost %d; files cut %d", int(steps.size()),
        qPrintable(steps.join(u", "_s)), inFile, inDocument, lost, cut);
    QCOMPARE(lost, 0);
    QCOMPARE(cut, 0);
}

void tst_faults::typingSurvivesRandomKills_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("renamed") << false;
    QTest::newRow("in place, a second hard link") << true;
}

// Beside the walk, kills at random moments of a child that types a letter,
// journals it and saves, again and again: the next start, every question
// answered by its default, keeps every letter journalled before the kill.
void tst_faults::typingSurvivesRandomKills()
{
    QFETCH(bool, inPlace);
    QByteArray old;
    for (int i = 0; i < 20'000; ++i)
        old += QByteArray::number(i).rightJustified(60, 'o') + "\r\n";
    const QString target = path(u"typed.txt"_s);
    const QString state = platform::stateFolder();
    int lost = 0;
    int cut = 0;
    for (int kill = 1; kill <= 5; ++kill) {
        QVERIFY(writeBytes(target, old));
        QFile::remove(path(u"link.txt"_s));
        if (inPlace)
            QVERIFY(
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(path(u"link.txt"_s)).constData()) == 0);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { u"--typed-save-loop"_s, target });
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30'000));
        QThread::msleep(QRandomGenerator::global()->bounded(200));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // The last count the child said it had journalled.
        int journalled = 0;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
            if (line.startsWith("journalled "))
                journalled = line.mid(11).toInt();

        freshDocument();
        MessageBoxScript::answer(platform::IDYES);
        MessageBoxScript::answer(platform::IDYES);
        OfferSaveBackups();
        WriteBack();
        const auto letters = [](QByteArrayView text) {
            qsizetype n = 0;
            while (n < text.size() && text[n] == 'x')
                ++n;
            return n;
        };
        const QByteArray now = readBytes(target);
        const qsizetype inFile = letters(now);
        if (now.mid(inFile) != old)
            ++cut;
        const qsizetype kept = blnChanged == kTrue ? letters(vntLines[0].toLatin1()) : inFile;
        if (kept < journalled) {
            ++lost;
            qWarning("kill %d: %d letters journalled, %lld kept", kill, journalled, qint64(kept));
        }
        recoveryJournal::Remove();
        for (const QString& name : QDir(state).entryList({ u"journal-*"_s, u"save-*"_s }, QDir::Files))
            QFile::remove(state + u'/' + name);
    }
    qInfo("5 kills: typing lost %d times, file cut %d times", lost, cut);
    QCOMPARE(lost, 0);
    QCOMPARE(cut, 0);
}

// One short run of kills at random moments beside the walk: a save killed
// anywhere leaves the whole old or the whole new file, never a mixture,
// never an empty or a cut-short file.
void tst_faults::killWhileSaving()
{
    constexpr int kLines = 30'000; // 3 MB
    const QByteArray docs[2] = { bigDocumentBytes(0, kLines), bigDocumentBytes(1, kLines) };
    const QString target = path(u"big.txt"_s);
    QVERIFY(writeBytes(target, docs[1]));
    // One save timed here, so that the kills spread over the child's first
    // two or three saves on a machine of any speed.
    QElapsedTimer one;
    one.start();
    QVERIFY(mdlFunction::WriteLines(target, bigDocument(1, kLines)));
    const int spread = int(qBound(qint64(50), 3 * one.elapsed(), qint64(3000)));

    int seen[2] = { 0, 0 };
    int leftovers = 0;
    for (int kill = 1; kill <= 5; ++kill) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { u"--save-loop"_s, target, QString::number(kLines) });
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(30'000));
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        QThread::msleep(QRandomGenerator::global()->bounded(spread));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        const QByteArray now = readBytes(target);
        const int which = now == docs[0] ? 0 : now == docs[1] ? 1 : -1;
        QVERIFY2(which >= 0,
            qPrintable(u"after kill %1 the file holds %2 bytes, neither document"_s.arg(kill).arg(now.size())));
        ++seen[which];
        for (const QString& e : entries(m_dir->path())) {
            if (e != u"big.txt"_s) {
                ++leftovers;
                QFile::remove(path(e));
            }
        }
    }
    qInfo("5 kills within %d ms: old/new document %d/%d times; %d temporary files left by a kill", spread, seen[1],
        seen[0], leftovers);
}

// SIGTERM (what a logout sends) runs the same save question as closing the
// window: Cancel keeps the program and the document; No lets it close.
void tst_faults::sigtermAsksToSave()
{
    watchCloses();
    const QString file = path(u"a.txt"_s);
    QVERIFY(writeBytes(file, "old\r\n"));
    editDocument(file);
    const Document doc = document();

    MessageBoxScript::answer(platform::IDCANCEL);
    QVERIFY(::kill(::getpid(), SIGTERM) == 0);
    QTRY_COMPARE(m_closes, 1);
    verifyCancelledClose(file, doc);
    if (QTest::currentTestFailed())
        return;

    // Without interaction (a session manager that allows none) nothing closes.
    QVERIFY(platform::sessionEndRequested(false));
    QCOMPARE(m_closes, 1);
    QVERIFY(m_form->isVisible());

    MessageBoxScript::answer(platform::IDYES);
    QVERIFY(::kill(::getpid(), SIGHUP) == 0);
    QTRY_COMPARE(m_closes, 2);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(readBytes(file), QByteArray("\x88\xea\x8d\x73\x96\xda\r\nsecond!z\r\n\x8e\x4f\r\n"));
    platform::watchSessionEnd({});
}

void tst_faults::sigtermDuringDialog_data()
{
    QTest::addColumn<int>("signal"); // 0: the session manager's end of session
    QTest::addColumn<int>("repeats");
    QTest::newRow("SIGTERM") << SIGTERM << 1;
    QTest::newRow("SIGHUP") << SIGHUP << 1;
    QTest::newRow("SIGTERM three times") << SIGTERM << 3;
    QTest::newRow("end of session") << 0 << 1;
}

// A termination request while a modal dialog is open is kept: once the
// dialog has closed and its handler has returned, the save question comes
// (once, however often the request came), and Cancel keeps the program.
void tst_faults::sigtermDuringDialog()
{
    QFETCH(int, signal);
    QFETCH(int, repeats);
    m_form->show(); // an earlier case may have closed it
    watchCloses();
    const QString file = path(u"a.txt"_s);
    QVERIFY(writeBytes(file, "old\r\n"));
    editDocument(file);
    const Document doc = document();

    bool shown = false;
    int closesInDialog = -1;
    frmLine::shownHook = [&](frmLine& dialog) {
        shown = true;
        for (int i = 0; i < repeats; ++i) {
            if (signal)
                ::kill(::getpid(), signal);
            else if (platform::sessionEndRequested(true))
                closesInDialog = -2; // the logout would go on and kill the program
        }
        QTest::qWait(400); // the requests arrive inside the dialog's loop
        if (closesInDialog != -2)
            closesInDialog = m_closes;
        dialog.reject();
    };
    MessageBoxScript::answer(platform::IDCANCEL);
    frmMenu::instance()->mnuMenuLine_Click();
    frmLine::shownHook = nullptr;
    QVERIFY(shown);
    QCOMPARE(closesInDialog, 0);

    QTRY_COMPARE(m_closes, 1);
    QTest::qWait(300);
    QCOMPARE(m_closes, 1);
    verifyCancelledClose(file, doc);
    platform::watchSessionEnd({});
}

// The child of saveEndedAtEveryStep: Save of the changed document of
// textFile's lines, titled target, line 2 current, ending after step n.
// The Save command, ended at step n: 0 when it wrote the document whole.
int saveEndingAtStep(int n)
{
    saveSteps::endAtStep(n);
    documentCommands::Save();
    if (blnChanged != kFalse)
        return 1;
    saveSteps::reportDone();
    return 0;
}

int saveCommandEndingAtStep(const QString& target, const QString& textFile, int n)
{
    if (!mdlFunction::ReadLines(textFile, vntLines))
        return 1;
    SetFileName(target);
    intLine = 1;
    blnChanged = kTrue;
    return saveEndingAtStep(n);
}

// The child of the walk above: the file opened, a letter typed and
// journalled, then the Save command, ended at step n.
int typedSaveEndingAtStep(const QString& target, int n)
{
    int none = 0;
    QCoreApplication app(none, nullptr);
    SetFileName(target);
    OpenFile();
    document.ReplaceInLine(0, QString(), u"x"_s, {}, { 0, 1, 1 }, true);
    recoveryJournal::Flush();
    return saveEndingAtStep(n);
}

// The child of the random kills: a letter typed at the start, journalled
// (and said), then saved, over and over.
int typedSaveLoop(const QString& target)
{
    int none = 0;
    QCoreApplication app(none, nullptr);
    SetFileName(target);
    OpenFile();
    for (int n = 1;; ++n) {
        document.ReplaceInLine(0, QString(), u"x"_s, {}, { 0, 1, 1 }, true);
        recoveryJournal::Flush();
        std::printf("journalled %d\n", n);
        std::fflush(stdout);
        documentCommands::Save();
    }
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--typed-save-loop") == 0)
        return typedSaveLoop(QFile::decodeName(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--typed-save") == 0)
        return typedSaveEndingAtStep(QFile::decodeName(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--save-loop") == 0)
        return saveLoop(QFile::decodeName(argv[2]), std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "--save-command") == 0)
        return saveCommandEndingAtStep(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), std::atoi(argv[4]));
    QApplication app(argc, argv);
    tst_faults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_faults.moc"
