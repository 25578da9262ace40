// Stops the caret's blink after kBlinkFor ms without a key, a click, a wheel
// turn or a focus change, and starts it again at the next one. The blink is
// the application's (every text field takes the style hint's flash time), so
// its flash time goes to 0, which leaves the caret shown and its timer
// stopped, and comes back as the desktop gave it.
#include "editor/caretBlink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretBlink::CaretBlink(QObject* parent)
    : QObject(parent)
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(kBlinkFor);
    connect(&m_idle, &QTimer::timeout, this, &CaretBlink::stopBlinking);
    QCoreApplication::instance()->installEventFilter(this);
    m_idle.start();
}

CaretBlink::~CaretBlink()
{
    if (!blinking())
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CaretBlink::stopBlinking()
{
    m_idle.stop();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (!blinking() || flash == 0)
        return;
    m_flashTime = flash;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlink::input()
{
    if (!blinking()) {
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        m_flashTime = 0;
    }
    m_idle.start();
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::FocusIn:
        input();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
