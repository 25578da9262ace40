// The document commands of the menu: New, Open, Save, Save as, Reopen, and
// the drop of files onto the text box.
#include "core/documentCommands.h"

#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/recentFiles.h"
#include "platform/base/messageBoxStyle.h"

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace documentCommands {

void New()
{
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    recentFiles::Note(strFileName, intLine);
    NewDocument();
}

void Open()
{
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    // A cancelled dialog or an unreadable file leaves the document as it
    // was, name included.
    const QString nameBefore = strFileName;
    SetFileName(QString());
    OpenFileOrRestore(nameBefore);
}

void Save()
{
    SaveCheck(kTrue, kTrue);
}

void SaveAs()
{
    const QString nameBefore = strFileName;
    const Flag changedBefore = blnChanged;
    SetFileName(QString());
    blnChanged = kTrue;
    if (SaveCheck(kTrue, kFalse) != kTrue) {
        SetFileName(nameBefore);
        blnChanged = changedBefore;
    }
}

void Reopen()
{
    const int answer = documentDialogs::MessageBox(
        u"現在のデータを破棄し同ファイルを再読み込みしますか？"_s, platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
    if (answer == platform::IDYES)
        OpenFile();
}

void Drop(const QStringList& files)
{
    // Dragged text, or an entry that names no local file: nothing to open.
    if (files.isEmpty() || files.first().isEmpty())
        return;
    OpenPath(files.first());
}

void OpenPath(const QString& path)
{
    if (SaveCheck(kFalse, kFalse) != kTrue)
        return;
    const QString nameBefore = strFileName;
    SetFileName(path);
    OpenFileOrRestore(nameBefore);
}

} // namespace documentCommands
