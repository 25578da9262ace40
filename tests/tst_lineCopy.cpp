// Line-range copy: Ctrl+clicks in txtMain and Copy all put whole lines on the
// clipboard, joined by the document's line end, as the text box shows them.
#include "core/mdlPublic.h"
#include "menu/frmMenu.h"
#include "window/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Each value is a bit of its own, so the Shift, Ctrl and Alt values can be or-ed into one argument
// for txtMain_MouseUp: all three together make 1 + 2 + 4 = 7.
constexpr int kLeft = 1, kRight = 2, kMiddle = 4;
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
// Stands on the clipboard until something is copied. An empty string could not serve as the
// marker, since copying one empty line also leaves empty text.
const QString kUntouched = u"(untouched)"_s;
} // namespace

// All tests share one form and the global state in mdlPublic. Each therefore starts with load(),
// so that no line, anchor or line end is left over from the test before.
class tst_lineCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void ctrlClickRange_data();
    void ctrlClickRange();
    void copyAll_data();
    void copyAll();
    void unsavedTypingIncluded();
    void ignoredClicks_data();
    void ignoredClicks();
    void newRangeAfterCopy();
    void anchorBeyondShortenedDocument();
    void realTextBoxClicks();

private:
    void load(const QStringList& lines, int current, LineEnd lineEnd = LineEnd::CrLf);
    void goTo(int index);
    // Calls the handler directly, so no mouse event reaches the text box and the caret stays where
    // it was.
    void mouseUp(int button, int shift) { m_form->txtMain_MouseUp(button, shift, 0, 0); }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    // Declared before m_form, so it is destroyed after it and the directory outlasts the form.
    QTemporaryDir m_config;
    std::unique_ptr<frmMain> m_form;
};

void tst_lineCopy::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before the form is built, so that a settings path looked up from here on leads into the
    // temporary directory and not to the user's own files.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_form = std::make_unique<frmMain>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_lineCopy::cleanupTestCase()
{
    // The menu is unloaded while the form still exists.
    frmMenu::Unload();
    m_form.reset();
}

void tst_lineCopy::init()
{
    // Qt Test calls init() before every data row too, so a row can't pass on text copied by the
    // row before it.
    QGuiApplication::clipboard()->setText(kUntouched);
}

// Makes `lines` the document with line `current` in the box. The index must be valid, so the list
// can't be empty.
void tst_lineCopy::load(const QStringList& lines, int current, LineEnd lineEnd)
{
    // Comes first, because it would undo the assignments that follow.
    mdlPublic::ResetState();
    mdlPublic::udtTextForm.lineEnd = lineEnd;
    mdlPublic::vntLines = lines;
    mdlPublic::intLine = current;
    // ResetState leaves 0 here, which would count as a range pending from the first line. -1 means
    // that none is pending.
    mdlPublic::intAnchor = -1;
    mdlPublic::ShowLine(lines[current]);
    mdlPublic::ShowLineNumber();
}

// Leaves the current line the way the line keys do.
void tst_lineCopy::goTo(int index)
{
    // Must run before the index changes: it stores the box's text at the current line, and after
    // the change that text would overwrite the line being entered.
    mdlPublic::WriteBack();
    mdlPublic::intLine = index;
    mdlPublic::ShowLine(mdlPublic::vntLines[index]);
}

void tst_lineCopy::ctrlClickRange_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<LineEnd>("lineEnd");
    const QStringList six{u"l1"_s, u"l2"_s, u"l3"_s, u"l4"_s, u"l5"_s, u"l6"_s};
    QTest::newRow("one line, no CR LF") << six << 2 << 2 << kCtrl << u"l3"_s << LineEnd::CrLf;
    QTest::newRow("line 5 then 2") << six << 4 << 1 << kCtrl << u"l2\r\nl3\r\nl4\r\nl5"_s << LineEnd::CrLf;
    QTest::newRow("line 2 then 5") << six << 1 << 4 << kCtrl << u"l2\r\nl3\r\nl4\r\nl5"_s << LineEnd::CrLf;
    QTest::newRow("empty lines keep their CR LF")
        << QStringList { u"a"_s, u""_s, u""_s, u"d"_s } << 0 << 3 << kCtrl << u"a\r\n\r\n\r\nd"_s << LineEnd::CrLf;
    // Two stored lines, each with a break character inside. Only the join adds a CR LF: a\rb, then
    // \r\n, then c\nd.
    QTest::newRow("lone CR and LF through the text box")
        << QStringList { u"a\rb"_s, u"c\nd"_s } << 0 << 1 << kCtrl << u"a\rb\r\nc\nd"_s << LineEnd::CrLf;
    QTest::newRow("Shift and Alt do not matter")
        << six << 0 << 1 << (kCtrl | kShift | kAlt) << u"l1\r\nl2"_s << LineEnd::CrLf;
    QTest::newRow("LF document: LF") << six << 4 << 1 << kCtrl << u"l2\nl3\nl4\nl5"_s << LineEnd::Lf;
    QTest::newRow("LF document, one line") << six << 2 << 2 << kCtrl << u"l3"_s << LineEnd::Lf;
    QTest::newRow("LF document, empty lines")
        << QStringList { u"a"_s, u""_s, u"d"_s } << 0 << 2 << kCtrl << u"a\n\nd"_s << LineEnd::Lf;
}

// The first click only sets the anchor; the second copies both ends and all between, then clears
// the anchor. In the rows with equal indexes goTo comes back to the same line.
void tst_lineCopy::ctrlClickRange()
{
    QFETCH(QStringList, lines);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, shift);
    QFETCH(QString, expected);
    QFETCH(LineEnd, lineEnd);
    load(lines, first, lineEnd);
    mouseUp(kLeft, shift);
    QCOMPARE(mdlPublic::intAnchor, first);
    QCOMPARE(clipboard(), kUntouched);
    goTo(second);
    mouseUp(kLeft, shift);
    QCOMPARE(clipboard(), expected);
    QCOMPARE(mdlPublic::intAnchor, -1);
    // Leaving a line writes the box's text back, so a lone CR or LF altered by the box would show
    // here.
    QCOMPARE(mdlPublic::vntLines, lines);
    QCOMPARE(mdlPublic::intLine, second);
}

// n lines are joined by n - 1 line ends. "a" and an empty line thus give a\r\n, where the break at
// the end stands for the empty last line.
void tst_lineCopy::copyAll_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::newRow("a and an empty line") << QStringList { u"a"_s, u""_s } << u"a\r\n"_s << LineEnd::CrLf;
    QTest::newRow("one empty line") << QStringList { u""_s } << u""_s << LineEnd::CrLf;
    QTest::newRow("three lines") << QStringList { u"x"_s, u"y"_s, u"z"_s } << u"x\r\ny\r\nz"_s << LineEnd::CrLf;
    QTest::newRow("lone CR and LF stay inside")
        << QStringList { u"a\rb"_s, u"c\nd"_s, u"e"_s } << u"a\rb\r\nc\nd\r\ne"_s << LineEnd::CrLf;
    QTest::newRow("LF document: LF") << QStringList { u"x"_s, u"y"_s, u""_s } << u"x\ny\n"_s << LineEnd::Lf;
}

void tst_lineCopy::copyAll()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QFETCH(LineEnd, lineEnd);
    // The last line is the current one, so a copy that began at the current line would fail in the
    // rows with several lines.
    load(lines, int(lines.size()) - 1, lineEnd);
    mdlPublic::intAnchor = 0; // a pending range is no business of Copy all
    frmMenu::instance()->mnuMenuCopy->trigger();
    QCOMPARE(clipboard(), expected);
    QCOMPARE(mdlPublic::intAnchor, 0);

    // Marked again, so that the direct call below can't pass on the text the menu action has just
    // copied.
    QGuiApplication::clipboard()->setText(kUntouched);
    frmMenu::instance()->mnuMenuCopyClick();
    QCOMPARE(clipboard(), expected);
}

void tst_lineCopy::unsavedTypingIncluded()
{
    load({u"abc"_s, u"def"_s}, 1);
    m_form->txtMain->setFocus();
    // ShowLine left the caret at 0, so the letters go in front of "def". They are in the box only
    // until Copy writes the line back.
    QTest::keyClicks(m_form->txtMain, u"XY"_s);
    QCOMPARE(m_form->txtMain->Text(), u"XYdef"_s);
    QCOMPARE(mdlPublic::vntLines[1], u"def"_s);

    frmMenu::instance()->mnuMenuCopyClick();
    QCOMPARE(clipboard(), u"abc\r\nXYdef"_s);
    QCOMPARE(mdlPublic::vntLines[1], u"XYdef"_s);

    // The same through a range: the current line is the second end.
    mouseUp(kLeft, kCtrl);
    QTest::keyClicks(m_form->txtMain, u"Z"_s);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(clipboard(), u"XYZdef"_s);
}

void tst_lineCopy::ignoredClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("shift");
    QTest::newRow("right with Ctrl") << kRight << kCtrl;
    QTest::newRow("middle with Ctrl") << kMiddle << kCtrl;
    QTest::newRow("plain left") << kLeft << 0;
    QTest::newRow("left with Shift") << kLeft << kShift;
    QTest::newRow("left with Alt") << kLeft << kAlt;
    QTest::newRow("left with Shift and Alt") << kLeft << (kShift | kAlt);
}

void tst_lineCopy::ignoredClicks()
{
    QFETCH(int, button);
    QFETCH(int, shift);
    load({u"a"_s, u"b"_s, u"c"_s}, 0);

    mouseUp(button, shift); // no range pending: none is started
    QCOMPARE(mdlPublic::intAnchor, -1);

    mouseUp(kLeft, kCtrl);
    goTo(2);
    mouseUp(button, shift); // a pending anchor stays, nothing is copied
    QCOMPARE(mdlPublic::intAnchor, 0);
    QCOMPARE(clipboard(), kUntouched);

    mouseUp(kLeft, kCtrl);
    QCOMPARE(clipboard(), u"a\r\nb\r\nc"_s);
}

void tst_lineCopy::newRangeAfterCopy()
{
    load({u"a"_s, u"b"_s, u"c"_s}, 0);
    mouseUp(kLeft, kCtrl);
    goTo(1);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(clipboard(), u"a\r\nb"_s);

    goTo(2);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(mdlPublic::intAnchor, 2);
    QCOMPARE(clipboard(), u"a\r\nb"_s);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(clipboard(), u"c"_s);
    QCOMPARE(mdlPublic::intAnchor, -1);
}

void tst_lineCopy::anchorBeyondShortenedDocument()
{
    load({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}, 4);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(mdlPublic::intAnchor, 4);

    // Another document comes in as the document commands load one.
    mdlPublic::vntLines = {u"x"_s, u"y"_s};
    // Set directly and not through goTo, whose WriteBack would bring the old box text and the old
    // index 4 to the new two-line document.
    mdlPublic::intLine = 0;
    mdlPublic::ShowLine(u"x"_s);
    mouseUp(kLeft, kCtrl);
    QCOMPARE(clipboard(), u"x\r\ny"_s);
    QCOMPARE(mdlPublic::intAnchor, -1);
    QCOMPARE(mdlPublic::vntLines, (QStringList{u"x"_s, u"y"_s}));
}

// The real text box: a Ctrl+click still places the caret and reaches MouseUp.
// Right clicks are left to the direct calls above: they open the text box's
// context menu, a real pop-up.
void tst_lineCopy::realTextBoxClicks()
{
    load({u"alpha"_s, u"beta"_s, u"gamma"_s, u"delta"_s}, 1);
    // In a scroll area the viewport receives the mouse events, so the clicks are sent there and
    // not to txtMain.
    QWidget* viewport = m_form->txtMain->viewport();
    const QPoint end(viewport->width() - 2, viewport->height() / 2);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(mdlPublic::intAnchor, -1);
    // A middle click is the desktop's paste of the selection (where the window
    // system has one); with or without Ctrl it starts no range and ends none.
    QTest::mouseClick(viewport, Qt::MiddleButton, Qt::ControlModifier, end);
    QCOMPARE(mdlPublic::intAnchor, -1);

    // Puts the caret at the start, so that the 4 checked below, the end of "beta", can only come
    // from the click.
    m_form->txtMain->setSelStart(0);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, end);
    QCOMPARE(mdlPublic::intAnchor, 1);
    QCOMPARE(m_form->txtMain->SelStart(), 4);

    goTo(3);
    for (const Qt::KeyboardModifiers m : { Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
             Qt::ControlModifier | Qt::ShiftModifier }) {
        QTest::mouseClick(viewport, Qt::MiddleButton, m, end);
        QCOMPARE(mdlPublic::intAnchor, 1);
        QCOMPARE(clipboard(), kUntouched);
    }
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, end);
    QCOMPARE(clipboard(), u"beta\r\ngamma\r\ndelta"_s);
    QCOMPARE(mdlPublic::intAnchor, -1);
}

QTEST_MAIN(tst_lineCopy)
#include "tst_lineCopy.moc"
