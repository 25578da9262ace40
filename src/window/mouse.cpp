// The strip's mouse handlers: the line number's drag and menu, the tray's
// notifications, and the "u"/"d" labels; and how the tray tip stays current.
#include "menu/frmMenu.h"
#include "platform/tray.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {
// The end-to-end scripts read the tip here: the tray shows it to no one else.
void writeTipForScripts(const QString& tip)
{
    const QString path = qEnvironmentVariable("QUILLEX_TRAY_TIP");
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray bytes = tip.toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}
} // namespace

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
        // A hidden strip comes back as 通常, and a second click hides it
        // again; a strip shown otherwise comes to the front.
        if (!isVisible()) {
            frmMenu::instance()->mnuMenuWindowSubClick(0);
            m_shownByTray = isVisible();
            if (m_shownByTray)
                activateWindow();
        } else if (m_shownByTray && mdlPublic::udtOptions.window == 0) {
            frmMenu::instance()->mnuMenuWindowSubClick(2);
        } else {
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
        if (objIconTray) {
            m_tip = TrayTipText();
            objIconTray->ChangeIconTray(std::nullopt, m_tip);
            writeTipForScripts(m_tip);
        }
        break;
    }
}

void frmMain::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Shown again by other means, the strip is no longer the tray's to hide.
    m_shownByTray = false;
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

QString frmMain::TrayTipText()
{
    using namespace mdlPublic;
    QString tip = DocumentName();
    // Unsaved changes, then the file's form when it is not a new document's.
    if (blnChanged != kFalse)
        tip += u" *"_s;
    if (udtTextForm != TextForm())
        tip += u" ("_s + textForm::ShortName(udtTextForm) + u")"_s;
    return tip;
}

void frmMain::StateChanged()
{
    // Every edit reports here: the tray hears only of a change of the tip.
    setWindowTitle(TrayTipText() + u" - Quillex"_s);
    if (m_tipFollowsName && TrayTipText() != m_tip)
        RefreshTrayTip();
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
    setWindowTitle(TrayTipText() + u" - Quillex"_s);
    if (m_tipFollowsName)
        RefreshTrayTip();
}

QString frmMain::DocumentName()
{
    const QString& name = mdlPublic::strFileName;
    return name.isEmpty() ? u"(無題)"_s : name.mid(name.lastIndexOf(u'/') + 1);
}
