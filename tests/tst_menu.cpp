// The pop-up menu: its tree, the file-name item's caption, the properties
// request, Open in the text editor with its command line, and Exit.
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "menu/frmMenu.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/shell.h"
#include "window/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
namespace MessageBoxScript = platform::MessageBoxScript;
namespace FileDialogScript = platform::FileDialogScript;
namespace ShellScript = platform::ShellScript;

namespace {

// A stand-in editor on PATH that writes each argument it was given on a line.
void writeFakeEditor(const QString& dir, const QString& name, const QString& argsFile)
{
    // Callers pass a directory that is on PATH, or one that a link or QUILLEX_TEXT_EDITOR leads
    // to. A QVERIFY that fails in here returns from this helper alone; the calling test is marked
    // as failed but runs on.
    const QString script = dir + u'/' + name;
    // printf repeats its format for each argument, so two arguments give two lines, and one
    // argument with blanks in it stays on one line. The path of the output file stands between
    // single quotes in the script, so it must not hold one itself.
    QVERIFY(writeBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toLocal8Bit() + "'\n"));
    // setPermissions replaces the whole mode. The execute bit lets the script be started, and the
    // read bit is needed too, because sh opens the file to read it.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
} // namespace

// The document, the menu and the scripted dialogs are shared state outside this class, so init()
// puts them back before each test and each data row. The form is built and shown once for the
// whole run. Qt Test runs the slots in the order they are declared, and exitFromTheOpenMenu() has
// to stay last: it hides the form and unloads the menu, and init() does not show the form again.
class tst_menu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tree();
    void submenus();
    void caption_data();
    void caption();
    void captionRefreshedOnOpening();
    void captionsForTheScripts_data();
    void captionsForTheScripts();
    void commandsReachable_data();
    void commandsReachable();
    void properties();
    void editorCommandLine_data();
    void editorCommandLine();
    void editorAfterSaveQuestion_data();
    void editorAfterSaveQuestion();
    void editorToldTheEncoding_data();
    void editorToldTheEncoding();
    void editorWithoutEditor();
    void editorGetsPathAsOneArgument();
    void focusBackWhenTheyClose_data();
    void focusBackWhenTheyClose();
    void exitCancelled();
    void exitFromTheOpenMenu();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    frmMenu* menu() const { return frmMenu::instance(); }

    QTemporaryDir m_config;
    // Lives for the whole run, unlike m_dir. A program that a test puts here stays on PATH for
    // later tests, so those that add one take it away again.
    QTemporaryDir m_bin;
    // Held by pointer so that init() can swap in a new, empty directory; the old one is deleted
    // with its contents at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmMain> m_form;
    QByteArray m_path;
};

void tst_menu::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_bin.isValid());
    // Set before the form is built, so that configuration looked up through this variable comes
    // from the temporary directory and not from the user's own.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // Has to be read here: initTestCase() runs before the first init(), which overwrites PATH.
    // cleanupTestCase() puts this value back.
    m_path = qgetenv("PATH");
    m_form = std::make_unique<frmMain>();
    m_form->show();
}

void tst_menu::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the stand-in editor is on PATH.
    qputenv("PATH", m_bin.path().toLocal8Bit());
    // An editor that takes no encoding option.
    writeFakeEditor(m_bin.path(), u"featherpad"_s, m_dir->filePath(u"args"_s));
    // reset() drops the answers and records of the last test and also turns the scripting off, so
    // enable() has to follow it. For the shell, a reset() without enable() is how two tests below
    // get real programs started.
    MessageBoxScript::reset();
    MessageBoxScript::enable();
    FileDialogScript::reset();
    FileDialogScript::enable();
    ShellScript::reset();
    ShellScript::enable();
    ResetState();
    // An empty document is one empty line, not an empty array. Text typed into txtMain then lands
    // in entry 0, as exitCancelled() checks.
    vntLines = LineArray { QString() };
    ShowLine(QString());
}

void tst_menu::cleanupTestCase()
{
    qputenv("PATH", m_path);
    // exitFromTheOpenMenu() has already unloaded the menu when the whole run went through, so
    // Unload() is also called with no menu loaded.
    frmMenu::Unload();
    m_form.reset();
    MessageBoxScript::reset();
    FileDialogScript::reset();
    ShellScript::reset();
}

// Checks the menu as built, without opening it. That is why the file-name item is expected to be
// enabled here, although caption() expects it greyed for an untitled document once mnuMenu_Click()
// has run.
void tst_menu::tree()
{
    frmMenu* m = menu();
    struct Item {
        QAction* action;
        QString caption; // "-" = separator
    };
    // Listed from top to bottom. A submenu appears in its parent as its menuAction(), so that is
    // what is compared for the recent files, window and colour entries.
    const Item expected[] = {
        { m->mnuMenuFilename, u"(無題)"_s },
        { m->mnuLine1, u"-"_s },
        { m->mnuMenuNew, u"新規"_s },
        { m->mnuMenuOpen, u"開く"_s },
        { m->mnuMenuSave, u"上書き保存"_s },
        { m->mnuMenuSaveas, u"名前をつけて保存"_s },
        { m->mnuLine2, u"-"_s },
        { m->mnuMenuMemo, u"ﾒﾓ帳で開く"_s },
        { m->mnuMenuReopen, u"再読み込み"_s },
        { m->mnuMenuRecent->menuAction(), u"最近使ったﾌｧｲﾙ"_s },
        { m->mnuLine5, u"-"_s },
        { m->mnuMenuWindow->menuAction(), u"ｳｨﾝﾄﾞｳ"_s },
        { m->mnuMenuFore->menuAction(), u"文字色"_s },
        { m->mnuMenuBack->menuAction(), u"背景色"_s },
        { m->mnuMenuLine, u"指定行へｼﾞｬﾝﾌﾟ"_s },
        { m->mnuMenuFind, u"検索..."_s },
        { m->mnuMenuUpdown, u"上下キー"_s },
        { m->mnuLine3, u"-"_s },
        { m->mnuMenuCopy, u"全てｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ"_s },
        { m->mnuLine4, u"-"_s },
        { m->mnuMenuExit, u"終了"_s },
    };
    const QList<QAction*> actions = m->mnuMenu->actions();
    // Comes before the loop because the loop indexes expected by the position in actions; with
    // more actions than entries it would read past the array.
    QCOMPARE(actions.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Item& e = expected[i];
        // Comparing the pointer ties each member to its place. Two members swapped by mistake
        // would pass a check of the captions alone.
        QCOMPARE(actions[i], e.action);
        if (e.caption == u"-")
            QVERIFY(actions[i]->isSeparator());
        else
            QCOMPARE(actions[i]->text(), e.caption);
        QVERIFY(actions[i]->shortcut().isEmpty());
        QVERIFY(actions[i]->isVisible());
        // No recent file yet: its submenu is greyed.
        QCOMPARE(actions[i]->isEnabled(), e.action != m->mnuMenuRecent->menuAction());
        // Covers the checkable up/down item as well: it has to start unchecked.
        QVERIFY(!actions[i]->isChecked());
    }
    QVERIFY(m->mnuMenuUpdown->isCheckable());
}

void tst_menu::submenus()
{
    frmMenu* m = menu();
    const std::pair<QMenu*, QStringList> submenus[] = {
        { m->mnuMenuWindow, { u"通常"_s, u"常に一番上に"_s, u"隠す"_s } },
        { m->mnuMenuFore, { u"通常"_s, u"薄くする"_s, u"超薄く"_s, u"白"_s } },
        { m->mnuMenuBack, { u"通常"_s, u"ﾒﾆｭｰ色"_s, u"ﾃﾞｽｸﾄｯﾌﾟ色"_s } },
    };
    for (const auto& [submenu, captions] : submenus) {
        QStringList texts;
        for (QAction* a : submenu->actions()) {
            texts.append(a->text());
            QVERIFY(a->isCheckable());
            QVERIFY(a->shortcut().isEmpty());
        }
        // Comparing the whole list catches an extra, absent or misplaced entry in one step.
        QCOMPARE(texts, captions);
    }
    // The Sub arrays have to use the same index as the submenu's actions; one entry of each array
    // is sampled. value() gives a null pointer when the submenu is too short, so the comparison
    // fails instead of the index running out of range.
    QCOMPARE(m->mnuMenuWindowSub[2], m->mnuMenuWindow->actions().value(2));
    QCOMPARE(m->mnuMenuForeSub[3], m->mnuMenuFore->actions().value(3));
    QCOMPARE(m->mnuMenuBackSub[1], m->mnuMenuBack->actions().value(1));
}

void tst_menu::caption_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("shown"); // the caption as the menu shows it
    QTest::addColumn<bool>("enabled");
    QTest::newRow("full path") << u"/a/b/memo.txt"_s << u"memo.txt"_s << true;
    QTest::newRow("bare name") << u"memo.txt"_s << u"memo.txt"_s << true;
    // The caption is what follows the last slash, here nothing. The item stays enabled all the
    // same, because that depends on the full name being set and not on the caption.
    QTest::newRow("ends in a slash") << u"/a/b/"_s << QString() << true;
    QTest::newRow("untitled") << QString() << u"(無題)"_s << false;
    QTest::newRow("ampersand shown as it is") << u"/a/R&D.txt"_s << u"R&D.txt"_s << true;
    // The column holds what the eye sees, and caption() doubles each ampersand for the comparison:
    // "&&x" is expected as the action text "&&&&x".
    QTest::newRow("two ampersands") << u"/a/&&x"_s << u"&&x"_s << true;
}

void tst_menu::caption()
{
    QFETCH(QString, fileName);
    QFETCH(QString, shown);
    QFETCH(bool, enabled);
    SetFileName(fileName);
    menu()->mnuMenu_Click();
    QAction* item = menu()->mnuMenuFilename;
    QCOMPARE(item->isEnabled(), enabled);
    // "&&" is how a menu shows one "&" and underlines nothing.
    QCOMPARE(item->text(), QString(shown).replace(u'&', u"&&"_s));
}

// Unlike caption(), this never calls mnuMenu_Click() itself: popping the menu up has to bring the
// caption up to date. The second opening, with the name cleared, shows that this happens again and
// not just the first time.
void tst_menu::captionRefreshedOnOpening()
{
    SetFileName(u"/x/first.txt"_s);
    menu()->mnuMenu->popup(QPoint(10, 10));
    QCOMPARE(menu()->mnuMenuFilename->text(), u"first.txt"_s);
    menu()->mnuMenu->hide();
    SetFileName(QString());
    menu()->mnuMenu->popup(QPoint(10, 10));
    QCOMPARE(menu()->mnuMenuFilename->text(), u"(無題)"_s);
    QVERIFY(!menu()->mnuMenuFilename->isEnabled());
    menu()->mnuMenu->hide();
}

// The captions the menu writes as it opens are where the arrow keys go: the
// end-to-end scripts count their keys from them.
void tst_menu::captionsForTheScripts_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("first");
    // A line is the depth, "y" or "n" for whether the arrow keys stop there, and the caption,
    // parted by tabs. The caption is written as seen, with a single ampersand, not in the doubled
    // form the action holds.
    QTest::newRow("titled: the file's name") << u"/a/R&D.txt"_s << u"0\ty\tR&D.txt"_s;
    QTest::newRow("untitled: greyed, skipped") << QString() << u"0\tn\t(無題)"_s;
}

void tst_menu::captionsForTheScripts()
{
    QFETCH(QString, fileName);
    QFETCH(QString, first);
    const QString file = path(u"captions.txt"_s);
    // Has to be set before the popup, since the file is written while the menu opens. The guards
    // unset the variable and hide the menu even when a comparison below fails and returns early.
    qputenv("QUILLEX_MENU_CAPTIONS", file.toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("QUILLEX_MENU_CAPTIONS"); });
    SetFileName(fileName);
    QMenu* popup = menu()->mnuMenu;
    popup->popup(QPoint(10, 10));
    const auto hide = qScopeGuard([popup] { popup->hide(); });
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), first);
    // The recent files' submenu holds its eight items, hidden while unused.
    QCOMPARE(lines.size(), qsizetype(21 + 8 + 3 + 4 + 3));
    // A separator is listed too, but marked "n", as the arrow keys pass over it.
    QCOMPARE(lines.value(1), u"0\tn\t-"_s);
    QCOMPARE(lines.value(9), u"0\tn\t最近使ったﾌｧｲﾙ"_s);
    QCOMPARE(lines.mid(19, 4),
        (QStringList { u"0\ty\tｳｨﾝﾄﾞｳ"_s, u"1\ty\t通常"_s, u"1\ty\t常に一番上に"_s, u"1\ty\t隠す"_s }));
    // Down from no active item walks the items marked "y", in order.
    for (const QString& line : lines) {
        // Entries at depth 1 are skipped because Down moves within the top menu and does not enter
        // a submenu. For an untitled document the first line is "n" too, so the first key press
        // has to land on the new item.
        const QStringList parts = line.split(u'\t');
        if (parts.value(0) != u"0" || parts.value(1) != u"y")
            continue;
        QTest::keyClick(popup, Qt::Key_Down);
        QVERIFY(popup->activeAction());
        // Halving the doubled ampersands turns the action's text back into the form written to the
        // file.
        QCOMPARE(popup->activeAction()->text().replace(u"&&"_s, u"&"_s), parts.value(2));
    }
}

// Each item, and each forwarding method, reaches its command: an untitled,
// changed document shows what the command asks first.
void tst_menu::commandsReachable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question"); // "" = the save dialog comes first
    const QString save = u"現在の内容を保存しますか？"_s;
    QTest::newRow("new item") << u"new"_s << save;
    QTest::newRow("open item") << u"open"_s << save;
    QTest::newRow("save item") << u"save"_s << QString();
    QTest::newRow("save as item") << u"saveas"_s << QString();
    // Reopening asks about discarding the data, not about saving it, and does so even though this
    // document has no file to read again.
    QTest::newRow("reopen item") << u"reopen"_s << u"現在のデータを破棄し同ファイルを再読み込みしますか？"_s;
    QTest::newRow("mnuMenuNewClick") << u"newClick"_s << save;
    QTest::newRow("mnuMenuOpenClick") << u"openClick"_s << save;
    QTest::newRow("mnuMenuSaveClick") << u"saveClick"_s << QString();
    QTest::newRow("mnuMenuSaveasClick") << u"saveasClick"_s << QString();
}

void tst_menu::commandsReachable()
{
    QFETCH(QString, item);
    QFETCH(QString, question);
    // Setting the text is what marks the document as changed; without it there would be nothing to
    // ask about.
    m_form->txtMain->setText(u"typed"_s);
    frmMenu* m = menu();
    const std::pair<QString, std::function<void()>> runs[] = {
        { u"new"_s, [m] { m->mnuMenuNew->trigger(); } },
        { u"open"_s, [m] { m->mnuMenuOpen->trigger(); } },
        { u"save"_s, [m] { m->mnuMenuSave->trigger(); } },
        { u"saveas"_s, [m] { m->mnuMenuSaveas->trigger(); } },
        { u"reopen"_s, [m] { m->mnuMenuReopen->trigger(); } },
        { u"newClick"_s, [m] { m->mnuMenuNewClick(); } },
        { u"openClick"_s, [m] { m->mnuMenuOpenClick(); } },
        { u"saveClick"_s, [m] { m->mnuMenuSaveClick(); } },
        { u"saveasClick"_s, [m] { m->mnuMenuSaveasClick(); } },
    };
    // A name that matches no entry runs nothing, and the counts below then fail, so a misspelt row
    // cannot pass unnoticed.
    for (const auto& [name, run] : runs) {
        if (name == item)
            run();
    }
    if (question.isEmpty()) {
        QVERIFY(MessageBoxScript::shown().isEmpty());
        QCOMPARE(FileDialogScript::requests().size(), 1);
        QCOMPARE(FileDialogScript::requests()[0].kind, platform::FileDialogRequest::Save);
    } else {
        // Exactly one question: no answer was queued, so it counts as cancelled and the command
        // must stop there.
        QCOMPARE(MessageBoxScript::shown().size(), 1);
        QCOMPARE(MessageBoxScript::shown()[0].text, question);
    }
    QCOMPARE(blnChanged, kTrue); // every question above was cancelled
}

void tst_menu::properties()
{
    // The method is called directly because trigger() does nothing on a disabled action. With no
    // file name, no properties may be requested.
    menu()->mnuMenuFilename_Click();
    QVERIFY(ShellScript::propertiesShown().isEmpty());
    SetFileName(path(u"a b.txt"_s));
    menu()->mnuMenu_Click(); // opening the menu enables the item
    menu()->mnuMenuFilename->trigger();
    QCOMPARE(ShellScript::propertiesShown(), QStringList { path(u"a b.txt"_s) });
    // This file is never created or read, so the details are those of a document that has only
    // been given a name: CP932 with CR LF.
    QCOMPARE(ShellScript::propertiesDetails(), QStringList { u"文字コード: Shift_JIS (CP932) / 改行: CR LF"_s });

    // The form the document's file was read in; an ASCII file with LF takes
    // UTF-8 for new characters, and says so.
    const std::pair<QByteArray, QString> forms[] = {
        { "\xEF\xBB\xBF表\n", u"文字コード: UTF-8 (BOM付き) / 改行: LF"_s },
        { "# Title\n\nSome ascii text.\n", u"文字コード: UTF-8 / 改行: LF"_s },
    };
    for (const auto& [bytes, details] : forms) {
        QVERIFY(writeBytes(path(u"u.txt"_s), bytes));
        SetFileName(path(u"u.txt"_s));
        // OpenFile() takes no argument and reads the file named just before, so SetFileName() has
        // to come first. Each round overwrites the same u.txt.
        OpenFile();
        menu()->mnuMenu_Click();
        menu()->mnuMenuFilename->trigger();
        // The record grows with each request, starting with the one for "a b.txt", so the newest
        // entry is the one to compare.
        QCOMPARE(ShellScript::propertiesDetails().last(), details);
    }
}

void tst_menu::editorCommandLine_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("untitled") << QString() << QStringList {};
    QTest::newRow("titled") << u"/home/u/memo.txt"_s << QStringList { u"/home/u/memo.txt"_s };
    QTest::newRow("blanks, quotes, dollar")
        << u"/tmp/my \"odd\" $HOME 'f'.txt"_s << QStringList { u"/tmp/my \"odd\" $HOME 'f'.txt"_s };
    QTest::newRow("absolute, leading dash in a name") << u"/tmp/-n.txt"_s << QStringList { u"/tmp/-n.txt"_s };
    // A relative name that starts with a dash would be taken for an option, and one like
    // "http:x.txt" for a URL. A leading "./" makes both plain paths; an absolute path already
    // starts with a slash and is passed unchanged.
    QTest::newRow("relative, leading dash") << u"-n.txt"_s << QStringList { u"./-n.txt"_s };
    QTest::newRow("relative, looks like a URL") << u"http:x.txt"_s << QStringList { u"./http:x.txt"_s };
}

void tst_menu::editorCommandLine()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, arguments);
    SetFileName(fileName);
    menu()->mnuMenuMemo->trigger();
    QVERIFY(MessageBoxScript::shown().isEmpty()); // unchanged: nothing to ask
    QCOMPARE(ShellScript::started().size(), 1);
    // The program is recorded by the full path at which it was found on PATH, not by its bare
    // name.
    QCOMPARE(ShellScript::started()[0].program, m_bin.filePath(u"featherpad"_s));
    QCOMPARE(ShellScript::started()[0].arguments, arguments);
}

void tst_menu::editorAfterSaveQuestion_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("untitled, Yes and a name") << false << platform::IDYES << QByteArray("typed\r\n");
    // Cancel refuses the saving, not the editor: it still starts, on the file as it was last
    // saved.
    QTest::newRow("titled, Cancel") << true << platform::IDCANCEL << QByteArray("saved\r\n");
    QTest::newRow("titled, Yes") << true << platform::IDYES << QByteArray("typed\r\n");
}

void tst_menu::editorAfterSaveQuestion()
{
    QFETCH(bool, titled);
    QFETCH(int, answer);
    QFETCH(QByteArray, onDisk);
    const QString file = path(u"memo.txt"_s);
    if (titled) {
        QVERIFY(writeBytes(file, "saved\r\n"));
        SetFileName(file);
        // Has to run before the text is set below, since reading the file replaces the document's
        // content.
        OpenFile();
    } else {
        // Queues the name for the save dialog, which an untitled document needs once the question
        // is answered with Yes.
        FileDialogScript::answer(file);
    }
    m_form->txtMain->setText(u"typed"_s);

    MessageBoxScript::answer(answer);
    menu()->mnuMenuMemo_Click();

    QCOMPARE(MessageBoxScript::shown().size(), 1);
    QCOMPARE(readBytes(file), onDisk);
    QCOMPARE(ShellScript::started().size(), 1);
    QCOMPARE(ShellScript::started()[0].arguments, QStringList { file });
}

void tst_menu::editorToldTheEncoding_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("onPath"); // the name found; another than editor: a link chain to it
    QTest::addColumn<bool>("chosen"); // QUILLEX_TEXT_EDITOR names it (gedit on PATH too)
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("arguments");
    const QString f = u"/tmp/メモ.txt"_s;
    // The GTK editors here take the name in capitals, while kate and kwrite get "Shift_JIS".
    const QStringList gtk { u"--encoding=SHIFT_JIS"_s, f };
    QTest::newRow("gedit") << u"gedit"_s << u"gedit"_s << false << f << gtk;
    QTest::newRow("pluma") << u"pluma"_s << u"pluma"_s << false << f << gtk;
    QTest::newRow("xed") << u"xed"_s << u"xed"_s << false << f << gtk;
    QTest::newRow("mousepad") << u"mousepad"_s << u"mousepad"_s << false << f << gtk;
    QTest::newRow("kate") << u"kate"_s << u"kate"_s << false << f << QStringList { u"--encoding=Shift_JIS"_s, f };
    QTest::newRow("kwrite, relative") << u"kwrite"_s << u"kwrite"_s << false << u"-n.txt"_s
                                      << QStringList { u"--encoding=Shift_JIS"_s, u"./-n.txt"_s };
    // With no file there is nothing to decode, so the encoding option is left out as well.
    QTest::newRow("gedit, untitled") << u"gedit"_s << u"gedit"_s << false << QString() << QStringList {};
    QTest::newRow("gnome-text-editor takes none")
        << u"gnome-text-editor"_s << u"gnome-text-editor"_s << false << f << QStringList { f };
    QTest::newRow("gnome-text-editor, an alternatives link to gedit")
        << u"gedit"_s << u"gnome-text-editor"_s << false << f << gtk;
    // gedit would get the same arguments, so it is the comparison of the program's path that shows
    // which of the two was chosen.
    QTest::newRow("QUILLEX_TEXT_EDITOR before gedit on PATH") << u"mousepad"_s << QString() << true << f << gtk;
}

// Editors that take an encoding on their command line are told the file is
// CP932, in the one name each knows it by, as one argument; the name that
// counts is the one of the program a link leads to.
void tst_menu::editorToldTheEncoding()
{
    QFETCH(QString, editor);
    QFETCH(QString, onPath);
    QFETCH(bool, chosen);
    QFETCH(QString, fileName);
    QFETCH(QStringList, arguments);
    // init() has just put this editor on PATH; it is removed so that the lookup finds the one
    // under test.
    QFile::remove(m_bin.filePath(u"featherpad"_s));
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(u"real"_s) && dir.mkpath(u"alternatives"_s));
    // The path expected to be started. For a link this stays the link's own path on PATH, while
    // the encoding option follows from the program it leads to. The chosen case replaces it below.
    QString program = m_bin.filePath(onPath);
    if (onPath == editor) {
        writeFakeEditor(m_bin.path(), editor, m_dir->filePath(u"args"_s));
    } else {
        writeFakeEditor(dir.filePath(u"real"_s), editor, m_dir->filePath(u"args"_s));
        if (chosen) {
            program = dir.filePath(u"real/"_s + editor);
            writeFakeEditor(m_bin.path(), u"gedit"_s, m_dir->filePath(u"args"_s));
            qputenv("QUILLEX_TEXT_EDITOR", QFile::encodeName(program));
        } else {
            const QString alternative = dir.filePath(u"alternatives/"_s + onPath);
            // Two links in a row: gnome-text-editor on PATH leads to
            // alternatives/gnome-text-editor, and that to real/gedit. Following just the first
            // would still give the name of an editor that takes no option.
            QVERIFY(QFile::link(dir.filePath(u"real/"_s + editor), alternative));
            QVERIFY(QFile::link(alternative, program));
        }
    }
    SetFileName(fileName);
    menu()->mnuMenuMemo_Click();
    // The variable and the programs are cleared away before the comparisons, because a failed
    // QCOMPARE returns at once and would leave them to the next row. The comparisons need only the
    // recorded start, not the files.
    qunsetenv("QUILLEX_TEXT_EDITOR");
    for (const QString& name : { editor, onPath, u"gedit"_s })
        QFile::remove(m_bin.filePath(name));
    QDir(dir.filePath(u"real"_s)).removeRecursively();
    QDir(dir.filePath(u"alternatives"_s)).removeRecursively();
    QCOMPARE(ShellScript::started().size(), 1);
    QCOMPARE(ShellScript::started()[0].program, program);
    QCOMPARE(ShellScript::started()[0].arguments, arguments);
}

void tst_menu::editorWithoutEditor()
{
    QFile::remove(m_bin.filePath(u"featherpad"_s));
    SetFileName(QString());
    menu()->mnuMenuMemo_Click(); // nothing to start, nothing said
    QVERIFY(ShellScript::started().isEmpty());
    QVERIFY(MessageBoxScript::shown().isEmpty());

    // With no known editor on PATH, xdg-open is the fallback. It cannot open an empty window as an
    // editor can, so it is started only once the document has a name.
    writeFakeEditor(m_bin.path(), u"xdg-open"_s, m_dir->filePath(u"args"_s));
    menu()->mnuMenuMemo_Click(); // the opener needs a file
    QVERIFY(ShellScript::started().isEmpty());
    SetFileName(u"/tmp/a.txt"_s);
    menu()->mnuMenuMemo_Click();
    QCOMPARE(ShellScript::started().size(), 1);
    QCOMPARE(ShellScript::started()[0].program, m_bin.filePath(u"xdg-open"_s));
    QCOMPARE(ShellScript::started()[0].arguments, QStringList { u"/tmp/a.txt"_s });
    QFile::remove(m_bin.filePath(u"xdg-open"_s));
}

// The real start: no shell in between, so the path arrives as one argument.
void tst_menu::editorGetsPathAsOneArgument()
{
    ShellScript::reset();
    const QString odd = path(u"my \"odd\" $HOME `x` name.txt"_s);
    QVERIFY(writeBytes(odd, "x\r\n"));
    SetFileName(odd);
    menu()->mnuMenuMemo_Click();
    const QString args = m_dir->filePath(u"args"_s);
    // The editor is a separate process, so its output has to be waited for. The shell creates the
    // file before printf fills it; waiting for the final newline avoids reading it while still
    // empty.
    QTRY_VERIFY(QFile::exists(args) && readBytes(args).endsWith('\n'));
    // One line with the whole name proves one argument. Split at the blanks it would be several
    // lines, and a shell would have replaced $HOME and the part in backquotes.
    QCOMPARE(QString::fromLocal8Bit(readBytes(args)), odd + u'\n');
}

void tst_menu::focusBackWhenTheyClose_data()
{
    QTest::addColumn<bool>("editor"); // else our properties window
    QTest::newRow("properties window") << false;
    QTest::newRow("text editor") << true;
}

// The window manager may keep the taskbar-less strip out of its focus order:
// when a window of ours or the editor goes, the strip takes the keys.
void tst_menu::focusBackWhenTheyClose()
{
    QFETCH(bool, editor);
    ShellScript::reset();
    const QString file = path(u"memo.txt"_s);
    QVERIFY(writeBytes(file, "x\r\n"));
    SetFileName(file);
    if (editor) {
        // Standing in for the editor's window (the offscreen platform names
        // no active window, as a window manager does once it has gone).
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        // Another window has to be active first, or the form's being active afterwards would prove
        // nothing.
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        menu()->mnuMenuMemo_Click();
        // Checked while the other window still exists. After this block it is destroyed, and the
        // form could become active for that reason alone.
        QTRY_COMPARE(QApplication::activeWindow(), m_form.get());
    } else {
        QPointer<QWidget> props = platform::showPropertiesWindow(m_form.get(), file);
        QVERIFY(props);
        props->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(props));
        props->close();
        // The window deletes itself some time after close(), and the QPointer turns null when it
        // does, hence the wait.
        QTRY_VERIFY(!props);
    }
    QTRY_COMPARE(QApplication::activeWindow(), m_form.get());
    // An active form is not enough: the keys have to go to its text field.
    QCOMPARE(QApplication::focusWidget(), m_form->txtMain);
}

void tst_menu::exitCancelled()
{
    m_form->txtMain->setText(u"typed"_s);
    MessageBoxScript::answer(platform::IDCANCEL);
    menu()->mnuMenuExit->trigger();
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    // A cancelled exit must leave the form, the menu, the changed mark and the typed text as they
    // were.
    QVERIFY(m_form->isVisible());
    QVERIFY(frmMenu::isLoaded());
    QCOMPARE(blnChanged, kTrue);
    QCOMPARE(vntLines, LineArray { u"typed"_s });
    // The menu still works.
    menu()->mnuMenu_Click();
    QCOMPARE(menu()->mnuMenuFilename->text(), u"(無題)"_s);
}

// Chosen in the popped-up menu, Exit runs the shutdown, which unloads
// frmMenu while the menu is still returning from its own click.
void tst_menu::exitFromTheOpenMenu()
{
    m_form->txtMain->setText(u"typed"_s);
    MessageBoxScript::answer(platform::IDNO);
    bool chosen = false;
    // PopupMenu() does not return until the menu closes, so the choice is scheduled beforehand and
    // runs inside the menu's own event loop. That also keeps the reference to chosen valid while
    // the timer's function uses it.
    QTimer::singleShot(50, m_form.get(), [&chosen] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        popup->setActiveAction(frmMenu::instance()->mnuMenuExit);
        QTest::keyClick(popup, Qt::Key_Return);
        chosen = true;
    });
    menu()->PopupMenu();
    // Tells an exit by way of the menu from a popup that was never found, in which case the
    // function above returns early.
    QVERIFY(chosen);
    // The shutdown may finish after PopupMenu() has returned, so the form and the menu are given
    // time to go.
    QTRY_VERIFY(!m_form->isVisible());
    QTRY_VERIFY(!frmMenu::isLoaded());
    // The answer No lets the exit go on without saving, and the question must not come a second
    // time on the way out.
    QCOMPARE(MessageBoxScript::shown().size(), 1);
}

QTEST_MAIN(tst_menu)
#include "tst_menu.moc"
