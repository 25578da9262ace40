// frmMain as the document's view: the message boxes and file dialogs the
// document commands ask for, owned by the strip.
#include "menu/fileDialogs.h"
#include "platform/messageBox.h"
#include "window/frmMain.h"

int frmMain::MessageBox(const QString& text, int style)
{
    return platform::MessageBox(this, text, style);
}

QString frmMain::OpenDialog(const QString& filter, const QString& title)
{
    return mdlFunction::OpenDialog(this, filter, title);
}

QString frmMain::SaveDialog(const QString& defaultName, const QString& filter, const QString& title, TextForm* form)
{
    return mdlFunction::SaveDialog(this, defaultName, filter, title, form);
}
