// Window mode, text and back colours, and the Up/down keys item, on a shown
// strip with a recording tray.
#include "core/mdlPublic.h"
#include "menu/frmMenu.h"
#include "platform/tray.h"
#include "platform/windowSystem.h"
#include "window/frmMain.h"
#include "window/windowMode.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Reads the check marks in menu order, so a whole menu can be compared with one list. The array
// carries no length, so n must not exceed its items.
QList<bool> marks(QAction* const* items, int n)
{
    QList<bool> m;
    for (int i = 0; i < n; ++i)
        m.append(items[i]->isChecked());
    return m;
}
} // namespace

// Qt Test calls init and cleanup around every test and every data row, so each starts with a new
// strip and menu, and no row sees the marks or colours of the one before.
class tst_windowMode : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> form;
    // Not owned: fetched anew by init, and no longer to be used once cleanup has unloaded the
    // menu.
    frmMenu* menu = nullptr;

    // The controls that take the chosen colours. The order is fixed, so colours noted before a
    // click can be matched by index with those after it.
    QList<QWidget*> controls() const { return { form->txtMain, form->lblLine, form->lblUD[0], form->lblUD[1] }; }

private Q_SLOTS:
    void init()
    {
        // Comes first because hiding depends on a notification area; a test may switch it off
        // again for itself.
        platform::TrayScript::enable(true);
        // The options are global and outlive the strip, so they are reset before a new one is
        // built.
        mdlPublic::ResetState();
        form = std::make_unique<frmMain>();
        // Place is given in units of 15 to a pixel: 1500 and 3000 are the point (100, 200) that
        // windowModes compares with.
        form->setLeft(1500);
        form->setTop(3000);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        menu = frmMenu::instance();
    }
    void cleanup()
    {
        // The menu is unloaded while the strip still exists, then the strip goes, and the tray's
        // script is reset last.
        frmMenu::Unload();
        form.reset();
        platform::TrayScript::reset();
    }

    // Shown again (from the tray's menu), the strip takes the keys: the
    // window manager would leave them to no one.
    void shownStripTakesTheKeys_data()
    {
        // The numbers are indexes into the window submenu: 0 normal, 1 always on top, 2 hide.
        QTest::addColumn<QList<int>>("clicks");
        QTest::newRow("hidden, then normal") << QList<int> { 2, 0 };
        QTest::newRow("hidden, then on top") << QList<int> { 2, 1 };
        QTest::newRow("shown, then on top") << QList<int> { 0, 1 };
    }

    void shownStripTakesTheKeys()
    {
        QFETCH(QList<int>, clicks);
        QWidget elsewhere;
        elsewhere.show();
        // Another window must be active first; otherwise the strip could still be active from
        // init, and the test would pass without the clicks doing anything.
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        for (int i : clicks)
            menu->mnuMenuWindowSubClick(qint16(i));
        QVERIFY(form->isVisible());
        // The window system grants activation some time after the request, so this is polled. The
        // focus is compared only afterwards, as Qt reports a focus widget for the active window.
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QCOMPARE(QApplication::focusWidget(), form->txtMain);
    }

    void windowModes_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("topmost");
        // The marks have a column of their own because they do not always agree with what the
        // window does, as the last rows show.
        QTest::addColumn<QList<bool>>("marked");

        using B = QList<bool>;
        QTest::newRow("normal") << QList<int> { 0 } << true << true << false << B { true, false, false };
        QTest::newRow("always on top") << QList<int> { 1 } << true << true << true << B { false, true, false };
        QTest::newRow("on top, then normal")
            << QList<int> { 1, 0 } << true << true << false << B { true, false, false };
        QTest::newRow("hide") << QList<int> { 2 } << true << false << false << B { false, false, true };
        QTest::newRow("hide twice") << QList<int> { 2, 2 } << true << false << false << B { false, false, true };
        QTest::newRow("hidden, then normal")
            << QList<int> { 2, 0 } << true << true << false << B { true, false, false };
        QTest::newRow("hidden, then on top") << QList<int> { 2, 1 } << true << true << true << B { false, true, false };
        // With no tray icon to bring it back, the strip must stay on screen, though the hide item
        // is marked all the same.
        QTest::newRow("hide without a notification area stays shown")
            << QList<int> { 2 } << false << true << false << B { false, false, true };
        // An index outside the menu clears all the marks but leaves the mode alone: the strip
        // stays on top from the click before.
        QTest::newRow("index 3: nothing, no mark")
            << QList<int> { 1, 3 } << true << true << true << B { false, false, false };
        // The same below the range: the strip stays hidden by the click before, with no item
        // marked.
        QTest::newRow("index -1: nothing, no mark")
            << QList<int> { 2, -1 } << true << false << false << B { false, false, false };
    }

    void windowModes()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, tray);
        QFETCH(bool, visible);
        QFETCH(bool, topmost);
        QFETCH(QList<bool>, marked);
        // Replaces the setting made by init; cleanup resets it after the row.
        platform::TrayScript::enable(tray);

        for (int i : clicks)
            menu->mnuMenuWindowSubClick(qint16(i));

        QCOMPARE(form->isVisible(), visible);
        QCOMPARE(platform::isTopMost(form.get()), topmost);
        QCOMPARE(marks(menu->mnuMenuWindowSub, 3), marked);
        // Place and size survive every mode.
        QCOMPARE(form->Left(), 1500.0f);
        QCOMPARE(form->Top(), 3000.0f);
        // 5370 units are 358 pixels at 15 to a pixel.
        QCOMPARE(form->Width(), 5370.0f);
        // The place as Qt itself holds it, in pixels: 1500 / 15 = 100 and 3000 / 15 = 200.
        QCOMPARE(form->pos(), QPoint(100, 200));
    }

    void colours_data()
    {
        QTest::addColumn<bool>("fore");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("value");

        // The top bit marks a system colour, and the low bits are its number. Without that bit the
        // value is the colour itself, as in the rows below.
        QTest::newRow("text normal") << true << 0 << (0x80000000u | 18);
        QTest::newRow("text light") << true << 1 << 0xC0C0C0u;
        QTest::newRow("text lighter") << true << 2 << 0xE0E0E0u;
        QTest::newRow("text white") << true << 3 << 0xFFFFFFu;
        QTest::newRow("back normal") << false << 0 << (0x80000000u | 5);
        QTest::newRow("back menu") << false << 1 << (0x80000000u | 4);
        QTest::newRow("back desktop") << false << 2 << (0x80000000u | 1);
    }

    void colours()
    {
        QFETCH(bool, fore);
        QFETCH(int, index);
        QFETCH(quint32, value);
        // Start from colours other than the row's, so that every change shows.
        menu->mnuMenuForeSubClick(index == 2 ? 3 : 2);
        // Index 2 starts from item 1, and indexes 0 and 1 start from item 2, so the item clicked
        // later is never the one already set.
        menu->mnuMenuBackSubClick(index == 2 ? 1 : 2);
        // Both colours of each control are noted, to show that changing one leaves the other as it
        // was.
        QList<QColor> backBefore, foreBefore;
        for (QWidget* w : controls()) {
            backBefore.append(w->palette().color(QPalette::Window));
            foreBefore.append(w->palette().color(QPalette::WindowText));
        }

        if (fore)
            menu->mnuMenuForeSubClick(qint16(index));
        else
            menu->mnuMenuBackSubClick(qint16(index));

        const QColor want = platform::colourFromValue(value);
        QAction* const* items = fore ? menu->mnuMenuForeSub : menu->mnuMenuBackSub;
        // The text menu has four items and the back menu three; reading further would run past the
        // array.
        const int n = fore ? 4 : 3;
        for (int i = 0; i < n; ++i)
            QCOMPARE(items[i]->isChecked(), i == index);
        const QList<QWidget*> cs = controls();
        for (qsizetype i = 0; i < cs.size(); ++i) {
            QWidget* w = cs[i];
            if (fore) {
                // Qt draws a label's text with WindowText and a text box's with Text, so both
                // roles must carry the colour on every control. Window and Base pair up likewise
                // for the back.
                QCOMPARE(w->palette().color(QPalette::WindowText), want);
                QCOMPARE(w->palette().color(QPalette::Text), want);
                QCOMPARE(w->palette().color(QPalette::Window), backBefore[i]);
            } else {
                QCOMPARE(w->palette().color(QPalette::Window), want);
                QCOMPARE(w->palette().color(QPalette::Base), want);
                QCOMPARE(w->palette().color(QPalette::WindowText), foreBefore[i]);
            }
        }
    }

    void colourOutOfRange_data()
    {
        QTest::addColumn<bool>("fore");
        QTest::addColumn<int>("index");
        QTest::newRow("text 4") << true << 4;
        QTest::newRow("text -1") << true << -1;
        QTest::newRow("back 3") << false << 3;
        // The largest qint16, so the cast at the click leaves it as it is.
        QTest::newRow("back 32767") << false << 32767;
    }

    void colourOutOfRange()
    {
        QFETCH(bool, fore);
        QFETCH(int, index);
        // White text on the menu colour, set through valid items, gives known marks and colours
        // for the bad index to act on.
        menu->mnuMenuForeSubClick(3);
        menu->mnuMenuBackSubClick(1);
        if (fore)
            menu->mnuMenuForeSubClick(qint16(index));
        else
            menu->mnuMenuBackSubClick(qint16(index));
        QAction* const* items = fore ? menu->mnuMenuForeSub : menu->mnuMenuBackSub;
        // No mark is left, not even that of the valid item chosen before. The parentheses matter:
        // they make a list of that many false values, where braces would list the two arguments as
        // elements.
        QCOMPARE(marks(items, fore ? 4 : 3), QList<bool>(fore ? 4 : 3, false));
        for (QWidget* w : controls()) {
            // The colours chosen before stay, although their marks are gone.
            QCOMPARE(w->palette().color(QPalette::WindowText), QColor(Qt::white));
            QCOMPARE(w->palette().color(QPalette::Window), platform::systemColour(platform::COLOR_MENU));
        }
    }

    void systemColoursFollowThePalettes()
    {
        // 0x12 is 18, the number behind the normal text colour; 5 in the next check is that of the
        // normal back.
        QCOMPARE(platform::colourFromValue(0x80000012), QApplication::palette().color(QPalette::ButtonText));
        QCOMPARE(platform::colourFromValue(0x80000005), QApplication::palette().color(QPalette::Base));
        QVERIFY(platform::colourFromValue(0x80000001).isValid());
        // The low byte is red and the third one blue, the reverse of the usual RRGGBB: 0x332211 is
        // red 0x11, green 0x22, blue 0x33.
        QCOMPARE(platform::colourFromValue(0x00332211), QColor(0x11, 0x22, 0x33));
    }

    // The menu colour is the one the program's own pop-up menu is drawn
    // with: a point of its first plain item, away from the text.
    void menuColourIsTheDrawnOne_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("the style's") << QString();
        QTest::newRow("a style sheet's") << u"QMenu { background: #123456; }"_s;
    }
    void menuColourIsTheDrawnOne()
    {
        QFETCH(QString, styleSheet);
        qApp->setStyleSheet(styleSheet);
        // A failing QCOMPARE returns early, and the style sheet is the whole application's, so a
        // guard takes it off on every way out.
        auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QMenu* popup = menu->mnuMenu;
        // The menu is never shown here, so it must be polished and sized by hand before its items
        // have the geometry they are drawn with.
        popup->ensurePolished();
        popup->adjustSize();
        QAction* plain = nullptr;
        for (QAction* a : popup->actions()) {
            // Separators and items with a submenu are passed over, as a line or an arrow could be
            // drawn at the point sampled.
            if (!a->isSeparator() && !a->menu()) {
                plain = a;
                break;
            }
        }
        QVERIFY(plain);
        const QRect item = popup->actionGeometry(plain);
        // Two pixels in from the item's right edge and halfway down, which keeps clear of the
        // border and the text.
        const QColor drawn = popup->grab().toImage().pixelColor(item.right() - 2, item.center().y());
        QCOMPARE(platform::colourFromValue(0x80000004), drawn);
        // Here the colour is known beforehand, so the drawn point is checked by itself and not
        // only against the program's answer.
        if (!styleSheet.isEmpty())
            QCOMPARE(drawn, QColor(0x12, 0x34, 0x56));
    }

    void upDownKeys()
    {
        QCOMPARE(form->lblLine->Left(), 0.0f);
        // Calls the handler directly, with no action involved: the option goes on and the label
        // moves right by 120 units, 8 pixels.
        windowMode::mnuMenuUpdown_Click();
        QVERIFY(mdlPublic::udtOptions.upDownKeys);
        QCOMPARE(form->lblLine->Left(), 120.0f);
        QCOMPARE(form->lblLine->x(), 8);
        // Chosen from the menu: Qt's own toggle must not count twice.
        menu->mnuMenuUpdown->trigger();
        // trigger() flips a checkable action before its handler runs. The option was on, so one
        // choice must leave mark and option both off; a second flip would leave them on.
        QVERIFY(!menu->mnuMenuUpdown->isChecked());
        QVERIFY(!mdlPublic::udtOptions.upDownKeys);
        QCOMPARE(form->lblLine->Left(), 0.0f);
        QCOMPARE(form->lblLine->x(), 0);
    }

    void escapeRouteHidesAndMarks()
    {
        // On top is chosen first, so the hide below has a mark to take away as well as one to set.
        menu->mnuMenuWindowSubClick(1);
        // Goes through the action's own signal instead of calling the click handler, so the
        // connection is tested too.
        menu->mnuMenuWindowSub[2]->trigger();
        QVERIFY(form->isHidden());
        QCOMPARE(marks(menu->mnuMenuWindowSub, 3), (QList<bool> { false, false, true }));
    }
};

QTEST_MAIN(tst_windowMode)
#include "tst_windowMode.moc"
