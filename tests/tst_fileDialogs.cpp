// The open and save dialogs (their real configuration, scripted answers) and
// the properties view on a private session bus, with and without a file
// manager on it.
#include "core/mdlFunction.h"
#include "core/mdlPublic.h"
#include "fileBytes.h"
#include "menu/fileDialogs.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using platform::FileDialogRequest;

// QTest keeps the values of a data row as QVariants, so TextForm needs this before
// saveDialogOffersForm_data can use it as a column type and QFETCH can read it back.
Q_DECLARE_METATYPE(TextForm)
namespace FileDialogScript = platform::FileDialogScript;

namespace {
// Two pairs of description and patterns, divided by NULs. The _s literal takes its length from the
// array and not from the first NUL, so both pairs survive in the QString.
const QString kFilter = u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)\0*.txt\0全てのﾌｧｲﾙ (*.*)\0*.*"_s;


// Looks among the top-level widgets by object name. A window that is closed but not yet deleted is
// hidden and so does not count, which lets the tests use null to mean "nothing on screen".
QWidget* propertiesWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"quillexProperties" && w->isVisible())
            return w;
    }
    return nullptr;
}

// findChildren searches the whole tree below w, so labels inside nested containers are found too.
// The order is that of the tree, so callers look for a text and not for a position.
QStringList labelTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        texts.append(l->text());
    return texts;
}
} // namespace

// A file manager on the bus that only notes what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Grows with each call and is never cleared, so a second request for the same file would show
    // up as an extra entry.
    QStringList asked;
public Q_SLOTS:
    // Reached over the bus by its name and argument types: a list of strings and one string.
    // Changing the signature changes what callers on the bus have to send. The interface name
    // comes from the Q_CLASSINFO above.
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        (void)startupId;
        asked += uris;
    }
};

class tst_fileDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void nameFilters_data();
    void nameFilters();
    void realDialog_data();
    void realDialog();
    void dialogsStartInDocumentFolder();
    void saveNeedsAnExistingFolder_data();
    void saveNeedsAnExistingFolder();
    void allFilesListsNamesWithoutDot();
    void speaksJapanese();
    void scriptedAnswers_data();
    void scriptedAnswers();
    void saveDialogOffersForm_data();
    void saveDialogOffersForm();
    void propertiesWithoutFileManager();
    void propertiesOfMissingFile();
    void propertiesFromFileManager();

private:
    // Stands in for the user's configuration folder, so the tests neither read nor change real
    // settings.
    QTemporaryDir m_config;
    QTemporaryDir m_dir;
    // Holds the bus configuration and the socket. It is declared before m_bus and so destroyed
    // after it: the daemon is gone before its folder is removed.
    QTemporaryDir m_busDir;
    QProcess m_bus;
    // Stays empty when no dbus-daemon is installed. propertiesFromFileManager needs it to join the
    // same bus as a second client.
    QString m_busAddress;
};

// Runs once, before the tests. QDBusConnection::sessionBus() connects at its first use and keeps
// that connection, so the address has to be in the environment before a test asks for it.
void tst_fileDialogs::initTestCase()
{
    QVERIFY(m_config.isValid());
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());

    // A private session bus with nothing activatable, so no real file manager starts.
    const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    // A machine without the daemon is no failure here: the dialog tests need no bus and still run.
    if (daemon.isEmpty())
        return;
    const QString config = m_busDir.filePath(u"bus.conf"_s);
    // The daemon picks the socket's name inside the given folder, so the address is known only
    // once it has been printed. The policy lets a client own whatever name it asks for, which the
    // fake file manager needs to register itself.
    QVERIFY(writeBytes(config,
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir="
            + m_busDir.path().toLocal8Bit()
            + "</listen><auth>EXTERNAL</auth>"
              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
    // With --nofork the daemon stays the process that m_bus started, so terminate() in
    // cleanupTestCase reaches it. Descriptor 1 is its standard output, where QProcess can read the
    // address.
    m_bus.start(daemon, { u"--nofork"_s, u"--print-address=1"_s, u"--config-file="_s + config });
    QVERIFY(m_bus.waitForStarted());
    // Waits for a whole line, since reading earlier could return part of the address. The line
    // break is trimmed off below.
    QTRY_VERIFY(m_bus.canReadLine());
    m_busAddress = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toLocal8Bit());
}

// Runs before each test and before each data row. The tests that expect exactly one recorded
// request depend on this.
void tst_fileDialogs::init()
{
    FileDialogScript::reset();
}

void tst_fileDialogs::cleanupTestCase()
{
    FileDialogScript::reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    // True only if the daemon was started. Waiting after terminate() lets it end by itself before
    // the QProcess is destroyed, which would otherwise kill it.
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished();
    }
}

// Each pair becomes one Qt filter, the description followed by the patterns in brackets. A
// description that already ends in brackets keeps them, so "(*.txt) (*.txt)" is intended.
void tst_fileDialogs::nameFilters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // The pattern *.* turns into * because Qt takes the dot literally and would leave out names
    // without one. allFilesListsNamesWithoutDot checks the effect in a dialog.
    QTest::newRow("the document commands' filter")
        << kFilter << QStringList { u"ﾃｷｽﾄﾌｧｲﾙ (*.txt) (*.txt)"_s, u"全てのﾌｧｲﾙ (*.*) (*)"_s };
    // Qt separates the patterns of one filter by spaces, so the semicolon has to go.
    QTest::newRow("patterns joined by ;") << u"Images\0*.png;*.jpg"_s << QStringList { u"Images (*.png *.jpg)"_s };
    // The text ends in two NULs after the pattern. The empty pieces behind them must not become
    // filters of their own: one pair in, one filter out.
    QTest::newRow("ended by two NULs") << u"A\0*.a\0\0"_s << QStringList { u"A (*.a)"_s };
    QTest::newRow("empty") << QString() << QStringList {};
}

void tst_fileDialogs::nameFilters()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(platform::nameFilters(filter), expected);
}

void tst_fileDialogs::realDialog_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

// Builds the actual QFileDialog from a request and reads its settings back without showing it,
// once for opening and once for saving.
void tst_fileDialogs::realDialog()
{
    QFETCH(bool, save);
    QWidget owner;
    FileDialogRequest request;
    request.kind = save ? FileDialogRequest::Save : FileDialogRequest::Open;
    request.owner = &owner;
    request.filter = kFilter;
    request.title = save ? u"名前をつけて保存"_s : u"ファイルを開く"_s;
    request.proposedName = save ? u"untitled.txt"_s : QString();
    request.folder = m_dir.path();
    // Declared after owner and so destroyed before it. In the other order owner would delete its
    // child dialog while this pointer still held it.
    const auto dialog = platform::makeFileDialog(request);
    QCOMPARE(dialog->directory().absolutePath(), QDir(m_dir.path()).absolutePath());

    QCOMPARE(dialog->windowTitle(), request.title);
    QCOMPARE(dialog->parentWidget(), &owner);
    QCOMPARE(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The question before overwriting stays on, and with no default suffix a name typed without an
    // extension is kept as typed.
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(dialog->defaultSuffix().isEmpty());
    // The user sees the descriptions exactly as given.
    auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s);
    QVERIFY(types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown.append(types->itemText(i));
    // The pattern that nameFilters appended is hidden again: "全てのﾌｧｲﾙ (*.*) (*)" is listed as
    // "全てのﾌｧｲﾙ (*.*)".
    QCOMPARE(shown, (QStringList { u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)"_s, u"全てのﾌｧｲﾙ (*.*)"_s }));
    // fileTypeCombo and fileNameEdit are object names inside Qt's own widget dialog. A native
    // dialog would have no such children, and these lookups would return null.
    auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name);
    QCOMPARE(name->text(), request.proposedName);
}

// A file manager's "Open with" starts us in / or home: the dialogs start in
// the document's folder, else the last one chosen, else the last file's.
void tst_fileDialogs::dialogsStartInDocumentFolder()
{
    QWidget owner;
    const QDir dir(m_dir.path());
    for (const char* sub : { "a", "b", "c" })
        QVERIFY(dir.mkpath(QString::fromLatin1(sub)));
    // An empty folder as HOME makes the last fallback predictable, whatever the real home holds.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString settings = mdlFunction::SettingsPath();
    // Both sources of a remembered folder are emptied: LastFile in the settings file, and the
    // state kept in memory by earlier tests.
    QFile::remove(settings);
    mdlPublic::ResetState();
    FileDialogScript::enable();
    // Opens a scripted dialog and returns the folder it was asked to start in. The requests are
    // cleared first so that entry 0 belongs to this call, and value(0) gives a default request
    // instead of reading past the end if none was made.
    const auto startedIn = [&](bool save) {
        FileDialogScript::requests().clear();
        if (save)
            mdlFunction::SaveDialog(&owner, u"untitled.txt"_s, kFilter, u"T"_s);
        else
            mdlFunction::OpenDialog(&owner, kFilter, u"T"_s);
        return FileDialogScript::requests().value(0).folder;
    };

    QCOMPARE(startedIn(false), QDir::homePath()); // nothing known: home, not the working folder
    // The file b/x.txt is never created: its folder exists, and that is enough.
    QVERIFY(mdlFunction::WriteIni(settings, u"Settings"_s, u"LastFile"_s, dir.filePath(u"b/x.txt"_s)));
    QCOMPARE(startedIn(false), dir.filePath(u"b"_s));
    QCOMPARE(startedIn(true), dir.filePath(u"b"_s));

    // From here the document has a name, so its folder a wins over the b in LastFile. doc.txt need
    // not exist either.
    mdlPublic::SetFileName(dir.filePath(u"a/doc.txt"_s));
    QCOMPARE(startedIn(false), dir.filePath(u"a"_s));
    QCOMPARE(startedIn(true), dir.filePath(u"a"_s));
    QCOMPARE(FileDialogScript::requests().value(0).proposedName, u"untitled.txt"_s);
    // Neither gone/deeper nor gone exists, so the search climbs two levels to the temporary
    // folder. It does not fall back to b from LastFile.
    mdlPublic::SetFileName(dir.filePath(u"gone/deeper/doc.txt"_s));
    QCOMPARE(startedIn(false), dir.path()); // the nearest folder that is there

    // Untitled again: the folder a dialog chose last.
    FileDialogScript::answer(dir.filePath(u"c/y.txt"_s));
    mdlFunction::OpenDialog(&owner, kFilter, u"T"_s);
    // The name is cleared only after the dialog has chosen c/y.txt. While the document had a name,
    // its own folder would come first and hide the remembered one. The result is c, not the b
    // written to LastFile earlier.
    mdlPublic::SetFileName(QString());
    QCOMPARE(startedIn(false), dir.filePath(u"c"_s));
    QCOMPARE(startedIn(true), dir.filePath(u"c"_s));

    // Later tests must not inherit the document name or the chosen folder.
    mdlPublic::ResetState();
    QFile::remove(settings);
    qputenv("HOME", oldHome);
}

void tst_fileDialogs::saveNeedsAnExistingFolder_data()
{
    QTest::addColumn<QString>("typed"); // into the name field, in a folder holding sub/ and the file plain
    QTest::addColumn<bool>("accepted");
    QTest::newRow("new name") << u"memo.txt"_s << true;
    QTest::newRow("in a folder") << u"sub/memo.txt"_s << true;
    QTest::newRow("folder missing") << u"nosuch/memo.txt"_s << false;
    // The temporary folder does not exist yet when the rows are built, so %1 holds its place and
    // the test fills in the path.
    QTest::newRow("full path, folder missing") << u"%1/gone/deeper/memo.txt"_s << false;
    // The name plain does exist, but as a file, so checking that the path exists would not be
    // enough.
    QTest::newRow("a file as the folder") << u"plain/memo.txt"_s << false;
}

// The save dialog itself refuses a name whose folder does not exist: it says
// so and stays open. Shown without its modal loop; Enter in the name field
// asks it to accept.
void tst_fileDialogs::saveNeedsAnExistingFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    QVERIFY(writeBytes(dir.filePath(u"plain"_s), "p"));
    platform::MessageBoxScript::reset();
    // Scripted boxes are noted instead of shown, so the refusal message cannot stop the test
    // waiting for a click.
    platform::MessageBoxScript::enable();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.filter = kFilter;
    request.proposedName = u"untitled.txt"_s;
    const auto dialog = platform::makeFileDialog(request);
    dialog->setDirectory(dir.path());
    QStringList chosen;
    // QFileDialog emits this when it accepts a file, so a refusal leaves the list empty.
    connect(dialog.get(), &QFileDialog::fileSelected, this, [&](const QString& f) { chosen << f; });
    dialog->show();
    auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(name);
    name->setText(typed.contains(u"%1"_s) ? typed.arg(dir.path()) : typed);
    QTest::keyClick(name, Qt::Key_Return);

    // A dialog that was just shown already has the result Rejected, so this line alone cannot tell
    // a refusal from a cancel. The visibility check below does: after a refusal the dialog is
    // still open.
    QCOMPARE(dialog->result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog->isVisible(), !accepted);
    QCOMPARE(chosen.size(), accepted ? 1 : 0);
    const QList<platform::ShownMessage> said = platform::MessageBoxScript::shown();
    if (accepted) {
        QVERIFY(said.isEmpty());
        QCOMPARE(chosen[0], QDir(dir.path()).filePath(typed));
    } else {
        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        // The message begins with the folder that is not there. For "nosuch/memo.txt" that is
        // nosuch inside the temporary folder. For the full path QDir::filePath returns the
        // absolute name unchanged, so it is gone/deeper.
        QVERIFY2(said[0].text.startsWith(QFileInfo(QDir(dir.path()).filePath(typed.arg(dir.path()))).path()),
            qPrintable(said[0].text));
    }
    dialog->hide();
    platform::MessageBoxScript::reset();
}

// README has no dot, so it shows whether the second filter really means all files.
void tst_fileDialogs::allFilesListsNamesWithoutDot()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(u"README"_s), "r"));
    QVERIFY(writeBytes(dir.filePath(u"a.txt"_s), "a"));
    FileDialogRequest request;
    request.filter = kFilter;
    const auto dialog = platform::makeFileDialog(request);
    dialog->setDirectory(dir.path());
    auto* list = dialog->findChild<QAbstractItemView*>(u"listView"_s);
    QVERIFY(list);
    // Reads the rows below the folder the view shows. They are sorted so that the comparison does
    // not depend on the model's order.
    auto names = [list] {
        QStringList out;
        const QAbstractItemModel* model = list->model();
        for (int i = 0; i < model->rowCount(list->rootIndex()); ++i)
            out.append(model->index(i, 0, list->rootIndex()).data().toString());
        out.sort();
        return out;
    };
    // The file system model loads a folder in the background, so the list is polled until it
    // matches. README is held back by the first filter, *.txt.
    QTRY_COMPARE(names(), QStringList { u"a.txt"_s });
    dialog->selectNameFilter(dialog->nameFilters().value(1));
    QTRY_COMPARE(names(), (QStringList { u"README"_s, u"a.txt"_s }));
}

void tst_fileDialogs::speaksJapanese()
{
    // The dialog is dropped at once. It is made for what this does to the application's
    // translations, which the next lines look up.
    platform::makeFileDialog({});
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"キャンセル"_s);
    // translate() returns the source text when it finds no translation, so a different text proves
    // that one is loaded.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != u"Look in:"_s);
}

void tst_fileDialogs::scriptedAnswers_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    const QString japanese = u"/tmp/日本語のフォルダ/メモ①.txt"_s;
    // Longer than the 255 bytes the old file buffer held, and still a path.
    const QString longPath = u"/tmp/"_s + QString(150, u'長') + u".txt"_s;
    // Five rows for each kind of dialog, as opening and saving must treat an answer alike. An
    // empty answer stands for a cancelled dialog.
    for (bool save : { false, true }) {
        const char* kind = save ? "save" : "open";
        QTest::addRow("%s, cancelled", kind) << save << QString() << QString();
        QTest::addRow("%s, chosen", kind) << save << u"/tmp/a.txt"_s << u"/tmp/a.txt"_s;
        QTest::addRow("%s, Japanese", kind) << save << japanese << japanese;
        QTest::addRow("%s, long", kind) << save << longPath << longPath;
        // The result ends at the first NUL, so "/tmp/a", NUL, "b" comes back as "/tmp/a".
        QTest::addRow("%s, up to a NUL", kind) << save << u"/tmp/a\0b"_s << u"/tmp/a"_s;
    }
}

void tst_fileDialogs::scriptedAnswers()
{
    QFETCH(bool, save);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QWidget owner;
    FileDialogScript::answer(answer);
    const QString result = save ? mdlFunction::SaveDialog(&owner, u"untitled.txt"_s, kFilter, u"T"_s)
                                : mdlFunction::OpenDialog(&owner, kFilter, u"T"_s);
    QCOMPARE(result, expected);
    // One call must ask exactly once. The checks below show that the arguments reach the request
    // unchanged, and that an open dialog proposes no name.
    QCOMPARE(FileDialogScript::requests().size(), 1);
    const FileDialogRequest& r = FileDialogScript::requests()[0];
    QCOMPARE(r.kind, save ? FileDialogRequest::Save : FileDialogRequest::Open);
    QCOMPARE(r.owner, &owner);
    QCOMPARE(r.filter, kFilter);
    QCOMPARE(r.title, u"T"_s);
    QCOMPARE(r.proposedName, save ? u"untitled.txt"_s : QString());
}

// The lists of numbers hold two indexes, first into the encodings and then into the line ends,
// where 0 is CR LF and 1 is LF.
void tst_fileDialogs::saveDialogOffersForm_data()
{
    QTest::addColumn<TextForm>("form"); // the document's
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<int>>("picked"); // empty: the user leaves the choices
    QTest::addColumn<QStringList>("encodings");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<TextForm>("result");

    const QStringList three { u"Shift_JIS (CP932)"_s, u"UTF-8"_s, u"UTF-8 (BOM付き)"_s };
    // A default TextForm is what a new document has. It has to appear as { 0, 0 }, which is CP932
    // with CR LF.
    const TextForm cp932;
    const TextForm utf8Lf { TextEncoding::Utf8, LineEnd::Lf };
    const TextForm utf16Be { TextEncoding::Utf16Be, LineEnd::CrLf };
    QTest::newRow("new document, left as shown")
        << cp932 << u"/tmp/a.txt"_s << QList<int> {} << three << QList<int> { 0, 0 } << cp932;
    QTest::newRow("CP932 to UTF-8 with LF")
        << cp932 << u"/tmp/a.txt"_s << QList<int> { 1, 1 } << three << QList<int> { 0, 0 } << utf8Lf;
    QTest::newRow("UTF-8 LF starts at its form")
        << utf8Lf << u"/tmp/a.txt"_s << QList<int> {} << three << QList<int> { 1, 1 } << utf8Lf;
    QTest::newRow("UTF-8 to the marked form, CR LF")
        << utf8Lf << u"/tmp/a.txt"_s << QList<int> { 2, 0 } << three << QList<int> { 1, 1 }
        << TextForm { TextEncoding::Utf8Bom, LineEnd::CrLf };
    // An encoding outside the usual three is added as a fourth entry at index 3, so saving without
    // touching the lists keeps the document as it is.
    QTest::newRow("UTF-16 is offered as it is")
        << utf16Be << u"/tmp/a.txt"_s << QList<int> {} << three + QStringList { u"UTF-16 BE"_s } << QList<int> { 3, 0 }
        << utf16Be;
    QTest::newRow("UTF-16 to CP932") << utf16Be << u"/tmp/a.txt"_s << QList<int> { 0, 1 }
                                     << three + QStringList { u"UTF-16 BE"_s } << QList<int> { 3, 0 }
                                     << TextForm { TextEncoding::Cp932, LineEnd::Lf };
    // The picks { 0, 0 } would mean CP932 with CR LF. The empty answer must make SaveDialog ignore
    // them and leave UTF-8 with LF.
    QTest::newRow("cancelled, the form stays")
        << utf8Lf << QString() << QList<int> { 0, 0 } << three << QList<int> { 1, 1 } << utf8Lf;
}

// First runs SaveDialog against the script and checks the form it returns, then hands the recorded
// request to the real dialog to see that both agree.
void tst_fileDialogs::saveDialogOffersForm()
{
    QFETCH(TextForm, form);
    QFETCH(QString, answer);
    QFETCH(QList<int>, picked);
    QFETCH(QStringList, encodings);
    QFETCH(QList<int>, shown);
    QFETCH(TextForm, result);

    QWidget owner;
    FileDialogScript::answer(answer, picked);
    // Passed in as the document's form, which sets the starting entries, and read afterwards as
    // the user's choice.
    TextForm chosen = form;
    QCOMPARE(mdlFunction::SaveDialog(&owner, u"untitled.txt"_s, kFilter, u"名前をつけて保存"_s, &chosen), answer);
    QCOMPARE(chosen, result);

    QCOMPARE(FileDialogScript::requests().size(), 1);
    const FileDialogRequest request = FileDialogScript::requests()[0];
    QCOMPARE(request.choices.size(), 2);
    QCOMPARE(request.choices[0].label, u"文字コード:"_s);
    QCOMPARE(request.choices[0].options, encodings);
    QCOMPARE(request.choices[1].label, u"改行:"_s);
    QCOMPARE(request.choices[1].options, (QStringList { u"CR LF"_s, u"LF"_s }));
    QCOMPARE((QList<int> { request.choices[0].current, request.choices[1].current }), shown);

    // The real dialog shows the same lists in its own layout, starting at
    // the document's form, and hands back what the user picks.
    const auto dialog = platform::makeFileDialog(request);
    // The dialog has to be shown, because isVisible() is false for a child whose window is hidden.
    dialog->show();
    for (int i = 0; i < 2; ++i) {
        auto* box = dialog->findChild<QComboBox*>(u"choice"_s + QString::number(i));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->currentIndex(), shown[i]);
        QCOMPARE(box->count(), request.choices[i].options.size());
        QCOMPARE(box->itemText(box->count() - 1), request.choices[i].options.last());
        const auto labels = dialog->findChildren<QLabel*>();
        // The dialog has labels of its own as well, so one label must match in buddy, text and
        // visibility together.
        QVERIFY(std::any_of(labels.begin(), labels.end(),
            [&](QLabel* l) { return l->buddy() == box && l->text() == request.choices[i].label && l->isVisible(); }));
        if (!picked.isEmpty())
            box->setCurrentIndex(picked[i]);
    }
    // In the cancelled row this still returns the picks { 0, 0 }: the dialog reports its lists as
    // they stand, and dropping them is up to SaveDialog.
    QCOMPARE(platform::chosenOptions(*dialog), picked.isEmpty() ? shown : picked);
    dialog->close();
}

// Nothing on the private bus owns the file manager's name, so the request there fails and the
// program's own window opens instead.
void tst_fileDialogs::propertiesWithoutFileManager()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus");
    const QString file = m_dir.filePath(u"a b.txt"_s);
    QVERIFY(writeBytes(file, "hello"));
    // Read and write for the owner plus read for the group gives the rw-r----- looked for below.
    // The five bytes of "hello" give the size.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QWidget owner;
    mdlFunction::ShowProperties(&owner, file, u"文字コード: UTF-8 / 改行: LF"_s);
    QVERIFY(!propertiesWindow()); // the bus is asked first, without waiting
    QTRY_VERIFY(propertiesWindow());
    QWidget* w = propertiesWindow();
    QVERIFY(!qobject_cast<QDialog*>(w)->isModal());
    const QStringList texts = labelTexts(w);
    QVERIFY2(texts.contains(u"a b.txt"_s), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(m_dir.path()));
    QVERIFY(texts.contains(u"5 バイト"_s));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith(u"rw-r-----"); }));
    QVERIFY(texts.contains(u"文字コード: UTF-8 / 改行: LF"_s));
    w->close();
    QTRY_VERIFY(!propertiesWindow());
}

void tst_fileDialogs::propertiesOfMissingFile()
{
    mdlFunction::ShowProperties(nullptr, m_dir.filePath(u"gone.txt"_s));
    mdlFunction::ShowProperties(nullptr, QString());
    // The window would open only after the bus has answered, so checking at once would pass even
    // if one was on its way.
    QTest::qWait(200);
    QVERIFY(!propertiesWindow());
}

void tst_fileDialogs::propertiesFromFileManager()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus");
    // A second, named connection makes the file manager a separate client, so the request really
    // travels over the bus.
    QDBusConnection service = QDBusConnection::connectToBus(m_busAddress, u"fileManager"_s);
    QVERIFY(service.isConnected());
    FakeFileManager manager;
    // The object is registered before the name, so it can answer as soon as callers can find the
    // service.
    QVERIFY(service.registerObject(u"/org/freedesktop/FileManager1"_s, &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(u"org.freedesktop.FileManager1"_s));

    // The space, the # and the Japanese letters all need percent-encoding in a URL. A bare # would
    // cut the name off as a fragment.
    const QString file = m_dir.filePath(u"ファイル #1.txt"_s);
    QVERIFY(writeBytes(file, "x"));
    mdlFunction::ShowProperties(nullptr, file);
    // Polling runs the event loop, which delivers the call to manager in this same thread. The
    // list must hold this one URI and nothing else.
    QTRY_COMPARE(manager.asked, QStringList { QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) });
    // Gives the program's own window time to appear by mistake after the file manager has taken
    // the request.
    QTest::qWait(100);
    QVERIFY(!propertiesWindow());

    service.unregisterService(u"org.freedesktop.FileManager1"_s);
    QDBusConnection::disconnectFromBus(u"fileManager"_s);
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(tst_fileDialogs)
#include "tst_fileDialogs.moc"
