/*
 * Keeps the label's place in twips beside the whole-pixel position the widget is moved to, so
 * reading it back loses nothing to rounding, and turns mouse events into handler calls.
 */
#include "editor/Label.h"

#include "editor/textBoxMaps.h"

#include "platform/twips.h"

#include <QMouseEvent>
#include <QPainter>

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setLeft(float twips)
{
    m_left = twips;
    move(platform::twipsToPixels(twips), y());
    if (onMoved)
        onMoved();
}

void Label::setTop(float twips)
{
    m_top = twips;
    move(x(), platform::twipsToPixels(twips));
}

void Label::setTextBaseline(float twips)
{
    m_baseline = twips;
    update();
}

void Label::paintEvent(QPaintEvent* event)
{
    // Zero is a valid baseline; only a negative one leaves the drawing to QLabel.
    if (m_baseline < 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The painter starts at the label's top: baseline pixel 20 with y() 5 draws at 15.
    painter.drawText(QPointF(contentsRect().left(), platform::twipsToPixels(m_baseline) - y()), text());
}

void Label::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed meanwhile clears this and cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
    if (onMouseDown) {
        const QPointF p = event->position();
        onMouseDown(textBoxMaps::buttonValue(event->button()), textBoxMaps::shiftMask(event->modifiers()),
            float(platform::pixelsToTwips(int(p.x()))), float(platform::pixelsToTwips(int(p.y()))));
    }
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label is no click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click && onClick)
        onClick();
}
