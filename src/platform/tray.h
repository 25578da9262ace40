// The stand-in for the shell's tray call: takes the 152-byte tray record and
// shows, changes or removes a QSystemTrayIcon; plus the 32-bit handles by which
// the record names a window and an icon. Tests record the calls instead.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

// Messages of the tray call.
inline constexpr quint32 NIM_ADD = 0;
inline constexpr quint32 NIM_MODIFY = 1;
inline constexpr quint32 NIM_DELETE = 2;
// Record flags: which fields are valid.
inline constexpr quint32 NIF_MESSAGE = 1;
inline constexpr quint32 NIF_ICON = 2;
inline constexpr quint32 NIF_TIP = 4;
inline constexpr quint32 WM_MOUSEMOVE = 0x200;
inline constexpr qsizetype kTrayRecordSize = 152;

// A window's handle: notifications for it go to receiver(message, button),
// button being 1 for a left press, 2 for a right press, 4 for the middle one
// and 0 for the pointer over the icon. 0 is never a handle.
using NotifyReceiver = std::function<void(quint32 message, int button)>;
quint32 registerWindow(QWidget* window, NotifyReceiver receiver);
void unregisterWindow(quint32 hWnd);
QWidget* windowFromHandle(quint32 hWnd);

// An icon's handle; the same icon may be registered more than once.
quint32 registerIcon(const QIcon& icon);
QIcon iconFromHandle(quint32 hIcon);

// Adds, changes or removes the icon the record describes (hWnd and uID name
// it). False when the message or the record is not valid, an icon is added
// twice, or changed or removed without being there.
bool Shell_NotifyIconA(quint32 dwMessage, QByteArrayView record);

// The Qt icon behind the tray icon of hWnd/uID, which the tray's events
// reach; null while the tests record or when there is no such icon.
QObject* trayIconObject(quint32 hWnd, quint32 uID = 0);

// What a tray icon shows right now, for the window handle and id.
struct TrayIconState {
    bool present = false;
    quint32 hIcon = 0;
    QString tip;
};
TrayIconState trayIconState(quint32 hWnd, quint32 uID = 0);

// Recording stand-in for tests: while enabled no QSystemTrayIcon is made, every
// call is recorded, and activate() plays a press on an icon as the tray would.
struct TrayCall {
    quint32 message = 0;
    QByteArray record;
};
namespace TrayScript {
void enable(bool notificationArea = true);
bool enabled();
bool notificationArea();
// The notification area goes (false) or comes back (true), as a tray host
// that ends or starts again; the watchers of platform/notificationArea.h hear of it.
void setNotificationArea(bool present);
QList<TrayCall>& calls();
// Delivers what a press (button 1, 2 or 4) or hovering (0) on the icon of
// hWnd/uID sends; nothing when that icon is not present.
void activate(quint32 hWnd, int button, quint32 uID = 0);
void reset(); // back to the real tray; removes every icon
} // namespace TrayScript

} // namespace platform
