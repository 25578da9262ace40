// Window-system services over Qt: window flags, system moves, posted key
// events, palettes, screens and the tray's availability.
#include "platform/windowSystem.h"

#include "platform/tray.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace platform {

void chooseWindowSystem()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void setTopMost(QWidget* window, bool topmost)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const bool change = bool(flags & Qt::WindowStaysOnTopHint) != topmost;
    if (change) {
        const Qt::WindowFlags wanted = topmost ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint;
        if (QWindow* handle = window->windowHandle()) {
            // Told to the existing native window: setWindowFlags would recreate
            // it, hiding it and losing its place on some window managers.
            window->overrideWindowFlags(wanted);
            handle->setFlags(wanted);
        } else {
            window->setWindowFlags(wanted);
        }
    }
    const bool wasHidden = !window->isVisible();
    if (wasHidden)
        setSkipTaskbar(window);
    window->show();
    // Qt's X11 platform makes a new X window on showing when the stay-on-top
    // hint changed while the window was shown; it has only Qt's own states.
    if (wasHidden)
        setSkipTaskbar(window);
    if (topmost)
        window->raise();
    // The design's call activates the window it shows; a strip shown from
    // the tray's menu would otherwise leave the keys to no one.
    returnFocus(window);
}

void returnFocus(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (top->isVisible())
        top->activateWindow();
}

void bringForward(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        // Some platforms hide a minimised window.
        if (!window->isVisible())
            window->show();
    } else if (!window->isVisible()) {
        return;
    }
    window->raise();
    window->activateWindow();
}

bool isTopMost(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

namespace {

// The few xcb calls for _NET_WM_STATE_SKIP_TASKBAR, which Qt does not set.
// Looked up in the libxcb that Qt's X11 platform has loaded, so that nothing
// links against X11 and other platforms simply skip the step.
struct XcbCalls {
    decltype(&xcb_intern_atom) intern_atom = nullptr;
    decltype(&xcb_intern_atom_reply) intern_atom_reply = nullptr;
    decltype(&xcb_change_property) change_property = nullptr;
    decltype(&xcb_send_event) send_event = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_get_setup) get_setup = nullptr;
    decltype(&xcb_setup_roots_iterator) setup_roots_iterator = nullptr;
    decltype(&xcb_query_extension) query_extension = nullptr;
    decltype(&xcb_query_extension_reply) query_extension_reply = nullptr;
    decltype(&xcb_get_property) get_property = nullptr;
    decltype(&xcb_get_property_reply) get_property_reply = nullptr;
    decltype(&xcb_get_property_value) get_property_value = nullptr;
    decltype(&xcb_get_property_value_length) get_property_value_length = nullptr;
    decltype(&xcb_translate_coordinates) translate_coordinates = nullptr;
    decltype(&xcb_translate_coordinates_reply) translate_coordinates_reply = nullptr;
    bool ok = false;
};

template <typename F> void resolve(void* library, const char* name, F& target)
{
    void* symbol = dlsym(library, name);
    static_assert(sizeof(symbol) == sizeof(target));
    std::memcpy(&target, &symbol, sizeof(target));
}

const XcbCalls& xcbCalls()
{
    static const XcbCalls calls = [] {
        XcbCalls c;
        void* library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return c;
        resolve(library, "xcb_intern_atom", c.intern_atom);
        resolve(library, "xcb_intern_atom_reply", c.intern_atom_reply);
        resolve(library, "xcb_change_property", c.change_property);
        resolve(library, "xcb_send_event", c.send_event);
        resolve(library, "xcb_flush", c.flush);
        resolve(library, "xcb_get_setup", c.get_setup);
        resolve(library, "xcb_setup_roots_iterator", c.setup_roots_iterator);
        resolve(library, "xcb_query_extension", c.query_extension);
        resolve(library, "xcb_query_extension_reply", c.query_extension_reply);
        resolve(library, "xcb_get_property", c.get_property);
        resolve(library, "xcb_get_property_reply", c.get_property_reply);
        resolve(library, "xcb_get_property_value", c.get_property_value);
        resolve(library, "xcb_get_property_value_length", c.get_property_value_length);
        resolve(library, "xcb_translate_coordinates", c.translate_coordinates);
        resolve(library, "xcb_translate_coordinates_reply", c.translate_coordinates_reply);
        c.ok = c.intern_atom && c.intern_atom_reply && c.change_property && c.send_event && c.flush && c.get_setup
            && c.setup_roots_iterator && c.query_extension && c.query_extension_reply && c.get_property
            && c.get_property_reply && c.get_property_value && c.get_property_value_length && c.translate_coordinates
            && c.translate_coordinates_reply;
        return c;
    }();
    return calls;
}

xcb_atom_t internAtom(const XcbCalls& x, xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = x.intern_atom_reply(c, x.intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The connection of Qt's X11 platform, or null on any other platform.
xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !xcbCalls().ok || QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    return x11->connection();
}

// The 32-bit values of a property of the root window, at most `most` of
// them; none off X11 or when the property is not there in that type.
QList<quint32> rootProperty(const char* name, xcb_atom_t type, quint32 most)
{
    xcb_connection_t* c = xcbConnection();
    if (!c)
        return {};
    const XcbCalls& x = xcbCalls();
    const xcb_atom_t property = internAtom(x, c, name);
    if (property == XCB_ATOM_NONE)
        return {};
    const xcb_window_t root = x.setup_roots_iterator(x.get_setup(c)).data->root;
    xcb_get_property_reply_t* reply
        = x.get_property_reply(c, x.get_property(c, 0, root, property, type, 0, most), nullptr);
    QList<quint32> values;
    if (reply && reply->format == 32) {
        values.resize(x.get_property_value_length(reply) / 4);
        if (!values.isEmpty())
            std::memcpy(values.data(), x.get_property_value(reply), size_t(values.size()) * 4);
    }
    std::free(reply);
    return values;
}

bool windowManagerNamesActiveWindow()
{
    const QList<quint32> active = rootProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 1);
    return !active.isEmpty() && active.first() != XCB_WINDOW_NONE;
}

// An X server that is a Wayland compositor's XWayland names its outputs
// XWAYLAND0, XWAYLAND1...; from release 23.1 on it also has an extension of
// that name.
bool onXWayland()
{
    static const bool xwayland = [] {
        xcb_connection_t* c = xcbConnection();
        if (!c)
            return false;
        for (const QScreen* s : QGuiApplication::screens()) {
            if (s->name().startsWith(QLatin1StringView("XWAYLAND")))
                return true;
        }
        const XcbCalls& x = xcbCalls();
        static constexpr char name[] = "XWAYLAND";
        xcb_query_extension_reply_t* reply
            = x.query_extension_reply(c, x.query_extension(c, sizeof(name) - 1, name), nullptr);
        const bool present = reply && reply->present;
        std::free(reply);
        return present;
    }();
    return xwayland;
}

// Whether the window manager lists the atom among the hints it supports.
bool windowManagerSupports(const char* name)
{
    xcb_connection_t* c = xcbConnection();
    if (!c)
        return false;
    return rootProperty("_NET_SUPPORTED", XCB_ATOM_ATOM, 4096).contains(internAtom(xcbCalls(), c, name));
}

} // namespace

void returnFocusIfNoneHasIt(QWidget* window)
{
    if (windowManagerNamesActiveWindow())
        return;
    returnFocus(window);
}

bool canKeepOnTop()
{
    // A native Wayland client has no say in its stacking; under XWayland the
    // compositor's window manager may not know the above state (weston's
    // does not).
    if (QGuiApplication::platformName().startsWith(QLatin1StringView("wayland")))
        return false;
    static const bool xwaylandAbove = !onXWayland() || windowManagerSupports("_NET_WM_STATE_ABOVE");
    return xwaylandAbove;
}

std::optional<QPoint> placeOnScreen(const QWidget* window)
{
    xcb_connection_t* c = xcbConnection();
    if (!c || !window || !window->isVisible() || !window->windowHandle()
        || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const XcbCalls& x = xcbCalls();
    const xcb_window_t root = x.setup_roots_iterator(x.get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply = x.translate_coordinates_reply(
        c, x.translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    std::optional<QPoint> place;
    if (reply)
        place = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return place;
}

bool knowsWindowPosition()
{
    return !QGuiApplication::platformName().startsWith(QLatin1StringView("wayland"));
}

void setSkipTaskbar(QWidget* window)
{
    // Qt marks a Qt::Tool window as a utility window, which most taskbars
    // leave out; the state below tells the rest. Under XWayland it is a
    // normal window: Qt makes a tool window transient for its never-mapped
    // client leader, and a compositor's X window manager may then treat it
    // like a pop-up that never gets the keyboard.
    const bool tool = !onXWayland();
    if (bool(window->windowFlags() & Qt::Tool) != tool)
        window->setWindowFlag(Qt::Tool, tool);
    xcb_connection_t* c = xcbConnection();
    if (!c)
        return;
    const XcbCalls& x = xcbCalls();
    static const xcb_atom_t state = internAtom(x, c, "_NET_WM_STATE");
    static const xcb_atom_t skip = internAtom(x, c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    // The platform window's id: QWidget::winId() can still name the X window
    // that the platform replaced on showing.
    const QWindow* handle = window->windowHandle();
    const auto id = xcb_window_t(handle ? handle->winId() : window->winId());
    if (!window->isVisible()) {
        // Read by the window manager when the window is mapped; Qt keeps the
        // states it does not know of when it adds its own.
        x.change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    } else {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = state;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = skip;
        event.data.data32[3] = 1; // from an application
        const xcb_window_t root = x.setup_roots_iterator(x.get_setup(c)).data->root;
        x.send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&event));
    }
    x.flush(c);
}

namespace {

// How long the window manager has to start moving the window it was asked
// to move before our own move takes over.
constexpr int kSystemMoveMoment = 250; // ms

// Our own move: follows the pointer while a button is held on the pressed
// widget, ends at the release. On standby it leaves the move to the window
// manager, which was asked for one, and takes over only when the pointer
// still reaches us a moment later over a window that has not moved: a
// window manager that moves the window holds the pointer for itself.
class ManualMove : public QObject {
public:
    ManualMove(QWidget* window, QWidget* pressed, bool standby)
        : QObject(pressed)
        , m_window(window)
        , m_pressed(pressed)
        , m_startPointer(QCursor::pos())
        , m_startWindow(window->pos())
        , m_standby(standby)
    {
        m_clock.start();
        pressed->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_pressed)
            return false;
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() == Qt::NoButton || !m_window) {
                finish();
                return false;
            }
            if (m_standby) {
                if (m_window->pos() != m_startWindow) {
                    finish();
                    return false;
                }
                if (m_clock.elapsed() < kSystemMoveMoment)
                    return true;
                m_standby = false;
            }
            m_window->move(m_startWindow + (e->globalPosition().toPoint() - m_startPointer));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() == Qt::NoButton)
                finish();
        } else if (event->type() == QEvent::Hide || event->type() == QEvent::FocusOut) {
            finish();
        }
        return false;
    }

private:
    void finish()
    {
        if (m_pressed)
            m_pressed->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_pressed;
    QPoint m_startPointer;
    QPoint m_startWindow;
    QElapsedTimer m_clock;
    bool m_standby;
};

} // namespace

void startWindowMove(QWidget* window, QWidget* pressed, bool leftButton)
{
    bool systemMove = false;
    if (leftButton) {
        if (systemMoveHook) {
            if (systemMoveHook(window))
                return;
        } else if (QWindow* handle = window->windowHandle()) {
            // An X window manager may take the request and not move (a
            // Wayland compositor's X window manager does so without a pointer
            // grab of its own): our own move stands by.
            systemMove = handle->startSystemMove();
            if (systemMove && !xcbConnection())
                return;
        }
    }
    new ManualMove(window, pressed, systemMove);
}

void sendKeyStroke(int qtKey)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier));
}

namespace {

// The colour a menu is drawn with: styles paint it from other roles than the
// palette's Window (Fusion lightens Base), so a menu with one item is
// rendered and its commonest colour taken.
QColor drawnMenuColour()
{
    QMenu menu;
    menu.addAction(QStringLiteral("x"));
    menu.ensurePolished();
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    QHash<QRgb, int> counts;
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (++counts[c] > counts.value(best))
                best = c;
        }
    }
    return image.isNull() ? QApplication::palette("QMenu").color(QPalette::Window) : QColor(best);
}

struct SystemColourRow {
    int index;
    QColor (*resolve)();
};

// The four system colours the program names, resolved from the palettes so
// that they follow the desktop's colour scheme; the desktop has no palette
// entry and keeps one fixed colour.
const SystemColourRow kSystemColours[] = {
    { COLOR_BTNTEXT, [] { return QApplication::palette().color(QPalette::ButtonText); } },
    { COLOR_WINDOW, [] { return QApplication::palette().color(QPalette::Base); } },
    { COLOR_MENU, drawnMenuColour },
    { COLOR_DESKTOP, [] { return QColor(0x3A, 0x6E, 0xA5); } },
};

} // namespace

QColor systemColour(int index)
{
    for (const SystemColourRow& row : kSystemColours) {
        if (row.index == index)
            return row.resolve();
    }
    return QColor(Qt::black);
}

QColor colourFromValue(quint32 value)
{
    if (value & kSystemColourBit)
        return systemColour(int(value & 0xFF));
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

bool hasNotificationArea()
{
    if (TrayScript::enabled())
        return TrayScript::notificationArea();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QPoint placeOnSomeScreen(const QRect& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return frame.topLeft();
    for (QScreen* s : screens) {
        if (s->geometry().intersects(frame))
            return frame.topLeft();
    }
    // Nearest by the gap between the frame and the screen along each axis.
    auto gap = [](int lo1, int hi1, int lo2, int hi2) -> double {
        if (hi1 < lo2)
            return double(lo2) - hi1;
        if (hi2 < lo1)
            return double(lo1) - hi2;
        return 0;
    };
    QScreen* best = screens.first();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (QScreen* s : screens) {
        const QRect g = s->geometry();
        const double dx = gap(frame.left(), frame.right(), g.left(), g.right());
        const double dy = gap(frame.top(), frame.bottom(), g.top(), g.bottom());
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = s;
        }
    }
    const QRect area = best->availableGeometry();
    const int x = qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1));
    const int y = qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1));
    return QPoint(x, y);
}

void watchScreens(QObject* context, std::function<void()> changed)
{
    auto queued = [context, changed] { QMetaObject::invokeMethod(context, changed, Qt::QueuedConnection); };
    auto watch = [context, queued](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, context, queued);
        QObject::connect(s, &QScreen::availableGeometryChanged, context, queued);
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [watch, queued](QScreen* s) {
        watch(s);
        queued();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, queued);
}

} // namespace platform
