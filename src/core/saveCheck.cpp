// SaveCheck: the one gate before the document is replaced or the program
// ends, and the saving itself for Save and Save as.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "platform/messageBox.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mdlPublic {

namespace {
int AskToSave()
{
    const QString text = strFileName.isEmpty() ? u"現在の内容を保存しますか？"_s
                                               : u"現在の内容を "_s + strFileName + u" に上書きしますか？"_s;
    return platform::MessageBox(
        documentDialogs::Owner(), text, platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
}

// The ".txt" rule can aim at a file the user never chose; replacing one
// that exists needs the user's word first.
bool MayReplaceAppendedName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    const int answer = platform::MessageBox(documentDialogs::Owner(), path + u" は既に存在します。上書きしますか？"_s,
        platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES;
}

// Writes the document under strFileName in its form (asking for a name and
// a form when untitled). strFileName and the form take what was written only
// once the file is written, so on any failure they keep their values and the
// document stays changed.
bool Save()
{
    QString target = strFileName;
    TextForm form = udtTextForm;
    if (target.isEmpty())
        target = mdlFunction::SaveDialog(
            documentDialogs::Owner(), u"untitled.txt"_s, documentDialogs::Filter(), u"名前をつけて保存"_s, &form);
    if (target.isEmpty())
        return false;
    // The whole path is searched, folder names included.
    if (!target.contains(u'.')) {
        target += u".txt"_s;
        if (!MayReplaceAppendedName(target))
            return false;
    }
    const mdlFunction::IoResult written = mdlFunction::WriteLines(target, vntLines, form);
    if (!written) {
        documentDialogs::ReportFailure(target + u" に保存できませんでした。"_s, written.reason);
        return false;
    }
    strFileName = target;
    udtTextForm = form;
    blnChanged = kFalse;
    const QString settings = mdlFunction::SettingsPath();
    mdlFunction::WriteIni(settings, u"Settings"_s, u"LastFile"_s, strFileName);
    mdlFunction::WriteIni(settings, u"Settings"_s, u"LastLine"_s, QString::number(intLine));
    return true;
}
} // namespace

Flag SaveCheck(Flag NoPrompt, Flag Force)
{
    WriteBack();
    if (Force == kFalse && blnChanged == kFalse)
        return kTrue;
    const int answer = NoPrompt == kTrue ? platform::IDYES : AskToSave();
    if (answer == platform::IDYES)
        return Save() ? kTrue : kFalse;
    if (answer == platform::IDNO)
        return kTrue;
    return kFalse;
}

} // namespace mdlPublic
