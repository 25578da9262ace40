// SIGTERM and SIGHUP reach the event loop through a self-pipe: the handler
// only writes one byte, the QSocketNotifier runs the close in the UI thread.
#include "platform/sessionEnd.h"

#include "platform/base/commandOptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<bool()> g_close;
std::function<QString()> g_openFile;
int g_pipe[2] = { -1, -1 };
bool g_busy = false;

void onSignal(int)
{
    const int saved = errno;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &b, 1);
    errno = saved;
}

bool closeNow();

// A request that came while a modal dialog was open: asked once no dialog is
// open and the loop of the one it came in has ended, so that the handler
// that opened the dialog has returned (it may still use the form).
QTimer* g_pending = nullptr;
int g_pendingLevel = 0;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

void remember()
{
    if (!g_pending) {
        g_pending = new QTimer(qApp);
        g_pending->setInterval(100);
        QObject::connect(g_pending, &QTimer::timeout, qApp, [] {
            if (QApplication::activeModalWidget() || (loopLevel() >= g_pendingLevel && loopLevel() > 0))
                return;
            g_pending->stop();
            closeNow();
        });
    }
    g_pendingLevel = g_pending->isActive() ? qMin(g_pendingLevel, loopLevel()) : loopLevel();
    g_pending->start();
}

// Runs the close unless a close is already asking; a modal dialog is brought
// forward and the request kept for when it has closed.
bool closeNow()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) {
        modal->raise();
        modal->activateWindow();
    }
    if (g_busy || !g_close)
        return false; // the save question already running answers this one too
    if (modal) {
        remember();
        return false;
    }
    if (g_pending)
        g_pending->stop();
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

void watchSessionEnd(std::function<bool()> closeMainWindow, std::function<QString()> openFile)
{
    g_close = std::move(closeMainWindow);
    g_openFile = std::move(openFile);
    if (g_pipe[0] == -1) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) == 0) {
            auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
            QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
                char buf[64];
                while (::read(g_pipe[1], buf, sizeof buf) > 0) { }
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
            // Qt's own restart command would name no file, and the session
            // arguments it holds used to become the file's name.
            QObject::connect(app, &QGuiApplication::saveStateRequest, app, [](QSessionManager& manager) {
                manager.setRestartCommand(restartCommand(QCoreApplication::applicationFilePath(),
                    manager.sessionId() + u'_' + manager.sessionKey(), g_openFile ? g_openFile() : QString()));
            });
        }
    }
}

} // namespace platform
