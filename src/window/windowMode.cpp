// Window mode (normal, always on top, hidden), text and back colours, and
// the Up/down keys item.
#include "core/mdlPublic.h"
#include "menu/frmMenu.h"
#include "window/frmMain.h"

namespace mdlPublic {
void SetTopMost(Flag flag)
{
    (void)flag;
}
} // namespace mdlPublic

void frmMenu::mnuMenuWindowSub_Click(qint16 Index) { (void)Index; }
void frmMenu::mnuMenuForeSub_Click(qint16 Index) { (void)Index; }
void frmMenu::mnuMenuBackSub_Click(qint16 Index) { (void)Index; }
void frmMenu::mnuMenuUpdown_Click() {}
