// Saving keeps the file the same file and never destroys it: what a save does
// to the file's kind, links, owner, mode, attributes and name length, the
// reasons it gives, and what a save ended after any one of its steps leaves
// behind, on both paths. Every case checks the file on disk byte for byte.
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "killedSaves.h"
#include "platform/base/cp932.h"
#include "platform/base/fileReplace.h"
#include "platform/base/stateFolder.h"
#include "support/saveSteps.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each case builds a file, link or folder on the real file system, saves over it through
// platform::replaceFile or mdlFunction::WriteLines, and compares the disk with what was recorded
// before. The helpers here set up and read that state; the class gives each case a fresh work
// folder and shares one state folder, where backups of in-place saves appear. initTestCase has to
// redirect XDG_STATE_HOME before a save runs, and cleanup has to reopen closed folders before they
// are deleted. For killed saves the binary also acts as its own child: main recognises --save-step
// and does a single save that ends itself at a given step.
QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Follows symbolic links, so it describes the file a link leads to. The result starts as zeros and
// stays so when the path cannot be read.
struct stat statOf(const QString& path)
{
    struct stat st { };
    ::stat(native(path).constData(), &st);
    return st;
}

QStringList entries(const QString& dir)
{
    // System adds what QDir otherwise leaves out: dangling links, FIFOs, sockets and devices.
    // Hidden shows the .qlx temporaries. Without both, a stray entry would not show up in the
    // before and after comparisons.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A folder that takes no new file, also for the superuser: the immutable
// attribute (the files inside stay writable); a user's folder without write
// permission otherwise.
bool closeFolder(const QString& dir, bool closed)
{
    if (::geteuid() != 0) {
        return QFile::setPermissions(
            dir, closed ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return setImmutable(dir, closed);
}

LineArray lines(const QByteArray& text)
{
    LineArray out;
    mdlFunction::SplitLines(text, out);
    return out;
}

QByteArray xattr(const QString& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
}

// An access ACL in the kernel's form: the owner rw, user 12345 r, the group r,
// mask r, others nothing.
QByteArray accessAcl()
{
    QByteArray acl;
    auto u32 = [&acl](quint32 v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        u32(id);
    };
    // A 4-byte version, then five entries of 8 bytes (tag, permissions, id), 44 bytes in all. The
    // kernel wants the entries in this order. An id of -1 marks entries that name no particular
    // user. The mask fills the group bits of the mode, so this ACL agrees with the 0640 set before
    // it.
    u32(2);
    entry(0x01, 6, quint32(-1));
    entry(0x02, 4, 12345);
    entry(0x04, 4, quint32(-1));
    entry(0x10, 4, quint32(-1));
    entry(0x20, 0, quint32(-1));
    return acl;
}

} // namespace

// init and cleanup run around each data row, so a row never sees files of the one before. The
// state folder outlives the rows, which is why cleanup insists that no backup is left in it.
class tst_safeSave : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_state;
    QStringList m_reopen; // folders to make writable again

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A state folder that does not exist yet lists as empty, so this also works before the first
    // backup.
    QStringList backups() const { return entries(platform::stateFolder()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_state.isValid());
        // Keeps the backups made by these saves out of the real state folder of whoever runs the
        // tests.
        qputenv("XDG_STATE_HOME", native(m_state.path()));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Has to come before m_dir.reset(): the files in a closed folder cannot be removed, so the
        // temporary folder would stay behind.
        for (const QString& d : std::as_const(m_reopen))
            closeFolder(d, false);
        m_reopen.clear();
        m_dir.reset();
        // Comes last because a failed QCOMPARE returns at once, which would skip the cleaning
        // above.
        QCOMPARE(backups(), QStringList());
    }

    void stateFolderPlace_data();
    void stateFolderPlace();
    void identityKept_data();
    void identityKept();
    void ownerKept();
    void refusedKinds_data();
    void refusedKinds();
    void longNames_data();
    void longNames();
    void reasons_data();
    void reasons();
    void inPlaceFailureRestores();
    void endedAtEveryStep_data();
    void endedAtEveryStep();
    void leftoversGoAtTheNextSave();
};

// The hidden copies a save killed at its rename leaves go at the next save
// into their folder; a copy a running save holds, a file of another name
// and another user's file stay.
void tst_safeSave::leftoversGoAtTheNextSave()
{
    const QString dir = m_dir->path();
    const auto make = [&](const QString& name) {
        QFile f(dir + u'/' + name);
        return f.open(QIODevice::WriteOnly) && f.write("copy\n") == 5;
    };
    // Of the four names, the first is the one that must go. The second is protected by its lock,
    // the third by having eight characters after .qlx instead of six. The fourth has the right
    // form, so just its owner can protect it.
    QVERIFY(make(u".qlxabc123"_s) && make(u".qlxheld99"_s) && make(u".qlxTOOLONG1"_s) && make(u".qlxtheirs"_s));
    // flock belongs to this open file description, so an attempt through another open of the same
    // file conflicts even within one process. That lets the test play the running save itself.
    const int held = ::open(native(dir + u"/.qlxheld99"_s).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    const bool root = ::geteuid() == 0;
    if (root)
        QVERIFY(::chown(native(dir + u"/.qlxtheirs"_s).constData(), 65534, 65534) == 0);

    QVERIFY(platform::replaceFile(dir + u"/a.txt"_s, QByteArray("new\n")));
    QStringList left { u".qlxTOOLONG1"_s, u".qlxheld99"_s, u"a.txt"_s };
    // Without the superuser the file could not be given away. It is then an ordinary leftover of
    // the same user and is expected to go.
    if (root)
        left.append(u".qlxtheirs"_s);
    // entryList has its own sort order, which ignores case; sorting both lists the same way makes
    // them comparable.
    left.sort();
    QStringList now = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    now.sort();
    QCOMPARE(now, left);
}

void tst_safeSave::stateFolderPlace_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("/x/state") << u"/x/state/Quillex"_s;
    QTest::newRow("relative ignored") << QByteArray("rel/state") << QDir::homePath() + u"/.local/state/Quillex"_s;
    // On Unix qputenv with an empty value leaves the variable set but empty, so this row is about
    // an empty value and not a missing variable.
    QTest::newRow("empty") << QByteArray() << QDir::homePath() + u"/.local/state/Quillex"_s;
}

void tst_safeSave::stateFolderPlace()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, expected);
    qputenv("XDG_STATE_HOME", xdg);
    QCOMPARE(platform::stateFolder(), expected);
    // Back to the temporary place before makeStateFolder, so that the rows above are compared as
    // names and no folder is made in the home folder or under /x.
    qputenv("XDG_STATE_HOME", native(m_state.path()));
    QVERIFY(platform::makeStateFolder());
    // The mask 07777 drops the file type bits, leaving the permissions alone to compare.
    QCOMPARE(statOf(platform::stateFolder()).st_mode & 07777, mode_t(0700));
}

// What the file is before the save, and what must hold after it.
void tst_safeSave::identityKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("unnamed"); // the temporary file unnamed while written
    const char* rows[][2] = { { "mode 0640 kept", "mode" }, { "second hard link sees the new text", "hardlink" },
        { "user attribute kept", "xattr" }, { "access ACL kept", "acl" }, { "through a symbolic link", "symlink" },
        { "link into a folder that takes no new file", "symlinkClosed" }, { "folder takes no new file", "closed" },
        { "new file", "new" } };
    // Eight kinds, each with unnamed and named temporaries, make 16 rows. The kind "mode" has no
    // branch of its own in the test; the checks common to all existing files cover it.
    for (bool unnamed : { true, false }) {
        for (const auto& [tag, kind] : rows) {
            QTest::addRow("%s%s", tag, unnamed ? "" : ", named temporary") << QString::fromLatin1(kind) << unnamed;
        }
    }
}

void tst_safeSave::identityKept()
{
    QFETCH(QString, kind);
    QFETCH(bool, unnamed);
    platform::setUnnamedTemporaries(unnamed);
    // The setting outlives this function, and a failed check returns early, so the guard restores
    // it for the cases that follow.
    const auto restore = qScopeGuard([] { platform::setUnnamedTemporaries(true); });
    const QByteArray old = "old\r\n";
    QString target = path(u"a.txt"_s);
    QString saved = target; // the name the save is given
    if (kind == u"symlink" || kind == u"symlinkClosed") {
        QVERIFY(QDir().mkpath(path(u"real"_s)));
        target = path(u"real/a.txt"_s);
        saved = path(u"link.txt"_s);
        QVERIFY(QFile::link(target, saved));
    }
    if (kind == u"new") {
        // A fixed umask makes the expected mode independent of the environment: 0666 without the
        // bits of 022 is 0644.
        const mode_t mask = ::umask(022);
        const platform::IoResult replaced = platform::replaceFile(target, QByteArray("new\r\n"));
        QVERIFY2(replaced, qPrintable(replaced.reason));
        ::umask(mask);
        QCOMPARE(readBytes(target), QByteArray("new\r\n"));
        QCOMPARE(statOf(target).st_mode & 07777, mode_t(0644));
        QCOMPARE(entries(m_dir->path()), QStringList { u"a.txt"_s });
        return;
    }
    QVERIFY(writeBytes(target, old));
    // Differs from the 0644 a new file gets under the common umask 022, so a save that forgets to
    // carry the mode over shows up.
    QVERIFY(::chmod(native(target).constData(), 0640) == 0);
    if (kind == u"hardlink")
        QVERIFY(::link(native(target).constData(), native(path(u"b.txt"_s)).constData()) == 0);
    if (kind == u"xattr" && ::setxattr(native(target).constData(), "user.origin", "mail", 4, 0) != 0)
        QSKIP("this file system takes no user attributes");
    const QByteArray acl = accessAcl();
    if (kind == u"acl"
        && ::setxattr(native(target).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0)
            != 0)
        QSKIP("this file system takes no ACL");
    // Read back from the file, so that the later comparison is between two answers of the kernel
    // and not with the bytes built by hand.
    const QByteArray aclSet = xattr(target, "system.posix_acl_access");
    // Closing comes after the file and its links are made, since nothing can be created in the
    // folder afterwards. For symlinkClosed it is the target's folder that closes; the one holding
    // the link stays open.
    if (kind == u"closed" || kind == u"symlinkClosed") {
        const QString folder = QFileInfo(target).absolutePath();
        QVERIFY(closeFolder(folder, true));
        m_reopen << folder;
    }
    // Taken after all the preparation, because chmod, link and the ACL change the very fields
    // compared below.
    const struct stat before = statOf(target);

    platform::FileIdentity written;
    const platform::IoResult replaced = platform::replaceFile(saved, QByteArray("new\r\n"), &written);
    QVERIFY2(replaced, qPrintable(replaced.reason));

    QCOMPARE(readBytes(target), QByteArray("new\r\n"));
    const struct stat after = statOf(target);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // For the hard link this is 2 before and after. A rename over the name would put a new file
    // there with a count of 1 and leave b.txt with the old text.
    QCOMPARE(after.st_nlink, before.st_nlink);
    // The identity handed back by the save must describe the file now on disk, not the one
    // replaced or a temporary state before the last change.
    QCOMPARE(written, *platform::fileIdentity(target));
    if (kind == u"hardlink") {
        QCOMPARE(readBytes(path(u"b.txt"_s)), QByteArray("new\r\n"));
        QCOMPARE(after.st_ino, before.st_ino);
    }
    if (kind == u"xattr")
        QCOMPARE(xattr(target, "user.origin"), QByteArray("mail"));
    if (kind == u"acl")
        QCOMPARE(xattr(target, "system.posix_acl_access"), aclSet);
    if (kind.startsWith(u"symlink"))
        QVERIFY(QFileInfo(saved).isSymLink());
    if (kind == u"closed" || kind == u"symlinkClosed")
        QCOMPARE(after.st_ino, before.st_ino); // written in place
    QCOMPARE(entries(QFileInfo(target).absolutePath()).filter(u".qlx"_s), QStringList());
}

// Saved as the superuser, another user's file stays theirs.
void tst_safeSave::ownerKept()
{
    if (::geteuid() != 0)
        QSKIP("changing a file's owner needs the superuser");
    const QString target = path(u"a.txt"_s);
    QVERIFY(writeBytes(target, "old\r\n"));
    QVERIFY(::chown(native(target).constData(), 65534, 65534) == 0);
    QVERIFY(::chmod(native(target).constData(), 0640) == 0);
    // A file newly created by this process would belong to the superuser, so owner and group have
    // to be carried over for the checks below to pass.
    const platform::IoResult replaced = platform::replaceFile(target, QByteArray("new\r\n"));
    QVERIFY2(replaced, qPrintable(replaced.reason));
    QCOMPARE(readBytes(target), QByteArray("new\r\n"));
    const struct stat st = statOf(target);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void tst_safeSave::refusedKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("device") << u"device"_s;
    QTest::newRow("socket") << u"socket"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link to a FIFO") << u"linkToFifo"_s;
    QTest::newRow("link loop") << u"loop"_s;
    QTest::newRow("link to itself") << u"self"_s;
}

// Nothing but a regular file is written; the thing named stays what it was.
void tst_safeSave::refusedKinds()
{
    QFETCH(QString, kind);
    const QString target = path(u"x"_s);
    const QByteArray t = native(target);
    // -1 means no socket was opened; the end of the test closes it otherwise.
    int sock = -1;
    if (kind == u"fifo" || kind == u"linkToFifo") {
        QVERIFY(::mkfifo(native(path(u"fifo"_s)).constData(), 0600) == 0);
        QVERIFY(QFile::link(path(u"fifo"_s), target));
    } else if (kind == u"device") {
        if (::mknod(t.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs the superuser");
    } else if (kind == u"socket") {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        // sun_path must hold the path and its closing zero, so a path exactly as long as the array
        // is already too long. The check also keeps the strcpy below within bounds.
        if (t.size() >= qsizetype(sizeof addr.sun_path))
            QSKIP("the temporary folder's path is too long for a socket");
        std::strcpy(addr.sun_path, t.constData());
        QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(target));
    } else if (kind == u"loop") {
        // A symbolic link may point at a name that does not exist yet, so x can lead to y before y
        // is made to lead back to x.
        QVERIFY(QFile::link(path(u"y"_s), target));
        QVERIFY(QFile::link(target, path(u"y"_s)));
    } else {
        QVERIFY(QFile::link(target, target));
    }
    // lstat describes the link itself. With stat, a link replaced by another would go unnoticed,
    // and the two loop cases would fail outright.
    struct stat before { };
    QVERIFY(::lstat(t.constData(), &before) == 0);
    const QStringList names = entries(m_dir->path());

    const platform::IoResult refused = platform::replaceFile(target, QByteArray("abc"));
    const QString why = refused.reason;
    QVERIFY(!refused);
    QVERIFY(!why.isEmpty());
    // The document's message names the path and gives this reason.
    const mdlFunction::IoResult r = mdlFunction::WriteLines(target, { u"abc"_s });
    QVERIFY(!r);
    QCOMPARE(r.reason, why);

    struct stat after { };
    QVERIFY(::lstat(t.constData(), &after) == 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    // The same names as before mean that the refusal left no temporary file, here under any name
    // and not just .qlx.
    QCOMPARE(entries(m_dir->path()), names);
    if (sock >= 0)
        ::close(sock);
}

void tst_safeSave::longNames_data()
{
    QTest::addColumn<QString>("relative");
    // 83 kanji and ".txt": 253 bytes; two more make the longest name.
    QTest::newRow("253-byte name") << QString(83, u'漢') + u".txt"_s;
    // 249 bytes of kanji and 6 of ASCII reach the 255 bytes Linux allows for a name. A temporary
    // name made by adding to the file's own name would no longer fit.
    QTest::newRow("255-byte name") << QString(83, u'漢') + u"ab.txt"_s;
    // Folders of 200 bytes up to a path of about 4,000 bytes.
    QString deep;
    // 19 folders of 200 letters and a slash are 3,819 bytes; a.txt makes it 3,824, and the
    // temporary folder's path comes in front.
    for (int i = 0; i < 19; ++i)
        deep += QString(200, QChar(u'a' + i)) + u'/';
    QTest::newRow("path near the limit") << deep + u"a.txt"_s;
}

void tst_safeSave::longNames()
{
    QFETCH(QString, relative);
    const QString target = path(relative);
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    // PATH_MAX counts the closing zero, so a path of exactly that many bytes is too long.
    if (native(target).size() >= PATH_MAX)
        QSKIP("the temporary folder's path leaves no room");
    // The first round creates the file and the second replaces it, so both ways of saving meet the
    // long name.
    for (const QByteArray& text : { QByteArray("first\r\n"), QByteArray("second\r\n") }) {
        const mdlFunction::IoResult r = mdlFunction::WriteLines(target, lines(text));
        QVERIFY2(r, qPrintable(r.reason));
        QCOMPARE(readBytes(target), text);
    }
    QCOMPARE(entries(QFileInfo(target).absolutePath()), QStringList { QFileInfo(target).fileName() });
}

void tst_safeSave::reasons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    // 252 letters and ".txt" are 256 bytes, one more than a name may have.
    QTest::newRow("name of 256 bytes") << u"long"_s << ENAMETOOLONG;
    QTest::newRow("disk full (file size limit)") << u"full"_s << EFBIG;
    QTest::newRow("disk full, in place") << u"fullInPlace"_s << EFBIG;
    QTest::newRow("folder gone") << u"gone"_s << ENOENT;
}

// Every failure gives the system's own reason, never an unknown error.
void tst_safeSave::reasons()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QString target = path(u"a.txt"_s);
    const QByteArray old = "old\r\n";
    if (kind == u"long")
        target = path(QString(252, u'x') + u".txt"_s);
    else if (kind == u"gone")
        target = path(u"gone/a.txt"_s);
    else
        QVERIFY(writeBytes(target, old));
    // Closed after the old file is written, since it could not be created later. With no room for
    // a temporary file, the save has to rewrite in place.
    if (kind == u"fullInPlace") {
        QVERIFY(closeFolder(m_dir->path(), true));
        m_reopen << m_dir->path();
    }
    const QStringList names = entries(m_dir->path());
    std::optional<FileSizeLimit> limit;
    if (kind.startsWith(u"full"))
        limit.emplace(4096);
    // 3,000 lines of 100 characters are at least 300,000 bytes, far beyond the limit of 4,096, so
    // the failure comes while the content is being written.
    const mdlFunction::IoResult r = mdlFunction::WriteLines(target, LineArray(3000, QString(100, u'x')));
    // Ends the limit as soon as the save returns, so that the checks and whatever they print run
    // without it.
    limit.reset();
    QVERIFY(!r);
    QCOMPARE(r.reason, platform::errnoText(error));
    // The comparison above would also pass if errnoText itself gave an unknown error on both
    // sides; this rules that out.
    QVERIFY(!r.reason.contains(u"未知"_s) && !r.reason.contains(u"Unknown"_s));
    QCOMPARE(entries(m_dir->path()), names);
    if (kind.startsWith(u"full"))
        QCOMPARE(readBytes(target), old);
}

// A rewrite in place that fails in the middle puts the old content back and
// leaves no backup.
void tst_safeSave::inPlaceFailureRestores()
{
    const QString target = path(u"a.txt"_s);
    // 3,002 bytes stay below the limit of 4,096, with room for the backup's header, so the old
    // text can be both backed up and put back. The 10,000 new bytes cannot fit and fail partway.
    const QByteArray old = QByteArray(3000, 'o') + "\r\n";
    QVERIFY(writeBytes(target, old));
    QVERIFY(closeFolder(m_dir->path(), true));
    m_reopen << m_dir->path();
    FileSizeLimit limit(4096);
    QVERIFY(limit.active());
    const platform::IoResult refused = platform::replaceFile(target, QByteArray(10'000, 'n'));
    limit.lift();
    QVERIFY(!refused);
    QCOMPARE(refused.reason, platform::errnoText(EFBIG));
    QCOMPARE(readBytes(target), old);
    QCOMPARE(backups(), QStringList());
}

void tst_safeSave::endedAtEveryStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("rename, unnamed temporary") << u"rename"_s;
    QTest::newRow("rename, named temporary") << u"named"_s;
    QTest::newRow("rename, user attribute copied") << u"xattr"_s;
    QTest::newRow("rename, another user's file") << u"owner"_s;
    QTest::newRow("new file") << u"new"_s;
    QTest::newRow("in place, second hard link") << u"hardlink"_s;
    QTest::newRow("in place, folder takes no new file") << u"closed"_s;
}

// A save ended after each of its steps in turn (a child of this binary that
// ends itself there) leaves the old file whole, the new file whole, or the
// old content whole in a backup that the next start offers.
void tst_safeSave::endedAtEveryStep()
{
    QFETCH(QString, kind);
    if (kind == u"owner" && ::geteuid() != 0)
        QSKIP("saving another user's file needs the superuser");
    // Three pieces of new text, shorter than the old, so that a cut or a
    // mixture passes for neither.
    QByteArray old;
    QByteArray now;
    // The old text comes to 28,890 bytes and the new one to 13,890. The lines are numbered and
    // begin differently, so a piece of either, or one over the other, equals neither.
    for (int i = 0; i < 2000; ++i) {
        old += "old line " + QByteArray::number(i) + "\r\n";
        if (i < 1500)
            now += "new " + QByteArray::number(i) + "\r\n";
    }
    const QString target = path(u"a.txt"_s);
    // Kept beside the state folder, not in the work folder, because prepare empties both the work
    // folder and the state folder.
    const QString text = m_state.filePath(u"new.txt"_s);
    QVERIFY(writeBytes(text, now));
    // Tried here on the text file, since QSKIP inside prepare would return from the lambda alone
    // and the test would go on.
    if (kind == u"xattr" && ::setxattr(native(text).constData(), "user.origin", "mail", 4, 0) != 0)
        QSKIP("this file system takes no user attributes");

    // Brings the disk back to the same starting point. Folders are reopened first or the old files
    // could not be removed, and the old backups go so that check does not take one from an earlier
    // run for its own.
    auto prepare = [&] {
        for (const QString& d : std::as_const(m_reopen))
            closeFolder(d, false);
        m_reopen.clear();
        QDir(platform::stateFolder()).removeRecursively();
        for (const QString& e : entries(m_dir->path()))
            QFile::remove(path(e));
        if (kind == u"new")
            return;
        QVERIFY(writeBytes(target, old));
        QVERIFY(::chmod(native(target).constData(), 0640) == 0);
        if (kind == u"hardlink")
            QVERIFY(::link(native(target).constData(), native(path(u"b.txt"_s)).constData()) == 0);
        if (kind == u"xattr")
            QVERIFY(::setxattr(native(target).constData(), "user.origin", "mail", 4, 0) == 0);
        if (kind == u"owner")
            QVERIFY(::chown(native(target).constData(), 65534, 65534) == 0);
        // Last, because the steps above still have to create files in the folder.
        if (kind == u"closed") {
            QVERIFY(closeFolder(m_dir->path(), true));
            m_reopen << m_dir->path();
        }
    };
    int whole = 0;
    int fromBackup = 0;
    int damaged = 0;
    int temporaries = 0;
    // Sorts the state left by one run. n is the step after which the child ended, 0 for a run to
    // the end, where just the new text will do.
    auto check = [&](int n, const QString& step) {
        const QByteArray after = readBytes(target);
        // A new file has no old text to lose, so an end before it appears counts as whole.
        const bool absent = kind == u"new" && !QFileInfo::exists(target);
        const QList<platform::SaveBackup> left = platform::saveBackups();
        QVERIFY(left.size() <= 1);
        if (n == 0)
            QCOMPARE(after, now);
        // Looks at the file first: when it is whole, a backup still lying there does no harm. The
        // backup counts if the file is neither text, and then it has to name this file and hold
        // all of the old text.
        if (after == old || after == now || absent) {
            ++whole;
        } else if (left.size() == 1 && left[0].target == target && left[0].content == old) {
            ++fromBackup;
            // The backup repeats the file's text, so it must be readable by its owner alone,
            // whatever the mode of the file.
            QCOMPARE(statOf(left[0].backupFile).st_mode & 07777, mode_t(0600));
        } else {
            ++damaged;
            qWarning("ended after step %d (%s), the file holds %lld bytes and no backup its old text", n,
                qPrintable(step), qint64(after.size()));
        }
        // Both names lead to one file, so b.txt must show the same bytes even when the rewrite was
        // cut short.
        if (kind == u"hardlink")
            QCOMPARE(readBytes(path(u"b.txt"_s)), after);
        // A named temporary file is left only by an end before its rename.
        for (const QString& e : entries(m_dir->path())) {
            if (e != u"a.txt"_s && e != u"b.txt"_s) {
                QVERIFY2(e.startsWith(u".qlx"_s), qPrintable(e));
                ++temporaries;
            }
        }
    };
    // These are four arguments, while main expects a fifth, the step number, after them.
    const QStringList steps = saveSteps::walk(
        { u"--save-step"_s, target, text, kind == u"named" ? u"named"_s : u"unnamed"_s }, prepare, check);
    QVERIFY(!steps.isEmpty());
    // whole also counts the run to the end, which is no interrupted save, hence the 1 taken off.
    qInfo("%d steps (%s): %d whole files, %d with the old text whole in the backup, %d damaged; %d named "
          "temporary files left",
        int(steps.size()), qPrintable(steps.join(u", "_s)), whole - 1, fromBackup, damaged, temporaries);
    QCOMPARE(damaged, 0);
    if (kind == u"hardlink" || kind == u"closed") {
        QVERIFY(steps.contains(u"write backup"_s) && steps.contains(u"truncate"_s));
        // Proves that some run really ended while the file was cut. Without it the case could pass
        // without the backup ever being needed.
        QVERIFY(fromBackup > 0);
    } else {
        QVERIFY(steps.contains(u"rename"_s));
        // One write step for each piece the child hands over; fewer would mean that ends between
        // the pieces were not tried.
        QCOMPARE(steps.count(u"write"_s), 3);
    }
    // Clears what the last run left, since cleanup fails on a remaining backup. A folder closed
    // again here is in m_reopen, so cleanup opens it.
    prepare();
    QDir(platform::stateFolder()).removeRecursively();
}

namespace {

// The child of endedAtEveryStep: saves the text of textFile over path in
// three pieces, ending itself after step n (0: not at all).
int saveEndingAtStep(const QString& path, const QString& textFile, bool unnamed, int n)
{
    // The text is read before the step is armed, so that the save alone lies between endAtStep and
    // the end.
    const QByteArray text = readBytes(textFile);
    platform::setUnnamedTemporaries(unnamed);
    saveSteps::endAtStep(n);
    // Rounds down, and the last piece takes the rest: 13,890 bytes give three times 4,630, while
    // 10 bytes would give 3, 3 and 4. A put that fails stops the remaining ones through &&.
    const qsizetype third = text.size() / 3;
    const platform::IoResult saved = platform::replaceFile(path, [&](const platform::ContentSink& put) {
        return put(text.constData(), third) && put(text.constData() + third, third)
            && put(text.constData() + 2 * third, text.size() - 2 * third);
    });
    if (!saved)
        return 1;
    // Reached after a complete save alone, so a run that was ended or refused never reports itself
    // done.
    saveSteps::reportDone();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before Qt Test sees the arguments, which would not know --save-step, and before the
    // test object, so that the child makes no temporary state folder of its own.
    if (argc == 6 && std::strcmp(argv[1], "--save-step") == 0) {
        return saveEndingAtStep(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
            std::strcmp(argv[4], "unnamed") == 0, std::atoi(argv[5]));
    }
    QCoreApplication app(argc, argv);
    tst_safeSave test;
    // Part of what QTEST_MAIN would do; main is written out because of the child branch above.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_safeSave.moc"
