// The state folder as an attack surface: journals and save backups that
// another user could have planted (in a folder or a file of theirs, one
// anybody may write, a link) are never read, and a state file that is no
// regular file or is huge never stops or freezes a start. Each case is
// planted by this process and checked in a child that runs as the user
// nobody when this runs as root (as CI does), so "another user" is real.
#include "core/recoveryJournal.h"
#include "platform/base/fileReplace.h"
#include "platform/base/journalFile.h"
#include "platform/base/stateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t kNobody = 65534;

bool root()
{
    return ::geteuid() == 0;
}

// The user the child checks as, and another one.
uid_t victim()
{
    return root() ? kNobody : ::geteuid();
}
constexpr uid_t kAttacker = 0;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

bool own(const QString& path, uid_t uid, mode_t mode)
{
    return (!root() || ::lchown(native(path).constData(), uid, uid) == 0)
        && (QFileInfo(path).isSymLink() || ::chmod(native(path).constData(), mode) == 0);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray backupFor(const QString& target, const QByteArray& content)
{
    return "Quillex save backup 1\n" + native(target).toPercentEncoding("/") + '\n' + content;
}

// What the child found: journals left behind, backups, backups whose target
// may be written by default; or -1s when it could not run.
struct Found {
    int journals = -1;
    int backups = -1;
    int ownTargets = -1;
    bool operator==(const Found&) const = default;
};

Found checkAsVictim(const QString& stateHome)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (root() && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        qputenv("XDG_STATE_HOME", native(stateHome));
        Found f;
        f.journals = int(platform::JournalFile::leftBehind().size());
        const QList<platform::SaveBackup> backups = platform::saveBackups();
        f.backups = int(backups.size());
        f.ownTargets = int(std::count_if(backups.begin(), backups.end(), [](const auto& b) { return b.targetIsOwn; }));
        // Offering what was found never throws or blocks (no view: nothing
        // is asked, nothing taken).
        recoveryJournal::OfferLeftBehind();
        const bool written = ::write(pipe[1], &f, sizeof f) == sizeof f;
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe[1]);
    Found f;
    const bool read = ::read(pipe[0], &f, sizeof f) == sizeof f;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? f : Found {};
}

} // namespace

class tst_stateFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void planted_data();
    void planted();
};

void tst_stateFolder::planted_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("needsAnotherUser");
    QTest::addColumn<int>("journals");
    QTest::addColumn<int>("backups");
    QTest::addColumn<int>("ownTargets");
    QTest::newRow("the user's own folder and files") << u"own"_s << false << 1 << 1 << 1;
    QTest::newRow("a folder another user made first, open to all") << u"folder of another"_s << true << 0 << 0 << 0;
    QTest::newRow("the folder a link to another user's") << u"linked folder"_s << true << 0 << 0 << 0;
    QTest::newRow("the user's folder, open to all") << u"open folder"_s << false << 0 << 0 << 0;
    QTest::newRow("files of another user") << u"files of another"_s << true << 0 << 0 << 0;
    QTest::newRow("the user's files, writable by all") << u"open files"_s << false << 0 << 0 << 0;
    QTest::newRow("FIFOs where the files would be") << u"fifos"_s << false << 0 << 0 << 0;
    // Read with a bound: found, not loaded whole.
    QTest::newRow("a 100 GB sparse journal and backup") << u"sparse"_s << false << 1 << 0 << 0;
    QTest::newRow("a backup naming /dev/zero") << u"device target"_s << false << 1 << 1 << 0;
    QTest::newRow("a backup naming a FIFO") << u"fifo target"_s << false << 1 << 1 << 0;
    QTest::newRow("a backup naming another user's file") << u"foreign target"_s << true << 1 << 1 << 0;
}

void tst_stateFolder::planted()
{
    QFETCH(QString, setup);
    QFETCH(bool, needsAnotherUser);
    QFETCH(int, journals);
    QFETCH(int, backups);
    QFETCH(int, ownTargets);
    if (needsAnotherUser && !root())
        QSKIP("planting files of another user needs root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(native(dir.path()).constData(), 0755) == 0);
    const QString home = dir.filePath(u"home"_s);
    const QString stateHome = dir.filePath(u"state"_s);
    const QString folder = stateHome + u"/Quillex"_s;
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(stateHome));
    QVERIFY(own(home, victim(), 0700));
    const QString target = home + u"/notes.txt"_s;
    QVERIFY(write(target, "the file now\n"));
    QVERIFY(own(target, victim(), 0600));

    const QString attackers = dir.filePath(u"attackers"_s);
    if (setup == u"linked folder") {
        QVERIFY(QDir().mkpath(attackers));
        QVERIFY(QFile::link(attackers, folder));
        QVERIFY(own(attackers, kAttacker, 0777));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    const QString real = setup == u"linked folder" ? attackers : folder;
    const QString journal = real + u"/journal-planted.qlj"_s;
    const QString backup = real + u"/save-planted.bak"_s;
    QString backupTarget = target;
    if (setup == u"device target")
        backupTarget = u"/dev/zero"_s;
    if (setup == u"fifo target") {
        backupTarget = home + u"/pipe"_s;
        QVERIFY(::mkfifo(native(backupTarget).constData(), 0600) == 0);
        QVERIFY(own(backupTarget, victim(), 0600));
    }
    if (setup == u"foreign target") {
        backupTarget = dir.filePath(u"theirs.txt"_s);
        QVERIFY(write(backupTarget, "theirs\n"));
        QVERIFY(own(backupTarget, kAttacker, 0644));
    }
    if (setup == u"fifos") {
        QVERIFY(::mkfifo(native(journal).constData(), 0600) == 0);
        QVERIFY(::mkfifo(native(backup).constData(), 0600) == 0);
    } else if (setup == u"sparse") {
        for (const QString& file : { journal, backup }) {
            QVERIFY(write(file, file == journal ? "Quillex journal 1\n" : backupFor(target, "x")));
            QVERIFY(::truncate(native(file).constData(), off_t(100) << 30) == 0);
        }
    } else {
        QVERIFY(write(journal, "Quillex journal 1\n"));
        QVERIFY(write(backup, backupFor(backupTarget, "the old text\n")));
    }

    const bool foreignFiles = setup == u"files of another";
    const mode_t fileMode = setup == u"open files" ? 0666 : 0600;
    if (setup != u"linked folder") {
        QVERIFY(own(journal, foreignFiles ? kAttacker : victim(), fileMode));
        QVERIFY(own(backup, foreignFiles ? kAttacker : victim(), fileMode));
    }
    if (setup == u"folder of another")
        QVERIFY(own(folder, kAttacker, 0777));
    else if (setup == u"open folder")
        QVERIFY(own(folder, victim(), 0777));
    else if (setup != u"linked folder")
        QVERIFY(own(folder, victim(), 0700));

    const Found found = checkAsVictim(stateHome);
    QCOMPARE(found, (Found { journals, backups, ownTargets }));
    // Nothing planted was written over the user's file.
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the file now\n"));
}

QTEST_GUILESS_MAIN(tst_stateFolder)
#include "tst_stateFolder.moc"
