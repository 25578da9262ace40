// The document commands of the menu: New, Open, Save, Save as, Reopen, and
// the drop of files onto the text box.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "window/frmMain.h"

using namespace Qt::StringLiterals;
using namespace mdlPublic;

void frmMenu::mnuMenuNew_Click()
{
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    vntLines = LineArray { QString() };
    strFileName.clear();
    udtTextForm = TextForm();
    intLine = 0;
    blnChanged = kFalse;
    ShowLineNumber();
    ShowLine(QString());
}

void frmMenu::mnuMenuOpen_Click()
{
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    // A cancelled dialog leaves the document untitled; an unreadable file
    // leaves it as it was, name included.
    const QString nameBefore = strFileName;
    strFileName.clear();
    OpenFileOrRestore(nameBefore);
}

void frmMenu::mnuMenuSave_Click()
{
    SaveCheck(kTrue, kTrue);
}

void frmMenu::mnuMenuSaveas_Click()
{
    const QString nameBefore = strFileName;
    const Flag changedBefore = blnChanged;
    strFileName.clear();
    blnChanged = kTrue;
    if (SaveCheck(kTrue, kFalse) != kTrue) {
        strFileName = nameBefore;
        blnChanged = changedBefore;
    }
}

void frmMenu::mnuMenuReopen_Click()
{
    const int answer = platform::MessageBox(documentDialogs::Owner(),
        u"現在のデータを破棄し同ファイルを再読み込みしますか？"_s, platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
    if (answer == platform::IDYES)
        OpenFile();
}

void frmMain::txtMain_OLEDragDrop(const QStringList& files)
{
    // Dragged text, or an entry that names no local file: nothing to open.
    if (files.isEmpty() || files.first().isEmpty())
        return;
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    const QString nameBefore = strFileName;
    strFileName = files.first();
    OpenFileOrRestore(nameBefore);
}
