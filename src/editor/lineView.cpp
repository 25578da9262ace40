// The line view: showing a line without counting it as an edit, noticing
// edits, and the write-back.
#include "core/mdlFunction.h"
#include "window/frmMain.h"

namespace mdlPublic {

void ShowLine(const QString& value)
{
    blnLock = kTrue;
    frmMain::instance()->txtMain->setText(value);
    blnLock = kFalse;
}

void WriteBack()
{
    vntLines[intLine] = frmMain::instance()->txtMain->Text();
}

void ShowLineNumber()
{
    frmMain::instance()->lblLine->setText(QString::number(qint64(intLine) + 1));
}

} // namespace mdlPublic

void frmMain::txtMain_Change()
{
    if (mdlPublic::blnLock != kFalse)
        return;
    mdlPublic::blnChanged = kTrue;
}

void frmMain::txtMain_KeyPress(int& KeyAscii)
{
    if (KeyAscii == 13)
        KeyAscii = 0;
}
