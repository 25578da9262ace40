// A line shown in place of another, as a screen reader is told of it: the
// old text goes, the new text comes, then the caret. The box keeps its
// caret offset when the column stays the same, and a reader takes a caret
// event at the offset it last saw in the same object for no move (Orca
// does): so each line shown is a new accessible object of the box.
#include "editor/TextBox.h"

#include <QAccessible>

void TextBox::announceShown(const QString& before)
{
    if (!before.isEmpty()) {
        QAccessibleTextRemoveEvent removed(this, 0, before);
        QAccessible::updateAccessibility(&removed);
    }
    if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown));
    const QString after = document()->toPlainText();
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
    // The new object takes the focus as well, so that a reader says its
    // name, the line's number, with the line (Qt 6.4 tells a name change
    // without the new name, which Orca takes for the first one it heard).
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleTextCursorEvent caret(this, textCursor().position());
    QAccessible::updateAccessibility(&caret);
}
