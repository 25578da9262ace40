// The X11 tray's coming and going is told by Qt's xcb plugin, through a
// signal of its native interface that no public header declares, so it is
// connected by name, as Qt's own tray icon does; the session bus's host by
// the owner of its watcher's name.
#include "platform/notificationArea.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QList>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>

#include <utility>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

struct Watcher {
    QPointer<QObject> context;
    std::function<void()> changed;
};
QList<Watcher> g_watchers;

class AreaSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void trayWindowChanged(QScreen*) { notificationAreaChanged(); }
};

void connectOnce()
{
    static bool connected = false;
    if (connected || !qGuiApp)
        return;
    connected = true;
    auto* receiver = new AreaSignals(qGuiApp);
    // QPlatformNativeInterface is a QObject first of all.
    if (auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface())) {
        const int index = native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)");
        const int slot = receiver->metaObject()->indexOfSlot("trayWindowChanged(QScreen*)");
        if (index >= 0 && slot >= 0)
            QObject::connect(
                native, native->metaObject()->method(index), receiver, receiver->metaObject()->method(slot));
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* host = new QDBusServiceWatcher(
            u"org.kde.StatusNotifierWatcher"_s, bus, QDBusServiceWatcher::WatchForOwnerChange, receiver);
        QObject::connect(host, &QDBusServiceWatcher::serviceOwnerChanged, receiver, [] { notificationAreaChanged(); });
    }
}

} // namespace

void watchNotificationArea(QObject* context, std::function<void()> changed)
{
    connectOnce();
    g_watchers.append(Watcher { context, std::move(changed) });
}

void notificationAreaChanged()
{
    for (const Watcher& w : std::as_const(g_watchers)) {
        if (!w.context)
            continue;
        // Once the tray's own state has caught up with the change.
        QMetaObject::invokeMethod(w.context, w.changed, Qt::QueuedConnection);
    }
}

} // namespace platform

#include "notificationArea.moc"
