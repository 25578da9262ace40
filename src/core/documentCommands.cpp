// The document commands: SaveCheck, OpenFile, New, Open, Reopen, Save,
// Save as and the drop of files.
#include "core/mdlFunction.h"
#include "menu/frmMenu.h"
#include "window/frmMain.h"

namespace mdlPublic {

Flag SaveCheck(Flag NoPrompt, Flag Force)
{
    (void)NoPrompt;
    (void)Force;
    WriteBack();
    return kTrue;
}

void OpenFile()
{
    if (strFileName.isEmpty())
        return;
    if (!mdlFunction::ReadLines(strFileName, vntLines))
        return;
    intLine = 0;
    ShowLineNumber();
    ShowLine(vntLines[intLine]);
    blnChanged = kFalse;
}

} // namespace mdlPublic

void frmMenu::mnuMenuNew_Click() {}
void frmMenu::mnuMenuOpen_Click() {}
void frmMenu::mnuMenuSave_Click() {}
void frmMenu::mnuMenuSaveas_Click() {}
void frmMenu::mnuMenuReopen_Click() {}

void frmMain::txtMain_OLEDragDrop(const QStringList& files)
{
    (void)files;
}
