// The strip's mouse handlers: the line number's drag and menu, the tray's
// notifications, and the "u"/"d" labels.
#include "menu/frmMenu.h"
#include "window/frmMain.h"

void frmMain::Form_MouseMove(int Button, int Shift, float X, float Y)
{
    (void)Button;
    (void)Shift;
    (void)X;
    (void)Y;
}

void frmMain::lblLine_MouseDown(int Button, int Shift, float X, float Y)
{
    (void)Shift;
    (void)X;
    (void)Y;
    if (Button == 2)
        frmMenu::instance()->PopupMenu();
}

void frmMain::lblUD_Click(int Index)
{
    (void)Index;
}
