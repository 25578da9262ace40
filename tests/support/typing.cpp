/*
 * Sends the widget one synthetic key press carrying the whole text, handled before typeText()
 * returns.
 */
#include "support/typing.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

void typeText(QWidget* w, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}
