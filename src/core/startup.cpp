// The start-up and shutdown of the strip window: frmMain's Load and Unload.
#include "core/mdlFunction.h"
#include "menu/frmMenu.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QCoreApplication>
#include <QFileInfo>

void frmMain::Form_Load()
{
    using namespace mdlPublic;
    vntLines = LineArray{QString()};
    intLine = 0;
    strFileName.clear();
    blnChanged = kFalse;
    QStringList args = QCoreApplication::arguments().mid(1);
    QString cmd = args.join(QLatin1Char(' '));
    cmd.remove(QLatin1Char('"'));
    if (!cmd.isEmpty()) {
        strFileName = cmd;
        if (QFileInfo(cmd).isFile())
            OpenFile();
    }
    intAnchor = -1;
}

void frmMain::Form_Unload(Flag& Cancel)
{
    if (mdlPublic::SaveCheck(kFalse, kFalse) != kTrue) {
        Cancel = kTrue;
        return;
    }
    objIconTray.reset();
    frmMenu::Unload();
}
