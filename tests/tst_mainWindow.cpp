// The strip's own handlers: tray notifications, the line number's menu and
// drag, and the "u"/"d" labels.
#include "core/mdlPublic.h"
#include "core/textForm.h"
#include "editor/caretBlink.h"
#include "menu/frmMenu.h"
#include "platform/tray.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"
#include "window/windowMode.h"

#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Counts the key strokes a widget receives.
class KeyProbe : public QObject {
public:
    // Kept in order of arrival, since labelsSendUpAndDown compares the whole list and so checks
    // both the order and the pairing of presses with releases.
    QList<std::pair<QEvent::Type, int>> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            keys.append({ e->type(), static_cast<QKeyEvent*>(e)->key() });
        // False lets the event go on to the watched widget, so probing changes nothing about how
        // it behaves.
        return false;
    }
};
} // namespace

class tst_mainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<frmMain> form;
    int menusShown = 0;

    // Every pop-up of the menu is counted and closed again at once.
    void closeMenusAsTheyOpen()
    {
        menusShown = 0;
        QMenu* m = frmMenu::instance()->mnuMenu;
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            ++menusShown;
            // aboutToShow fires before the menu is on screen, so closing it right here would come
            // too early. The queued call runs from the event loop once the menu is up.
            QMetaObject::invokeMethod(m, &QMenu::close, Qt::QueuedConnection);
        });
    }

    QString tip() const { return platform::trayIconState(form->hWnd()).tip; }

private Q_SLOTS:
    // Set before the first form is made, so that a lookup through XDG_CONFIG_HOME does not land in
    // the user's own settings.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", QDir::tempPath().toUtf8() + "/tst_mainWindow-unused"); }

    void init()
    {
        // Must come before AddIconTray below, as the tests read the tray's state and calls from
        // the script.
        platform::TrayScript::enable(true);
        mdlPublic::ResetState();
        mdlPublic::vntLines = { QString() };
        form = std::make_unique<frmMain>();
        form->objIconTray = std::make_unique<clsIconTray>();
        form->objIconTray->AddIconTray(form->hWnd(), form->hIcon(), u"(無題)"_s);
        form->KeepTrayTipCurrent();
        // Positions are in twips here, while pos() and geometry() give pixels. The tests convert
        // with pixelsToTwips before they compare the two.
        form->setLeft(1500);
        form->setTop(1500);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        closeMenusAsTheyOpen();
    }
    void cleanup()
    {
        frmMenu::Unload();
        form.reset();
        // Reset after the form is gone, so tray calls made during its destruction do not reach the
        // next test.
        platform::TrayScript::reset();
        mdlPublic::ResetState();
    }

    // The tip is what follows the last "/". A name ending in "/" therefore gives an empty tip, and
    // only an empty file name gives the untitled caption.
    void tipRefresh_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("tip");
        QTest::newRow("full path") << u"/home/user/text/memo.txt"_s << u"memo.txt"_s;
        QTest::newRow("bare name") << u"memo.txt"_s << u"memo.txt"_s;
        QTest::newRow("ends in /") << u"/home/user/"_s << QString();
        QTest::newRow("untitled") << QString() << u"(無題)"_s;
        QTest::newRow("backslash is a plain character") << u"/tmp/a\\b.txt"_s << u"a\\b.txt"_s;
    }

    void tipRefresh()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, tip);
        mdlPublic::SetFileName(fileName);
        // Taken beforehand to show that changing the tip leaves the icon itself as it was.
        const quint32 icon = form->objIconTray->hIcon;
        // Hovering as the tray reports it, and a middle press: both refresh.
        for (int button : { 0, 4 }) {
            // Cleared in each round, so the size of 1 below counts this one event and not the
            // icon's own set-up or the round before.
            platform::TrayScript::calls().clear();
            platform::TrayScript::activate(form->hWnd(), button);
            QCOMPARE(platform::TrayScript::calls().size(), 1);
            QCOMPARE(platform::TrayScript::calls().at(0).message, platform::NIM_MODIFY);
            QCOMPARE(this->tip(), tip);
            QCOMPARE(platform::trayIconState(form->hWnd()).hIcon, icon);
        }
        QCOMPARE(menusShown, 0);
    }

    // The tip follows the unsaved mark and the file's form as they change,
    // and the tray hears only of a change.
    void tipShowsTheState_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineEnd");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("changed");
        QTest::newRow("default form") << int(TextEncoding::Cp932) << int(LineEnd::CrLf) << u"memo.txt"_s
                                      << u"memo.txt *"_s;
        QTest::newRow("UTF-8, LF") << int(TextEncoding::Utf8) << int(LineEnd::Lf) << u"memo.txt (UTF-8, LF)"_s
                                   << u"memo.txt * (UTF-8, LF)"_s;
        QTest::newRow("CP932 with LF") << int(TextEncoding::Cp932) << int(LineEnd::Lf) << u"memo.txt (Shift_JIS, LF)"_s
                                       << u"memo.txt * (Shift_JIS, LF)"_s;
        QTest::newRow("UTF-16 BE") << int(TextEncoding::Utf16Be) << int(LineEnd::CrLf)
                                   << u"memo.txt (UTF-16 BE, CR LF)"_s << u"memo.txt * (UTF-16 BE, CR LF)"_s;
    }

    void tipShowsTheState()
    {
        QFETCH(int, encoding);
        QFETCH(int, lineEnd);
        QFETCH(QString, saved);
        QFETCH(QString, changed);
        mdlPublic::udtTextForm = { TextEncoding(encoding), LineEnd(lineEnd) };
        mdlPublic::SetFileName(u"/tmp/memo.txt"_s);
        QCOMPARE(tip(), saved);
        QTest::keyClicks(form->txtMain, u"ab"_s);
        QCOMPARE(tip(), changed);
        platform::TrayScript::calls().clear();
        QTest::keyClicks(form->txtMain, u"c"_s);
        QVERIFY(platform::TrayScript::calls().isEmpty());
        // Undone to the saved text, the mark goes; after an edit a save takes it away.
        QTest::keyClick(form->txtMain, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(tip(), saved);
        QTest::keyClicks(form->txtMain, u"d"_s);
        QCOMPARE(tip(), changed);
        mdlPublic::document.MarkSaved();
        QCOMPARE(tip(), saved);
        QCOMPARE(frmMain::TrayTipText(), saved);
    }

    void leftPressOnTheIcon()
    {
        // A hidden strip comes back as 通常; the next press hides it again.
        frmMenu::instance()->mnuMenuWindowSubClick(2);
        QVERIFY(form->isHidden());
        platform::TrayScript::activate(form->hWnd(), 1);
        QVERIFY(form->isVisible());
        QCOMPARE(mdlPublic::udtOptions.window, std::optional<qint16>(0));
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        platform::TrayScript::activate(form->hWnd(), 1);
        QVERIFY(form->isHidden());
        QCOMPARE(mdlPublic::udtOptions.window, std::optional<qint16>(2));
        // A strip shown by the menu only comes to the front.
        frmMenu::instance()->mnuMenuWindowSubClick(0);
        platform::TrayScript::activate(form->hWnd(), 1);
        QVERIFY(form->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(menusShown, 0);
    }

    void rightPressOnTheIconPopsTheMenu()
    {
        mdlPublic::SetFileName(u"/tmp/notes.txt"_s);
        form->hide();
        platform::TrayScript::activate(form->hWnd(), 2);
        // Checked without waiting: by the time activate returns, the menu has already been opened.
        QCOMPARE(menusShown, 1);
        QVERIFY(form->isHidden());
        // The menu may have changed the file: the tip follows at once.
        QCOMPARE(tip(), u"notes.txt"_s);
    }

    void menuFromTheTrayShowsTheWindowAgain()
    {
        form->hide();
        QMenu* m = frmMenu::instance()->mnuMenu;
        // This handler runs after the one init() connected, so the close is posted first and the
        // trigger second. The item is thus chosen as the menu goes away.
        connect(m, &QMenu::aboutToShow, this, [] {
            QMetaObject::invokeMethod(
                frmMenu::instance()->mnuMenuWindowSub[0], &QAction::trigger, Qt::QueuedConnection);
        });
        platform::TrayScript::activate(form->hWnd(), 2);
        QVERIFY(form->isVisible());
        QVERIFY(frmMenu::instance()->mnuMenuWindowSub[0]->isChecked());
    }

    // A right press belongs to the menu alone: it opens once for the press and release together,
    // and the strip must not move.
    void lineNumberRightPress()
    {
        const QPoint before = form->pos();
        QTest::mousePress(form->lblLine, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(form->lblLine, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(menusShown, 1);
        QCOMPARE(form->pos(), before);
    }

    void lineNumberDragMoves_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("windowManagerMoves"); // it takes a move it is asked for
        QTest::addColumn<bool>("askedWindowManager");
        QTest::newRow("left, the window manager moves") << Qt::LeftButton << true << true;
        QTest::newRow("left, the window manager refuses") << Qt::LeftButton << false << true;
        // Its move is a left-button move and would outlast the release.
        QTest::newRow("middle") << Qt::MiddleButton << true << false;
        // As with the middle button, the window manager would agree here, so a count of 0 proves
        // that it was not asked, not that it refused.
        QTest::newRow("back button") << Qt::BackButton << true << false;
    }

    void lineNumberDragMoves()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, windowManagerMoves);
        QFETCH(bool, askedWindowManager);
        // Static because the hook is a lambda without captures and could not reach locals. Both
        // are set again for each row.
        static bool s_moves;
        static int s_asked;
        s_moves = windowManagerMoves;
        s_asked = 0;
        platform::systemMoveHook = [](QWidget*) {
            ++s_asked;
            return s_moves;
        };
        // Also runs on the early return below and when a failing check leaves the function, so no
        // later test inherits the hook.
        const auto unhook = qScopeGuard([] { platform::systemMoveHook = nullptr; });
        const QPoint start = form->pos();
        const QPoint local(5, 5);
        // Fixed before anything moves; every delta below is counted from this point.
        const QPoint global = form->lblLine->mapToGlobal(local);
        QCursor::setPos(global);
        QTest::mousePress(form->lblLine, button, {}, local);
        QCOMPARE(menusShown, 0);
        QCOMPARE(s_asked, askedWindowManager ? 1 : 0);
        if (askedWindowManager && windowManagerMoves)
            return; // the window manager has it until the release
        // Our own move follows the pointer and ends at the release.
        auto move = [&](QPoint delta, QEvent::Type type, Qt::MouseButtons held) {
            // The label travels with the window, so its local position has to be worked out anew
            // for each event from the global one.
            const QPoint g = global + delta;
            QMouseEvent e(type, form->lblLine->mapFromGlobal(g), g, button, held, {});
            QApplication::sendEvent(form->lblLine, &e);
        };
        move({ 40, 30 }, QEvent::MouseMove, button);
        QCOMPARE(form->pos(), start + QPoint(40, 30));
        // Moves count from the press and do not add up: after (40, 30) and then (60, -10) the
        // strip stands at start + (60, -10), not at start + (100, 20).
        move({ 60, -10 }, QEvent::MouseMove, button);
        move({ 60, -10 }, QEvent::MouseButtonRelease, Qt::NoButton);
        QCOMPARE(form->pos(), start + QPoint(60, -10));
        // After the release the pointer no longer drags it.
        move({ 90, 90 }, QEvent::MouseMove, Qt::NoButton);
        QCOMPARE(form->pos(), start + QPoint(60, -10));
        // The form's own twips value must follow a drag, not just the window's pixel position.
        QCOMPARE(form->Left(), float(platform::pixelsToTwips(form->x())));
    }

    // The whole number of the last line shows between lblLine's left edge
    // and txtMain, which keeps reaching the window's right edge.
    void lineNumberFits_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("upDown");
        for (const bool upDown : { false, true }) {
            for (const int lines : { 1, 9999, 100000, 1000000 }) {
                QTest::addRow("%d lines%s", lines, upDown ? ", u/d shown" : "") << lines << upDown;
            }
        }
    }
    void lineNumberFits()
    {
        QFETCH(int, lines);
        QFETCH(bool, upDown);
        if (upDown)
            windowMode::mnuMenuUpdown_Click();
        mdlPublic::vntLines = LineArray(lines);
        mdlPublic::intLine = lines - 1;
        mdlPublic::ShowLine(QString());
        mdlPublic::ShowLineNumber();

        const QString shown = QString::number(lines);
        QCOMPARE(form->lblLine->text(), shown);
        const int room = form->txtMain->x() - form->lblLine->x();
        QVERIFY2(room >= form->lblLine->fontMetrics().horizontalAdvance(shown), qPrintable(QString::number(room)));
        QVERIFY(form->lblLine->width() >= platform::twipsToPixels(555));
        QVERIFY(form->lblLine->geometry().right() >= form->txtMain->x()); // reaches under the box
        QCOMPARE(form->txtMain->x() + form->txtMain->width(), form->width());
        if (lines == 1)
            QCOMPARE(form->txtMain->Left(), 540.0f); // as designed

        // A short document again: back to the designed places.
        mdlPublic::vntLines = LineArray { QString() };
        mdlPublic::intLine = 0;
        mdlPublic::ShowLineNumber();
        QCOMPARE(form->txtMain->Left(), 540.0f);
        QCOMPARE(form->lblLine->width(), platform::twipsToPixels(555));
    }

    // A paste that adds lines widens the label too, though it leaves the
    // number shown as it was.
    void pastedLinesWidenTheLabel()
    {
        // One line short of six digits: the pasted "a\r\nb" holds one line break and takes the
        // count from 99999 to 100000.
        mdlPublic::vntLines = LineArray(99999);
        mdlPublic::ShowLine(QString());
        mdlPublic::ShowLineNumber();
        const float left = form->txtMain->Left();
        form->txtMain->setSelText(u"a\r\nb"_s);
        QCOMPARE(mdlPublic::vntLines.size(), 100000);
        QVERIFY(form->txtMain->Left() > left);
    }

    // The caret blinks for 10 s after the last input, then stays shown with
    // its timer stopped; any input makes it blink again.
    void caretBlinkStopsWhenIdle_data()
    {
        QTest::addColumn<int>("input");
        QTest::newRow("key") << 0;
        QTest::newRow("click") << 1;
        QTest::newRow("wheel") << 2;
    }
    void caretBlinkStopsWhenIdle()
    {
        QFETCH(int, input);
        const int desktop = QGuiApplication::styleHints()->cursorFlashTime();
        QVERIFY(desktop > 0);
        CaretBlink& blink = *form->caretBlink;
        QTest::keyClick(form->txtMain, Qt::Key_A);
        QVERIFY(blink.blinking());
        QVERIFY(blink.idleTimer().isActive());
        QCOMPARE(blink.idleTimer().interval(), 10'000);

        blink.stopBlinking();
        QVERIFY(!blink.blinking());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        QVERIFY(!blink.idleTimer().isActive());

        QWidget* box = form->txtMain->viewport();
        if (input == 0) {
            QTest::keyClick(form->txtMain, Qt::Key_Right);
        } else if (input == 1) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            QWheelEvent wheel(QPointF(2, 2), box->mapToGlobal(QPointF(2, 2)), {}, QPoint(0, -120), Qt::NoButton, {},
                Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(box, &wheel);
        }
        QVERIFY(blink.blinking());
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), desktop);
        QVERIFY(blink.idleTimer().isActive());

        // Stopped when the strip goes: the desktop's flash time stays.
        blink.stopBlinking();
        form.reset();
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), desktop);
    }

    // "u" and "d" drawn in two colours: each must show all but at most one
    // row of its letter in the strip the Up/down keys command uncovers.
    void upAndDownLettersReadable()
    {
        windowMode::mnuMenuUpdown_Click();
        const QColor colours[2] = { Qt::red, Qt::blue };
        for (int i = 0; i < 2; ++i) {
            QPalette p = form->lblUD[i]->palette();
            p.setColor(QPalette::WindowText, colours[i]);
            p.setColor(QPalette::Window, Qt::white);
            form->lblUD[i]->setPalette(p);
        }
        const QImage strip = form->grab(QRect(0, 0, platform::twipsToPixels(120), form->height())).toImage();
        int rows[2] = { 0, 0 };
        for (int y = 0; y < strip.height(); ++y) {
            bool ink[2] = { false, false };
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                ink[0] = ink[0] || c.red() > c.blue() + 40;
                ink[1] = ink[1] || c.blue() > c.red() + 40;
            }
            rows[0] += ink[0];
            rows[1] += ink[1];
        }
        const QFontMetrics fm(form->lblUD[0]->font());
        QVERIFY2(rows[0] >= fm.tightBoundingRect(u"u"_s).height() - 1, qPrintable(QString::number(rows[0])));
        QVERIFY2(rows[1] >= fm.tightBoundingRect(u"d"_s).height() - 1, qPrintable(QString::number(rows[1])));
    }

    // A screen that goes, shrinks or comes takes the start-up's rule along:
    // a strip that no screen shows any more is moved onto the nearest one.
    void screensChanging_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("geometry changed") << 0;
        QTest::newRow("available geometry changed") << 1;
        QTest::newRow("screen added") << 2;
        QTest::newRow("screen removed") << 3;
    }

    void screensChanging()
    {
        QFETCH(int, signal);
        form->Form_Load();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // Where a screen to the right used to be.
        form->setLeft(float(platform::pixelsToTwips(area.right() + 500)));
        form->setTop(1500);
        const float width = form->Width();
        QCoreApplication::processEvents();
        QVERIFY(!area.intersects(form->geometry()));
        switch (signal) {
        case 0:
            Q_EMIT screen->geometryChanged(screen->geometry());
            break;
        case 1:
            Q_EMIT screen->availableGeometryChanged(area);
            break;
        case 2:
            Q_EMIT qApp->screenAdded(screen);
            break;
        default:
            Q_EMIT qApp->screenRemoved(screen);
            break;
        }
        QTRY_VERIFY(area.contains(form->geometry()));
        QCOMPARE(form->geometry().right(), area.right());
        QCOMPARE(form->Width(), width);
        QCOMPARE(form->Top(), 1500.0f);
        QCOMPARE(form->Left(), float(platform::pixelsToTwips(form->x())));
    }

    void labelsSendUpAndDown()
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->txtMain->setFocus();
        QCOMPARE(QApplication::focusWidget(), form->txtMain);
        KeyProbe probe;
        form->txtMain->installEventFilter(&probe);
        windowMode::mnuMenuUpdown_Click(); // uncovers the labels

        QTest::mouseClick(form->lblUD[0], Qt::LeftButton, {}, QPoint(2, 2));
        // Posted, not sent: nothing has arrived when the handler returns.
        QVERIFY(probe.keys.isEmpty());
        QCoreApplication::processEvents();
        form->lblUD_Click(1);
        form->lblUD_Click(5);
        QCoreApplication::processEvents();
        const QList<std::pair<QEvent::Type, int>> want
            = { { QEvent::KeyPress, Qt::Key_Up }, { QEvent::KeyRelease, Qt::Key_Up },
                  { QEvent::KeyPress, Qt::Key_Down }, { QEvent::KeyRelease, Qt::Key_Down } };
        QCOMPARE(probe.keys, want);
        QCOMPARE(QApplication::focusWidget(), form->txtMain);
    }
};

QTEST_MAIN(tst_mainWindow)
#include "tst_mainWindow.moc"
