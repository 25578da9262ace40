// The message box stand-in: the program's title "Quillex" as caption, buttons,
// icon and default button from the style value, Japanese button texts. Tests
// script the answers instead of showing a box.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

// Style values (sums of these): buttons in the low nibble, icon in the next.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONSTOP = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_DEFBUTTON2 = 0x100;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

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
