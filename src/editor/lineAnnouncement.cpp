// A line shown in place of another, as a screen reader is told of it: the
// box's caret offset often stays the same (same column), so without the text
// events a reader takes the new line for the old one.
#include "editor/TextBox.h"

#include <QAccessible>

void TextBox::announceShown(const QString& before)
{
    const QString after = document()->toPlainText();
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, 0, before);
        QAccessible::updateAccessibility(&removed);
    }
    if (!after.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, 0, after);
        QAccessible::updateAccessibility(&inserted);
    }
    // The caret goes where the key or command puts it after the line is
    // shown: told once that event is done.
    if (!m_announceCaret) {
        m_announceCaret = true;
        QMetaObject::invokeMethod(this, &TextBox::announceCaret, Qt::QueuedConnection);
    }
}

void TextBox::announceCaret()
{
    if (!m_announceCaret)
        return;
    m_announceCaret = false;
    QAccessibleTextCursorEvent caret(this, textCursor().position());
    QAccessible::updateAccessibility(&caret);
}
