// The journal of unsaved changes: typing in a child that is killed with
// SIGKILL comes back at the next start exactly as typed; No removes it; a
// running instance's journal is never taken; every normal ending removes it;
// the flush waits for its second; a damaged journal gives what is whole in
// it, or nothing, never a wrong text.
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "stripFixture.h"
#include "support/manualFlushTimer.h"
#include "support/testFolders.h"
#include "support/typing.h"

#include "core/documentCommands.h"
#include "core/editHistory.h"
#include "core/journalRecords.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "platform/base/cp932.h"
#include "platform/base/stateFolder.h"
#include "platform/scriptedSeams.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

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

QStringList journals()
{
    return QDir(platform::stateFolder()).entryList({ u"journal-*.qlj"_s }, QDir::Files | QDir::Hidden);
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
// when not 0), types a line, Enter and a second line, lets the flush's
// second pass, says "typed" and waits to be killed.
int typeAndWait(const QString& file, int lines)
{
    platform::ScriptedSeams seams;
    ManualFlushTimer clock;
    Strip s;
    if (!file.isEmpty()) {
        SetFileName(file);
        OpenFile();
    } else if (lines > 0) {
        vntLines = manyLines(lines);
        ShowLine(vntLines[0]);
    }
    QTest::keyClick(s.box, Qt::Key_End);
    QTest::keyClicks(s.box, u" typed"_s);
    QTest::keyClick(s.box, Qt::Key_Return);
    for (const QChar c : u"新しい行"_s)
        QTest::sendKeyEvent(QTest::Click, s.box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    clock.advance(1000);
    std::fputs("typed\n", stdout);
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);
}

} // namespace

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
    void flushWaitsForItsSecond();
    void failedFlushLeavesNoTornRecord();
    void damagedJournals_data();
    void damagedJournals();
    void twoStripsOnOneFile();
    void unguardedTypingIsSaidOnce();

private:
    QTemporaryDir m_dir;
};

void tst_recovery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useFoldersIn(m_dir);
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
    QTest::addColumn<QString>("fate"); // what became of the file after the kill
    QTest::newRow("a file, Yes") << true << int(platform::IDYES) << 0 << QString();
    QTest::newRow("untitled, Yes") << false << int(platform::IDYES) << 0 << QString();
    QTest::newRow("a file, No") << true << int(platform::IDNO) << 0 << QString();
    // Its first record, written in pieces, holds megabytes.
    QTest::newRow("untitled, 100,000 lines, Yes") << false << int(platform::IDYES) << 100'000 << QString();
    // The journal is the user's last copy: offered whatever became of the
    // file, titled while the file is there (the save then asks), untitled
    // when it is gone.
    for (const char* fate : { "touched", "rewritten with the same bytes", "edited by another program", "deleted",
             "renamed", "replaced by a copy" })
        QTest::addRow("a file %s, Yes", fate) << true << int(platform::IDYES) << 0 << QString::fromLatin1(fate);
}

void tst_recovery::killedTypingComesBack()
{
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(int, lines);
    QFETCH(QString, fate);
    // The child starts at line 1 only when no earlier row saved the file.
    QFile::remove(mdlFunction::SettingsPath());
    const QString file = m_dir.filePath(u"typed.txt"_s);
    const QByteArray old = "first\r\nsecond\r\n";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(old) == old.size());
    f.close();

    QProcess child;
    child.start(
        QCoreApplication::applicationFilePath(), { u"--type"_s, titled ? file : QString(), QString::number(lines) });
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60'000));
    QCOMPARE(child.readLine(), QByteArray("typed\n"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    QCOMPARE(journals().size(), 1);
    if (fate == u"touched") {
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        f.close();
    } else if (fate == u"rewritten with the same bytes" || fate == u"edited by another program") {
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(fate.startsWith(u"rewritten") ? old : QByteArray("theirs\r\n")) > 0);
        f.close();
    } else if (fate == u"deleted") {
        QVERIFY(QFile::remove(file));
    } else if (fate == u"renamed") {
        QVERIFY(QFile::rename(file, file + u".old"_s));
    } else if (fate == u"replaced by a copy") {
        QVERIFY(QFile::copy(file, file + u".copy"_s));
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(file + u".copy"_s, file));
    }
    const bool gone = fate == u"deleted" || fate == u"renamed";
    const QString journal = platform::stateFolder() + u'/' + journals()[0];
    QCOMPARE(modeOf(journal), mode_t(0600));
    QCOMPARE(modeOf(platform::stateFolder()), mode_t(0700));

    platform::ScriptedSeams seams;
    Strip s;
    MessageBoxScript::answer(answer);
    OfferSaveBackups();
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text,
        (titled ? file : u"(無題)"_s) + u" の保存されていない変更が残っています。復元しますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, kRestore);
    if (answer == platform::IDNO) {
        QCOMPARE(journals(), QStringList());
        QCOMPARE(s.document(), QStringList { QString() });
        return;
    }
    QStringList expected = titled ? QStringList { u"first typed"_s, u"新しい行"_s, u"second"_s }
                                  : QStringList { u" typed"_s, u"新しい行"_s };
    if (lines > 0) {
        expected = manyLines(lines);
        expected[0] += u" typed"_s;
        expected.insert(1, u"新しい行"_s);
    }
    QCOMPARE(s.document(), expected);
    QCOMPARE(intLine, 1);
    QCOMPARE(s.box->SelStart(), 4);
    QCOMPARE(blnChanged, kTrue);
    QCOMPARE(strFileName, titled && !gone ? file : QString());
    // The journal stays until the text is saved, and goes on.
    QTest::keyClicks(s.box, u"!"_s);
    recoveryJournal::Flush();
    QCOMPARE(journals().size(), 1);
    if (titled && !gone) {
        // A file changed since is the other program's: the save asks first.
        MessageBoxScript::answer(platform::IDYES);
        documentCommands::Save();
        QCOMPARE(MessageBoxScript::shown().size(), fate.isEmpty() ? 1 : 2);
        QCOMPARE(journals(), QStringList());
        QVERIFY(f.open(QIODevice::ReadOnly));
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
    QCOMPARE(journals().size(), 1);

    platform::ScriptedSeams seams;
    {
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

// Edits wait in memory for the flush, which comes a second after the first
// change it holds (later ones do not put it off); Flush and Remove end the wait.
void tst_recovery::flushWaitsForItsSecond()
{
    platform::ScriptedSeams seams;
    ManualFlushTimer clock;
    Strip s;
    QTest::keyClicks(s.box, u"a"_s);
    QVERIFY(clock.started());
    clock.advance(600);
    QTest::keyClicks(s.box, u"b"_s);
    clock.advance(399);
    QCOMPARE(journals(), QStringList());
    clock.advance(1);
    QCOMPARE(journals().size(), 1);
    QVERIFY(!clock.started());

    journalRecords::Content c;
    QVERIFY(journalRecords::Parse(readBytes(platform::stateFolder() + u'/' + journals()[0]), c));
    // An untitled document's journal holds its whole text from the first
    // flush on.
    LineArray lines;
    QVERIFY(journalRecords::ReplayFromText(c, lines));
    QCOMPARE(lines, LineArray { u"ab"_s });

    QTest::keyClicks(s.box, u"c"_s);
    QVERIFY(clock.started());
    recoveryJournal::Flush();
    QVERIFY(!clock.started());
    QTest::keyClicks(s.box, u"d"_s);
    recoveryJournal::Remove();
    QVERIFY(!clock.started());
    QCOMPARE(journals(), QStringList());
}

// A flush the disk cannot take whole (full) leaves no torn record behind:
// the journal is cut back to its whole records, and what was pending goes
// with the next flush.
void tst_recovery::failedFlushLeavesNoTornRecord()
{
    platform::ScriptedSeams seams;
    Strip s;
    QTest::keyClicks(s.box, u"a"_s);
    recoveryJournal::Flush();
    QCOMPARE(journals().size(), 1);
    const QString journal = platform::stateFolder() + u'/' + journals()[0];
    const QByteArray before = readBytes(journal);
    const QString pasted(5000, u'x');
    typeText(s.box, pasted);
    {
        FileSizeLimit full(rlim_t(before.size() + 100));
        QVERIFY(full.active());
        recoveryJournal::Flush();
    }
    QCOMPARE(readBytes(journal), before);

    recoveryJournal::Flush();
    const QByteArray after = readBytes(journal);
    journalRecords::Content c;
    QVERIFY(journalRecords::Parse(after, c));
    QCOMPARE(c.whole, after.size());
    LineArray lines;
    QVERIFY(journalRecords::ReplayFromText(c, lines));
    QCOMPARE(lines, LineArray { u"a"_s + pasted });
}

namespace {

// The header of a journal started from file, written anew as "first",
// "second".
journalRecords::Header headerOfNewFile(const QString& file)
{
    journalRecords::Header h;
    if (!writeBytes(file, "first\r\nsecond\r\n"))
        return h;
    h.path = file;
    h.baseIsFile = true;
    h.hasIdentity = true;
    h.identity = platform::fileIdentity(file).value_or(platform::FileIdentity());
    return h;
}

editHistory::Edit typed(int line, int column, const QString& text)
{
    editHistory::Edit e;
    e.line = line;
    e.column = column;
    e.inserted = { text };
    e.after = { line, int(column + text.size()), int(column + text.size()) };
    return e;
}

} // namespace

// A journal of the file "first", "second" (each row's own file), with two
// edits or damaged; what the start does with it: the text offered (empty:
// none, the journal removed), the message shown instead, and the bytes kept
// of a journal taken.
// What is left of a damaged journal is offered, what cannot be read is moved
// aside with a word, and a journal is offered whatever became of its file
// when it holds the whole text.
namespace {
constexpr qsizetype kRemoved = -1;
constexpr qsizetype kMovedAside = -2;
constexpr qsizetype kLeftAlone = -3;
} // namespace

void tst_recovery::damagedJournals_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("name"); // the document's name once offered
    QTest::addColumn<QString>("message"); // the first lines of the message, if any
    QTest::addColumn<qsizetype>("kept"); // its size, or what became of it

    const QString file = m_dir.filePath(u"damaged.txt"_s);
    const journalRecords::Header h = headerOfNewFile(file);
    const editHistory::Edit one = typed(0, 5, u" one"_s);
    const editHistory::Edit two = typed(1, 6, u" two"_s);
    QByteArray first = journalRecords::Begin(h);
    journalRecords::AppendEdit(first, one, one.inserted);
    QByteArray whole = first;
    journalRecords::AppendEdit(whole, two, two.inserted);
    const QStringList both { u"first one"_s, u"second two"_s };
    const QStringList onlyOne { u"first one"_s, u"second"_s };
    const QStringList none;
    const auto failed = [](const QString& name, const QString& why) {
        return name + u" の保存されていない変更を復元できませんでした。\n"_s + why + u"\n記録は "_s;
    };
    const QString damaged = u"記録が壊れています。"_s;

    QTest::newRow("whole") << whole << both << file << QString() << whole.size();
    QByteArray magic = whole;
    magic[0] = 'q';
    QTest::newRow("bad magic") << magic << none << QString() << failed(u"(無題)"_s, damaged) << kMovedAside;
    const QByteArray header = journalRecords::Begin(h);
    const qsizetype magicSize = header.indexOf('\n') + 1;
    QTest::newRow("no header") << header.first(magicSize) + whole.mid(header.size()) << none << QString()
                               << failed(u"(無題)"_s, damaged) << kMovedAside;
    QByteArray headerSum = whole;
    headerSum[magicSize + 4] = char(headerSum[magicSize + 4] ^ 1);
    QTest::newRow("the header's check sum flipped")
        << headerSum << none << QString() << failed(u"(無題)"_s, damaged) << kMovedAside;
    QByteArray otherVersion = whole;
    otherVersion[magicSize - 2] = '2';
    QTest::newRow("another format version") << otherVersion << none << QString() << QString() << kLeftAlone;
    // The last record (frame and payload) cut at each of its bytes.
    for (qsizetype n = 0; n < whole.size() - first.size(); ++n)
        QTest::addRow("cut %lld bytes into the last record", qint64(n))
            << whole.first(first.size() + n) << onlyOne << file << QString() << first.size();
    QByteArray lastSum = whole;
    lastSum[first.size() + 4] = char(lastSum[first.size() + 4] ^ 0x80);
    QTest::newRow("the last record's check sum flipped") << lastSum << onlyOne << file << QString() << first.size();
    QByteArray lastPayload = whole;
    lastPayload[whole.size() - 1] = char(lastPayload[whole.size() - 1] ^ 1);
    QTest::newRow("the last record's payload flipped") << lastPayload << onlyOne << file << QString() << first.size();
    QTest::newRow("a second header") << first + header.mid(magicSize) + whole.mid(first.size()) << onlyOne << file
                                     << QString() << first.size();

    editHistory::Edit misfit = typed(1, 6, u" two"_s);
    misfit.removed = { u"zzz"_s };
    QByteArray notFitting = first;
    journalRecords::AppendEdit(notFitting, misfit, misfit.inserted);
    QTest::newRow("an edit that does not fit")
        << notFitting << none << QString() << failed(file, damaged) << kMovedAside;
    journalRecords::Header moved = h;
    moved.identity.mtimeNsec += 1;
    QByteArray changed = journalRecords::Begin(moved);
    journalRecords::AppendEdit(changed, one, one.inserted);
    QTest::newRow("its file changed since, no whole text yet")
        << changed << none << QString() << failed(file, u"ファイルが他のプログラムによって変更されています。"_s)
        << kMovedAside;
    // The whole text after the first edit, then the second edit.
    QByteArray withText = changed;
    journalRecords::AppendText(withText, LineArray(onlyOne), one.after);
    journalRecords::AppendEdit(withText, two, two.inserted);
    QTest::newRow("its file changed since, with its whole text")
        << withText << both << file << QString() << withText.size();
    journalRecords::Header gone = moved;
    gone.path = m_dir.filePath(u"gone.txt"_s);
    QByteArray goneText = journalRecords::Begin(gone);
    journalRecords::AppendText(goneText, LineArray(onlyOne), one.after);
    QTest::newRow("its file gone, with its whole text")
        << goneText << onlyOne << QString() << QString() << goneText.size();
    QByteArray undone = first;
    const editHistory::Edit back = editHistory::Inverse(one);
    journalRecords::AppendEdit(undone, back, back.inserted);
    QTest::newRow("a result equal to the file") << undone << none << QString() << QString() << kRemoved;

    journalRecords::Header untitled;
    QByteArray copy = journalRecords::Begin(untitled);
    editHistory::Edit all;
    all.inserted = { u"a"_s, u"b"_s };
    journalRecords::AppendEdit(copy, all, all.inserted);
    QTest::newRow("untitled, from a copy")
        << copy << QStringList { u"a"_s, u"b"_s } << QString() << QString() << copy.size();
}

void tst_recovery::damagedJournals()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, offered);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(qsizetype, kept);
    QVERIFY(platform::makeStateFolder());
    const QString path = platform::stateFolder() + u"/journal-damaged.qlj"_s;
    QVERIFY(writeBytes(path, journal));

    platform::ScriptedSeams seams;
    Strip s;
    MessageBoxScript::answer(platform::IDYES);
    OfferSaveBackups();
    if (offered.isEmpty()) {
        QCOMPARE(MessageBoxScript::shown().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(MessageBoxScript::shown()[0].text.startsWith(message + path + u".damaged"_s),
                qPrintable(MessageBoxScript::shown()[0].text));
        QCOMPARE(s.document(), QStringList { QString() });
        QCOMPARE(blnChanged, kFalse);
        if (kept == kLeftAlone) {
            QCOMPARE(journals(), QStringList { u"journal-damaged.qlj"_s });
            QFile::remove(path);
        } else {
            QCOMPARE(journals(), QStringList());
        }
        if (kept == kMovedAside) {
            QFile aside(path + u".damaged"_s);
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), journal);
            aside.remove();
        }
        return;
    }
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].style, kRestore);
    QCOMPARE(s.document(), offered);
    QCOMPARE(strFileName, name);
    QCOMPARE(blnChanged, kTrue);
    QCOMPARE(journals(), QStringList { u"journal-damaged.qlj"_s });
    QCOMPARE(QFileInfo(path).size(), kept);
}

// Two strips typed into one file and were both killed: each journal is
// offered in turn, the second after the first one's text was saved over the
// file, and nothing either typed is lost.
void tst_recovery::twoStripsOnOneFile()
{
    const QString file = m_dir.filePath(u"shared.txt"_s);
    const journalRecords::Header h = headerOfNewFile(file);
    const auto journalOf = [&](const editHistory::Edit& e, const QStringList& text) {
        QByteArray bytes = journalRecords::Begin(h);
        journalRecords::AppendEdit(bytes, e, e.inserted);
        journalRecords::AppendText(bytes, LineArray(text), e.after);
        return bytes;
    };
    const QStringList a { u"first A"_s, u"second"_s };
    const QStringList b { u"first"_s, u"second B"_s };
    QVERIFY(platform::makeStateFolder());
    QVERIFY(writeBytes(platform::stateFolder() + u"/journal-a.qlj"_s, journalOf(typed(0, 5, u" A"_s), a)));
    QVERIFY(writeBytes(platform::stateFolder() + u"/journal-b.qlj"_s, journalOf(typed(1, 6, u" B"_s), b)));

    QStringList offered;
    for (int start = 0; start < 2; ++start) {
        platform::ScriptedSeams seams;
        Strip s;
        MessageBoxScript::answer(platform::IDYES); // restore
        MessageBoxScript::answer(platform::IDYES); // the file changed since: write over it
        OfferSaveBackups();
        QCOMPARE(strFileName, file);
        offered << s.document().join(u'|');
        documentCommands::Save();
        QCOMPARE(blnChanged, kFalse);
    }
    offered.sort();
    QCOMPARE(offered, (QStringList { a.join(u'|'), b.join(u'|') }));
    QCOMPARE(journals(), QStringList());
}

// Typing that no journal can guard (the state folder cannot be made) is said
// once, with the folder; the journal is tried again at every change.
void tst_recovery::unguardedTypingIsSaidOnce()
{
    QTemporaryDir elsewhere;
    const QByteArray was = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(elsewhere.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", was); });
    QVERIFY(writeBytes(elsewhere.filePath(u"Quillex"_s), "a file where the folder would be"));
    platform::ScriptedSeams seams;
    Strip s;
    QTest::keyClicks(s.box, u"a"_s);
    recoveryJournal::Flush();
    QTest::keyClicks(s.box, u"b"_s);
    recoveryJournal::Flush();
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QVERIFY(MessageBoxScript::shown()[0].text.startsWith(
        platform::stateFolder() + u" に保存されていない変更を記録できません。"_s));
    QCOMPARE(MessageBoxScript::shown()[0].style, int(platform::MB_OK | platform::MB_ICONSTOP));
    // Made possible again, the next change is journalled.
    QVERIFY(QFile::remove(elsewhere.filePath(u"Quillex"_s)));
    QTest::keyClicks(s.box, u"c"_s);
    recoveryJournal::Flush();
    QCOMPARE(journals().size(), 1);
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    recoveryJournal::Remove();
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
