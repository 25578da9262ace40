// SIGTERM and SIGHUP reach the event loop through a self-pipe: the handler
// only writes one byte, the QSocketNotifier runs the close in the UI thread.
#include "platform/sessionEnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<bool()> g_close;
int g_pipe[2] = {-1, -1};
bool g_busy = false;

void onSignal(int)
{
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &b, 1);
    errno = saved;
}

// Runs the close unless a close or another modal dialog is already asking.
bool closeNow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return false;
    }
    if (g_busy || !g_close)
        return false;
    g_busy = true;
    const bool closed = g_close();
    g_busy = false;
    return closed;
}

} // namespace

bool sessionEndRequested(bool mayInteract)
{
    if (!mayInteract)
        return true;
    return closeNow();
}

void watchSessionEnd(std::function<bool()> closeMainWindow)
{
    g_close = std::move(closeMainWindow);
    if (g_pipe[0] == -1) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) == 0) {
            auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
            QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
                char buf[64];
                while (::read(g_pipe[1], buf, sizeof buf) > 0) {
                }
                closeNow();
            });
            struct sigaction sa = {};
            sa.sa_handler = onSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            ::sigaction(SIGTERM, &sa, nullptr);
            ::sigaction(SIGHUP, &sa, nullptr);
        }
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager& manager) {
                if (!sessionEndRequested(manager.allowsInteraction()))
                    manager.cancel();
            });
        }
    }
}

} // namespace platform
