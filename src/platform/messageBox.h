// The message box stand-in: the program's title "Quillex" as caption, buttons,
// icon and default button from the style value, Japanese button texts. Tests
// script the answers instead of showing a box.
#pragma once

#include "platform/base/messageBoxStyle.h"

#include <QList>
#include <QString>

class QWidget;

namespace platform {

// Shows the box modally and returns the answer.
int MessageBox(QWidget* owner, const QString& text, int style);

// Scripted answers for tests: while any answer is queued, MessageBox shows
// nothing and takes the next one; every box asked for is recorded.
struct ShownMessage {
    QString text;
    int style = 0;
};
namespace MessageBoxScript {
void enable();                  // no real box from now on; unscripted asks answer IDCANCEL (or IDOK)
void answer(int id);            // queue the next answer
QList<ShownMessage>& shown();   // boxes asked for since reset()
void reset();                   // back to real boxes, nothing queued or recorded
} // namespace MessageBoxScript

} // namespace platform
