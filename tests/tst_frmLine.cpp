// The go-to-line dialog: its form, the line-number rule, the jump, and the
// ways out that change nothing. Driven inside its modal loop through
// frmLine::shownHook; message boxes are scripted.
#include "core/lineNumberInput.h"
#include "core/mdlPublic.h"
#include "menu/frmLine.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "platform/tray.h"
#include "platform/twips.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Expected text of the refusal box, where n is the last line: refusal(5) names the range 1～5.
// goTo() compares the whole string, so any rewording of the message has to be made here too.
QString refusal(int n)
{
    return u"1～%1(最終行)までの整数を入力して下さい。"_s.arg(n);
}

// Keys for plain ASCII; anything else arrives as an input method commits it.
void type(QComboBox* combo, const QString& text)
{
    // An empty text counts as ASCII, so the "empty" row sends no keys and leaves the field as the
    // dialog opened it.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(combo, text);
        return;
    }
    // QTest's key functions work from Latin characters, so a full-width digit goes to the line
    // edit as committed input method text, skipping key events altogether.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(combo->lineEdit(), &commit);
}
} // namespace

// Each test follows one pattern: load() sets up the document, open() triggers the menu item and
// runs a lambda inside the modal loop, and the state left behind is checked after open() returns.
// The main form and the mdlPublic state are shared by all tests, so a test that does not call
// load() has to reset the document itself. A failing QVERIFY or QCOMPARE inside a lambda returns
// from that lambda only, and open() still closes the dialog.
class tst_frmLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void goTo_data();
    void goTo();
    void readRule_data();
    void readRule();
    void dialogAsDesigned();
    void keys();
    void waysOut_data();
    void waysOut();
    void freshAtEveryOpening();
    void placeOnScreen_data();
    void placeOnScreen();
    void labelFits_data();
    void labelFits();
    void noDropDown();
    void neverLeftMinimised();
    void trayPressBringsItForward_data();
    void trayPressBringsItForward();

private:
    // N lines "L1".."LN", line `current` (1-based) shown with unsaved text.
    void load(int n, int current);
    // Opens the dialog through its menu item and runs body inside it; a dialog
    // the body leaves open is then cancelled. False when it never showed.
    bool open(const std::function<void(frmLine&)>& body);

    QTemporaryDir m_config;
    // One form serves the whole run. Whatever a test changes on it, such as its position or tray
    // icon, must be put back before the next test.
    std::unique_ptr<frmMain> m_form;
};

void tst_frmLine::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Has to come before the form is constructed, so that a configuration path looked up from then
    // on lands in the temporary directory.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_form = std::make_unique<frmMain>();
    m_form->setLeft(3000);
    m_form->setTop(3000);
    m_form->show();
    // Later tests measure the strip's frame and centre, which mean little until the window is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_frmLine::cleanupTestCase()
{
    frmLine::shownHook = nullptr;
    frmMenu::Unload();
    m_form.reset();
    platform::MessageBoxScript::reset();
}

void tst_frmLine::init()
{
    // Runs before every data row, so the counts of shown boxes in a test cover that row alone.
    // Scripting is switched on again because a real box would wait for a click.
    platform::MessageBoxScript::reset();
    platform::MessageBoxScript::enable();
}

void tst_frmLine::load(int n, int current)
{
    mdlPublic::ResetState();
    for (int i = 1; i <= n; ++i)
        mdlPublic::vntLines.append(u"L%1"_s.arg(i));
    // intLine counts from 0 while the tests and lblLine count from 1: current 2 is stored as 1.
    mdlPublic::intLine = current - 1;
    // The edited text goes to the text field only; vntLines still holds the plain "L2". That
    // difference lets a test see whether opening the dialog wrote the line back.
    mdlPublic::ShowLine(u"L%1 edited"_s.arg(current));
    mdlPublic::ShowLineNumber();
}

// The trigger does not return until the modal dialog has closed, so the hook is the only way to
// act on the dialog meanwhile. The hook and body use locals of the callers by reference, which
// works because both finish before this returns.
bool tst_frmLine::open(const std::function<void(frmLine&)>& body)
{
    bool shown = false;
    frmLine::shownHook = [&](frmLine& dialog) {
        // Set before the body runs, so a check failing in there is not also reported as a dialog
        // that never showed.
        shown = true;
        body(dialog);
        // The body may already have closed the dialog through OK, Cancel or Escape; only one still
        // open is rejected.
        if (dialog.isVisible())
            dialog.reject();
    };
    // Never hang the run if the dialog fails to show.
    QObject guard;
    // The guard object is the timer's context: when open() returns it is destroyed and the pending
    // shot goes with it. Without that, a late shot could close the dialog of a later test.
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    frmMenu::instance()->mnuMenuLine->trigger();
    // The hook refers to locals of this call, so it must not remain set after the return.
    frmLine::shownHook = nullptr;
    return shown;
}

void tst_frmLine::goTo_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected"); // 1-based; 0: refused

    QTest::newRow("one line: 1") << 1 << 1 << u"1"_s << 1;
    QTest::newRow("one line: 2") << 1 << 1 << u"2"_s << 0;
    QTest::newRow("empty") << 5 << 2 << u""_s << 0;
    QTest::newRow("0") << 5 << 2 << u"0"_s << 0;
    QTest::newRow("-3") << 5 << 2 << u"-3"_s << 0;
    QTest::newRow("a word") << 5 << 2 << u"three"_s << 0;
    QTest::newRow("2.5 -> 3") << 5 << 1 << u"2.5"_s << 3;
    QTest::newRow("3.5 -> 3") << 5 << 1 << u"3.5"_s << 3;
    QTest::newRow("1.5 -> 1") << 5 << 4 << u"1.5"_s << 1;
    QTest::newRow("0.5 -> 1") << 5 << 4 << u"0.5"_s << 1;
    QTest::newRow("0.7 -> 1") << 5 << 4 << u"0.7"_s << 1;
    // 0.4 less 1 is -0.6, which rounds to -1, before the first line. The lower limit thus applies
    // after rounding.
    QTest::newRow("0.4") << 5 << 4 << u"0.4"_s << 0;
    QTest::newRow("N") << 5 << 1 << u"5"_s << 5;
    QTest::newRow("N + 0.2") << 5 << 1 << u"5.2"_s << 0;
    QTest::newRow("the current line") << 5 << 3 << u"3"_s << 3;
    QTest::newRow("blanks around") << 5 << 1 << u"  4 "_s << 4;
    QTest::newRow("sign and exponent") << 5 << 1 << u"+0.2e1"_s << 2;
    QTest::newRow("full-width digits") << 5 << 1 << u"４"_s << 4;
    // Fifty lines, so that 12 would be in range and only the blank can be the reason for refusal.
    // The next two rows do the same for 1000 in 1000 lines and for hexadecimal 10, which is 16, in
    // 50.
    QTest::newRow("inner blank") << 50 << 1 << u"1 2"_s << 0;
    QTest::newRow("digit grouping") << 1000 << 1 << u"1,000"_s << 0;
    QTest::newRow("hexadecimal") << 50 << 1 << u"0x10"_s << 0;
}

void tst_frmLine::goTo()
{
    QFETCH(int, n);
    QFETCH(int, current);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    load(n, current);

    // Results are copied out of the lambda because the dialog no longer exists once open()
    // returns.
    bool stayedOpen = false;
    QString textAfter;
    QVERIFY(open([&](frmLine& d) {
        QCOMPARE(d.lblLineMax->text(), u"行番号(1～%1):"_s.arg(n));
        type(d.cmbLine, typed);
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        stayedOpen = d.isVisible();
        textAfter = d.cmbLine->currentText();
    }));

    // Opening wrote the current line back, whatever came of it.
    QCOMPARE(mdlPublic::vntLines[current - 1], u"L%1 edited"_s.arg(current));
    QCOMPARE(mdlPublic::vntLines.size(), qsizetype(n));
    // Writing the shown line back on opening must not by itself mark the document as changed.
    QCOMPARE(mdlPublic::blnChanged, kFalse);
    const auto& shown = platform::MessageBoxScript::shown();
    if (expected == 0) {
        QVERIFY(stayedOpen);
        // A refused entry stays in the field as typed, blanks and all, ready to be corrected.
        QCOMPARE(textAfter, typed);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, refusal(n));
        QCOMPARE(shown[0].style, 16);
        QCOMPARE(mdlPublic::intLine, current - 1);
        QCOMPARE(m_form->lblLine->text(), QString::number(current));
        QCOMPARE(m_form->txtMain->Text(), u"L%1 edited"_s.arg(current));
    } else {
        QVERIFY(!stayedOpen);
        QVERIFY(shown.isEmpty());
        QCOMPARE(mdlPublic::intLine, expected - 1);
        QCOMPARE(m_form->lblLine->text(), QString::number(expected));
        // Compared with the stored line rather than a fixed "L3", since a jump to the current line
        // shows the edited text that opening has just stored.
        QCOMPARE(m_form->txtMain->Text(), mdlPublic::vntLines[expected - 1]);
        QCOMPARE(m_form->txtMain->SelStart(), 0);
    }
}

void tst_frmLine::readRule_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // -1000 is a marker that no accepted row uses, so it cannot be mistaken for a value really
    // read.
    QTest::addColumn<double>("value"); // -1000: refused
    QTest::newRow("C decimal point") << u"C"_s << u"2.5"_s << 2.5;
    QTest::newRow("German decimal comma") << u"de_DE"_s << u"2,5"_s << 2.5;
    // In German the point separates thousands. It has to be refused, not skipped, or "2.5" would
    // be read as 25.
    QTest::newRow("German refuses the point") << u"de_DE"_s << u"2.5"_s << -1000.0;
    QTest::newRow("German refuses grouping") << u"de_DE"_s << u"1.000"_s << -1000.0;
    QTest::newRow("Japanese full-width") << u"ja_JP"_s << u"２．５"_s << 2.5;
    QTest::newRow("ideographic and tab blanks") << u"ja_JP"_s << u"\t3\u3000"_s << 3.0;
    // Reading and range are separate steps: -3 is a valid number here, while goTo() expects the
    // dialog to refuse it.
    QTest::newRow("minus") << u"C"_s << u"-3"_s << -3.0;
    QTest::newRow("exponent") << u"C"_s << u"1e1"_s << 10.0;
    QTest::newRow("leading point") << u"C"_s << u".5"_s << 0.5;
    // "inf" and "nan" are spellings that Qt's own number conversion accepts, and 1e400 is beyond
    // the largest double, about 1.8e308. None of them may come through as a value.
    QTest::newRow("infinity") << u"C"_s << u"inf"_s << -1000.0;
    QTest::newRow("NaN") << u"C"_s << u"nan"_s << -1000.0;
    QTest::newRow("overflow") << u"C"_s << u"1e400"_s << -1000.0;
    QTest::newRow("only blanks") << u"C"_s << u"  "_s << -1000.0;
    QTest::newRow("trailing letter") << u"C"_s << u"3a"_s << -1000.0;
}

void tst_frmLine::readRule()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::optional<double> v = lineNumberInput::Read(text, QLocale(locale));
    if (value == -1000.0) {
        // value_or() puts the wrongly accepted number into the failure message.
        QVERIFY2(!v, qPrintable(QString::number(v.value_or(0))));
    } else {
        QVERIFY(v);
        QCOMPARE(*v, value);
    }
}

void tst_frmLine::dialogAsDesigned()
{
    load(25, 1);
    // Taken before opening, as the position the dialog must be centred on.
    const QRect strip = m_form->frameGeometry();
    QVERIFY(open([&](frmLine& d) {
        QCOMPARE(d.windowTitle(), u"行ヘｼﾞｬﾝﾌﾟ"_s);
        // Katakana ヘ and hiragana へ (U+3078) look almost the same, so a slip in both the title and
        // the string above would go unseen without the code point.
        QCOMPARE(d.windowTitle().at(1), QChar(0x30D8)); // katakana
        QCOMPARE(d.parentWidget(), m_form.get());
        QVERIFY(d.isModal());
        const Qt::WindowFlags f = d.windowFlags();
        // Qt::Tool is made of several bits shared with other window types, so the type is masked
        // out and compared whole; a plain bit test would pass for those as well.
        QCOMPARE(f & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(f & Qt::WindowCloseButtonHint);
        QVERIFY(f & Qt::MSWindowsFixedSizeDialogHint);
        QVERIFY(!(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A twip is 1/1440 inch: at 96 pixels to the inch, 2790 by 1005 twips comes to 186 by 67
        // pixels. Equal minimum and maximum sizes then keep the dialog from being resized.
        const QSize inner(platform::twipsToPixels(2790), platform::twipsToPixels(1005));
        QCOMPARE(d.size(), inner);
        QCOMPARE(d.minimumSize(), inner);
        QCOMPARE(d.maximumSize(), inner);
        // One pixel of slack, since the centre of a rectangle with an even side falls between two
        // pixels and is rounded.
        QVERIFY(qAbs(d.frameGeometry().center().x() - strip.center().x()) <= 1);
        QVERIFY(qAbs(d.frameGeometry().center().y() - strip.center().y()) <= 1);

        auto rect = [](int l, int t, int w, int h) {
            return QRect(platform::twipsToPixels(l), platform::twipsToPixels(t),
                         platform::twipsToPixels(w), platform::twipsToPixels(h));
        };
        QCOMPARE(d.cmbLine->geometry(), rect(1560, 120, 1095, 300));
        QCOMPARE(d.cmdOK->geometry(), rect(1740, 510, 915, 315));
        QCOMPARE(d.cmdCancel->geometry(), rect(780, 510, 915, 315));
        QVERIFY(d.cmbLine->isEditable());
        QCOMPARE(d.cmbLine->count(), 0);
        QCOMPARE(d.cmbLine->currentText(), QString());
        QCOMPARE(d.cmdOK->text(), u"OK"_s);
        QCOMPARE(d.cmdCancel->text(), u"ｷｬﾝｾﾙ"_s);
        QVERIFY(d.cmdOK->isDefault());
        QVERIFY(!d.cmdCancel->isDefault());

        QCOMPARE(d.lblLineMax->text(), u"行番号(1～25):"_s);
        // Only the corner is compared. The label's width follows its text and is checked against
        // the size hint instead.
        QCOMPARE(d.lblLineMax->pos(), rect(120, 180, 60, 180).topLeft());
        QVERIFY(d.lblLineMax->width() >= d.lblLineMax->sizeHint().width());

        // Focus exists only in an active window, so the Tab checks have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QVERIFY(d.cmbLine->hasFocus());
        // The full Tab circle, starting from the field: OK, Cancel, and back to the field.
        for (QWidget* next : {static_cast<QWidget*>(d.cmdOK), static_cast<QWidget*>(d.cmdCancel),
                              static_cast<QWidget*>(d.cmbLine)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(next->hasFocus());
        }
    }));
}

// Enter presses OK, also when refused; Escape cancels.
void tst_frmLine::keys()
{
    load(5, 1);
    bool stayedOpen = false;
    QVERIFY(open([&](frmLine& d) {
        // 9 is past the last of five lines, so Return brings the refusal and the dialog stays.
        QTest::keyClicks(d.cmbLine, u"9"_s);
        QTest::keyClick(d.cmbLine, Qt::Key_Return);
        stayedOpen = d.isVisible();
        QCOMPARE(d.cmbLine->count(), 0); // Enter put nothing into the list
        // Removes the 9, so that the next entry is read as 4 and not 94. Key_Enter below is the
        // keypad key, Key_Return above the main one.
        QTest::keyClick(d.cmbLine, Qt::Key_Backspace);
        QTest::keyClicks(d.cmbLine, u"4"_s);
        QTest::keyClick(d.cmbLine, Qt::Key_Enter);
    }));
    QVERIFY(stayedOpen);
    QCOMPARE(platform::MessageBoxScript::shown().size(), 1);
    QCOMPARE(mdlPublic::intLine, 3);

    QVERIFY(open([&](frmLine& d) {
        QTest::keyClicks(d.cmbLine, u"2"_s);
        QTest::keyClick(d.cmbLine, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    }));
    // Still index 3 from the first jump; had Escape accepted the 2, it would be 1.
    QCOMPARE(mdlPublic::intLine, 3);
}

void tst_frmLine::waysOut_data()
{
    QTest::addColumn<int>("way"); // 0 Cancel, 1 Escape, 2 close box
    QTest::addColumn<Flag>("changed");
    QTest::newRow("Cancel") << 0 << kFalse;
    QTest::newRow("Escape") << 1 << kFalse;
    QTest::newRow("close box") << 2 << kFalse;
    QTest::newRow("Cancel, document changed") << 0 << kTrue;
}

void tst_frmLine::waysOut()
{
    QFETCH(int, way);
    QFETCH(Flag, changed);
    load(5, 2);
    // Set after load(), whose reset would otherwise overwrite it.
    mdlPublic::blnChanged = changed;
    QVERIFY(open([&](frmLine& d) {
        QTest::keyClicks(d.cmbLine, u"4"_s);
        if (way == 0)
            QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        QVERIFY(!d.isVisible());
    }));
    QCOMPARE(mdlPublic::intLine, 1);
    QCOMPARE(mdlPublic::vntLines[1], u"L2 edited"_s);
    QCOMPARE(m_form->txtMain->Text(), u"L2 edited"_s);
    QCOMPARE(m_form->lblLine->text(), u"2"_s);
    // Checked from both starting values, because a flag wrongly cleared shows up only when it
    // began as kTrue.
    QCOMPARE(mdlPublic::blnChanged, changed);
    QVERIFY(platform::MessageBoxScript::shown().isEmpty());
}

void tst_frmLine::freshAtEveryOpening()
{
    load(3, 1);
    QVERIFY(open([&](frmLine& d) {
        QTest::keyClicks(d.cmbLine, u"abc"_s);
    }));
    // A line added between the openings shows that the label's range is worked out anew, 1～4 after
    // 1～3.
    mdlPublic::vntLines.append(u"L4"_s);
    // A QPointer turns null when its object is destroyed, so it can be examined safely after the
    // dialog has gone.
    QPointer<frmLine> second;
    QVERIFY(open([&](frmLine& d) {
        second = &d;
        QCOMPARE(d.cmbLine->currentText(), QString());
        QCOMPARE(d.lblLineMax->text(), u"行番号(1～4):"_s);
    }));
    QVERIFY(second.isNull()); // destroyed when closed
    QCOMPARE(m_form->findChildren<frmLine*>().size(), 0);
}

void tst_frmLine::placeOnScreen_data()
{
    QTest::addColumn<int>("edge"); // 0 none, 1 top, 2 right, 3 bottom
    QTest::newRow("mid-screen") << 0;
    QTest::newRow("at the top edge") << 1;
    QTest::newRow("past the right edge") << 2;
    QTest::newRow("at the bottom edge") << 3;
}

// Centred on the strip, frame included, but never off the screen: next to an
// edge it moves along the other axis only.
void tst_frmLine::placeOnScreen()
{
    QFETCH(int, edge);
    load(5, 1);
    const QRect room = m_form->screen()->availableGeometry();
    const QPoint before = m_form->pos();
    // Moves the shared form back even when a check returns early, so later tests find it where it
    // was.
    const auto back = qScopeGuard([&] { m_form->move(before); });
    const QPoint mid = room.center() - QPoint(m_form->width() / 2, 0);
    // For the right edge, only a third of the strip stays on screen, which puts its centre beyond
    // the edge. For the bottom, QRect::bottom() is the last row inside, hence the + 1: with bottom
    // 1079 and height 60 the strip starts at 1020.
    const QPoint at[] = { mid, { mid.x(), room.top() }, { room.right() - m_form->width() / 3, mid.y() },
        { mid.x(), room.bottom() - m_form->height() + 1 } };
    m_form->move(at[edge]);
    QCoreApplication::processEvents();
    // Read back after the move, as the window manager may have placed the strip elsewhere than
    // asked.
    const QRect strip = m_form->frameGeometry();
    QVERIFY(open([&](frmLine& d) {
        const QRect frame = d.frameGeometry();
        QVERIFY2(room.contains(frame), qPrintable(u"%1,%2 %3x%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        // Only the right edge may push the dialog sideways; only the top and bottom edges may push
        // it up or down.
        if (edge != 2)
            QVERIFY(qAbs(frame.center().x() - strip.center().x()) <= 1);
        if (edge == 0 || edge == 2)
            QVERIFY(qAbs(frame.center().y() - strip.center().y()) <= 1);
        if (edge == 1)
            QCOMPARE(frame.top(), room.top());
        if (edge == 3)
            QCOMPARE(frame.bottom(), room.bottom());
        if (edge == 2)
            QCOMPARE(frame.right(), room.right());
    }));
}

void tst_frmLine::labelFits_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("1") << 1;
    QTest::newRow("25") << 25;
    QTest::newRow("120000") << 120000;
    QTest::newRow("10000000") << 10000000;
}

// The range never runs into the field: the dialog widens as the label needs,
// field and buttons keeping their places from its right edge.
void tst_frmLine::labelFits()
{
    QFETCH(int, lines);
    mdlPublic::ResetState();
    // Fills the array by count instead of through load(), which would format ten million separate
    // texts for the last row.
    mdlPublic::vntLines = LineArray(lines);
    mdlPublic::ShowLine(QString());
    QVERIFY(open([&](frmLine& d) {
        const int gap = platform::twipsToPixels(120);
        QCOMPARE(d.lblLineMax->text(), u"行番号(1～%1):"_s.arg(lines));
        QVERIFY(d.lblLineMax->width() >= d.lblLineMax->sizeHint().width());
        // right() is the label's last pixel, so the strict comparison leaves the full gap free:
        // with right 99 and a gap of 8 the field starts at 108 or later.
        QVERIFY2(d.lblLineMax->geometry().right() + gap < d.cmbLine->x(), qPrintable(d.lblLineMax->text()));
        const int widened = d.width() - platform::twipsToPixels(2790);
        QVERIFY(widened >= 0);
        QCOMPARE(d.width(), d.minimumWidth());
        QCOMPARE(d.width(), d.maximumWidth());
        // 2655 is the field's designed right edge, 1560 + 1095. The OK button ends there too, at
        // 1740 + 915, so both must keep the same 135 twips from the dialog's edge however wide it
        // grows.
        QCOMPARE(d.width() - (d.cmbLine->geometry().right() + 1), platform::twipsToPixels(2790 - 2655));
        QCOMPARE(d.cmdOK->geometry().right(), d.cmbLine->geometry().right());
        QCOMPARE(d.cmdOK->x() - d.cmdCancel->x(), platform::twipsToPixels(1740 - 780));
        // No wider than the label needs.
        if (widened > 0)
            QCOMPARE(d.cmbLine->x(), d.lblLineMax->geometry().right() + 1 + gap);
    }));
}

// The designed simple combo: the field alone, no arrow, no list to open.
void tst_frmLine::noDropDown()
{
    load(5, 1);
    QVERIFY(open([&](frmLine& d) {
        // The entry field takes the whole width but the frame, and the field
        // looks the same at its right end as in its middle.
        QVERIFY2(d.cmbLine->lineEdit()->width() >= d.cmbLine->width() - 6,
                 qPrintable(u"%1 of %2"_s.arg(d.cmbLine->lineEdit()->width()).arg(d.cmbLine->width())));
        const QImage field = d.cmbLine->grab().toImage();
        const int y = field.height() / 2;
        // The field is empty, so its middle row should be one colour. An arrow or a divider would
        // differ from the sample taken at a quarter of the width; the last four pixels are left
        // out for the frame.
        for (int x = field.width() / 2; x < field.width() - 4; ++x)
            QVERIFY2(field.pixel(x, y) == field.pixel(field.width() / 4, y), qPrintable(QString::number(x)));
        // F4 and Alt+Down are the keys that open a QComboBox list, and the click falls where the
        // arrow would be.
        QTest::keyClick(d.cmbLine, Qt::Key_F4);
        QTest::keyClick(d.cmbLine, Qt::Key_Down, Qt::AltModifier);
        QTest::mouseClick(d.cmbLine, Qt::LeftButton, {}, QPoint(d.cmbLine->width() - 3, d.cmbLine->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(!d.cmbLine->view()->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        // None of the keys or the click may have closed the dialog either.
        QCOMPARE(QApplication::activeModalWidget(), &d);
    }));
}

// Window managers that ignore the hints give the dialog a minimise button;
// a modal dialog left minimised would hold the strip with nothing to show.
void tst_frmLine::neverLeftMinimised()
{
    load(5, 1);
    bool restored = false;
    QVERIFY(open([&](frmLine& d) {
        d.setWindowState(Qt::WindowMinimized);
        // Polls while events are handled, since the window state may come back only after a few
        // rounds with the window system.
        QTRY_VERIFY(!d.isMinimized());
        QVERIFY(d.isVisible());
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Reached only if every check above passed.
        restored = true;
    }));
    QVERIFY(restored);
}

void tst_frmLine::trayPressBringsItForward_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << 1;
    QTest::newRow("right: no menu over the dialog") << 2;
}

// The tray icon is not held by the dialog: a press brings the dialog forward,
// minimised or behind another window.
void tst_frmLine::trayPressBringsItForward()
{
    QFETCH(int, button);
    load(5, 1);
    platform::TrayScript::enable(true);
    const auto untray = qScopeGuard([] { platform::TrayScript::reset(); });
    m_form->objIconTray = std::make_unique<clsIconTray>();
    m_form->objIconTray->AddIconTray(m_form->hWnd(), m_form->hIcon(), u"(無題)"_s);
    // Scope guards run in reverse order, so the icon is removed while the tray script is still in
    // force, and the script is reset after it.
    const auto noIcon = qScopeGuard([this] { m_form->objIconTray.reset(); });
    int menus = 0;
    QMenu* menu = frmMenu::instance()->mnuMenu;
    const QMetaObject::Connection counting = connect(menu, &QMenu::aboutToShow, this, [&] {
        ++menus;
        // aboutToShow comes before the menu is visible, so the close is queued to run once it is
        // up. A menu opened by mistake is then counted without holding up the run.
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    });
    bool forward = false;
    QVERIFY(open([&](frmLine& d) {
        // Takes the activation away from the dialog, so the check below cannot pass merely because
        // the dialog was active from the start.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        platform::TrayScript::activate(m_form->hWnd(), button);
        QTRY_COMPARE(QApplication::activeWindow(), &d);
        QVERIFY(!d.isMinimized());
        forward = true;
    }));
    disconnect(counting);
    QVERIFY(forward);
    // Holds for both buttons: while the dialog is open, even a right press only brings it forward.
    QCOMPARE(menus, 0);
}

QTEST_MAIN(tst_frmLine)
#include "tst_frmLine.moc"
