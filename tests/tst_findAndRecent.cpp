// The strip's find (the dialog, F3 and Shift+F3, the not-found box), Ctrl+G,
// and the recent files: the list in the settings file, the submenu, and a
// file reopened at the line it was left on after the save question.
#include "core/documentCommands.h"
#include "core/mdlFunction.h"
#include "core/recentFiles.h"
#include "fileBytes.h"
#include "menu/frmFind.h"
#include "menu/frmLine.h"
#include "menu/frmMenu.h"
#include "platform/base/messageBoxStyle.h"
#include "platform/messageBox.h"
#include "stripFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace mdlPublic;
namespace MessageBoxScript = platform::MessageBoxScript;

class tst_findAndRecent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void findFromTheDialog();
    void findAgainWraps();
    void notFound();
    void cancelledFindKeepsTheLine();
    void ctrlGOpensGoToLine();

    void recentListInTheSettingsFile();
    void recentSubmenu();
    void recentFileReopensAtItsLine_data();
    void recentFileReopensAtItsLine();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Pointers, so that init can replace both folders before each test and each data row.
    // Assigning a new one deletes the old folder with its files.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_findAndRecent::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    // A new configuration folder means a new settings file, so the recent list starts empty.
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
    MessageBoxScript::reset();
    MessageBoxScript::enable();
    // The search text is static and outlives a test. cancelledFindKeepsTheLine depends on finding
    // it empty.
    frmFind::strFind.clear();
}

void tst_findAndRecent::cleanup()
{
    // The hooks are static too. One left behind would run in the next test that opens the same
    // dialog.
    frmFind::shownHook = nullptr;
    frmLine::shownHook = nullptr;
    MessageBoxScript::reset();
}

void tst_findAndRecent::findFromTheDialog()
{
    Strip s({ u"abc"_s, u"データ ｶﾞｲﾄﾞ"_s, u"x"_s }, 0);
    // Plays the user while the dialog is open, so it has to be set before the key that opens it.
    frmFind::shownHook = [](frmFind& d) {
        d.txtFind->setText(u"ガイド"_s);
        d.cmdOK->click();
    };
    QTest::keyClick(s.box, Qt::Key_F, Qt::ControlModifier);
    // Lines count from 0 in intLine and from 1 in the label, so the second line is 1 here and "2"
    // there.
    QCOMPARE(intLine, 1);
    QCOMPARE(s.label(), u"2"_s);
    // The anchor is at the start of the match and the caret at its end. The selected text is the
    // line's own half-width ｶﾞｲﾄﾞ, although full-width ガイド was typed.
    QCOMPARE(
        s.box->Text().mid(s.box->selectionAnchor(), s.box->caretPosition() - s.box->selectionAnchor()), u"ｶﾞｲﾄﾞ"_s);
    QCOMPARE(frmFind::strFind, u"ガイド"_s);
    // Moving to a match must not mark the document as changed.
    QCOMPARE(blnChanged, kFalse);
    // The text is kept: the next opening offers it again.
    frmFind::shownHook = [](frmFind& d) {
        QCOMPARE(d.txtFind->text(), u"ガイド"_s);
        d.cmdCancel->click();
    };
    frmMenu::instance()->mnuMenuFind->trigger();
}

void tst_findAndRecent::findAgainWraps()
{
    Strip s({ u"one ONE"_s, u"two"_s, u"ｏｎｅ"_s }, 1);
    frmFind::strFind = u"one"_s;
    // Presses F3 with the given modifiers and returns line:anchor:caret, so one string shows the
    // line and the selection.
    const auto press = [&](Qt::KeyboardModifiers m) {
        QTest::keyClick(s.box, Qt::Key_F3, m);
        return u"%1:%2:%3"_s.arg(intLine).arg(s.box->selectionAnchor()).arg(s.box->caretPosition());
    };
    QCOMPARE(press(Qt::NoModifier), u"2:0:3"_s);
    QCOMPARE(press(Qt::NoModifier), u"0:0:3"_s); // wrapped past the end
    QCOMPARE(press(Qt::NoModifier), u"0:4:7"_s);
    QCOMPARE(press(Qt::ShiftModifier), u"0:0:3"_s);
    QCOMPARE(press(Qt::ShiftModifier), u"2:0:3"_s); // wrapped past the start
    // Wrapping round happens silently, without a message box.
    QVERIFY(MessageBoxScript::shown().isEmpty());
}

void tst_findAndRecent::notFound()
{
    Strip s({ u"abc"_s, u"def"_s }, 1);
    // Setting the text beforehand lets F3 search at once instead of opening the dialog.
    frmFind::strFind = u"ｘｙｚ"_s;
    QTest::keyClick(s.box, Qt::Key_F3);
    QCOMPARE(MessageBoxScript::shown().size(), 1);
    // The box quotes the text as it was typed, in full width, and not its folded form.
    QCOMPARE(MessageBoxScript::shown()[0].text, u"「ｘｙｚ」が見つかりません。"_s);
    QCOMPARE(MessageBoxScript::shown()[0].style, platform::MB_ICONINFORMATION);
    QCOMPARE(intLine, 1);
}

void tst_findAndRecent::cancelledFindKeepsTheLine()
{
    Strip s({ u"abc"_s, u"def"_s }, 1);
    // F3 with nothing searched yet asks for the text; an empty OK waits.
    frmFind::shownHook = [](frmFind& d) {
        d.txtFind->clear();
        d.cmdOK->click();
        // OK with an empty field must leave the dialog open.
        QVERIFY(d.isVisible());
        d.txtFind->setText(u"abc"_s);
        d.cmdCancel->click();
    };
    QTest::keyClick(s.box, Qt::Key_F3);
    QCOMPARE(intLine, 1);
    // The hook typed "abc" before cancelling. Cancel must throw that away, or the next F3 would
    // search for it.
    QVERIFY(frmFind::strFind.isEmpty());
    QVERIFY(MessageBoxScript::shown().isEmpty());
}

void tst_findAndRecent::ctrlGOpensGoToLine()
{
    Strip s({ u"a"_s, u"b"_s, u"c"_s }, 0);
    frmLine::shownHook = [](frmLine& d) {
        // The user types a line number counted from 1, so "3" leads to intLine 2.
        d.cmbLine->setEditText(u"3"_s);
        d.cmdOK->click();
    };
    QTest::keyClick(s.box, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(intLine, 2);
    QCOMPARE(s.box->Text(), u"c"_s);
}

void tst_findAndRecent::recentListInTheSettingsFile()
{
    // The files have to exist, because noting a file drops entries whose file is gone.
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeBytes(path(u"f%1.txt"_s.arg(i)), "x\r\n"));
    for (int i = 0; i < 10; ++i)
        recentFiles::Note(path(u"f%1.txt"_s.arg(i)), i);
    // The order is now f5, f9, f8, f7, f6, f4, f3, f2. That is eight entries, the full list, and
    // f1 and f0 have fallen off the end.
    recentFiles::Note(path(u"f5.txt"_s), 50); // again: newest, once
    QList<recentFiles::Entry> list = recentFiles::Read();
    QCOMPARE(list.size(), recentFiles::kMost);
    QCOMPARE(list[0].path, path(u"f5.txt"_s));
    QCOMPARE(list[0].line, 50);
    QCOMPARE(list[1].path, path(u"f9.txt"_s));
    QCOMPARE(list.last().path, path(u"f2.txt"_s));
    // A file gone is dropped at the next write; the other section stays.
    QVERIFY(mdlFunction::WriteIni(mdlFunction::SettingsPath(), u"Settings"_s, u"Width"_s, u"4000"_s));
    QVERIFY(QFile::remove(path(u"f9.txt"_s)));
    // Reading does not check the files, so the deleted f9 is still counted until something is
    // written.
    QCOMPARE(recentFiles::Read().size(), recentFiles::kMost);
    // f0 goes to the top and f9 drops out, so the list is full again and f2 keeps its place at the
    // end.
    recentFiles::Note(path(u"f0.txt"_s), 7);
    list = recentFiles::Read();
    QCOMPARE(list.size(), recentFiles::kMost);
    QCOMPARE(list[0].path, path(u"f0.txt"_s));
    for (const recentFiles::Entry& e : list)
        QVERIFY(e.path != path(u"f9.txt"_s));
    QCOMPARE(recentFiles::LineOf(path(u"f0.txt"_s)), std::optional<int>(7));
    QCOMPARE(mdlFunction::GetIni(mdlFunction::SettingsPath(), u"Settings"_s, u"Width"_s, QString()), u"4000"_s);
    // A name the settings file cannot hold as it is is not kept.
    recentFiles::Note(path(u"😀.txt"_s), 1);
    QCOMPARE(recentFiles::Read()[0].path, path(u"f0.txt"_s));
}

void tst_findAndRecent::recentSubmenu()
{
    Strip s;
    QVERIFY(writeBytes(path(u"a&b.txt"_s), "x\r\n"));
    QVERIFY(writeBytes(path(u"gone.txt"_s), "x\r\n"));
    // Noted first, so it ends up second in the menu, below a&b.txt. It is deleted only after both
    // are noted, since the second Note would have dropped it.
    recentFiles::Note(path(u"gone.txt"_s), 0);
    recentFiles::Note(path(u"a&b.txt"_s), 0);
    QVERIFY(QFile::remove(path(u"gone.txt"_s)));
    frmMenu* m = frmMenu::instance();
    // Opening the menu is what fills the submenu from the settings file, so this comes before the
    // entries are checked.
    m->mnuMenu_Click();
    QVERIFY(m->mnuMenuRecent->isEnabled());
    // A single & in a menu text marks the shortcut letter, so the one in the file name is doubled
    // to be shown.
    QCOMPARE(m->mnuMenuRecentSub[0]->text(), path(u"a&&b.txt"_s));
    QVERIFY(m->mnuMenuRecentSub[0]->isEnabled());
    QCOMPARE(m->mnuMenuRecentSub[1]->text(), path(u"gone.txt"_s));
    QVERIFY(!m->mnuMenuRecentSub[1]->isEnabled()); // greyed
    // The entries are ready-made actions, and those beyond the list are hidden.
    QVERIFY(!m->mnuMenuRecentSub[2]->isVisible());
}

void tst_findAndRecent::recentFileReopensAtItsLine_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    // The answer 0 is never used, as an unchanged document asks nothing.
    QTest::newRow("unchanged: no question") << false << 0 << true;
    QTest::newRow("changed, No") << true << platform::IDNO << true;
    QTest::newRow("changed, Cancel") << true << platform::IDCANCEL << false;
}

void tst_findAndRecent::recentFileReopensAtItsLine()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QVERIFY(writeBytes(path(u"a.txt"_s), "a0\r\na1\r\na2\r\na3\r\n"));
    QVERIFY(writeBytes(path(u"b.txt"_s), "b0\r\nb1\r\n"));
    Strip s;
    frmMenu* m = frmMenu::instance();
    documentCommands::OpenPath(path(u"a.txt"_s));
    document.MoveTo(2);
    documentCommands::OpenPath(path(u"b.txt"_s)); // a.txt is left on line 3
    // b.txt is the newest entry, so a.txt is at index 1, with the line it was left on counted from
    // 0.
    QCOMPARE(recentFiles::Read()[1].line, 2);
    if (changed) {
        QTest::keyClicks(s.box, u"z"_s);
        // The answer has to be ready before the entry is triggered, because the question comes up
        // during that call.
        MessageBoxScript::answer(answer);
    }
    m->mnuMenu_Click();
    QCOMPARE(m->mnuMenuRecentSub[1]->text(), path(u"a.txt"_s));
    m->mnuMenuRecentSub[1]->trigger();
    QCOMPARE(MessageBoxScript::shown().size(), changed ? 1 : 0);
    // Cancel keeps b.txt open with the typed z still in "zb0". Otherwise a.txt is back on its
    // third line, "a2".
    QCOMPARE(strFileName, path(opens ? u"a.txt"_s : u"b.txt"_s));
    QCOMPARE(intLine, opens ? 2 : 0);
    QCOMPARE(s.box->Text(), opens ? u"a2"_s : u"zb0"_s);
}

QTEST_MAIN(tst_findAndRecent)
#include "tst_findAndRecent.moc"
