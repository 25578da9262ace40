// Telling when the desktop's notification area (the tray host) comes or goes.
#pragma once

#include <functional>

class QObject;

namespace platform {

// Calls changed, queued, each time a notification area appears or goes
// (a panel restarted, a tray host that crashed), while context lives;
// hasNotificationArea() (platform/windowSystem.h) says which it was. X11's
// system tray and the session bus's status-notifier host are both watched.
void watchNotificationArea(QObject* context, std::function<void()> changed);

// Tells the watchers (the recording tray calls it when its area comes or goes).
void notificationAreaChanged();

} // namespace platform
