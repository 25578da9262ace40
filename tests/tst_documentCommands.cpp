// The document commands with scripted message boxes and file dialogs: the
// save question, the ".txt" rule, the remembered line, drops, and files that
// cannot be read or written.
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "fileBytes.h"
#include "fileSizeLimit.h"
#include "menu/frmMenu.h"
#include "platform/base/cp932.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "support/documentFixture.h"
#include "window/frmMain.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
using platform::FileDialogRequest;
namespace MessageBoxScript = platform::MessageBoxScript;
namespace FileDialogScript = platform::FileDialogScript;

namespace {
constexpr int kQuestion = platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION; // 51
constexpr int kReopen = platform::MB_YESNO | platform::MB_ICONEXCLAMATION; // 52
constexpr int kStop = platform::MB_OK | platform::MB_ICONSTOP; // 16
// The second button, No, is the default here, unlike in kReopen, so a hasty Return does not
// replace a file.
constexpr int kReplace = platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2;

// Labels and patterns take turns with a NUL between them. The _s literal knows its length and so
// keeps the NULs; a conversion from a plain char pointer would stop at the first.
const QString kFilter = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)\0*.txt\0全てのﾌｧｲﾙ (*.*)\0*.*"_s;

// What a command must leave alone when it does not go on.
struct Document {
    LineArray lines;
    int line = 0;
    QString name;
    Flag changed = kFalse;
    // What the form displays, held beside the globals so that a comparison also finds a text box
    // or line label that has gone out of step with the document.
    QString shown;
    QString label;
    bool operator==(const Document&) const = default;
};


} // namespace

// One main form serves all cases, while init() gives each data row an empty folder and a fresh
// document. A case scripts the answers first, because the command asks its questions before it
// returns. Then it runs a menu handler, a drop or SaveCheck(), and looks at the messages shown,
// the bytes on disk and a document() snapshot.
class tst_documentCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void replaceQuestion_data();
    void replaceQuestion();
    void questionOnlyWhenChanged_data();
    void questionOnlyWhenChanged();
    void saveChosenName_data();
    void saveChosenName();
    void saveUnchangedWritesAgain();
    void saveAs_data();
    void saveAs();
    void typedWordInTheFilesForm_data();
    void typedWordInTheFilesForm();
    void saveAsConverts_data();
    void saveAsConverts();
    void newDocumentIsCp932();
    void pathWithoutDotSavedWithTxt();
    void appendedNameExists_data();
    void appendedNameExists();
    void openNoThenCancel();
    void composingTextIsSaved_data();
    void composingTextIsSaved();
    void failedOpenKeepsTheName_data();
    void failedOpenKeepsTheName();
    void reopen_data();
    void reopen();
    void rememberedLine_data();
    void rememberedLine();
    void drops();
    void unwritableSave_data();
    void unwritableSave();
    void unreadableFile_data();
    void unreadableFile();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void open(const QString& file);
    void edit(const QString& text);
    void typeJapanese(const QString& word);
    Document document() const;
    frmMenu* menu() const { return frmMenu::instance(); }
    void skipIfDotInDir();

    QTemporaryDir m_config;
    // Replaced by init(), so that files of the same name in two cases do not meet.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_form;
};

void tst_documentCommands::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before the form is made, so that a settings path looked up from then on lies in the
    // test's folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_form = std::make_unique<frmMain>();
    m_form->show();
}

void tst_documentCommands::init()
{
    // The assignment also destroys the folder of the case before, and QTemporaryDir removes its
    // files with it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Comes after the form was made in initTestCase(), so the empty line and its number are shown
    // in the real text box and label.
    freshDocument();
}

void tst_documentCommands::cleanupTestCase()
{
    // The menu goes before the form, which is the owner named in its file dialog requests.
    frmMenu::Unload();
    m_form.reset();
    MessageBoxScript::reset();
    FileDialogScript::reset();
}

void tst_documentCommands::open(const QString& file)
{
    // Names the file and reads it without going through a menu handler, so neither the save
    // question nor a file dialog comes up. A check that fails in here leaves only this helper, not
    // the case that called it.
    SetFileName(file);
    OpenFile();
    QCOMPARE(strFileName, file);
    QCOMPARE(blnChanged, kFalse);
}

// Typing: the text box's own change marks the document changed.
void tst_documentCommands::edit(const QString& text)
{
    // The new text is in the text box alone at first; vntLines gets it when a command writes the
    // line back.
    m_form->txtMain->setText(text);
    QCOMPARE(blnChanged, kTrue);
}

// As a Japanese input method types: the composed word committed at the caret.
void tst_documentCommands::typeJapanese(const QString& word)
{
    // First the word as uncommitted text, then an event with no such text and the word as its
    // commit string, which replaces the composition. The text box thus goes through both states,
    // as it does with a real input method.
    QInputMethodEvent preedit(word, {});
    QApplication::sendEvent(m_form->txtMain, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(word);
    QApplication::sendEvent(m_form->txtMain, &commit);
    QCOMPARE(blnChanged, kTrue);
}

Document tst_documentCommands::document() const
{
    // The text box's line is laid over a copy of the store. Snapshots taken before and after a
    // command are then equal whether or not the command wrote the current line back, and taking
    // one does not change the document.
    LineArray lines = vntLines;
    lines[intLine] = m_form->txtMain->Text(); // what the write-back will store
    return { lines, intLine, strFileName, blnChanged, m_form->txtMain->Text(), m_form->lblLine->text() };
}

void tst_documentCommands::skipIfDotInDir()
{
    // The ".txt" rule counts a dot anywhere in the path, also in a folder's name. A dot in the
    // temporary folder's path would keep ".txt" from being added, and the names expected would be
    // wrong.
    if (m_dir->path().contains(u'.'))
        QSKIP("the temporary folder's path holds a dot");
}

void tst_documentCommands::replaceQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("goesOn");
    // Three commands with three answers make nine rows. Only Yes saves, and only Cancel stops the
    // command; No goes on and loses the edit.
    for (const char* command : { "new", "open", "drop" }) {
        QTest::addRow("%s, Yes", command) << QString::fromLatin1(command) << platform::IDYES << true << true;
        QTest::addRow("%s, No", command) << QString::fromLatin1(command) << platform::IDNO << false << true;
        QTest::addRow("%s, Cancel", command) << QString::fromLatin1(command) << platform::IDCANCEL << false << false;
    }
}

void tst_documentCommands::replaceQuestion()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, goesOn);

    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
    QVERIFY(writeBytes(path(u"b.txt"_s), "b1\r\nb2\r\n"));
    open(path(u"a.txt"_s));
    edit(u"edited"_s);
    const Document before = document();

    // Answers the save question. For "open" the file dialog's answer is scripted as well, since
    // the dialog follows the question within the same call.
    MessageBoxScript::answer(answer);
    if (command == u"new")
        menu()->mnuMenuNewClick();
    else if (command == u"open") {
        FileDialogScript::answer(path(u"b.txt"_s));
        menu()->mnuMenuOpenClick();
    } else
        m_form->txtMain_OLEDragDrop({ path(u"b.txt"_s) });

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text, u"現在の内容を "_s + path(u"a.txt"_s) + u" に上書きしますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, kQuestion);
    // Yes saves to the old file before the document is replaced, so a.txt has the edited text
    // although the document is now another one. No and Cancel leave its bytes as written above.
    QCOMPARE(readBytes(path(u"a.txt"_s)), saved ? QByteArray("edited\r\n") : QByteArray("a1\r\n"));

    if (!goesOn) {
        QCOMPARE(document(), before);
        // A Cancel has to end the command before the file dialog is opened, so the file scripted
        // for "open" is not asked for.
        QVERIFY(FileDialogScript::requests().isEmpty());
    } else if (command == u"new") {
        // A new document still has one line, the empty one; its index is 0 and the label shows
        // index + 1, so "1".
        QCOMPARE(document(), (Document { { QString() }, 0, QString(), kFalse, QString(), u"1"_s }));
    } else {
        QCOMPARE(document(), (Document { { u"b1"_s, u"b2"_s }, 0, path(u"b.txt"_s), kFalse, u"b1"_s, u"1"_s }));
    }
    if (goesOn && command == u"open") {
        QCOMPARE(FileDialogScript::requests().size(), 1);
        const FileDialogRequest& r = FileDialogScript::requests()[0];
        QCOMPARE(r.kind, FileDialogRequest::Open);
        QCOMPARE(r.title, u"ファイルを開く"_s);
        QCOMPARE(r.filter, kFilter);
        // Counts the NULs too: 16 characters of the first label, 5 and 14 - 1 for its pattern and
        // the second label, 3 for the last pattern, and 3 NULs make 40. A filter cut at its first
        // NUL would have 16.
        QCOMPARE(r.filter.size(), 40);
        QCOMPARE(r.owner, m_form.get());
    }
}

void tst_documentCommands::questionOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("question"); // "" = none asked
    QTest::newRow("titled, changed") << true << true << u"現在の内容を %1 に上書きしますか？"_s;
    QTest::newRow("untitled, changed") << false << true << u"現在の内容を保存しますか？"_s;
    QTest::newRow("titled, unchanged") << true << false << QString();
    QTest::newRow("untitled, unchanged") << false << false << QString();
}

void tst_documentCommands::questionOnlyWhenChanged()
{
    QFETCH(bool, titled);
    QFETCH(bool, changed);
    QFETCH(QString, question);
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
    if (titled)
        open(path(u"a.txt"_s));
    if (changed)
        edit(u"edited"_s);

    // Scripted for every row; the rows without changes leave it unused.
    MessageBoxScript::answer(platform::IDNO);
    menu()->mnuMenuNewClick();

    if (question.isEmpty()) {
        QVERIFY(MessageBoxScript::shown().isEmpty());
    } else {
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        // The untitled question has no %1, and arg() then gives the text back as it is.
        QCOMPARE(MessageBoxScript::shown()[0].text, question.arg(path(u"a.txt"_s)));
        QCOMPARE(MessageBoxScript::shown()[0].style, kQuestion);
    }
    // The same result in all four rows: after No, or with nothing to ask, New leaves an empty
    // untitled document.
    QCOMPARE(document(), (Document { { QString() }, 0, QString(), kFalse, QString(), u"1"_s }));
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("a1\r\n"));
}

void tst_documentCommands::saveChosenName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no dot: .txt added") << u"memo"_s << u"memo.txt"_s;
    // The dot in "my.dir" is enough, so the file is written as "notes" with nothing added.
    QTest::newRow("dot in a folder") << u"my.dir/notes"_s << u"my.dir/notes"_s;
    QTest::newRow("dot in the name") << u"notes.md"_s << u"notes.md"_s;
    QTest::newRow("Japanese name") << u"メモ"_s << u"メモ.txt"_s;
}

void tst_documentCommands::saveChosenName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // Only the rows that expect ".txt" depend on a path without a dot.
    if (chosen != written)
        skipIfDotInDir();
    QVERIFY(QDir(m_dir->path()).mkpath(u"my.dir"_s));
    // Used for the changed flag alone: the lines are put in directly just below, which does not go
    // through the text box.
    edit(u"x"_s);
    vntLines = { u"x"_s, u"y"_s };
    intLine = 1;
    ShowLine(u"y"_s);

    FileDialogScript::answer(path(chosen));
    menu()->mnuMenuSaveClick();

    QVERIFY(MessageBoxScript::shown().isEmpty());
    // The last line gets a line end as well, so two lines give two CR LF.
    QCOMPARE(readBytes(path(written)), QByteArray("x\r\ny\r\n"));
    // Where ".txt" was added, no file may appear under the name as it was chosen.
    if (chosen != written)
        QVERIFY(!QFile::exists(path(chosen)));
    QCOMPARE(strFileName, path(written));
    QCOMPARE(blnChanged, kFalse);
    QCOMPARE(FileDialogScript::requests().size(), 1);
    const FileDialogRequest& r = FileDialogScript::requests()[0];
    QCOMPARE(r.kind, FileDialogRequest::Save);
    QCOMPARE(r.proposedName, u"untitled.txt"_s);
    QCOMPARE(r.title, u"名前をつけて保存"_s);
    QCOMPARE(r.filter, kFilter);
    QCOMPARE(r.owner, m_form.get());
}

void tst_documentCommands::saveUnchangedWritesAgain()
{
    // No line end follows "a2", but the save below writes one.
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\na2"));
    open(path(u"a.txt"_s));
    // The program is not told of this write. The document itself is unchanged, so the question
    // below can only come from the state of the file.
    QVERIFY(writeBytes(path(u"a.txt"_s), "changed behind our back"));

    // Changed since it was read: the user's word first, then written again.
    MessageBoxScript::answer(platform::IDYES);
    menu()->mnuMenuSaveClick();

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text,
        path(u"a.txt"_s) + u" は他のプログラムによって変更されています。上書きしますか？"_s);
    QVERIFY(FileDialogScript::requests().isEmpty());
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("a1\r\na2\r\n"));
}

void tst_documentCommands::saveAs_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("chosen"); // false: the dialog is cancelled
    QTest::newRow("cancelled, titled, changed") << true << true << false;
    QTest::newRow("cancelled, titled, unchanged") << true << false << false;
    QTest::newRow("cancelled, untitled, changed") << false << true << false;
    QTest::newRow("chosen, titled, unchanged") << true << false << true;
    QTest::newRow("chosen, titled, changed") << true << true << true;
}

void tst_documentCommands::saveAs()
{
    QFETCH(bool, titled);
    QFETCH(bool, changed);
    QFETCH(bool, chosen);
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
    if (titled)
        open(path(u"a.txt"_s));
    if (changed)
        edit(u"edited"_s);
    // Taken after the edit, so a cancelled dialog must leave the changed flag set as well as the
    // text.
    const Document before = document();

    if (chosen)
        FileDialogScript::answer(path(u"new.txt"_s));
    else
        FileDialogScript::cancel();
    menu()->mnuMenuSaveasClick();

    // Save as does not ask about unsaved changes, since it leaves the old file alone: a.txt keeps
    // its bytes in every row, also when the document was edited.
    QVERIFY(MessageBoxScript::shown().isEmpty());
    QCOMPARE(FileDialogScript::requests().size(), 1);
    // The proposal is the same for a titled document; the name it has is not offered.
    QCOMPARE(FileDialogScript::requests()[0].proposedName, u"untitled.txt"_s);
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("a1\r\n"));
    if (chosen) {
        QCOMPARE(readBytes(path(u"new.txt"_s)), changed ? QByteArray("edited\r\n") : QByteArray("a1\r\n"));
        QCOMPARE(strFileName, path(u"new.txt"_s));
        QCOMPARE(blnChanged, kFalse);
    } else {
        QCOMPARE(document(), before);
        QVERIFY(!QFile::exists(path(u"new.txt"_s)));
    }
}

void tst_documentCommands::typedWordInTheFilesForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The typed word comes first in the file, because the caret is at the start of the first line
    // after opening. In the rows with a byte order mark it follows the mark.
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("UTF-8, LF") << "一行目\n二行目\n"_ba
                               << "日本語一行目\n二行目\n"_ba;
    QTest::newRow("UTF-8 with its mark, CR LF") << "\xEF\xBB\xBF一\r\n"_ba
                                                << "\xEF\xBB\xBF日本語一\r\n"_ba;
    // ASCII tells nothing of its encoding: with LF (a Unix tool's) UTF-8,
    // else CP932.
    QTest::newRow("ASCII with LF is UTF-8") << "# Title\n\nSome ascii text.\n"_ba
                                            << "日本語# Title\n\nSome ascii text.\n"_ba;
    // The expected bytes are written as two literals because a hex escape takes in all hex digits
    // that follow: "abc" directly behind \xEA would be read as part of the escape.
    QTest::newRow("ASCII with CR LF is CP932") << "abc\r\n"_ba
                                               << "\x93\xFA\x96\x7B\x8C\xEA"
                                                  "abc\r\n"_ba;
    // The input ends without a line end and the output has one, in the CR LF form that goes with
    // CP932 here.
    QTest::newRow("ASCII without a line end is CP932") << "abc"_ba
                                                       << "\x93\xFA\x96\x7B\x8C\xEA"
                                                          "abc\r\n"_ba;
    QTest::newRow("an empty file is CP932") << QByteArray() << "\x93\xFA\x96\x7B\x8C\xEA\r\n"_ba;
    QTest::newRow("CP932, CR LF") << "\x88\xEA\r\n"_ba
                                  << "\x93\xFA\x96\x7B\x8C\xEA\x88\xEA\r\n"_ba;
    // The _ba suffix keeps the NUL bytes inside the literal and at its end; a QByteArray made from
    // a plain char pointer would stop at the first.
    QTest::newRow("UTF-16 LE") << "\xFF\xFE\x00\x4E\n\0"_ba
                               << "\xFF\xFE\xE5\x65\x2C\x67\x9E\x8a\x00\x4E\n\0"_ba;
}

// A word typed into a file is saved in the file's own encoding and line ends.
void tst_documentCommands::typedWordInTheFilesForm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    QVERIFY(writeBytes(path(u"a.txt"_s), bytes));
    open(path(u"a.txt"_s));
    typeJapanese(u"日本語"_s);
    menu()->mnuMenuSaveClick();
    // A word that the file's encoding can hold is saved without a question.
    QVERIFY(MessageBoxScript::shown().isEmpty());
    QCOMPARE(readBytes(path(u"a.txt"_s)), saved);
    QCOMPARE(blnChanged, kFalse);
}

// Text an input method is still composing when the document is saved or
// closed is the user's text: it is in the file, and the composition ends.
void tst_documentCommands::composingTextIsSaved_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Save") << false;
    QTest::newRow("closing, Yes") << true;
}

void tst_documentCommands::composingTextIsSaved()
{
    QFETCH(bool, close);
    QVERIFY(writeBytes(path(u"a.txt"_s), "a\r\n"));
    open(path(u"a.txt"_s));
    // The caret goes behind "a", so the committed word and then the composition follow it.
    m_form->txtMain->setSelStart(1);
    typeJapanese(u"漢字"_s);
    // No commit follows this event, so the word is still uncommitted when the command starts, and
    // a save that took only committed text would lose it.
    QInputMethodEvent composing(u"へんかん"_s, {});
    QApplication::sendEvent(m_form->txtMain, &composing);
    QVERIFY(m_form->txtMain->isComposing());
    if (close) {
        MessageBoxScript::answer(platform::IDYES);
        // Asks the save question, answered with Yes above; kTrue tells the caller that it may go
        // on.
        QCOMPARE(SaveCheck(kFalse, kFalse), kTrue);
    } else {
        menu()->mnuMenuSaveClick();
    }
    // Both parts are expected in order: "a", the committed word, and then the one that was still
    // being composed.
    QCOMPARE(readBytes(path(u"a.txt"_s)), platform::toCp932(u"a漢字へんかん\r\n"_s));
    // The composition has become ordinary text. Were it still open, a later commit from the input
    // method could put the word in a second time.
    QVERIFY(!m_form->txtMain->isComposing());
    QCOMPARE(m_form->txtMain->Text(), u"a漢字へんかん"_s);
    QCOMPARE(blnChanged, kFalse);
}

void tst_documentCommands::saveAsConverts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Indexes into the dialog's two choices. As the rows show, { 1, 1 } is UTF-8 with LF, { 0, 0 }
    // CP932 with CR LF, and { 2, 0 } UTF-8 with its mark and CR LF.
    QTest::addColumn<QList<int>>("picked"); // encoding, line end; empty: as shown
    QTest::addColumn<QByteArray>("saved");
    // Serves as input in some rows and as the expected output in others, so the conversion is
    // checked in both directions with the same bytes.
    const QByteArray cp932 = "\x95\x5C\r\n\x82\xA0\r\n"_ba;
    QTest::newRow("CP932 CR LF to UTF-8 LF") << cp932 << QList<int> { 1, 1 } << "表\nあ\n"_ba;
    QTest::newRow("UTF-8 LF to CP932 CR LF") << "表\nあ\n"_ba << QList<int> { 0, 0 } << cp932;
    QTest::newRow("CP932 CR LF to UTF-8 with its mark")
        << cp932 << QList<int> { 2, 0 } << "\xEF\xBB\xBF表\r\nあ\r\n"_ba;
    QTest::newRow("UTF-8 with its mark to UTF-8 LF")
        << "\xEF\xBB\xBF表\r\nあ\r\n"_ba << QList<int> { 1, 1 } << "表\nあ\n"_ba;
    QTest::newRow("CP932 LF to CP932 CR LF") << "\x95\x5C\n\x82\xA0\n"_ba << QList<int> { 0, 0 } << cp932;
    QTest::newRow("UTF-16 BE to UTF-8") << "\xFE\xFF\x88\x68\0\n\x30\x42\0\n"_ba << QList<int> { 1, 1 }
                                        << "表\nあ\n"_ba;
    // With nothing picked, the choices stay as the dialog offers them, and these are the
    // document's own form: the file comes out byte for byte as it was read.
    QTest::newRow("UTF-16 BE as it is") << "\xFE\xFF\x88\x68\0\n\x30\x42\0\n"_ba << QList<int> {}
                                        << "\xFE\xFF\x88\x68\0\n\x30\x42\0\n"_ba;
    QTest::newRow("UTF-8 LF as it is") << "表\nあ\n"_ba << QList<int> {} << "表\nあ\n"_ba;
}

// Save as writes the chosen form, and the document keeps it: the next Save
// writes it again without asking.
void tst_documentCommands::saveAsConverts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, picked);
    QFETCH(QByteArray, saved);
    QVERIFY(writeBytes(path(u"a.txt"_s), bytes));
    open(path(u"a.txt"_s));

    FileDialogScript::answer(path(u"b.txt"_s), picked);
    menu()->mnuMenuSaveasClick();
    QCOMPARE(readBytes(path(u"b.txt"_s)), saved);
    // The file the document came from keeps its old form; only the new file is converted.
    QCOMPARE(readBytes(path(u"a.txt"_s)), bytes);
    QCOMPARE(strFileName, path(u"b.txt"_s));

    TextForm form;
    LineArray lines;
    // Reading b.txt again works out the form from its bytes, so udtTextForm is compared with what
    // is really on disk and not with the indexes picked.
    QVERIFY(mdlFunction::ReadLines(path(u"b.txt"_s), lines, &form).ok);
    QCOMPARE(lines, (LineArray { u"表"_s, u"あ"_s }));
    QCOMPARE(udtTextForm, form);
    typeJapanese(u"表"_s);
    menu()->mnuMenuSaveClick();
    // Still the one request of Save as: the second save knows its name and form and opens no
    // dialog.
    QCOMPARE(FileDialogScript::requests().size(), 1);
    LineArray again;
    TextForm formAgain;
    QVERIFY(mdlFunction::ReadLines(path(u"b.txt"_s), again, &formAgain).ok);
    QCOMPARE(again, (LineArray { u"表表"_s, u"あ"_s }));
    QCOMPARE(formAgain, form);
}

// New and the start without a file are CP932 with CR LF; a cancelled Save
// as keeps the form; opening takes each file's own.
void tst_documentCommands::newDocumentIsCp932()
{
    QVERIFY(writeBytes(path(u"u.txt"_s), "表\n"_ba));
    open(path(u"u.txt"_s));
    QCOMPARE(udtTextForm, (TextForm { TextEncoding::Utf8, LineEnd::Lf }));
    FileDialogScript::cancel();
    menu()->mnuMenuSaveasClick();
    QCOMPARE(udtTextForm, (TextForm { TextEncoding::Utf8, LineEnd::Lf }));
    // Index 1 of the first choice is UTF-8, so the dialog had the document's own encoding selected
    // before it was cancelled.
    QCOMPARE(FileDialogScript::requests().last().choices[0].current, 1);

    menu()->mnuMenuNewClick();
    // A default TextForm is the form of a new document; nothing of the UTF-8 file opened before
    // may stay behind.
    QCOMPARE(udtTextForm, TextForm());
    edit(u"表"_s);
    FileDialogScript::answer(path(u"n.txt"_s));
    menu()->mnuMenuSaveClick();
    // choices[0] is the encoding and choices[1] the line end; 0 in both is CP932 with CR LF.
    QCOMPARE(FileDialogScript::requests().last().choices[0].current, 0);
    QCOMPARE(FileDialogScript::requests().last().choices[1].current, 0);
    QCOMPARE(readBytes(path(u"n.txt"_s)), "\x95\x5C\r\n"_ba);

    QVERIFY(writeBytes(path(u"c.txt"_s), "a\r\n"_ba));
    // Opened first to put a UTF-8 form in force again. Otherwise the check after c.txt would also
    // pass if opening left the form as it was.
    open(path(u"u.txt"_s));
    open(path(u"c.txt"_s));
    QCOMPARE(udtTextForm, TextForm());
}

void tst_documentCommands::pathWithoutDotSavedWithTxt()
{
    skipIfDotInDir();
    QVERIFY(writeBytes(path(u"README"_s), "old\r\n"));
    open(path(u"README"_s));
    edit(u"new"_s);

    MessageBoxScript::answer(platform::IDYES);
    // Asks before it saves and returns kTrue once the file is written, as in the closing case
    // above.
    QCOMPARE(SaveCheck(kFalse, kFalse), kTrue);

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    // The question names the file as opened, without the ".txt". README.txt does not exist yet, so
    // no second question about replacing it follows.
    QCOMPARE(MessageBoxScript::shown()[0].text, u"現在の内容を "_s + path(u"README"_s) + u" に上書きしますか？"_s);
    QCOMPARE(readBytes(path(u"README.txt"_s)), QByteArray("new\r\n"));
    QCOMPARE(readBytes(path(u"README"_s)), QByteArray("old\r\n"));
    // The document moves to the name that was written, so a later save goes to README.txt and not
    // back to README.
    QCOMPARE(strFileName, path(u"README.txt"_s));
    QCOMPARE(blnChanged, kFalse);
}

void tst_documentCommands::appendedNameExists_data()
{
    QTest::addColumn<bool>("titled"); // true: opened from LICENSE, else the dialog's "memo"
    QTest::addColumn<int>("answer");
    QTest::newRow("opened LICENSE, No") << true << platform::IDNO;
    QTest::newRow("opened LICENSE, Yes") << true << platform::IDYES;
    QTest::newRow("typed memo, No") << false << platform::IDNO;
    QTest::newRow("typed memo, Yes") << false << platform::IDYES;
}

void tst_documentCommands::appendedNameExists()
{
    QFETCH(bool, titled);
    QFETCH(int, answer);
    skipIfDotInDir();
    const QString base = path(titled ? u"LICENSE"_s : u"memo"_s);
    const QString target = base + u".txt"_s;
    // The file that adding ".txt" would run into. The user has not named it in either case, which
    // is why it needs a question of its own.
    QVERIFY(writeBytes(target, "keep\r\n"));
    if (titled) {
        QVERIFY(writeBytes(base, "lic\r\n"));
        open(base);
    } else {
        FileDialogScript::answer(base);
    }
    edit(u"changed"_s);
    const Document before = document();

    MessageBoxScript::answer(answer);
    // With these arguments the save question is left out: the one message shown is about the file
    // that exists already. The answer scripted above is therefore the answer to that.
    const Flag result = SaveCheck(kTrue, kTrue);

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text, target + u" は既に存在します。上書きしますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, kReplace);
    // In the untitled rows the file without ".txt" is never made, and readBytes() gives
    // "<unreadable>" for it.
    QCOMPARE(readBytes(base), titled ? QByteArray("lic\r\n") : QByteArray("<unreadable>"));
    if (answer == platform::IDNO) {
        // kFalse keeps a caller from replacing a document that has not been saved.
        QCOMPARE(result, kFalse);
        QCOMPARE(readBytes(target), QByteArray("keep\r\n"));
        // The refused name is not taken over: an untitled document stays untitled, and an opened
        // one keeps LICENSE.
        QCOMPARE(document(), before);
    } else {
        QCOMPARE(result, kTrue);
        QCOMPARE(readBytes(target), QByteArray("changed\r\n"));
        QCOMPARE(strFileName, target);
        QCOMPARE(blnChanged, kFalse);
    }
}

void tst_documentCommands::openNoThenCancel()
{
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
    open(path(u"a.txt"_s));
    edit(u"edited"_s);

    // No gives up the changes only if another file really takes their place, and the cancelled
    // dialog means that none does.
    MessageBoxScript::answer(platform::IDNO);
    FileDialogScript::cancel();
    menu()->mnuMenuOpenClick();

    // Cancel leaves name, text and changed state, and the journal that
    // guards the text, as they were.
    QCOMPARE(document(), (Document { { u"edited"_s }, 0, path(u"a.txt"_s), kTrue, u"edited"_s, u"1"_s }));
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("a1\r\n"));
    // Writes now what would otherwise wait for the timer, so that the folder can be looked at.
    recoveryJournal::Flush();
    const QDir state(qEnvironmentVariable("XDG_STATE_HOME") + u"/Quillex"_s);
    // Had the answer No already ended the journal, the edit would still be on screen but no longer
    // guarded.
    QCOMPARE(state.entryList({ u"journal-*.qlj"_s }, QDir::Files).size(), 1);
}

// A cancelled dialog or a file that cannot be read leaves the document's
// name as it was, also where the dialog itself named the file.
void tst_documentCommands::failedOpenKeepsTheName_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Open, Cancel") << false << true << true;
    QTest::newRow("Open, a file that cannot be read") << false << true << false;
    QTest::newRow("Reopen untitled, Cancel") << true << false << true;
    QTest::newRow("Reopen untitled, a file that cannot be read") << true << false << false;
}

void tst_documentCommands::failedOpenKeepsTheName()
{
    QFETCH(bool, reopen);
    QFETCH(bool, titled);
    QFETCH(bool, cancel);
    if (titled) {
        QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
        open(path(u"a.txt"_s));
    }
    // Empty in the untitled rows, so a name taken from the dialog too early would show up as a
    // difference.
    const QString name = strFileName;
    if (cancel)
        FileDialogScript::cancel();
    else
        FileDialogScript::answer(path(u"missing.txt"_s));
    // The document is unchanged, so Open goes straight to its dialog. Reopen gets a Yes first, and
    // having no name to read again, it takes one from the dialog.
    if (reopen) {
        MessageBoxScript::answer(platform::IDYES);
        menu()->mnuMenuReopen_Click();
    } else {
        menu()->mnuMenuOpenClick();
    }
    QCOMPARE(strFileName, name);
    QCOMPARE(blnChanged, kFalse);
}

void tst_documentCommands::reopen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes drops the changes") << platform::IDYES;
    QTest::newRow("No keeps them") << platform::IDNO;
}

void tst_documentCommands::reopen()
{
    QFETCH(int, answer);
    QVERIFY(writeBytes(path(u"a.txt"_s), "one\r\ntwo\r\n"));
    open(path(u"a.txt"_s));
    intLine = 1;
    ShowLine(vntLines[1]);
    edit(u"changed"_s);
    const Document before = document();

    MessageBoxScript::answer(answer);
    menu()->mnuMenuReopen_Click();

    // One question covers the loss of the changes; the save question does not come on top of it,
    // and the file stays as it is with either answer.
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(MessageBoxScript::shown()[0].text, u"現在のデータを破棄し同ファイルを再読み込みしますか？"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, kReopen);
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("one\r\ntwo\r\n"));
    if (answer == platform::IDYES)
        QCOMPARE(document(), (Document { { u"one"_s, u"two"_s }, 0, path(u"a.txt"_s), kFalse, u"one"_s, u"1"_s }));
    else
        QCOMPARE(document(), before);
}

void tst_documentCommands::rememberedLine_data()
{
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<QString>("lastLine"); // "" = as the save wrote it
    QTest::addColumn<int>("expected");
    // The save below is made at index 3, and opening the same file again returns there.
    QTest::newRow("the file saved last") << true << QString() << 3;
    QTest::newRow("another file") << false << QString() << 0;
    QTest::newRow("beyond the document") << true << u"5"_s << 0;
    QTest::newRow("negative") << true << u"-1"_s << 0;
    QTest::newRow("no number") << true << u"abc"_s << 0;
    // Larger than a 32-bit int can hold, so it must not wrap round to an index that happens to
    // fit.
    QTest::newRow("too large for any index") << true << u"99999999999"_s << 0;
    // 3.5 gives 4, which is still the last line of the file.
    QTest::newRow("a fraction, rounded") << true << u"3.5"_s << 4;
}

void tst_documentCommands::rememberedLine()
{
    QFETCH(bool, sameFile);
    QFETCH(QString, lastLine);
    QFETCH(int, expected);
    QVERIFY(writeBytes(path(u"a.txt"_s), "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\n"));
    QVERIFY(writeBytes(path(u"b.txt"_s), "m0\r\nm1\r\nm2\r\nm3\r\nm4\r\n"));
    open(path(u"a.txt"_s));
    intLine = 3;
    ShowLine(vntLines[3]);
    // Saving is what records the file and line. The document is unchanged afterwards, so the drop
    // below asks nothing.
    menu()->mnuMenuSaveClick();
    const QString settings = mdlFunction::SettingsPath();
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, QString()), path(u"a.txt"_s));
    QCOMPARE(mdlFunction::GetIni(settings, u"Settings"_s, u"LastLine"_s, QString()), u"3"_s);
    // Overwritten after the save, because the save writes a LastLine of its own.
    if (!lastLine.isEmpty())
        QVERIFY(mdlFunction::WriteIni(settings, u"Settings"_s, u"LastLine"_s, lastLine));

    m_form->txtMain_OLEDragDrop({ path(sameFile ? u"a.txt"_s : u"b.txt"_s) });

    QCOMPARE(intLine, expected);
    // The label counts from 1 and intLine from 0: index 3 is shown as "4".
    QCOMPARE(m_form->lblLine->text(), QString::number(expected + 1));
    QCOMPARE(m_form->txtMain->Text(), (sameFile ? u"l%1"_s : u"m%1"_s).arg(expected));
    QCOMPARE(blnChanged, kFalse);
}

void tst_documentCommands::drops()
{
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\n"));
    QVERIFY(writeBytes(path(u"b.txt"_s), "b1\r\n"));
    QVERIFY(writeBytes(path(u"c.txt"_s), "c1\r\n"));
    edit(u"typed"_s);
    const Document before = document();

    // Dragged text, or a list whose first entry names no file: ignored, no question.
    m_form->txtMain_OLEDragDrop({});
    // The first entry alone decides, and an empty one counts as no file. The document has unsaved
    // text here, so a question would come up if the drop were taken further.
    m_form->txtMain_OLEDragDrop({ QString() });
    QVERIFY(MessageBoxScript::shown().isEmpty());
    QCOMPARE(document(), before);

    MessageBoxScript::answer(platform::IDNO);
    // Of several files only the first is opened. One answer is scripted because one question is
    // expected, for the text typed above.
    m_form->txtMain_OLEDragDrop({ path(u"a.txt"_s), path(u"b.txt"_s), path(u"c.txt"_s) });
    QCOMPARE(document(), (Document { { u"a1"_s }, 0, path(u"a.txt"_s), kFalse, u"a1"_s, u"1"_s }));
    QVERIFY(FileDialogScript::requests().isEmpty());
}

void tst_documentCommands::unwritableSave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viaDialog");
    QTest::newRow("disk full in mid-write") << u"full"_s << false;
    QTest::newRow("read-only file") << u"readonly"_s << false;
    QTest::newRow("a folder of that name") << u"folder"_s << false;
    QTest::newRow("folder gone") << u"missing"_s << false;
    QTest::newRow("untitled, chosen folder gone") << u"missing"_s << true;
}

void tst_documentCommands::unwritableSave()
{
    QFETCH(QString, kind);
    QFETCH(bool, viaDialog);
    QString target = path(u"a.txt"_s);
    const QByteArray old = "old\r\n";
    if (kind == u"missing") {
        // The folder "gone" is never made, so there is nowhere to create the file.
        target = path(u"gone/a.txt"_s);
    } else if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkpath(u"a.txt"_s));
        // Read again at the end to see that the save did not replace or empty the folder.
        QVERIFY(writeBytes(path(u"a.txt/inside"_s), old));
    } else {
        QVERIFY(writeBytes(target, old));
        if (kind == u"readonly") {
            if (::geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            // Replacing a file by a rename needs only the folder's permission, which is still
            // there. The save has to respect the permission of the file itself.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
        }
    }
    // A failed save must leave this listing as it was.
    const QStringList entriesBefore = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // A document big enough that a full disk stops it in the middle.
    vntLines = LineArray(200, QString(100, u'x'));
    intLine = 0;
    ShowLine(vntLines[0]);
    if (viaDialog)
        FileDialogScript::answer(target);
    else
        SetFileName(target);
    edit(u"edited"_s);
    const Document before = document();

    MessageBoxScript::answer(platform::IDYES);
    // An optional lets the limit begin just before the command and end straight after it.
    std::optional<FileSizeLimit> full;
    if (kind == u"full") {
        // In CP932 with CR LF the document takes 199 * 102 + 8 = 20306 bytes: 199 lines of 100
        // characters and the line "edited", each with two bytes of line end. The limit of 4096
        // therefore stops the write partway.
        full.emplace(4096);
        QVERIFY(full->active());
    }
    menu()->mnuMenuNewClick();
    // Lifted before the checks, so that it does not hold back what the test itself writes.
    full.reset();

    // New does not go on: the document, its name and its flag are as they were.
    QCOMPARE(document(), before);
    // The save question, answered with Yes, and then the failure. In the dialog case the file
    // dialog lies between them and is not counted here.
    QCOMPARE(MessageBoxScript::shown().size(), 2);
    const platform::ShownMessage& failure = MessageBoxScript::shown()[1];
    QCOMPARE(failure.style, kStop);
    QVERIFY2(failure.text.startsWith(target + u' '), qPrintable(failure.text));
    // The first line names the file; what follows the line break must not be blank.
    QVERIFY2(!failure.text.section(u'\n', 1).trimmed().isEmpty(), "the system's reason is given");
    if (kind == u"folder")
        QCOMPARE(readBytes(path(u"a.txt/inside"_s)), old);
    else if (kind != u"missing")
        QCOMPARE(readBytes(target), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
}

void tst_documentCommands::unreadableFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    for (const char* command : { "drop", "open", "reopen" }) {
        for (const char* kind : { "gone", "folder", "no permission" })
            QTest::addRow("%s, %s", command, kind) << QString::fromLatin1(command) << QString::fromLatin1(kind);
    }
}

void tst_documentCommands::unreadableFile()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    // For "gone" nothing is made under this name, so the read fails because the file does not
    // exist.
    const QString bad = path(u"bad.txt"_s);
    if (kind == u"folder") {
        QVERIFY(QDir(m_dir->path()).mkpath(u"bad.txt"_s));
    } else if (kind == u"no permission") {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        QVERIFY(writeBytes(bad, "secret\r\n"));
        // Leaves the owner the right to write but not to read.
        QVERIFY(QFile::setPermissions(bad, QFile::WriteOwner));
    }
    QVERIFY(writeBytes(path(u"a.txt"_s), "a1\r\na2\r\n"));
    open(path(u"a.txt"_s));
    intLine = 1;
    ShowLine(vntLines[1]);
    ShowLineNumber();
    edit(u"edited"_s);
    // Reopen reads the document's own name. It is changed only now, after a.txt has been opened
    // and edited, so that the text comes from a readable file and the name from the bad one.
    if (command == u"reopen")
        SetFileName(bad); // the file it was opened from is no longer readable
    const Document before = document();

    // The answer that lets each command go on to the read: Yes to dropping the changes for Reopen,
    // No to saving them for the others.
    MessageBoxScript::answer(command == u"reopen" ? platform::IDYES : platform::IDNO);
    if (command == u"drop") {
        m_form->txtMain_OLEDragDrop({ bad });
    } else if (command == u"open") {
        FileDialogScript::answer(bad);
        menu()->mnuMenuOpenClick();
    } else {
        menu()->mnuMenuReopen_Click();
    }

    // The question is already answered in favour of going on, yet the text must survive: the
    // document may be replaced only after the new file has been read.
    QCOMPARE(document(), before);
    // The command's question first, then the failure message, which is looked at below.
    QCOMPARE(MessageBoxScript::shown().size(), 2);
    const platform::ShownMessage& failure = MessageBoxScript::shown()[1];
    QCOMPARE(failure.style, kStop);
    QVERIFY2(failure.text.startsWith(bad + u' '), qPrintable(failure.text));
    QVERIFY2(!failure.text.section(u'\n', 1).trimmed().isEmpty(), "the system's reason is given");
    QCOMPARE(readBytes(path(u"a.txt"_s)), QByteArray("a1\r\na2\r\n"));
}

// The cases use real widgets, so this main creates the application object with widget support
// before the test object.
QTEST_MAIN(tst_documentCommands)
#include "tst_documentCommands.moc"
