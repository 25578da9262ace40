// The document commands on the core alone: a small fake view stands in for
// frmMain, answering the questions and dialogs and showing what it is given.
#include "core/documentCommands.h"
#include "core/documentView.h"
#include "core/mdlFunction.h"
#include "fileBytes.h"
#include "platform/base/messageBoxStyle.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace {

// The view: txtMain's text, lblLine's number, queued answers and paths.
struct FakeView : DocumentView {
    // Filled by ShowLine alone for text and by ShowLineNumber alone for number; both stay empty
    // until the command under test refreshes the view.
    QString text, number;
    QList<int> answers;
    QStringList paths, asked;
    void ShowLine(const QString& value) override { text = value; }
    // intLine counts from zero, so the first line, 0, is shown as "1".
    void ShowLineNumber() override { number = QString::number(intLine + 1); }
    int MessageBox(const QString& t, int) override
    {
        // The comma operator records the question before an answer is taken. With no answer queued
        // the result is Cancel, so a test that expects no question needs only to check asked.
        return asked << t, answers.isEmpty() ? platform::IDCANCEL : answers.takeFirst();
    }
    QString OpenDialog(const QString&, const QString&) override
    {
        // An empty path stands for a dialog the user cancelled.
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
    // Both dialogs draw from the one paths queue, in the order the command opens them.
    QString SaveDialog(const QString&, const QString&, const QString&, TextForm*) override { return OpenDialog({}, {}); }
};

// The user's edit of the whole current line, as the text box reports it.
void type(const QString& text)
{
    document.ReplaceInLine(0, document.text(), text, {}, {}, true);
}

} // namespace

// The cases share m_view and the program's global document state, so each depends on init() to
// start from one empty, untitled line.
class tst_documentCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newAsksFirst_data();
    void newAsksFirst();
    void openAndSave();
    void unreadableLeavesDocument();
    void saveAsCancelledKeepsName();
    void dropOpensFirstFile();
    void noViewCancels();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    FakeView m_view;
};

void tst_documentCore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the first case runs, so that settings looked up through this variable land in the
    // temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

void tst_documentCore::init()
{
    m_view = FakeView();
    DocumentView::install(&m_view);
    ResetState();
    // An empty document is one empty line, not zero lines; newAsksFirst expects the same from New.
    vntLines = LineArray { QString() };
}

void tst_documentCore::cleanup()
{
    // The installed pointer refers to a member of this object, so it is withdrawn after each case.
    DocumentView::install(nullptr);
}

// The question offers to save, so No discards the edit and goes on to the new document, while
// Cancel keeps text, name and changed flag.
void tst_documentCore::newAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("no") << platform::IDNO << true;
    QTest::newRow("cancel") << platform::IDCANCEL << false;
}

// A changed document asks; the typed text is written back before it counts.
void tst_documentCore::newAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    SetFileName(path(u"a.txt"_s));
    type(u"typed"_s);
    m_view.answers = { answer };
    documentCommands::New();
    QCOMPARE(m_view.asked, QStringList { u"現在の内容を "_s + path(u"a.txt"_s) + u" に上書きしますか？"_s });
    // type() edits through document, not vntLines; finding "typed" here after Cancel shows the
    // write-back came before the question.
    QCOMPARE(vntLines, replaced ? LineArray { QString() } : LineArray { u"typed"_s });
    QCOMPARE(strFileName.isEmpty(), replaced);
    QCOMPARE(blnChanged, replaced ? kFalse : kTrue);
    QCOMPARE(m_view.number, replaced ? u"1"_s : QString());
}

void tst_documentCore::openAndSave()
{
    QVERIFY(writeBytes(path(u"in.txt"_s), "one\r\ntwo\r\n"));
    m_view.paths = { path(u"in.txt"_s) };
    documentCommands::Open();
    // The last line break ends "two" and does not start a third, empty line.
    QCOMPARE(vntLines, (LineArray { u"one"_s, u"two"_s }));
    QCOMPARE(m_view.text, u"one"_s);
    QCOMPARE(m_view.number, u"1"_s);
    QCOMPARE(strFileName, path(u"in.txt"_s));

    type(u"ONE"_s);
    documentCommands::Save();
    QCOMPARE(readBytes(path(u"in.txt"_s)), QByteArray("ONE\r\ntwo\r\n"));
    QCOMPARE(blnChanged, kFalse);
    QVERIFY(m_view.asked.isEmpty());
}

void tst_documentCore::unreadableLeavesDocument()
{
    SetFileName(path(u"kept.txt"_s));
    vntLines = LineArray { u"kept"_s };
    ShowLine(u"kept"_s);
    m_view.paths = { path(u"missing.txt"_s) };
    documentCommands::Open();
    QCOMPARE(vntLines, LineArray { u"kept"_s });
    QCOMPARE(strFileName, path(u"kept.txt"_s));
    // asked collects every message box, error reports included, so one entry means the failure was
    // reported once and nothing else was asked.
    QCOMPARE(m_view.asked.size(), 1);
    QVERIFY(m_view.asked.first().startsWith(path(u"missing.txt"_s) + u" を開けませんでした。\n"_s));
}

void tst_documentCore::saveAsCancelledKeepsName()
{
    SetFileName(path(u"name.txt"_s));
    documentCommands::SaveAs();
    QCOMPARE(strFileName, path(u"name.txt"_s));
    QCOMPARE(blnChanged, kFalse);
    // The file was never created, so its absence shows that cancelling wrote nothing under the old
    // name.
    QVERIFY(!QFile::exists(path(u"name.txt"_s)));
}

void tst_documentCore::dropOpensFirstFile()
{
    QVERIFY(writeBytes(path(u"first.txt"_s), "x"));
    documentCommands::Drop({ path(u"first.txt"_s), path(u"second.txt"_s) });
    QCOMPARE(strFileName, path(u"first.txt"_s));
    QCOMPARE(m_view.text, u"x"_s);
}

// Without a view nothing is asked, so a command that must ask does not go on.
void tst_documentCore::noViewCancels()
{
    DocumentView::install(nullptr);
    vntLines = LineArray { u"kept"_s };
    // Set directly, since New has a reason to ask only when the document counts as changed.
    blnChanged = kTrue;
    documentCommands::New();
    QCOMPARE(vntLines, LineArray { u"kept"_s });
    QCOMPARE(blnChanged, kTrue);
}

// Runs on a QCoreApplication, so the core is tested without widgets or a display.
QTEST_GUILESS_MAIN(tst_documentCore)
#include "tst_documentCore.moc"
