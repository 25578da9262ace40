/*
 * Turns a Win32-style style value into a Qt message box and the clicked button back into an ID
 * value. The lowest four bits of the style pick the buttons and the next four the icon, so each
 * group is masked out before it is compared. With scripting on or an answer queued, the call is
 * recorded and answered from the queue without a box.
 */
#include "platform/messageBox.h"

#include "platform/windowSystem.h"

#include "platform/translations.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace platform {

namespace {
bool g_scripted = false;
QList<int> g_answers;
QList<ShownMessage> g_shown;

// Answers the two-button question as its default button would, so IDNO when MB_DEFBUTTON2 is set
// and IDYES otherwise.
int unscriptedAnswer(int style)
{
    switch (style & 0xF) {
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
    default:
        return IDOK;
    }
}
} // namespace

int MessageBox(QWidget* owner, const QString& text, int style)
{
    // A queued answer is enough to suppress the box, even without enable(). Once the queue is
    // empty, g_scripted decides between a computed answer and a real box.
    if (g_scripted || !g_answers.isEmpty()) {
        g_shown.append({ text, style });
        return g_answers.isEmpty() ? unscriptedAnswer(style) : g_answers.takeFirst();
    }

    loadTranslations();
    QMessageBox box(owner);
    box.setWindowTitle(u"Quillex"_s);
    // Paths are data: a name holding "<b>" must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (style & 0xF0) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QAbstractButton* yes = nullptr;
    QAbstractButton* no = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* ok = nullptr;
    switch (style & 0xF) {
    case MB_YESNOCANCEL:
        yes = box.addButton(u"はい(&Y)"_s, QMessageBox::YesRole);
        no = box.addButton(u"いいえ(&N)"_s, QMessageBox::NoRole);
        cancel = box.addButton(u"キャンセル"_s, QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        break;
    case MB_YESNO:
        yes = box.addButton(u"はい(&Y)"_s, QMessageBox::YesRole);
        no = box.addButton(u"いいえ(&N)"_s, QMessageBox::NoRole);
        break;
    default:
        ok = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        break;
    }
    if (style & MB_DEFBUTTON2)
        box.setDefaultButton(qobject_cast<QPushButton*>(no));
    else
        box.setDefaultButton(qobject_cast<QPushButton*>(yes ? yes : ok));
    box.exec();
    returnFocus(owner);
    QAbstractButton* clicked = box.clickedButton();
    // The null test matters: in an OK box yes is null too, so a box closed without a click would
    // otherwise compare equal and return IDYES.
    if (clicked && clicked == yes)
        return IDYES;
    if (clicked && clicked == no)
        return IDNO;
    // Closing without a click counts as the cautious choice: Cancel where there is one, else No.
    if (cancel && (clicked == cancel || !clicked))
        return IDCANCEL;
    if (!clicked && no)
        return IDNO;
    return IDOK;
}

namespace MessageBoxScript {
void enable()
{
    g_scripted = true;
}
void answer(int id)
{
    g_answers.append(id);
}
QList<ShownMessage>& shown()
{
    return g_shown;
}
void reset()
{
    g_scripted = false;
    g_answers.clear();
    g_shown.clear();
}
} // namespace MessageBoxScript

} // namespace platform
