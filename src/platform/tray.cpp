// The tray call over QSystemTrayIcon, the handle registries, and the recording
// stand-in the tests use.
#include "platform/tray.h"

#include "platform/base/cp932.h"
#include "platform/firstFrame.h"
#include "platform/notificationArea.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtEndian>

#include <map>
#include <memory>
#include <utility>

namespace platform {

namespace {

struct WindowEntry {
    QPointer<QWidget> window;
    NotifyReceiver receiver;
};

struct IconEntry {
    quint32 hWnd = 0;
    quint32 uID = 0;
    quint32 callbackMessage = 0;
    quint32 hIcon = 0;
    QString tip;
    std::unique_ptr<QSystemTrayIcon> qt; // null while the tests record
};

// Handles start well away from 0 so that a field left 0 never names anything.
quint32 g_nextHandle = 0x10000;
std::map<quint32, WindowEntry> g_windows;
std::map<quint32, QIcon> g_icons;
std::map<std::pair<quint32, quint32>, IconEntry> g_trayIcons;

bool g_scripted = false;
bool g_scriptedArea = true;
QList<TrayCall> g_calls;

struct Record {
    quint32 cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon;
    QString tip;
};

quint32 field(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

Record parse(QByteArrayView bytes)
{
    Record r { field(bytes, 0), field(bytes, 4), field(bytes, 8), field(bytes, 12), field(bytes, 16), field(bytes, 20),
        {} };
    const QByteArrayView tip = bytes.sliced(24, 128);
    const qsizetype nul = tip.indexOf('\0');
    r.tip = fromCp932(nul < 0 ? tip : tip.first(nul));
    return r;
}

void deliver(quint32 hWnd, quint32 message, int button)
{
    auto it = g_windows.find(hWnd);
    if (it == g_windows.end() || !it->second.window || !it->second.receiver)
        return;
    // A copy: the receiver may end the program and with it the registry entry.
    NotifyReceiver receiver = it->second.receiver;
    receiver(message, button);
}

int buttonOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        return 1;
    case QSystemTrayIcon::Context:
        return 2;
    case QSystemTrayIcon::MiddleClick:
        return 4;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

// Qt's XEmbed tray sends the icon a ToolTip event when the pointer rests on
// it, before the tip is shown: the pointer-over notification goes out then,
// so that the window can bring the tip up to date first.
class HoverNotifier : public QObject {
public:
    HoverNotifier(quint32 hWnd, quint32 uID, QObject* icon)
        : QObject(icon)
        , m_hWnd(hWnd)
        , m_uID(uID)
    {
        icon->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip)
            TrayScript::activate(m_hWnd, 0, m_uID);
        return false;
    }

private:
    quint32 m_hWnd;
    quint32 m_uID;
};

void apply(IconEntry& e, const Record& r)
{
    if (r.uFlags & NIF_MESSAGE)
        e.callbackMessage = r.uCallbackMessage;
    if (r.uFlags & NIF_ICON)
        e.hIcon = r.hIcon;
    if (r.uFlags & NIF_TIP)
        e.tip = r.tip;
    if (!e.qt)
        return;
    if (r.uFlags & NIF_ICON)
        e.qt->setIcon(iconFromHandle(e.hIcon));
    if ((r.uFlags & NIF_TIP) && e.qt->toolTip() != e.tip)
        e.qt->setToolTip(e.tip);
}

// Makes and shows Qt's icon for an entry still there that has none.
void showQtIcon(std::pair<quint32, quint32> key)
{
    auto it = g_trayIcons.find(key);
    if (it == g_trayIcons.end() || it->second.qt)
        return;
    IconEntry& e = it->second;
    e.qt = std::make_unique<QSystemTrayIcon>(iconFromHandle(e.hIcon));
    e.qt->setToolTip(e.tip);
    // No context menu of Qt's own: a right press reaches the window,
    // which pops up the program's menu itself.
    const auto [hWnd, uID] = key;
    QObject::connect(e.qt.get(), &QSystemTrayIcon::activated, e.qt.get(),
        [hWnd, uID](QSystemTrayIcon::ActivationReason reason) { TrayScript::activate(hWnd, buttonOf(reason), uID); });
    new HoverNotifier(hWnd, uID, e.qt.get());
    e.qt->show();
}

} // namespace

quint32 registerWindow(QWidget* window, NotifyReceiver receiver)
{
    const quint32 h = g_nextHandle++;
    g_windows[h] = WindowEntry { window, std::move(receiver) };
    return h;
}

void unregisterWindow(quint32 hWnd)
{
    g_windows.erase(hWnd);
}

QWidget* windowFromHandle(quint32 hWnd)
{
    auto it = g_windows.find(hWnd);
    return it == g_windows.end() ? nullptr : it->second.window.data();
}

quint32 registerIcon(const QIcon& icon)
{
    const quint32 h = g_nextHandle++;
    g_icons[h] = icon;
    return h;
}

QIcon iconFromHandle(quint32 hIcon)
{
    auto it = g_icons.find(hIcon);
    return it == g_icons.end() ? QIcon() : it->second;
}

bool Shell_NotifyIconA(quint32 dwMessage, QByteArrayView record)
{
    if (g_scripted)
        g_calls.append(TrayCall { dwMessage, record.toByteArray() });
    if (record.size() < kTrayRecordSize || field(record, 0) < kTrayRecordSize)
        return false;
    const Record r = parse(record);
    const auto key = std::make_pair(r.hWnd, r.uID);
    auto it = g_trayIcons.find(key);

    switch (dwMessage) {
    case NIM_ADD: {
        if (it != g_trayIcons.end())
            return false;
        IconEntry& e = g_trayIcons[key];
        e.hWnd = r.hWnd;
        e.uID = r.uID;
        apply(e, r);
        // Qt's icon is made and shown once the window's first frame is on
        // screen: making it asks the session bus for a StatusNotifier host,
        // and docking into the notification area takes round trips, none of
        // which that frame need wait for.
        if (!g_scripted)
            afterFirstFrame(windowFromHandle(r.hWnd), QCoreApplication::instance(), [key] { showQtIcon(key); });
        return true;
    }
    case NIM_MODIFY:
        if (it == g_trayIcons.end())
            return false;
        apply(it->second, r);
        return true;
    case NIM_DELETE:
        if (it == g_trayIcons.end())
            return false;
        if (QSystemTrayIcon* qt = it->second.qt.release()) {
            // The removal may come from inside the icon's own click, whose
            // widget even hiding would destroy: it goes once that has returned.
            qt->deleteLater();
        }
        g_trayIcons.erase(it);
        return true;
    default:
        return false;
    }
}

QObject* trayIconObject(quint32 hWnd, quint32 uID)
{
    auto it = g_trayIcons.find(std::make_pair(hWnd, uID));
    return it == g_trayIcons.end() ? nullptr : it->second.qt.get();
}

TrayIconState trayIconState(quint32 hWnd, quint32 uID)
{
    auto it = g_trayIcons.find(std::make_pair(hWnd, uID));
    if (it == g_trayIcons.end())
        return {};
    return TrayIconState { true, it->second.hIcon, it->second.tip };
}

namespace TrayScript {

void enable(bool notificationArea)
{
    reset();
    g_scripted = true;
    g_scriptedArea = notificationArea;
}

bool enabled()
{
    return g_scripted;
}

bool notificationArea()
{
    return g_scriptedArea;
}

void setNotificationArea(bool present)
{
    g_scriptedArea = present;
    notificationAreaChanged();
}

QList<TrayCall>& calls()
{
    return g_calls;
}

void activate(quint32 hWnd, int button, quint32 uID)
{
    auto it = g_trayIcons.find(std::make_pair(hWnd, uID));
    if (it == g_trayIcons.end() || it->second.callbackMessage == 0)
        return;
    deliver(hWnd, it->second.callbackMessage, button);
}

void reset()
{
    g_trayIcons.clear();
    g_calls.clear();
    g_scripted = false;
    g_scriptedArea = true;
}

} // namespace TrayScript

} // namespace platform
