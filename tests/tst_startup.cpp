// frmMain's Load and Unload against a temporary settings file, a given
// command line, scripted message boxes and a recording tray.
#include "core/mdlFunction.h"
#include "core/mdlPublic.h"
#include "menu/frmMenu.h"
#include "platform/application.h"
#include "platform/base/commandLine.h"
#include "platform/base/commandOptions.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/otherStrips.h"
#include "platform/tray.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"
#include "window/windowMode.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Each test starts with a new folder and a new form. Settings and files have to be written before
// load(), because Form_Load reads them; afterwards the tests look at mdlPublic, the menu's marks
// and the scripted tray.
class tst_startup : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after dir, so it is destroyed before the folder. cleanup ends the form itself but
    // leaves the folder until the next init replaces it.
    std::unique_ptr<frmMain> form;

    // Lies directly in the folder, since init points XDG_CONFIG_HOME there.
    QString ini() const { return dir->filePath(u"Quillex.ini"_s); }
    void setting(const QString& key, const QString& value) { mdlFunction::WriteIni(ini(), u"Settings"_s, key, value); }
    QString stored(const QString& key) const { return mdlFunction::GetIni(ini(), u"Settings"_s, key, u"<none>"_s); }
    QString file(const QString& name, const QByteArray& bytes)
    {
        // The bytes go out unchanged, without text mode, so the line ends in a test are the ones
        // in the file. An existing file of that name is replaced.
        const QString path = dir->filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    void load(const QString& command = QString())
    {
        // The command is one string, not a list of arguments. The empty default plays a start
        // without a file; it is not the same as the nullopt with which cleanup takes the test
        // command away.
        platform::setCommandForTests(command);
        form->Form_Load();
    }
    // The program's start played in a child (see main), in the folder of the
    // files, with no session manager to meet.
    void runAsProgram(QProcess& child, const QStringList& arguments) const
    {
        child.setWorkingDirectory(dir->path());
        // A copy of this process's environment, so the child inherits the XDG folders set by init
        // and reads the test's settings.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUILLEX_AS_PROGRAM"_s, u"1"_s);
        // setWorkingDirectory moves the child but does not change this variable, which would still
        // name the parent's folder.
        env.remove(u"PWD"_s);
        env.remove(u"SESSION_MANAGER"_s);
        child.setProcessEnvironment(env);
        // The child is this test program again; QUILLEX_AS_PROGRAM sends its main down the other
        // branch.
        child.start(QCoreApplication::applicationFilePath(), arguments);
    }
    // Gives all the check marks as one list, so a single comparison shows both that the right item
    // is marked and that the others are not.
    QList<bool> marks(QAction* const* items, int n) const
    {
        QList<bool> m;
        for (int i = 0; i < n; ++i)
            m.append(items[i]->isChecked());
        return m;
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // Set before the form is built, so that nothing is looked up in the user's own settings.
        qputenv("XDG_CONFIG_HOME", dir->path().toUtf8());
        // The start offers the journals and backups left in the state folder:
        // the test's own, none of the user's.
        qputenv("XDG_STATE_HOME", dir->filePath(u"state"_s).toUtf8());
        // The scripts are in place before the form exists. Boxes and dialogs are reset first, so
        // answers or records of an earlier test do not count in this one.
        platform::TrayScript::enable(true);
        platform::MessageBoxScript::reset();
        platform::MessageBoxScript::enable();
        platform::FileDialogScript::reset();
        platform::FileDialogScript::enable();
        mdlPublic::ResetState();
        form = std::make_unique<frmMain>();
    }
    void cleanup()
    {
        // The menu goes before the form, and the scripts are reset after both, so what these two
        // do while they close still meets the scripts.
        frmMenu::Unload();
        form.reset();
        platform::setCommandForTests(std::nullopt);
        platform::TrayScript::reset();
        platform::MessageBoxScript::reset();
        platform::FileDialogScript::reset();
        mdlPublic::ResetState();
    }

    void withoutSettings()
    {
        // The form's own values, taken before the start; with nothing stored the start must leave
        // them alone.
        const float width = form->Width(), top = form->Top(), left = form->Left();
        load();
        // The icon comes first, with its tip.
        QCOMPARE(platform::TrayScript::calls().first().message, platform::NIM_ADD);
        QCOMPARE(platform::trayIconState(form->hWnd()).tip, u"(無題)"_s);
        QCOMPARE(mdlPublic::vntLines, LineArray { QString() });
        QCOMPARE(mdlPublic::intLine, 0);
        QVERIFY(mdlPublic::strFileName.isEmpty());
        QCOMPARE(mdlPublic::blnChanged, kFalse);
        QCOMPARE(mdlPublic::intAnchor, -1);
        QCOMPARE(form->lblLine->text(), u"1"_s);
        QCOMPARE(form->Width(), width);
        QCOMPARE(form->Top(), top);
        QCOMPARE(form->Left(), left);
        frmMenu* menu = frmMenu::instance();
        QCOMPARE(marks(menu->mnuMenuWindowSub, 3), (QList<bool> { true, false, false }));
        QCOMPARE(marks(menu->mnuMenuForeSub, 4), (QList<bool> { true, false, false, false }));
        QCOMPARE(marks(menu->mnuMenuBackSub, 3), (QList<bool> { true, false, false }));
        QVERIFY(!menu->mnuMenuUpdown->isChecked());
        QVERIFY(form->isVisible());
        QVERIFY(!platform::isTopMost(form.get()));
        QCOMPARE(form->lblLine->Left(), 0.0f);
        QCOMPARE(form->lblUD[0]->Top(), -45.0f);
        QCOMPARE(form->lblUD[1]->Top(), 75.0f);
        // The pixel place is compared as well: a negative top must go through the same conversion,
        // -45 twips being -3 pixels at 15 twips to the pixel.
        QCOMPARE(form->lblUD[0]->y(), platform::twipsToPixels(-45));
        // A start does not create the settings file; closingWritesTheSettings shows it being
        // written on closing.
        QVERIFY(!QFile::exists(ini()));
    }

    // Without a file the document is CP932 with CR LF; a named file brings its own form.
    void startsInTheFilesForm()
    {
        // A form other than the default goes in first, so that the start is seen to set it back.
        mdlPublic::udtTextForm = { TextEncoding::Utf16Be, LineEnd::Lf };
        load();
        QCOMPARE(mdlPublic::udtTextForm, TextForm());
        // A second start within one test. The new form is built before the assignment destroys the
        // old one, so both exist for a moment.
        frmMenu::Unload();
        form = std::make_unique<frmMain>();
        // The literal reaches the file as UTF-8 bytes followed by a lone LF, which gives both
        // halves of the expected form.
        load(file(u"u.txt"_s, "表\n"));
        QCOMPARE(mdlPublic::udtTextForm, (TextForm { TextEncoding::Utf8, LineEnd::Lf }));
    }

    void upDownSetting_data()
    {
        // Nothing but "1" switches the setting on; "2" is not taken as true.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("2") << u"2"_s << false;
        QTest::newRow("letters") << u"on"_s << false;
    }

    void upDownSetting()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        setting(u"UDKey"_s, value);
        load();
        QCOMPARE(frmMenu::instance()->mnuMenuUpdown->isChecked(), on);
        // With the setting on, the line label stands 120 twips further right.
        QCOMPARE(form->lblLine->Left(), on ? 120.0f : 0.0f);
    }

    void restoredSettings()
    {
        // Places and sizes are in twips, the other three are indexes into their menus: Window 1 is
        // on top, ForeColor 3 white, BackColor 1 the system's menu colour.
        setting(u"Width"_s, u"6000"_s);
        setting(u"Top"_s, u"1200"_s);
        setting(u"Left"_s, u"2400"_s);
        setting(u"Window"_s, u"1"_s);
        setting(u"ForeColor"_s, u"3"_s);
        setting(u"BackColor"_s, u"1"_s);
        load();
        QCOMPARE(form->Width(), 6000.0f);
        QCOMPARE(form->Top(), 1200.0f);
        QCOMPARE(form->Left(), 2400.0f);
        QVERIFY(platform::isTopMost(form.get()));
        QVERIFY(form->isVisible());
        QCOMPARE(form->lblLine->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(form->txtMain->palette().color(QPalette::Base), platform::systemColour(platform::COLOR_MENU));
    }

    void damagedSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("Width letters") << u"Width"_s << u"wide"_s;
        QTest::newRow("Width empty") << u"Width"_s << QString();
        // A text that number parsers commonly accept, so a successful conversion alone is not
        // enough for a width.
        QTest::newRow("Width inf") << u"Width"_s << u"inf"_s;
        QTest::newRow("Width 0") << u"Width"_s << u"0"_s;
        QTest::newRow("Width negative") << u"Width"_s << u"-300"_s;
        // At 15 twips to the pixel this is over 66 million pixels, while X11 sizes have 16 bits.
        QTest::newRow("Width beyond X11") << u"Width"_s << u"1e9"_s;
        QTest::newRow("Top letters") << u"Top"_s << u"top"_s;
        // Still fits a float, whose largest value is about 3.4e38, so it has to be refused by its
        // range.
        QTest::newRow("Left huge") << u"Left"_s << u"3e38"_s;
        QTest::newRow("Window beyond 16 bits") << u"Window"_s << u"70000"_s;
        QTest::newRow("Window letters") << u"Window"_s << u"hidden"_s;
        QTest::newRow("ForeColor letters") << u"ForeColor"_s << u"red"_s;
        // 65539 is 65536 + 3. Cut down to 16 bits it would become 3, a valid colour, and the
        // damage would go unseen.
        QTest::newRow("ForeColor beyond 16 bits") << u"ForeColor"_s << u"65539"_s;
        QTest::newRow("BackColor hex") << u"BackColor"_s << u"&H1"_s;
        // 65537 cut to 16 bits would be 1 and switch the setting on.
        QTest::newRow("UDKey beyond 16 bits") << u"UDKey"_s << u"65537"_s;
    }

    void damagedSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const float width = form->Width(), top = form->Top(), left = form->Left();
        setting(key, value);
        load();
        // Each row checks all the settings, not just the damaged one: a bad value must not disturb
        // its neighbours either.
        QCOMPARE(form->Width(), width);
        QCOMPARE(form->Top(), top);
        QCOMPARE(form->Left(), left);
        frmMenu* menu = frmMenu::instance();
        QCOMPARE(marks(menu->mnuMenuWindowSub, 3), (QList<bool> { true, false, false }));
        QCOMPARE(marks(menu->mnuMenuForeSub, 4), (QList<bool> { true, false, false, false }));
        QCOMPARE(marks(menu->mnuMenuBackSub, 3), (QList<bool> { true, false, false }));
        QVERIFY(!menu->mnuMenuUpdown->isChecked());
    }

    void lenientWindowValue()
    {
        // A number at the start counts and the rest is ignored, so this is 2. In the damaged rows
        // with letters no number comes first.
        setting(u"Window"_s, u"2 and more"_s);
        load();
        QVERIFY(form->isHidden());
        QVERIFY(frmMenu::instance()->mnuMenuWindowSub[2]->isChecked());
    }

    void placeOffEveryScreen_data()
    {
        // In twips: 300000 is 20000 pixels at 15 twips to the pixel.
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::newRow("far right") << 300000.0f << 1500.0f;
        QTest::newRow("far left and up") << -200000.0f << -90000.0f;
        QTest::newRow("below") << 1500.0f << 400000.0f;
    }

    void placeOffEveryScreen()
    {
        QFETCH(float, left);
        QFETCH(float, top);
        // A stored width makes the frame's size known for the check below.
        setting(u"Width"_s, u"6000"_s);
        // QString::number gives six significant digits by default, so these values of up to six
        // digits are written in full, without an exponent.
        setting(u"Left"_s, QString::number(left));
        setting(u"Top"_s, QString::number(top));
        load();
        QCOMPARE(form->Width(), 6000.0f);
        // The frame is worked out from the twips the form reports after the start, with 195 as the
        // strip's height. It has to lie wholly inside the free part of the screen, not just touch
        // it.
        const QRect frame(platform::twipsToPixels(form->Left()), platform::twipsToPixels(form->Top()),
            platform::twipsToPixels(6000), platform::twipsToPixels(195));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(u"%1,%2"_s.arg(frame.x()).arg(frame.y())));
        // The real window must stand where the form's twips say.
        QCOMPARE(form->pos(), frame.topLeft());
    }

    void partlyVisiblePlaceIsKept()
    {
        // At 15 twips to the pixel, 100 pixels past the left edge and 6 above the top of a screen
        // that begins at 0,0. Of the 195 twips of height 105 still show, so the place is not
        // corrected.
        setting(u"Left"_s, u"-1500"_s);
        setting(u"Top"_s, u"-90"_s);
        load();
        QCOMPARE(form->Left(), -1500.0f);
        QCOMPARE(form->Top(), -90.0f);
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("name"); // file made in the folder ("" = none)
        QTest::addColumn<QString>("command"); // %1 = the folder
        QTest::addColumn<QString>("title"); // strFileName afterwards, %1 = the folder
        QTest::addColumn<bool>("opened");

        QTest::newRow("quoted path with blanks")
            << u"my memo.txt"_s << u"\"%1/my memo.txt\""_s << u"%1/my memo.txt"_s << true;
        // Blanks do not split the command: the whole string is one path.
        QTest::newRow("unquoted blanks, one path") << u"a b c.txt"_s << u"%1/a b c.txt"_s << u"%1/a b c.txt"_s << true;
        // No file has the name with the quotes, so they are dropped and q.txt opens.
        QTest::newRow("quotes inside") << u"q.txt"_s << u"%1/\"q\".txt"_s << u"%1/q.txt"_s << true;
        // A name that holds a quote and exists is that file, not another.
        QTest::newRow("a file whose name holds a quote")
            << u"a\"b.txt"_s << u"%1/a\"b.txt"_s << u"%1/a\"b.txt"_s << true;
        QTest::newRow("dot-file is an ordinary file") << u".notes"_s << u"%1/.notes"_s << u"%1/.notes"_s << true;
        QTest::newRow("missing file: titled only")
            << QString() << u"%1/new memo.txt"_s << u"%1/new memo.txt"_s << false;
        QTest::newRow("folder: titled only") << QString() << u"%1"_s << u"%1"_s << false;
        // x1.txt is there and would match the pattern, so an expanded wildcard would show as an
        // opened file.
        QTest::newRow("wildcard is a plain character") << u"x1.txt"_s << u"%1/x?.txt"_s << u"%1/x?.txt"_s << false;
        // Without its quotes nothing is left, which counts as a start without a file.
        QTest::newRow("only quotes: no argument") << QString() << u"\"\""_s << QString() << false;
        // Started in the folder: the name becomes a full path.
        QTest::newRow("relative name") << u"rel.txt"_s << u"rel.txt"_s << u"%1/rel.txt"_s << true;
        QTest::newRow("relative, quoted, ./") << u"r q.txt"_s << u"\"./r q.txt\""_s << u"%1/r q.txt"_s << true;
        QTest::newRow("relative, missing file") << QString() << u"new.txt"_s << u"%1/new.txt"_s << false;
    }

    void commandLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(QString, title);
        QFETCH(bool, opened);
        if (!name.isEmpty())
            file(name, "first\r\nsecond\r\n");
        const QString cwd = QDir::currentPath();
        // The working folder is changed for the start alone and put back before the first
        // comparison. A failing QCOMPARE returns at once and would otherwise leave the later tests
        // in this folder.
        QDir::setCurrent(dir->path());
        // Rows with a relative name have no %1 to fill in, and arg() warns when there is none.
        load(command.contains(u"%1"_s) ? command.arg(dir->path()) : command);
        QDir::setCurrent(cwd);
        QCOMPARE(mdlPublic::strFileName, title.contains(u"%1"_s) ? title.arg(dir->path()) : title);
        // A file that was not opened leaves the one empty line of a new document, even when its
        // name became the title.
        const LineArray want = opened ? LineArray { u"first"_s, u"second"_s } : LineArray { QString() };
        QCOMPARE(mdlPublic::vntLines, want);
        QCOMPARE(form->txtMain->Text(), opened ? u"first"_s : QString());
        // The icon went in as "(無題)"; the end of the start-up names the file.
        QCOMPARE(platform::TrayScript::calls().first().message, platform::NIM_ADD);
        const QString titled = mdlPublic::strFileName;
        QCOMPARE(platform::trayIconState(form->hWnd()).tip,
            titled.isEmpty() ? u"(無題)"_s : titled.mid(titled.lastIndexOf(u'/') + 1));
        // A missing file or a folder is no reason for a message.
        QVERIFY(platform::MessageBoxScript::shown().isEmpty());
    }

    // The command line's file read while the window is built: the start
    // takes it only when it is the file the start opens.
    void readAhead_data()
    {
        QTest::addColumn<QString>("ahead"); // the file read ahead
        QTest::newRow("the file named") << u"a.txt"_s;
        QTest::newRow("another file") << u"b.txt"_s;
    }

    void readAhead()
    {
        QFETCH(QString, ahead);
        // Has other text than a.txt, so lines taken from the wrong file would show up below.
        file(u"b.txt"_s, "other\r\n");
        const QString named = file(u"a.txt"_s, "first\r\nsecond\r\n");
        // The command is set twice: here for the reading ahead, then by load() for the start. In
        // the second row the two name different files, and what was read ahead must be dropped.
        platform::setCommandForTests(dir->filePath(ahead));
        frmMain::ReadCommandLineFileAhead();
        load(named);
        QCOMPARE(mdlPublic::strFileName, named);
        QCOMPARE(mdlPublic::vntLines, (LineArray { u"first"_s, u"second"_s }));
        QVERIFY(platform::MessageBoxScript::shown().isEmpty());
        // Nothing read ahead is left over for a later Open.
        file(u"b.txt"_s, "now\r\n");
        // The file to open is the current title, set here; the argument in the next line is the
        // name the document had until now. Finding "now" rather than "other" shows that the file
        // was read afresh.
        mdlPublic::SetFileName(dir->filePath(u"b.txt"_s));
        QVERIFY(mdlPublic::OpenFileOrRestore(named));
        QCOMPARE(mdlPublic::vntLines, LineArray { u"now"_s });
    }

    void absolutePath_data()
    {
        QTest::addColumn<QString>("path"); // %1 = the folder, which holds sub/ and link -> sub/inner
        QTest::addColumn<QString>("in"); // working folder below %1
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << u"a.txt"_s << QString() << u"%1/a.txt"_s;
        QTest::newRow("./ and //") << u".//sub/./a.txt"_s << QString() << u"%1/sub/a.txt"_s;
        // sub is a real folder, so the pair "sub/.." can be dropped from the text without changing
        // which file is meant.
        QTest::newRow(".. after a folder") << u"sub/../a.txt"_s << QString() << u"%1/a.txt"_s;
        QTest::newRow(".. leading") << u"../a.txt"_s << u"sub"_s << u"%1/a.txt"_s;
        // The kernel takes link/.. as sub: the name stays as given.
        QTest::newRow(".. after a link") << u"link/../a.txt"_s << QString() << u"%1/link/../a.txt"_s;
        QTest::newRow("link kept") << u"link/b.txt"_s << QString() << u"%1/link/b.txt"_s;
        // The working folder is entered through the link but reported by its physical path, so the
        // result names sub/inner.
        QTest::newRow("working folder by a link") << u"b.txt"_s << u"link"_s << u"%1/sub/inner/b.txt"_s;
        QTest::newRow("absolute") << u"%1/sub/./a.txt"_s << QString() << u"%1/sub/a.txt"_s;
        QTest::newRow("leading dash") << u"-reverse"_s << QString() << u"%1/-reverse"_s;
        // The slash at the end says that a folder is meant, so it is not tidied away.
        QTest::newRow("trailing slash kept") << u"sub/"_s << QString() << u"%1/sub/"_s;
    }

    void absolutePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, in);
        QFETCH(QString, expected);
        // A physical folder name, so that the expectation matches getcwd's.
        const QString root = QFileInfo(dir->path()).canonicalFilePath();
        QVERIFY(QDir(root).mkpath(u"sub/inner"_s));
        QVERIFY(QFile::link(root + u"/sub/inner"_s, root + u"/link"_s));
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(in.isEmpty() ? root : root + u'/' + in));
        const QString made = platform::absolutePath(path.arg(root));
        // Put back before the comparison, which returns from the test when it fails.
        QDir::setCurrent(cwd);
        QCOMPARE(made, expected.arg(root));
    }

    // A file handed to the program is shown even when the strip was hidden
    // at the last exit; without one the saved mode holds.
    void startWithFileShowsStrip_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("command"); // "file" exists, "new" does not, "" none
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("topmost");
        // mark is the index of the checked window item: 0 shown, 1 on top, 2 hidden. A file turns
        // 2 into 0 but leaves 1 as it is.
        QTest::newRow("hidden, file") << u"2"_s << u"file"_s << 0 << false;
        QTest::newRow("hidden, new file") << u"2"_s << u"new"_s << 0 << false;
        QTest::newRow("hidden, nothing") << u"2"_s << QString() << 2 << false;
        QTest::newRow("on top, file") << u"1"_s << u"file"_s << 1 << true;
        QTest::newRow("normal, file") << u"0"_s << u"file"_s << 0 << false;
    }

    void startWithFileShowsStrip()
    {
        QFETCH(QString, window);
        QFETCH(QString, command);
        QFETCH(int, mark);
        QFETCH(bool, topmost);
        setting(u"Window"_s, window);
        // The row's word is replaced by a path. For "new" no file is made, so that start has a
        // title and no contents.
        if (command == u"file"_s)
            command = file(u"given.txt"_s, "a\r\n");
        else if (command == u"new"_s)
            command = dir->filePath(u"new.txt"_s);
        load(command);
        QList<bool> marks3 { false, false, false };
        marks3[mark] = true;
        QCOMPARE(marks(frmMenu::instance()->mnuMenuWindowSub, 3), marks3);
        QCOMPARE(form->isVisible(), mark != 2);
        QCOMPARE(platform::isTopMost(form.get()), topmost);
        // Closing stores the mode the strip ended up in, so a hidden strip shown for a file is
        // stored as 0 and not as the old 2.
        QVERIFY(form->close());
        QCOMPARE(stored(u"Window"_s), QString::number(mark));
    }

    // The program's arguments are the document's: Qt takes none of them, so
    // a file named like one of Qt's options opens. The program's start is
    // played in a child (see main), in the folder of the files.
    void argumentsLookingLikeQtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-stylesheet=x.txt") << QStringList { u"-stylesheet=x.txt"_s };
        QTest::newRow("-reverse") << QStringList { u"-reverse"_s };
        // Two arguments make one name, "-style x.txt". The x.txt that the test also writes must
        // not be opened in its place.
        QTest::newRow("-style x.txt") << QStringList { u"-style"_s, u"x.txt"_s };
        QTest::newRow("-platform xcb") << QStringList { u"-platform"_s, u"xcb"_s };
        QTest::newRow("-widgetcount") << QStringList { u"-widgetcount"_s };
    }

    void argumentsLookingLikeQtOptions()
    {
        QFETCH(QStringList, arguments);
        // The program puts its arguments together with one blank between them, so the file has to
        // have the same name.
        const QString name = arguments.join(u' ');
        file(name, "opened\r\n");
        // A valid style sheet under the name that the first row mentions. If Qt took that option,
        // the sheet would appear in the child's last line of output.
        file(u"x.txt"_s, "QWidget { color: red; }");
        QProcess child;
        runAsProgram(child, arguments);
        // An upper limit in milliseconds; the wait ends as soon as the child does.
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        const QString root = QFileInfo(dir->path()).canonicalFilePath();
        // The child's four lines: the path, the first line of the document, the layout direction
        // and the style sheet. "-reverse" taken by Qt would give rtl, and the empty last line
        // means that no sheet was set.
        QCOMPARE(out, root + u'/' + name + u"\nopened\nltr\n\n"_s);
        QVERIFY2(!child.readAllStandardError().contains("main() thread"), "Qt took another thread for its main one");
    }

    // The few options before the file's name; everything else is the name.
    void commandLineOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // %1: the folder of the files
        QTest::addColumn<QString>("err"); // contained in standard error
        // arg() with two texts fills both places in one pass, so passing "%1" for the first keeps
        // it as a placeholder. The test puts the folder in later.
        const QString opened = u"%1/%2\nopened\nltr\n\n"_s;
        const QString usage = platform::usageText();
        // Help and version end the program with status 0 before any document is opened, so their
        // text is the whole output.
        QTest::newRow("--help") << QStringList { u"--help"_s } << 0 << usage << QString();
        QTest::newRow("-h") << QStringList { u"-h"_s } << 0 << usage << QString();
        QTest::newRow("--version") << QStringList { u"--version"_s } << 0 << u"quillex 0.1.0\n"_s << QString();
        // The first "--" ends the options, and what follows is a name even if it looks like one.
        QTest::newRow("-- --help opens --help")
            << QStringList { u"--"_s, u"--help"_s } << 0 << opened.arg(u"%1"_s, u"--help"_s) << QString();
        // Just the first "--" is dropped; the second belongs to the name.
        QTest::newRow("-- -- x opens \"-- x\"")
            << QStringList { u"--"_s, u"--"_s, u"x"_s } << 0 << opened.arg(u"%1"_s, u"-- x"_s) << QString();
        QTest::newRow("an option after the name is part of it")
            << QStringList { u"memo"_s, u"--help"_s } << 0 << opened.arg(u"%1"_s, u"memo --help"_s) << QString();
        // Nothing goes to standard output here: the message is an error, with status 2.
        QTest::newRow("unknown --option") << QStringList { u"--bogus"_s, u"x"_s } << 2 << QString()
                                          << u"unknown option --bogus\nTry \"quillex --help\""_s;
        // -session takes the argument after it, and the name starts after that.
        QTest::newRow("-session ID is the session's") << QStringList { u"-session"_s, u"10d2_77"_s, u"memo --help"_s }
                                                      << 0 << opened.arg(u"%1"_s, u"memo --help"_s) << QString();
        QTest::newRow("--session=ID") << QStringList { u"--session=10d2_77"_s, u"memo --help"_s } << 0
                                      << opened.arg(u"%1"_s, u"memo --help"_s) << QString();
        // -name is taken as an option here because it follows a session; the next row shows that
        // on its own it is the start of a file's name.
        QTest::newRow("-session ID -name N, Qt's")
            << QStringList { u"-session"_s, u"10d2_77"_s, u"-name"_s, u"Quillex"_s, u"memo --help"_s } << 0
            << opened.arg(u"%1"_s, u"memo --help"_s) << QString();
        QTest::newRow("-name alone is a name")
            << QStringList { u"-name"_s, u"x"_s } << 0 << opened.arg(u"%1"_s, u"-name x"_s) << QString();
        // No file remains, so the name and the first line are both empty: two empty lines, the
        // direction, then the empty style sheet.
        QTest::newRow("-session ID alone: untitled")
            << QStringList { u"-session"_s, u"10d2_77"_s } << 0 << u"\n\nltr\n\n"_s << QString();
        // After "--" the path is left alone, although the file's name begins like the session
        // option.
        QTest::newRow("the restart command: session, --, path")
            << QStringList { u"-session"_s, u"10d2_77"_s, u"--"_s, u"%1/-session x"_s } << 0
            << opened.arg(u"%1"_s, u"-session x"_s) << QString();
    }

    void commandLineOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString root = QFileInfo(dir->path()).canonicalFilePath();
        // Qt Test makes the rows before init builds the folder for a row, so they can only carry
        // the placeholder.
        for (QString& a : arguments)
            a.replace(u"%1"_s, root);
        // All the files exist for every row, so the arguments alone decide which one opens.
        for (const QString& name : { u"--help"_s, u"-- x"_s, u"memo --help"_s, u"-session x"_s, u"-name x"_s })
            file(name, "opened\r\n");
        QProcess child;
        runAsProgram(child, arguments);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), status);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), QString(out).replace(u"%1"_s, root));
        // An empty text is contained in any string, so rows without an expected message do not
        // restrict standard error.
        QVERIFY(QString::fromUtf8(child.readAllStandardError()).contains(err));
        // No file was made of the session's arguments.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files).filter(u"10d2"_s), QStringList {});
    }

    // The restart command a session manager keeps gives the file back,
    // whatever its name, and the session beside it.
    void restartCommandOpensTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("untitled") << QString();
        QTest::newRow("plain") << u"/home/u/memo.txt"_s;
        // Two blanks in a row and one before the dot: the path must travel as one argument, since
        // splitting and joining could lose a blank.
        QTest::newRow("blanks") << u"/home/u/my  notes .txt"_s;
        QTest::newRow("relative, like an option") << u"--help"_s;
        QTest::newRow("like the session's") << u"-session 1_2"_s;
    }

    void restartCommandOpensTheFile()
    {
        QFETCH(QString, file);
        const QStringList command = platform::restartCommand(u"/usr/bin/quillex"_s, u"10d2_77"_s, file);
        QCOMPARE(command.first(), u"/usr/bin/quillex"_s);
        // The program's own path comes first and is not an option, so parsing starts at the second
        // entry.
        const platform::CommandOptions options = platform::parseCommandOptions(command.mid(1));
        QCOMPARE(options.action, platform::CommandOptions::Run);
        QCOMPARE(options.file.join(u' '), file);
        QCOMPARE(options.session, (QStringList { u"-session"_s, u"10d2_77"_s }));
    }

    // A tray host that ends (a panel restart, a crash) must not strand a
    // hidden strip: it comes back as 通常. Other modes stay as they are.
    void trayGoingAwayShowsHiddenStrip_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QList<bool>>("trayChanges"); // present after each change
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QList<bool>>("marked");
        using B = QList<bool>;
        QTest::newRow("hidden, the tray goes") << 2 << B { false } << true << B { true, false, false };
        // The return of the tray does not hide the strip again; it stays in the normal mode it was
        // given when the tray went.
        QTest::newRow("hidden, the tray goes and comes back")
            << 2 << B { false, true } << true << B { true, false, false };
        QTest::newRow("hidden, a tray comes") << 2 << B { true } << false << B { false, false, true };
        QTest::newRow("on top, the tray goes") << 1 << B { false } << true << B { false, true, false };
    }

    void trayGoingAwayShowsHiddenStrip()
    {
        QFETCH(int, window);
        QFETCH(QList<bool>, trayChanges);
        QFETCH(bool, visible);
        QFETCH(QList<bool>, marked);
        setting(u"Window"_s, QString::number(window));
        load();
        // Confirms the starting state, so that a strip visible at the end was really brought back
        // by the change of the tray.
        QCOMPARE(form->isVisible(), window != 2);
        // Events run after each change, so in the row with two the loss is dealt with before the
        // return.
        for (bool present : trayChanges) {
            platform::TrayScript::setNotificationArea(present);
            QCoreApplication::processEvents(); // the watchers hear of it queued
        }
        QCOMPARE(form->isVisible(), visible);
        QCOMPARE(marks(frmMenu::instance()->mnuMenuWindowSub, 3), marked);
    }

    // The strips meet only in a folder nobody else can put a socket in;
    // when unsure, the program starts on its own.
    void stripFolderIsTheUsersOwn_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("used");
        QTest::newRow("runtime folder 0700") << u"mode 700"_s << true;
        // Others may read this folder but not write to it, so they cannot place a socket there.
        // The next two rows give others the right to write, and the folder is refused.
        QTest::newRow("runtime folder 0755") << u"mode 755"_s << true;
        QTest::newRow("runtime folder writable by the group") << u"mode 770"_s << false;
        QTest::newRow("runtime folder writable by all") << u"mode 777"_s << false;
        QTest::newRow("runtime folder a link") << u"link"_s << false;
        QTest::newRow("no runtime folder") << u"missing"_s << false;
        QTest::newRow("XDG_RUNTIME_DIR relative") << u"relative"_s << false;
        // The program's own folder is held to a stricter rule than the runtime folder: being
        // readable by others is already too much.
        QTest::newRow("our folder readable by others") << u"quillex 755"_s << false;
        QTest::newRow("our folder a link") << u"quillex link"_s << false;
        QTest::newRow("runtime folder of another user") << u"chown"_s << false;
    }

    void stripFolderIsTheUsersOwn()
    {
        QFETCH(QString, setup);
        QFETCH(bool, used);
        const QString real = dir->filePath(u"run"_s);
        QString runtime = real;
        QVERIFY(QDir().mkpath(real));
        // mkpath leaves the mode to the umask, so the private mode is set explicitly before the
        // row changes anything.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0700) == 0);
        if (setup.startsWith(u"mode "_s)) {
            // The digits after "mode " are read in base 8, so "755" becomes 0755.
            QVERIFY(::chmod(QFile::encodeName(real).constData(), mode_t(setup.mid(5).toUInt(nullptr, 8))) == 0);
        } else if (setup == u"link"_s) {
            runtime = dir->filePath(u"runlink"_s);
            // The link leads to the good folder, so the refusal is for the link itself and not for
            // what lies behind it.
            QVERIFY(QFile::link(real, runtime));
        } else if (setup == u"missing"_s) {
            runtime = dir->filePath(u"gone"_s);
        } else if (setup == u"relative"_s) {
            runtime = u"run"_s;
        } else if (setup == u"quillex 755"_s) {
            QVERIFY(QDir().mkdir(real + u"/quillex"_s));
            QVERIFY(::chmod(QFile::encodeName(real + u"/quillex"_s).constData(), 0755) == 0);
        } else if (setup == u"quillex link"_s) {
            QVERIFY(QDir().mkpath(dir->filePath(u"elsewhere"_s)));
            QVERIFY(QFile::link(dir->filePath(u"elsewhere"_s), real + u"/quillex"_s));
        } else if (setup == u"chown"_s) {
            // Giving a folder to another owner is a privilege, so without root this row is skipped
            // rather than failed.
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QVERIFY(::chown(QFile::encodeName(real).constData(), 65534, 65534) == 0);
        }
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const QString folder = platform::stripFolder();
        const platform::OtherStrips others = platform::meetOtherStrips(QString());
        // The strip listens on a socket named after its process id. It has to be looked for before
        // leaveOtherStrips, which takes it away. The check uses the real folder, so a socket made
        // through the link would be found too.
        const bool listening
            = QFileInfo::exists(real + u"/quillex/strip-"_s + QString::number(QCoreApplication::applicationPid()));
        platform::leaveOtherStrips();
        // Put back before the comparisons, since a failing one leaves the function at once.
        qputenv("XDG_RUNTIME_DIR", old);
        QCOMPARE(folder.isEmpty(), !used);
        QCOMPARE(listening, used);
        QVERIFY(!others.shownThere);
        struct stat st { };
        if (used)
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_mode & 07777 : 0u, 0700u);
    }

    // A running strip answers each starting one, whatever another peer
    // does meanwhile: one that connects and says nothing holds only its own
    // connection, and a request that is none gets no answer.
    void stripAnswersPastASilentPeer_data()
    {
        // A request is one line with its fields parted by tabs. An empty answer means that the
        // connection was closed, or stayed silent until the time limit, without a byte sent.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("its file") << QByteArray("SHOW\t/a.txt\n") << QByteArray("SHOWN\n");
        QTest::newRow("another file") << QByteArray("SHOW\t/b.txt\n") << QByteArray("PLACE\t12\t34\n");
        QTest::newRow("no file") << QByteArray("SHOW\n") << QByteArray("PLACE\t12\t34\n");
        QTest::newRow("not a request") << QByteArray("HELLO\n") << QByteArray();
        // 70000 bytes without a line end: the strip must give up on the line and not go on
        // collecting it.
        QTest::newRow("a line too long") << QByteArray(70000, 'a') << QByteArray();
    }

    void stripAnswersPastASilentPeer()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        const QString real = dir->filePath(u"run"_s);
        QVERIFY(QDir().mkpath(real));
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0700) == 0);
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(real));
        // Opens the strip's own socket; the callbacks for answering on it are handed over next.
        platform::meetOtherStrips(QString());
        int shown = 0;
        QObject context;
        // The callbacks say whether a path is the strip's file, show the strip, and give its
        // place. For /a.txt that leads to SHOWN and one count in shown; otherwise the place goes
        // out as 12 and 34.
        platform::answerOtherStrips(&context,
            { [](const QString& path) { return path == u"/a.txt"_s; }, [&shown] { ++shown; },
                [] { return QPointF(12, 34); } });
        const QByteArray name
            = QFile::encodeName(real + u"/quillex/strip-"_s + QString::number(QCoreApplication::applicationPid()));
        const auto connectTo = [&name] {
            // Zeroed, so the name copied into it is followed by a zero byte.
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Five seconds for a receive, so a strip that does not answer makes the test fail
            // instead of hang.
            const timeval limit { 5, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
        };
        // Connected before the real request and held open until the reply is in, so a strip that
        // served one peer at a time would be stuck on it.
        const int silent = connectTo();
        QVERIFY(silent >= 0);
        // The starting strip waits on its own thread, as another program would.
        std::future<QByteArray> reply = std::async(std::launch::async, [&] {
            const int fd = connectTo();
            QByteArray got;
            // MSG_NOSIGNAL turns a connection closed by the other side into an error; otherwise
            // SIGPIPE would end the whole test program.
            if (fd < 0 || ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
                return QByteArray("not sent");
            char chunk[256];
            // An answer may come in pieces, so reading goes on until the strip closes the
            // connection (0) or an error or the time limit ends it (-1).
            for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
                got.append(chunk, n);
            ::close(fd);
            return got;
        });
        // QTRY_VERIFY keeps this thread's event loop running while it polls. reply.get() blocks,
        // so it is called only once the reply is ready.
        QTRY_VERIFY(reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        ::close(silent);
        platform::leaveOtherStrips();
        qputenv("XDG_RUNTIME_DIR", old);
        QCOMPARE(reply.get(), answer);
        // The strip is shown once for its own file and not at all for the other requests.
        QCOMPARE(shown, answer == "SHOWN\n" ? 1 : 0);
        // Leaving has also removed the socket's file, so later strips find no dead entry.
        QVERIFY(!QFileInfo::exists(QFile::decodeName(name)));
    }

    // A socket in the folder that is not the user's is never asked.
    void otherUsersSocketIsPassedOver()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give a socket to another user");
        const QString real = dir->filePath(u"run"_s);
        QVERIFY(QDir().mkpath(real + u"/quillex"_s));
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0700) == 0);
        QVERIFY(::chmod(QFile::encodeName(real + u"/quillex"_s).constData(), 0700) == 0);
        // Another user's listening socket, that nobody may connect to.
        const QByteArray name = QFile::encodeName(real + u"/quillex/strip-1"_s);
        sockaddr_un address {};
        // sun_path has a fixed size. Strictly less leaves room for the closing zero, and a long
        // temporary folder fails here rather than overrunning it.
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Non-blocking, so the accept4 at the end returns at once when nobody has connected.
        const int foreign = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(foreign >= 0);
        QVERIFY(::bind(foreign, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(foreign, 4) == 0);
        // bind has made the file under this process's id, so its owner is changed afterwards. The
        // test runs as root, which file permissions do not hold back, so an untouched queue shows
        // that the owner was looked at.
        QVERIFY(::chown(QFile::encodeName(real + u"/quillex/strip-1"_s).constData(), 65534, 65534) == 0);
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(real));
        const platform::OtherStrips others = platform::meetOtherStrips(u"/tmp/x.txt"_s);
        platform::leaveOtherStrips();
        qputenv("XDG_RUNTIME_DIR", old);
        const int asked = ::accept4(foreign, nullptr, nullptr, SOCK_CLOEXEC);
        // Kept at once, because close may change errno.
        const int acceptError = errno;
        ::close(foreign);
        QCOMPARE(asked, -1);
        // EAGAIN means an empty queue: nobody even tried to connect. Another error would say that
        // the test's own socket was at fault.
        QCOMPARE(acceptError, EAGAIN);
        QVERIFY(!others.shownThere);
        QVERIFY(others.places.isEmpty());
    }

    void fileSavedLastOpensAtItsLine()
    {
        const QString path = file(u"last.txt"_s, "a\r\nb\r\nc\r\nd\r\n");
        setting(u"LastFile"_s, path);
        // The stored line counts from 0: 2 is the third line, "c", and the label shows 3.
        setting(u"LastLine"_s, u"2"_s);
        load(path);
        QCOMPARE(mdlPublic::intLine, 2);
        QCOMPARE(form->lblLine->text(), u"3"_s);
        QCOMPARE(form->txtMain->Text(), u"c"_s);
    }

    void missingFileIsSavedThereFirst()
    {
        const QString path = dir->filePath(u"fresh"_s);
        // There is no such file, so the start gives the document this name and no contents.
        load(path);
        form->txtMain->setText(u"hello"_s); // typed: the document is changed
        QCOMPARE(mdlPublic::blnChanged, kTrue);
        frmMenu::instance()->mnuMenuSaveClick();
        QVERIFY(platform::FileDialogScript::requests().isEmpty());
        // The name had no extension, so saving adds .txt: fresh becomes fresh.txt, and the title
        // follows. No dialog was needed, as the document already had a name.
        QFile saved(path + u".txt"_s);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("hello\r\n"));
        QCOMPARE(mdlPublic::strFileName, path + u".txt"_s);
    }

    void cancelOnClosingWritesNothing()
    {
        // Makes sure that the settings file exists, so there are bytes to compare after the
        // cancelled close.
        setting(u"Width"_s, u"6000"_s);
        const QByteArray before = [&] {
            QFile f(ini());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        load();
        form->txtMain->setText(u"unsaved"_s);
        // Differs from the stored 6000, so settings written in spite of the cancel would change
        // the file.
        form->setWidth(7000);
        // Prepared beforehand, because close() asks the question and returns only after the
        // answer.
        platform::MessageBoxScript::answer(platform::IDCANCEL);

        // close() gives false when the window refuses to close. What closing takes down, the icon,
        // the menu and the document, must then still be there, as the next checks show.
        QVERIFY(!form->close());
        QCOMPARE(platform::MessageBoxScript::shown().size(), 1);
        QVERIFY(form->isVisible());
        QVERIFY(form->objIconTray);
        QVERIFY(platform::trayIconState(form->hWnd()).present);
        QVERIFY(frmMenu::isLoaded());
        QCOMPARE(mdlPublic::vntLines, LineArray { u"unsaved"_s });
        QCOMPARE(mdlPublic::blnChanged, kTrue);
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void closingWritesTheSettings()
    {
        setting(u"ForeColor"_s, u"2"_s);
        load();
        // Kept in a variable to ask for the icon's state after the close.
        const quint32 h = form->hWnd();
        form->setWidth(6100);
        // A fraction and a negative number, to see both stored as they are.
        form->setTop(450.5f);
        form->setLeft(-30);
        frmMenu* menu = frmMenu::instance();
        menu->mnuMenuWindowSubClick(2); // hidden: the place is still written
        // The menu has four colours, so 9 marks none of them. With no mark there is no new value,
        // and the 2 written at the beginning remains.
        menu->mnuMenuForeSubClick(9); // no mark: the stored value stays
        menu->mnuMenuBackSubClick(2);
        windowMode::mnuMenuUpdown_Click();
        QVERIFY(form->isHidden());

        // The strip is hidden by now; QWidget::close still sends the close event to a hidden
        // window, so the settings are written all the same.
        QVERIFY(form->close());
        QCOMPARE(platform::TrayScript::calls().last().message, platform::NIM_DELETE);
        QVERIFY(!platform::trayIconState(h).present);
        QVERIFY(!form->objIconTray);
        QVERIFY(!frmMenu::isLoaded());
        QCOMPARE(stored(u"Width"_s), u"6100"_s);
        QCOMPARE(stored(u"Top"_s), u"450.5"_s);
        QCOMPARE(stored(u"Left"_s), u"-30"_s);
        QCOMPARE(stored(u"Window"_s), u"2"_s);
        QCOMPARE(stored(u"ForeColor"_s), u"2"_s);
        QCOMPARE(stored(u"BackColor"_s), u"2"_s);
        QCOMPARE(stored(u"UDKey"_s), u"1"_s);

        // And the next start comes back the same way.
        form = std::make_unique<frmMain>();
        load();
        QCOMPARE(form->Width(), 6100.0f);
        QCOMPARE(form->Top(), 450.5f);
        // Window was stored as 2 and no file is given, so the saved mode holds.
        QVERIFY(form->isHidden());
        QVERIFY(frmMenu::instance()->mnuMenuUpdown->isChecked());
        QCOMPARE(form->lblLine->Left(), 120.0f);
    }

    void exitFromTheMenuItself()
    {
        load();
        // Taken before the exit, for the check on the icon after it.
        const quint32 h = form->hWnd();
        QMenu* m = frmMenu::instance()->mnuMenu;
        // The trigger is queued, so it runs from the event loop after the menu has begun to open.
        // Triggered directly, Exit would act before the menu was on the screen.
        connect(m, &QMenu::aboutToShow, this, [] {
            QMetaObject::invokeMethod(frmMenu::instance()->mnuMenuExit, &QAction::trigger, Qt::QueuedConnection);
        });
        platform::TrayScript::activate(h, 2);
        // The menu outlives its own click and goes right after it.
        QTRY_VERIFY(!frmMenu::isLoaded());
        QVERIFY(!platform::trayIconState(h).present);
        QCOMPARE(stored(u"UDKey"_s), u"0"_s);
    }
};

int main(int argc, char** argv)
{
    // The child of argumentsLookingLikeQtOptions: the application made as the
    // program makes it, the file read ahead, then the start-up; it reports
    // the document's name, its first line, the layout direction and the style
    // sheet. A thread that uses Qt before the application exists (as the read
    // ahead may) must not be taken for Qt's main thread.
    if (qEnvironmentVariableIsSet("QUILLEX_AS_PROGRAM")) {
        // Two signals between the threads: used says that the early thread has made a Qt object,
        // built says that the application exists.
        std::promise<void> used, built;
        std::thread early;
        const std::unique_ptr<QApplication> app = platform::createApplication(argc, argv, [&] {
            // The thread makes a QObject before the application exists, then waits, so it is still
            // alive with its object while the application is being built.
            early = std::thread([&] {
                const QObject object;
                used.set_value();
                built.get_future().wait();
            });
            // Without this wait the application might be built first, and the case under test
            // would not arise.
            used.get_future().wait();
            frmMain::ReadCommandLineFileAhead();
        });
        // Lets the early thread go on. It has to come before join, which would otherwise wait for
        // a thread that waits for this signal.
        built.set_value();
        // A std::thread that is destroyed without having been joined ends the program.
        early.join();
        // The child does not go through init, so it turns the scripted tray on itself, before the
        // form asks for an icon.
        platform::TrayScript::enable(true);
        {
            // In a scope of its own, so the form is gone before the application; widgets must not
            // outlive it.
            frmMain form;
            form.Form_Load();
            // The order of these lines is what the parent compares. value(0) gives an empty text,
            // not a failure, if there is no line.
            QTextStream(stdout) << mdlPublic::strFileName << '\n'
                                << mdlPublic::vntLines.value(0) << '\n'
                                << (QGuiApplication::isRightToLeft() ? "rtl" : "ltr") << '\n'
                                << app->styleSheet() << '\n';
            // Done while the form and the application still exist.
            frmMenu::Unload();
        }
        return 0;
    }
    // The ordinary run of the tests. The application is made before the test object, since the
    // tests build widgets.
    QApplication app(argc, argv);
    tst_startup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
