// The shortcut keys of txtMain's KeyDown: the window width in twips, Escape
// hiding the strip, and Ctrl+N/O/S/A running the menu's commands; the letters
// without Ctrl are typed; which modifiers each key of the command table
// looks at.
#include "stripFixture.h"

#include "menu/commandTable.h"
#include "menu/frmMenu.h"
#include "platform/scriptedSeams.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// One object serves all the tests, so what must be fresh for a test is made in init or in the test
// itself. Each key test builds its own Strip and sends the keys to strip.box.
class tst_shortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void width_data();
    void width();
    void widthInTwipsIsNotRounded();
    void escapeHidesOnlyWhenVisible();
    void ctrlSRewritesAnUnchangedTitledFile();
    void ctrlARunsSaveAsAndSelectsNothing();
    void ctrlNStartsANewDocument();
    void ctrlORunsOpen();
    void lettersWithoutCtrlAreTyped();
    void modifiers_data();
    void modifiers();

private:
    QTemporaryDir dir;
    // Optional, so that init can build new seams for each test and cleanup can end them before the
    // next one starts.
    std::optional<platform::ScriptedSeams> m_seams;
};

void tst_shortcuts::initTestCase()
{
    // Static, because a local folder would be deleted when this function returns, while the path
    // in the environment is used by the tests that follow.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QVERIFY(dir.isValid());
}

void tst_shortcuts::init()
{
    m_seams.emplace();
}

void tst_shortcuts::cleanup()
{
    // The menu goes first, while the scripted seams are still in place.
    frmMenu::Unload();
    m_seams.reset();
}

void tst_shortcuts::width_data()
{
    // One press is 100 twips. Right needs a width above 100 and Left one above 640: 641 becomes
    // 541, 640 stays.
    QTest::addColumn<int>("key");
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("after");
    QTest::newRow("Ctrl+Right widens") << int(Qt::Key_Right) << 5370.f << 5470.f;
    QTest::newRow("Ctrl+Right at 101") << int(Qt::Key_Right) << 101.f << 201.f;
    QTest::newRow("Ctrl+Right at 100 does nothing") << int(Qt::Key_Right) << 100.f << 100.f;
    QTest::newRow("Ctrl+Right at 40 does nothing") << int(Qt::Key_Right) << 40.f << 40.f;
    QTest::newRow("Ctrl+Left narrows") << int(Qt::Key_Left) << 5370.f << 5270.f;
    QTest::newRow("Ctrl+Left at 660") << int(Qt::Key_Left) << 660.f << 560.f;
    QTest::newRow("Ctrl+Left at 641") << int(Qt::Key_Left) << 641.f << 541.f;
    QTest::newRow("Ctrl+Left at 640 does nothing") << int(Qt::Key_Left) << 640.f << 640.f;
}

// The key is always stopped: the caret stays where it was, in the same line.
void tst_shortcuts::width()
{
    QFETCH(int, key);
    QFETCH(float, before);
    QFETCH(float, after);
    Strip strip({u"ab"_s, u"abcd"_s, u"cd"_s}, 1);
    strip.form->setWidth(before);
    // Start, middle and end of "abcd". At the ends a plain arrow could leave the line, so the
    // unchanged intLine matters most there.
    for (int caret : {0, 2, 4}) {
        // The press before has changed the width, so each caret position starts from the row's
        // value again.
        strip.form->setWidth(before);
        strip.box->setSelStart(caret);
        QTest::keyClick(strip.box, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(strip.form->Width(), after);
        // The box is 540 twips narrower than the form but not below zero: 5470 gives 4930, 201
        // gives 0.
        QCOMPARE(strip.box->Width(), qMax(0.f, after - 540.f));
        QCOMPARE(strip.box->SelStart(), caret);
        QCOMPARE(mdlPublic::intLine, 1);
        // intLine counts from 0, the label from 1.
        QCOMPARE(strip.label(), u"2"_s);
    }
}

void tst_shortcuts::widthInTwipsIsNotRounded()
{
    Strip strip;
    // 5377 - 100 - 100 + 100 = 5277. At 15 twips to the pixel neither is a whole number of pixels,
    // so a width kept in pixels would drift here.
    strip.form->setWidth(5377);
    QTest::keyClick(strip.box, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(strip.box, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(strip.box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(strip.form->Width(), 5277.f);
}

void tst_shortcuts::escapeHidesOnlyWhenVisible()
{
    Strip strip({u"ab"_s});
    frmMenu* menu = frmMenu::instance();
    mdlPublic::udtOptions.window = 0;
    menu->ShowOptions();
    QTest::keyClick(strip.box, Qt::Key_Escape);
    QVERIFY(!strip.form->isVisible());
    QVERIFY(menu->mnuMenuWindowSub[2]->isChecked());
    QVERIFY(!menu->mnuMenuWindowSub[0]->isChecked());

    // The mark is put back on the first item while the strip stays hidden, so a second Escape that
    // still acted would show as a moved mark.
    mdlPublic::udtOptions.window = 0;
    menu->ShowOptions();
    QTest::keyClick(strip.box, Qt::Key_Escape); // hidden: nothing
    QVERIFY(menu->mnuMenuWindowSub[0]->isChecked());
    QVERIFY(!menu->mnuMenuWindowSub[2]->isChecked());
    QCOMPARE(strip.box->Text(), u"ab"_s);
}

void tst_shortcuts::ctrlSRewritesAnUnchangedTitledFile()
{
    const QString path = dir.filePath(u"saved.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old contents");
    f.close();
    Strip strip({u"ab"_s, u"cd"_s});
    mdlPublic::SetFileName(path);
    // The document counts as unchanged, yet the file holds other text, so the bytes read below
    // prove that it was written.
    mdlPublic::blnChanged = kFalse;
    QTest::keyClick(strip.box, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(platform::MessageBoxScript::shown().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The last line gets its CR LF too.
    QCOMPARE(f.readAll(), QByteArray("ab\r\ncd\r\n"));
    QCOMPARE(strip.box->Text(), u"ab"_s);
}

void tst_shortcuts::ctrlARunsSaveAsAndSelectsNothing()
{
    const QString path = dir.filePath(u"saveas.txt"_s);
    Strip strip({u"abc"_s});
    strip.box->setSelStart(1);
    // Set before the key, because keyClick returns only after the key has been handled, dialog
    // included.
    platform::FileDialogScript::answer(path);
    QTest::keyClick(strip.box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(platform::FileDialogScript::requests().size(), 1);
    QCOMPARE(platform::FileDialogScript::requests().first().kind, platform::FileDialogRequest::Save);
    // Ctrl+A is the usual select-all of a text box; here the caret stays at 1 with nothing
    // selected.
    QCOMPARE(strip.box->SelText(), QString());
    QCOMPARE(strip.box->SelStart(), 1);
    QCOMPARE(strip.box->Text(), u"abc"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("abc\r\n"));
}

void tst_shortcuts::ctrlNStartsANewDocument()
{
    // The start on the second line makes the label's return from 2 to 1 visible.
    Strip strip({u"ab"_s, u"cd"_s}, 1);
    QTest::keyClick(strip.box, Qt::Key_N, Qt::ControlModifier);
    // An empty document is one empty line, not an empty array.
    QCOMPARE(mdlPublic::vntLines, LineArray{QString()});
    QCOMPARE(strip.box->Text(), QString());
    QCOMPARE(strip.label(), u"1"_s);
}

void tst_shortcuts::ctrlORunsOpen()
{
    Strip strip({u"ab"_s});
    QTest::keyClick(strip.box, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(platform::FileDialogScript::requests().size(), 1);
    QCOMPARE(platform::FileDialogScript::requests().first().kind, platform::FileDialogRequest::Open);
    QCOMPARE(strip.box->Text(), u"ab"_s); // cancelled
}

void tst_shortcuts::lettersWithoutCtrlAreTyped()
{
    Strip strip({QString()});
    for (Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_A})
        QTest::keyClick(strip.box, key);
    QTest::keyClick(strip.box, Qt::Key_A, Qt::ShiftModifier);
    // Four plain letters and one with Shift make five. The case is levelled, as the test is about
    // which letters arrive.
    QCOMPARE(strip.box->Text().toLower(), u"nosaa"_s);
    QVERIFY(platform::FileDialogScript::requests().isEmpty());
    QCOMPARE(mdlPublic::blnChanged, kTrue);
}

// Which command a key with its shift mask (1 Shift, 2 Ctrl, 4 Alt) runs, and
// whether the box's own handling follows.
void tst_shortcuts::modifiers_data()
{
    using commandTable::Id;
    // The masks add up: 7 is Shift, Ctrl and Alt together. N with 7 still runs New, while Z tells
    // 2 (Undo), 3 (Redo) and 6 (nothing) apart. A row may name a command and still not take the
    // key, as Ctrl+N does.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<Id>("command");
    QTest::addColumn<bool>("taken");
    QTest::newRow("Ctrl+N") << int('N') << 2 << Id::New << false;
    QTest::newRow("Ctrl+Shift+Alt+N: Shift and Alt not looked at") << int('N') << 7 << Id::New << false;
    QTest::newRow("Shift+N types") << int('N') << 1 << Id::None << false;
    QTest::newRow("Ctrl+Shift+A") << int('A') << 3 << Id::Saveas << false;
    QTest::newRow("Alt+Escape") << 27 << 4 << Id::WindowSub << false;
    QTest::newRow("Ctrl+Alt+Right") << 39 << 6 << Id::Wider << true;
    QTest::newRow("Right alone is a line key") << 39 << 0 << Id::None << false;
    QTest::newRow("Ctrl+Z") << int('Z') << 2 << Id::Undo << true;
    QTest::newRow("Ctrl+Shift+Z") << int('Z') << 3 << Id::Redo << true;
    QTest::newRow("Ctrl+Alt+Z") << int('Z') << 6 << Id::None << false;
    QTest::newRow("Ctrl+Y") << int('Y') << 2 << Id::Redo << true;
    QTest::newRow("Ctrl+Shift+Y") << int('Y') << 3 << Id::None << false;
}

void tst_shortcuts::modifiers()
{
    QFETCH(int, key);
    QFETCH(int, shift);
    QFETCH(commandTable::Id, command);
    QFETCH(bool, taken);
    const commandTable::Row* row = commandTable::RowForKey(key, shift);
    // A null row means no command, so it is read as Id::None here and as not taken below.
    QCOMPARE(row ? row->id : commandTable::Id::None, command);
    QCOMPARE(row && row->key.takesKey, taken);
    // The id does not say which window mode is meant; the row's index does.
    if (command == commandTable::Id::WindowSub)
        QCOMPARE(row->index, qint16(2)); // 隠す
}

QTEST_MAIN(tst_shortcuts)
#include "tst_shortcuts.moc"
