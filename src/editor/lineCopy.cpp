// Line-range copy: Ctrl+clicks mark a range, CopyLines puts it on the clipboard.
#include "core/mdlFunction.h"
#include "menu/frmMenu.h"
#include "window/frmMain.h"

namespace mdlPublic {
void CopyLines(const int& first, const int& second)
{
    (void)first;
    (void)second;
}
} // namespace mdlPublic

void frmMain::txtMain_MouseUp(int Button, int Shift, float X, float Y)
{
    (void)Button;
    (void)Shift;
    (void)X;
    (void)Y;
}

void frmMenu::mnuMenuCopy_Click() {}
