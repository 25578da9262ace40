// The window-system services the strip needs: the window system to run on,
// topmost, skip-taskbar, moving by dragging, sending a key stroke, the system
// colours and the design's colour values, screens and the notification area.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace platform {

// Before the application exists: X11 (XWayland in a Wayland session) unless
// the user chose a platform, since the strip must place itself and stay on top.
void chooseWindowSystem();

// Enters or leaves the band of topmost windows, keeping place and size, and
// shows the window.
void setTopMost(QWidget* window, bool topmost);
bool isTopMost(const QWidget* window);

// Whether the window system lets a window stay above the others: not for a
// native Wayland client, nor under an XWayland window manager that has no
// above state.
bool canKeepOnTop();

// Where the window's top left is on the screen, asked of the X server (a
// round trip): a window manager that has just framed the window may have
// had Qt report it at 0, 0. nullopt off X11 or for a window not shown.
std::optional<QPoint> placeOnScreen(const QWidget* window);

// Whether the window system tells a window where it is: a native Wayland
// client is told nothing of its place (Qt reports 0, 0).
bool knowsWindowPosition();

// Asks the window manager to keep the window off the taskbar (where it can).
void setSkipTaskbar(QWidget* window);

// Gives the keyboard focus back to the (top-level window of) window once a
// dialog over it has closed: window managers that keep taskbar-less windows
// out of their focus order would leave the focus to no one, and the next
// keys typed would be lost.
void returnFocus(QWidget* window);
// The same once another program's window has closed, but only when the
// window manager names no active window: that program may have handed its
// work to a window that has the focus now.
void returnFocusIfNoneHasIt(QWidget* window);

// Restores a minimised window, raises it and gives it the focus.
void bringForward(QWidget* window);

// The window follows the pointer until the button pressed on `pressed` is
// released. A left press gets the window manager's move (or ours when it
// refuses); any other button gets ours, since the window manager's move is
// asked for as a left-button move and would outlast the release.
void startWindowMove(QWidget* window, QWidget* pressed, bool leftButton);
// Test seam: when set, stands in for the window manager's move and says
// whether it took the move over.
inline bool (*systemMoveHook)(QWidget* window) = nullptr;

// Posts a press and a release of the key to the widget that has the focus;
// returns at once.
void sendKeyStroke(int qtKey);

// Colour values: with the top bit set the low byte names a system colour,
// otherwise 0x00BBGGRR.
inline constexpr quint32 kSystemColourBit = 0x80000000u;
inline constexpr int COLOR_DESKTOP = 1;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_BTNTEXT = 18;
QColor systemColour(int index);
QColor colourFromValue(quint32 value);

// Whether the desktop shows tray icons (the recording tray counts as one).
bool hasNotificationArea();

// Top left (pixels) for a window with this frame: unchanged when some screen
// shows part of it, else moved onto the nearest screen keeping its size.
QPoint placeOnSomeScreen(const QRect& frame);

// Calls changed (queued, once the screen list is up to date) whenever a
// screen is added or removed or a screen's geometry changes, while context
// lives.
void watchScreens(QObject* context, std::function<void()> changed);

} // namespace platform
