// The questions a save asks before it writes (a file changed on disk,
// characters code page 932 cannot hold), the backup of an unfinished save
// offered at the start, names whose bytes do not decode, and the remembered
// file and line written together. Files are checked byte for byte.
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "menu/frmMenu.h"
#include "platform/base/commandLine.h"
#include "platform/base/fileReplace.h"
#include "platform/base/stateFolder.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/tray.h"
#include "support/documentFixture.h"
#include "window/frmMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
namespace MessageBoxScript = platform::MessageBoxScript;
namespace FileDialogScript = platform::FileDialogScript;

namespace {
// With MB_DEFBUTTON2 the second button, No, is the default, so pressing Enter without reading does
// not write. Both questions a save asks use this style.
constexpr int kWarnNo = platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2;
// Without a default-button flag the first button, Yes, is the default: Enter restores the text.
constexpr int kRestore = platform::MB_YESNO | platform::MB_ICONQUESTION;
constexpr int kStop = platform::MB_OK | platform::MB_ICONSTOP;

// The message boxes are compared as whole strings, so a change to the wording in the program has
// to be repeated here.
QString changedText(const QString& path)
{
    return path + u" は他のプログラムによって変更されています。上書きしますか？"_s;
}
} // namespace

class tst_saveQuestions : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    QTemporaryDir m_state;
    // Replaced by init for each data row; the old folder and its files go away with the old
    // object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Built once in initTestCase and shared by the tests, so a test must not leave it in a state
    // that init does not undo.
    std::unique_ptr<frmMain> m_form;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A failed QCOMPARE in this helper returns from the helper only. The test is reported as
    // failed, but its remaining lines still run.
    void open(const QString& file)
    {
        // OpenFile takes no argument: the path reaches it through the global file name, so the
        // name has to be set first.
        SetFileName(file);
        OpenFile();
        QCOMPARE(blnChanged, kFalse);
    }
    // Replaces the whole text of the current line, not just a part of it. The edit goes through
    // the control, so the check also proves that the change was noticed and blnChanged set.
    void type(const QString& text)
    {
        m_form->txtMain->setText(text);
        QCOMPARE(blnChanged, kTrue);
    }
    QString setting(const QString& key) const
    {
        // The default is a text no test writes, so a missing key can be told from an empty value.
        return mdlFunction::GetIni(mdlFunction::SettingsPath(), u"Settings"_s, key, u"<none>"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid() && m_state.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        platform::TrayScript::enable(true);
        m_form = std::make_unique<frmMain>();
        m_form->show();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        freshDocument();
    }
    void cleanupTestCase()
    {
        platform::setCommandForTests(std::nullopt);
        frmMenu::Unload();
        m_form.reset();
        MessageBoxScript::reset();
        FileDialogScript::reset();
    }

    void changedOnDisk_data();
    void changedOnDisk();
    void lostCharacters_data();
    void lostCharacters();
    void utfFormsLoseNothing_data();
    void utfFormsLoseNothing();
    void backupOffered_data();
    void backupOffered();
    void undecodableName();
    void lastFileAndLineTogether();
};

// Each row names what happens to the file between opening and saving, the answer to give, and the
// bytes that must be on disk afterwards.
void tst_saveQuestions::changedOnDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<QByteArray>("expected");
    // The opened text with its second line replaced. It is expected after Yes, after a deletion
    // and when nothing else touched the file.
    const QByteArray mine = "a1\r\nmine\r\n";
    const QByteArray theirs = "a1\r\na2\r\ntheirs\r\n";
    QTest::newRow("line appended, No") << u"append"_s << platform::IDNO << theirs;
    QTest::newRow("line appended, Yes") << u"append"_s << platform::IDYES << mine;
    QTest::newRow("replaced by rename, No") << u"replace"_s << platform::IDNO << theirs;
    // The size and content stay the same and only the time differs; the old second line in the
    // result shows that the edit was not written.
    QTest::newRow("same size, new time, No") << u"touch"_s << platform::IDNO << QByteArray("a1\r\na2\r\n");
    QTest::newRow("deleted: written again") << u"delete"_s << 0 << mine;
    QTest::newRow("unchanged: no question") << u"none"_s << 0 << mine;
    // The capital A comes from the first save and the last line from the other program, so the
    // expected bytes show both steps in order.
    QTest::newRow("saved before, then appended, No")
        << u"saveThenAppend"_s << platform::IDNO << QByteArray("A1\r\na2\r\ntheirs\r\n");
}

void tst_saveQuestions::changedOnDisk()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);
    const QString file = path(u"a.txt"_s);
    QVERIFY(writeBytes(file, "a1\r\na2\r\n"));
    open(file);
    if (change == u"saveThenAppend") {
        // The identity of the file written counts from then on.
        type(u"A1"_s);
        QCOMPARE(SaveCheck(kTrue, kFalse), kTrue);
        QCOMPARE(MessageBoxScript::shown().size(), 0);
    }
    // intLine counts from 0, so this moves to the second line. The strip has to show that line
    // before type replaces it, turning a2 into mine.
    intLine = 1;
    ShowLine(vntLines[1]);
    type(u"mine"_s);
    if (change == u"append" || change == u"saveThenAppend") {
        // Opened without text mode, so CR LF is written as it stands. The file is closed at the
        // end of this block, which puts the bytes on disk before SaveCheck looks.
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("theirs\r\n");
    } else if (change == u"replace") {
        // The new file is created while the old one still exists, so the two are different files.
        // QFile::rename does not overwrite, hence the removal first.
        QVERIFY(writeBytes(path(u"new"_s), "a1\r\na2\r\ntheirs\r\n"));
        QVERIFY(QFile::remove(file) && QFile::rename(path(u"new"_s), file));
    } else if (change == u"touch") {
        struct stat st { };
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        // The access time is kept and the modification time goes back five seconds. A check that
        // looked only for a newer time would miss this, so the row requires a comparison for any
        // difference.
        const struct timespec times[2] = { st.st_atim, { st.st_mtim.tv_sec - 5, st.st_mtim.tv_nsec } };
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);
    } else if (change == u"delete") {
        QVERIFY(QFile::remove(file));
    }
    // An answer is queued only where a question is expected.
    if (answer)
        MessageBoxScript::answer(answer);

    const Flag result = SaveCheck(kTrue, kFalse);

    if (answer) {
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QCOMPARE(MessageBoxScript::shown()[0].text, changedText(file));
        QCOMPARE(MessageBoxScript::shown()[0].style, kWarnNo);
    } else {
        QCOMPARE(MessageBoxScript::shown().size(), 0);
    }
    QCOMPARE(readBytes(file), expected);
    // Holds for Yes and for 0, the rows without a question. After No the save reports kFalse and
    // the document stays changed, so the edit is still there to be saved later.
    const bool written = answer != platform::IDNO;
    QCOMPARE(result, written ? kTrue : kFalse);
    QCOMPARE(blnChanged, written ? kFalse : kTrue);
    QCOMPARE(strFileName, file);
    // The strip still takes keys.
    m_form->txtMain->setSelStart(int(m_form->txtMain->Text().size()));
    QTest::keyClick(m_form->txtMain, Qt::Key_Z);
    QVERIFY(m_form->txtMain->Text().endsWith(u'z'));
}

// The listed characters are separated by spaces, in the order they first appear and without
// repeats. The line number counts from 1 and belongs to the first lost character; each lost
// character becomes one question mark on disk.
void tst_saveQuestions::lostCharacters_data()
{
    QTest::addColumn<LineArray>("lines");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("asWritten");
    QTest::newRow("emoji, line 2") << LineArray { u"abc"_s, u"x😀y"_s } << u"😀"_s << 2 << QByteArray("abc\r\nx?y\r\n");
    QTest::newRow("𠮷 and umlauts, each once") << LineArray { u"𠮷野家"_s, u"äöüä"_s, u"𠮷"_s } << u"𠮷 ä ö ü"_s << 1
                                               << QByteArray("?\x96\xec\x89\xc6\r\n????\r\n?\r\n");
    QTest::newRow("Hangul after a long ASCII run")
        << LineArray { QString(40, u'a') + u"한"_s } << u"한"_s << 1 << QByteArray(40, 'a') + "?\r\n";
    // Twelve characters are lost. The question names the first ten and leaves out Ê and Ë, yet all
    // twelve are written as question marks.
    QTest::newRow("at most ten listed") << LineArray { u"ÀÁÂÃÄÅÆÇÈÉÊË"_s } << u"À Á Â Ã Ä Å Æ Ç È É"_s << 1
                                        << QByteArray(12, '?') + "\r\n";
    // Half of a surrogate pair is no character that could be shown, so the question gives its code
    // instead.
    QTest::newRow("a lone surrogate by its code")
        << LineArray { u"a"_s + QChar(0xD800) } << u"U+D800"_s << 1 << QByteArray("a?\r\n");
}

// Characters CP932 cannot hold are named, with the line of the first, before
// anything is written: No writes nothing and keeps the document changed.
void tst_saveQuestions::lostCharacters()
{
    QFETCH(LineArray, lines);
    QFETCH(QString, listed);
    QFETCH(int, line);
    QFETCH(QByteArray, asWritten);
    const QString file = path(u"a.txt"_s);
    QVERIFY(writeBytes(file, "old\r\n"));
    open(file);
    vntLines = lines;
    intLine = 0;
    ShowLine(vntLines[0]);
    blnChanged = kTrue;
    const QString question = u"次の文字はこのファイルの文字コードで保存できないため「?」になります: "_s + listed
        + u"（"_s + QString::number(line) + u" 行目）。保存しますか？"_s;

    MessageBoxScript::answer(platform::IDNO);
    QCOMPARE(SaveCheck(kTrue, kFalse), kFalse);
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text, question);
    QCOMPARE(MessageBoxScript::shown()[0].style, kWarnNo);
    QCOMPARE(readBytes(file), QByteArray("old\r\n"));
    QCOMPARE(blnChanged, kTrue);

    MessageBoxScript::answer(platform::IDYES);
    QCOMPARE(SaveCheck(kTrue, kFalse), kTrue);
    QCOMPARE(readBytes(file), asWritten);
    QCOMPARE(blnChanged, kFalse);
    // The document holds what the file holds, "?" and all, so that neither
    // the strip nor the next start shows characters that are gone.
    LineArray onDisk;
    QVERIFY(mdlFunction::SplitLines(asWritten, onDisk));
    WriteBack();
    QCOMPARE(vntLines, onDisk);
    QCOMPARE(document.text(), onDisk[0]);
}

// The bytes before decide the form in which the file is opened; the bytes after must keep that
// form, its mark and its line ending.
void tst_saveQuestions::utfFormsLoseNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // C3 A4 is ä in UTF-8, but both bytes would also pass as half-width kana in CP932. The row
    // therefore needs UTF-8 to be preferred, and it keeps a bare line feed.
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4\n") << QByteArray("\xf0\x9f\x98\x80\xf0\xa0\xae\xb7\n");
    // The literal is split after the mark because the letter a would otherwise be read as one more
    // digit of the hex escape.
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xef\xbb\xbf" "a\r\n") << QByteArray("\xef\xbb\xbf\xf0\x9f\x98\x80\xf0\xa0\xae\xb7\r\n");
    // The sizes are given because the text holds zero bytes, at which a plain C string would end.
    // After: 2 bytes of mark, two surrogate pairs of 4 bytes each and 4 bytes of line end make 14.
    QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe" "a\0\r\0\n\0", 8)
                               << QByteArray("\xff\xfe" "\x3d\xd8\x00\xde\x42\xd8\xb7\xdf\r\0\n\0", 14);
}

// A file in a UTF form holds every character: no question, nothing lost.
void tst_saveQuestions::utfFormsLoseNothing()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString file = path(u"a.txt"_s);
    QVERIFY(writeBytes(file, before));
    open(file);
    type(u"😀𠮷"_s);
    QCOMPARE(SaveCheck(kTrue, kFalse), kTrue);
    QCOMPARE(MessageBoxScript::shown().size(), 0);
    QCOMPARE(readBytes(file), after);
}

void tst_saveQuestions::backupOffered_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes: the old text, changed") << platform::IDYES;
    QTest::newRow("No: the backup removed") << platform::IDNO;
}

// A backup left by a save killed in the middle of a rewrite in place: the
// start says so, and puts the file back as it was only when the user agrees;
// No leaves the file and its backup for the next start.
void tst_saveQuestions::backupOffered()
{
    QFETCH(int, answer);
    const QString file = path(u"a.txt"_s);
    const QByteArray old = "\x88\xea\x8d\x73\x96\xda\r\nold 2\r\n";
    QVERIFY(writeBytes(file, "cut sho"));
    QVERIFY(platform::makeStateFolder());
    // As a killed rewrite leaves it: a header naming the file, then the old
    // content whole.
    const QString backup = platform::stateFolder() + u"/save-0123.bak"_s;
    QVERIFY(
        writeBytes(backup, "Quillex save backup 1\n" + QFile::encodeName(file).toPercentEncoding("/") + '\n' + old));
    // A backup equal to its file is nothing to offer.
    QVERIFY(writeBytes(path(u"same.txt"_s), "same\r\n"));
    const QString same = platform::stateFolder() + u"/save-4567.bak"_s;
    QVERIFY(writeBytes(same, "Quillex save backup 1\n" + QFile::encodeName(path(u"same.txt"_s)) + "\nsame\r\n"));

    // A backup killed while it was written is only removed.
    const QString unfinished = platform::stateFolder() + u"/save-89ab.bak.qlxabcdef"_s;
    QVERIFY(writeBytes(unfinished, "Quillex save backup 1\n"));

    MessageBoxScript::answer(answer);
    platform::setCommandForTests(QString());
    m_form->Form_Load();
    QVERIFY(!QFile::exists(unfinished));

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text,
        file
            + u" の保存が途中で終わりました。ファイルの内容が欠けている可能性があります。\n保存する前の内容に戻しますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, int(platform::MB_YESNO | platform::MB_ICONEXCLAMATION));
    QVERIFY(!QFile::exists(same));
    QCOMPARE(strFileName, QString());
    QCOMPARE(blnChanged, kFalse);
    if (answer == platform::IDNO) {
        // Never a cut file without its backup.
        QCOMPARE(readBytes(file), QByteArray("cut sho"));
        QVERIFY(QFile::remove(backup));
        return;
    }
    QCOMPARE(readBytes(file), old);
    QVERIFY(!QFile::exists(backup));
}

// A name whose bytes are not valid UTF-8 reaches the program decoded with a
// replacement character: it is refused, never saved under that other name.
void tst_saveQuestions::undecodableName()
{
    const QString decoded = path(u"bad\uFFFD.txt"_s);
    platform::setCommandForTests(decoded);
    m_form->Form_Load();
    // init does not reset the command line, so the bad name is taken out here, before later tests.
    platform::setCommandForTests(QString());

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].style, kStop);
    QCOMPARE(MessageBoxScript::shown()[0].text, decoded + u" を開けませんでした。\n"_s + platform::errnoText(EILSEQ));
    // No name was taken over, which is why the save below has to ask for one through the dialog.
    QCOMPARE(strFileName, QString());
    type(u"text"_s);
    QCOMPARE(SaveCheck(kTrue, kFalse), kFalse); // the save dialog is cancelled
    QCOMPARE(FileDialogScript::requests().size(), 1);
    // The folder is still empty: no file was made under the replacement name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

// LastFile and LastLine name the same file: a LastFile that cannot be
// written (a line feed in the path) writes no LastLine either.
void tst_saveQuestions::lastFileAndLineTogether()
{
    const QString settings = mdlFunction::SettingsPath();
    // An older pair is written first, so that unchanged bytes later prove that neither key was
    // touched.
    QVERIFY(mdlFunction::WriteIniKeys(
        settings, u"Settings"_s, { { u"LastFile"_s, u"/old.txt"_s }, { u"LastLine"_s, u"7"_s } }));
    const QByteArray before = readBytes(settings);
    // A line feed is allowed in a file name, so the save itself succeeds; only a line of the
    // settings file cannot hold it.
    const QString file = path(u"line\nfeed.txt"_s);
    vntLines = LineArray { u"0"_s, u"1"_s, u"2"_s };
    SetFileName(file);
    intLine = 2;
    ShowLine(vntLines[2]);
    type(u"two"_s);
    QCOMPARE(SaveCheck(kTrue, kFalse), kTrue);
    QCOMPARE(readBytes(file), QByteArray("0\r\n1\r\ntwo\r\n"));
    QCOMPARE(readBytes(settings), before);

    const QString plain = path(u"plain.txt"_s);
    // The same document under a name that can be stored. The edit sets the changed flag again, and
    // LastLine then receives intLine as it is, counted from 0.
    SetFileName(plain);
    type(u"2"_s);
    QCOMPARE(SaveCheck(kTrue, kFalse), kTrue);
    QCOMPARE(setting(u"LastFile"_s), plain);
    QCOMPARE(setting(u"LastLine"_s), u"2"_s);
}

// A full QApplication is needed, since the tests show a window and send key events.
QTEST_MAIN(tst_saveQuestions)
#include "tst_saveQuestions.moc"
