#include "platform/firstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Long enough for a window manager to map a window, short enough that work
// waiting for a frame that never comes is not missed.
constexpr int kLongestWaitMs = 500;

// Waits on the window for its exposure, then runs the work once.
class FirstFrameWait : public QObject {
public:
    FirstFrameWait(QWindow* window, QObject* context, std::function<void()> then)
        : QObject(context)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &FirstFrameWait::run);
        QTimer::singleShot(kLongestWaitMs, this, &FirstFrameWait::run);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The expose is drawn and flushed while it is handled: the work
        // comes after it, from the event loop.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstFrameWait::run, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        if (!m_then)
            return;
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> m_then;
};

} // namespace

void afterFirstFrame(QWidget* window, QObject* context, std::function<void()> then)
{
    // Decided from the event loop: a start shows its window after the
    // work is asked for.
    QMetaObject::invokeMethod(
        context,
        [window = QPointer<QWidget>(window), context, then = std::move(then)] {
            QWindow* handle = window && window->isVisible() ? window->windowHandle() : nullptr;
            if (!handle || handle->isExposed())
                then();
            else
                new FirstFrameWait(handle, context, then);
        },
        Qt::QueuedConnection);
}

} // namespace platform
