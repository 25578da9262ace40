// StripDialog: the placing and the window behaviour the strip's dialogs share.
#include "menu/stripDialog.h"

#include "platform/twips.h"
#include "platform/windowSystem.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

StripDialog::StripDialog(QWidget* owner)
    : QDialog(owner,
        Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
{
}

int StripDialog::runModal(StripDialog* dialog, QWidget* owner)
{
    QPointer<StripDialog> guarded = dialog;
    guarded->setWindowModality(Qt::WindowModal);
    const int result = guarded->exec();
    delete guarded.data();
    platform::returnFocus(owner);
    return result;
}

QRect StripDialog::twipsRect(int left, int top, int width, int height)
{
    return { platform::twipsToPixels(left), platform::twipsToPixels(top), platform::twipsToPixels(width),
        platform::twipsToPixels(height) };
}

namespace {
// The window manager's frame around the dialog at its last opening: it is
// known only once the dialog is shown, and it is the same each time.
QMargins g_frame;
} // namespace

void StripDialog::centreOn(const QWidget* strip)
{
    // The whole window, frame included, centred on the strip's centre (Qt's
    // own placing guesses a frame and puts it higher), and kept on the
    // screen: its title bar with the close box never above the top edge.
    const QWindow* handle = windowHandle();
    const QMargins m = handle && !handle->frameMargins().isNull() ? handle->frameMargins() : g_frame;
    const QSize frame = size().grownBy(m);
    const QRect s = strip->frameGeometry();
    QPoint place(s.x() + (s.width() - frame.width()) / 2, s.y() + (s.height() - frame.height()) / 2);
    if (const QScreen* screen = strip->screen()) {
        const QRect room = screen->availableGeometry();
        place.setX(qBound(room.left(), place.x(), qMax(room.left(), room.right() + 1 - frame.width())));
        place.setY(qBound(room.top(), place.y(), qMax(room.top(), room.bottom() + 1 - frame.height())));
    }
    move(place); // the frame's top left
}

void StripDialog::recentreOnFrame()
{
    // Once shown the real frame is known; it differs from the one assumed
    // only at the first opening.
    const QWindow* handle = windowHandle();
    if (!handle || handle->frameMargins() == g_frame || handle->frameMargins().isNull())
        return;
    g_frame = handle->frameMargins();
    if (QWidget* owner = parentWidget())
        centreOn(owner->window());
}

void StripDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // The window manager's frame arrives as a move once it has framed us.
    if (isVisible())
        recentreOnFrame();
}

void StripDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Window managers that ignore the hints offer a minimise button; a
    // minimised modal dialog would hold the strip with nothing to show.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { platform::bringForward(this); });
}

void StripDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] { recentreOnFrame(); });
    if (!m_hooked) {
        m_hooked = true;
        // Queued, so the hook runs inside the modal loop with the dialog shown
        // (once: a restored dialog is shown again).
        QTimer::singleShot(0, this, [this] { runShownHook(); });
    }
}
