// The strip's mouse handlers: the line number's drag and menu, the tray's
// notifications, and the "u"/"d" labels; and how the tray tip stays current.
#include "menu/frmMenu.h"
#include "platform/tray.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QApplication>

using namespace Qt::StringLiterals;

void frmMain::Form_MouseMove(int Button, int Shift, float X, float Y)
{
    (void)Shift;
    (void)X;
    (void)Y;
    // A press while a dialog of ours is open brings that dialog forward: it
    // may be minimised or under other windows, and it holds the strip.
    if (Button == 1 || Button == 2) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            platform::bringForward(modal);
            return;
        }
    }
    switch (Button) {
    case 1:
        // A hidden window cannot come to the front; it stays hidden.
        if (isVisible()) {
            raise();
            activateWindow();
        }
        break;
    case 2:
        if (isVisible())
            activateWindow();
        frmMenu::instance()->PopupMenu();
        break;
    default:
        if (objIconTray)
            objIconTray->ChangeIconTray(std::nullopt, DocumentName());
        break;
    }
}

void frmMain::lblLine_MouseDown(int Button, int Shift, float X, float Y)
{
    (void)Shift;
    (void)X;
    (void)Y;
    if (Button == 2) {
        frmMenu::instance()->PopupMenu();
        return;
    }
    platform::startWindowMove(this, lblLine, Button == 1);
}

void frmMain::lblUD_Click(int Index)
{
    if (Index == 0)
        platform::sendKeyStroke(Qt::Key_Up);
    else if (Index == 1)
        platform::sendKeyStroke(Qt::Key_Down);
}

quint32 frmMain::hWnd()
{
    if (m_hWnd == 0) {
        m_hWnd = platform::registerWindow(this, [this](quint32 message, int button) {
            if (message == platform::WM_MOUSEMOVE)
                Form_MouseMove(button, 0, 0, 0);
        });
    }
    return m_hWnd;
}

quint32 frmMain::hIcon()
{
    if (m_hIcon == 0)
        m_hIcon = platform::registerIcon(windowIcon());
    return m_hIcon;
}

void frmMain::RefreshTrayTip()
{
    Form_MouseMove(0, 0, 0, 0);
}

void frmMain::KeepTrayTipCurrent()
{
    m_tipFollowsName = true;
}

void frmMain::FileNameChanged()
{
    setWindowTitle(DocumentName() + u" - Quillex"_s);
    if (m_tipFollowsName)
        RefreshTrayTip();
}

QString frmMain::DocumentName()
{
    const QString& name = mdlPublic::strFileName;
    return name.isEmpty() ? u"(無題)"_s : name.mid(name.lastIndexOf(u'/') + 1);
}
