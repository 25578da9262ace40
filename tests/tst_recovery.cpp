// The journal of unsaved changes: typing in a child that is killed with
// SIGKILL comes back at the next start exactly as typed; No removes it; a
// running instance's journal is never taken; every normal ending removes it.
#include "stripFixture.h"

#include "core/documentCommands.h"
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "platform/base/cp932.h"
#include "platform/base/stateFolder.h"
#include "platform/scriptedSeams.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
namespace MessageBoxScript = platform::MessageBoxScript;

namespace {

// The buttons and icon that the restore question must show. killedTypingComesBack() compares the
// recorded message box with it.
constexpr int kRestore = platform::MB_YESNO | platform::MB_ICONQUESTION;

// Gives bare file names, so callers put the state folder in front. A folder that does not exist
// yet gives an empty list, which lets the tests compare with an empty QStringList either way.
QStringList journals()
{
    return QDir(platform::stateFolder()).entryList({ u"journal-*"_s }, QDir::Files | QDir::Hidden);
}

// Permission bits without the file type. When stat fails, the zeroed struct gives mode 0, which
// matches neither 0600 nor 0700, so a missing file fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The untitled document of `count` lines of several lengths.
QStringList manyLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(u"line "_s + QString::number(i) + QString(i % 37, u'x'));
    return lines;
}

// The child: opens file (untitled when ""; then `lines` lines of its own
// when not 0), types a line, Enter and a second line, says "typed" and waits
// to be killed.
int typeAndWait(const QString& file, int lines)
{
    platform::ScriptedSeams seams;
    Strip s;
    if (!file.isEmpty()) {
        SetFileName(file);
        OpenFile();
    } else if (lines > 0) {
        vntLines = manyLines(lines);
        ShowLine(vntLines[0]);
    }
    // The caret goes to the end of the first line, so " typed" extends that line and Enter opens
    // the new one directly below it, ahead of any second line.
    QTest::keyClick(s.box, Qt::Key_End);
    QTest::keyClicks(s.box, u" typed"_s);
    QTest::keyClick(s.box, Qt::Key_Return);
    // These characters have no key code of their own, so each goes as an unknown key that carries
    // its text.
    for (const QChar c : u"新しい行"_s)
        QTest::sendKeyEvent(QTest::Click, s.box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    std::fputs("typed\n", stdout);
    // Stdout is a pipe here and therefore buffered. Without the flush the parent would wait for
    // "typed" until its timeout.
    std::fflush(stdout);
    // qWait keeps the event loop running, so timers still fire while the child waits. A plain
    // sleep would stop them. The loop has no exit: the function ends with the process.
    for (;;)
        QTest::qWait(1000);
}

} // namespace

// The tests run this same executable again as the child that types. Parent and child meet in the
// state folder below m_dir, which lives as long as the test object, so one test's leftovers would
// be visible to the next if cleanup() did not remove them.
class tst_recovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void killedTypingComesBack_data();
    void killedTypingComesBack();
    void runningInstanceKeepsItsJournal();
    void normalEndingsRemoveIt_data();
    void normalEndingsRemoveIt();

private:
    QTemporaryDir m_dir;
};

void tst_recovery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before a child is started: QProcess hands the environment on, so the child writes its
    // journal where journals() looks.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_s).toUtf8());
    qputenv("XDG_STATE_HOME", m_dir.filePath(u"state"_s).toUtf8());
}

// Runs after each data row, also a failed one, so that the counts of 1 and 2 journals in the tests
// start from zero.
void tst_recovery::cleanup()
{
    for (const QString& name : journals())
        QFile::remove(platform::stateFolder() + u'/' + name);
}

void tst_recovery::killedTypingComesBack_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("lines"); // of an untitled document before the typing
    QTest::newRow("a file, Yes") << true << int(platform::IDYES) << 0;
    QTest::newRow("untitled, Yes") << false << int(platform::IDYES) << 0;
    QTest::newRow("a file, No") << true << int(platform::IDNO) << 0;
    // Its first record, written in pieces, holds megabytes.
    QTest::newRow("untitled, 100,000 lines, Yes") << false << int(platform::IDYES) << 100'000;
}

// The child types and is killed, then this process plays the next start: it queues the answer,
// calls OfferSaveBackups() and compares text, caret and flags with what the child had typed.
void tst_recovery::killedTypingComesBack()
{
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(int, lines);
    const QString file = m_dir.filePath(u"typed.txt"_s);
    const QByteArray old = "first\r\nsecond\r\n";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(old) == old.size());
    f.close();

    QProcess child;
    // The untitled case passes an empty argument rather than none, which keeps the line count in
    // the fourth place where main() reads it.
    child.start(QCoreApplication::applicationFilePath(),
        { u"--type"_s, titled ? file : QString(), QString::number(lines) });
    QVERIFY(child.waitForStarted());
    // A minute, because the child of the 100,000-line row has to build and show its document
    // before it can report.
    QVERIFY(child.waitForReadyRead(60'000));
    QCOMPARE(child.readLine(), QByteArray("typed\n"));
    // The last key is journalled within two seconds.
    QThread::msleep(2000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    // SIGKILL gives the child no chance to tidy up, so exactly its one journal must be left.
    QCOMPARE(journals().size(), 1);
    const QString journal = platform::stateFolder() + u'/' + journals()[0];
    QCOMPARE(modeOf(journal), mode_t(0600));
    QCOMPARE(modeOf(platform::stateFolder()), mode_t(0700));

    platform::ScriptedSeams seams;
    Strip s;
    // The answer has to be queued before OfferSaveBackups() asks.
    MessageBoxScript::answer(answer);
    OfferSaveBackups();
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text,
        (titled ? file : u"(無題)"_s) + u" の保存されていない変更が残っています。復元しますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, kRestore);
    // After No the journal is gone and the document is still the single empty line of a fresh
    // start.
    if (answer == platform::IDNO) {
        QCOMPARE(journals(), QStringList());
        QCOMPARE(s.document(), QStringList { QString() });
        return;
    }
    // From "first" and "second" the keys make "first typed", "新しい行", "second". The untitled
    // document starts as one empty line, hence " typed" with its leading space.
    QStringList expected = titled ? QStringList { u"first typed"_s, u"新しい行"_s, u"second"_s }
                                  : QStringList { u" typed"_s, u"新しい行"_s };
    if (lines > 0) {
        expected = manyLines(lines);
        expected[0] += u" typed"_s;
        expected.insert(1, u"新しい行"_s);
    }
    QCOMPARE(s.document(), expected);
    // The caret is back where typing stopped: in the new line, after its 4 characters.
    QCOMPARE(intLine, 1);
    QCOMPARE(s.box->SelStart(), 4);
    // The restored text is in no file yet, so the document must count as changed, or it could be
    // closed without a question.
    QCOMPARE(blnChanged, kTrue);
    QCOMPARE(strFileName, titled ? file : QString());
    // The journal stays until the text is saved, and goes on.
    QTest::keyClicks(s.box, u"!"_s);
    // Writes the pending key at once instead of waiting out the two seconds.
    recoveryJournal::Flush();
    QCOMPARE(journals().size(), 1);
    if (titled) {
        documentCommands::Save();
        QCOMPARE(journals(), QStringList());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The "!" landed at the restored caret, at the end of the second line. The file is in code
        // page 932 with CR LF, and its last line end is kept.
        QCOMPARE(f.readAll(), "first typed\r\n" + platform::toCp932(u"新しい行!"_s) + "\r\nsecond\r\n");
    }
}

// Another instance's journal, held while it runs, is neither offered nor
// removed; once it is killed the next start offers it.
void tst_recovery::runningInstanceKeepsItsJournal()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { u"--type"_s, QString() });
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60'000));
    QThread::msleep(2000);
    QCOMPARE(journals().size(), 1);

    platform::ScriptedSeams seams;
    {
        // The inner scope ends this instance's document while the child still runs, so the count
        // must fall from 2 to 1 and the remaining journal is the child's.
        Strip s;
        OfferSaveBackups();
        QCOMPARE(MessageBoxScript::shown().size(), 0);
        QTest::keyClicks(s.box, u"mine"_s);
        recoveryJournal::Flush();
        QCOMPARE(journals().size(), 2);
    }
    QCOMPARE(journals().size(), 1); // ours went with the reset
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    Strip s;
    MessageBoxScript::answer(platform::IDNO);
    OfferSaveBackups();
    // The script has recorded since before the first offer, so a count of 1 also shows that
    // nothing was asked while the child ran.
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(journals(), QStringList());
}

void tst_recovery::normalEndingsRemoveIt_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("saved") << u"save"_s;
    QTest::newRow("New, the save question answered No") << u"new"_s;
    QTest::newRow("Open, the save question answered No") << u"open"_s;
    QTest::newRow("Reopen") << u"reopen"_s;
    QTest::newRow("closed, the save question answered No") << u"close-no"_s;
    QTest::newRow("closed, the save question answered Yes") << u"close-yes"_s;
    QTest::newRow("closed after undoing every change") << u"close-undone"_s;
}

// Each row makes one journal by typing into a saved file, ends the document in its own way, and
// expects the folder to be empty afterwards.
void tst_recovery::normalEndingsRemoveIt()
{
    QFETCH(QString, ending);
    const QString file = m_dir.filePath(u"ending.txt"_s);
    QVERIFY(mdlFunction::WriteLines(file, { u"text"_s }));
    platform::ScriptedSeams seams;
    Strip s;
    SetFileName(file);
    OpenFile();
    QTest::keyClicks(s.box, u"typed"_s);
    recoveryJournal::Flush();
    QCOMPARE(journals().size(), 1);
    // Form_Unload can refuse the closing through this flag. It must still be kFalse after each
    // ending.
    Flag cancel = kFalse;
    if (ending == u"save") {
        documentCommands::Save();
    } else if (ending == u"new") {
        MessageBoxScript::answer(platform::IDNO);
        documentCommands::New();
    } else if (ending == u"open") {
        MessageBoxScript::answer(platform::IDNO);
        // The same file is chosen again, so the ending is tested without a second document.
        platform::FileDialogScript::answer(file);
        documentCommands::Open();
    } else if (ending == u"reopen") {
        MessageBoxScript::answer(platform::IDYES);
        documentCommands::Reopen();
    } else if (ending == u"close-no") {
        MessageBoxScript::answer(platform::IDNO);
        s.form->Form_Unload(cancel);
    } else if (ending == u"close-yes") {
        MessageBoxScript::answer(platform::IDYES);
        s.form->Form_Unload(cancel);
    } else {
        // One Ctrl+Z has to take back all five typed letters, since blnChanged is checked right
        // after it. An unchanged document then closes without a message box.
        QTest::keyClick(s.box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(blnChanged, kFalse);
        s.form->Form_Unload(cancel);
        QCOMPARE(MessageBoxScript::shown().size(), 0);
    }
    QCOMPARE(cancel, kFalse);
    QCOMPARE(journals(), QStringList());
    // Nothing left to flush either.
    recoveryJournal::Flush();
    QCOMPARE(journals(), QStringList());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication is made, because the child needs widgets too. Other arguments go
    // on to QTest, so single tests can still be named on the command line.
    if (argc >= 3 && std::strcmp(argv[1], "--type") == 0)
        return typeAndWait(QFile::decodeName(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0);
    tst_recovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recovery.moc"
