// SaveCheck: the one gate before the document is replaced or the program
// ends, and the saving itself for Save and Save as.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/recentFiles.h"
#include "platform/base/messageBoxStyle.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mdlPublic {

namespace {
int AskToSave()
{
    const QString text = strFileName.isEmpty() ? u"現在の内容を保存しますか？"_s
                                               : u"現在の内容を "_s + strFileName + u" に上書きしますか？"_s;
    return documentDialogs::MessageBox(text, platform::MB_YESNOCANCEL | platform::MB_ICONEXCLAMATION);
}

// The ".txt" rule can aim at a file the user never chose; replacing one
// that exists needs the user's word first.
bool MayReplaceAppendedName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    const int answer = documentDialogs::MessageBox(path + u" は既に存在します。上書きしますか？"_s,
        platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES;
}

// Characters that the file's code page cannot hold would turn into "?":
// the user's word first. True when nothing is lost or the user agrees;
// loses tells which. UTF forms hold every character.
bool MayLoseCharacters(const TextForm& form, bool& loses)
{
    loses = false;
    if (form.storesEveryCharacter())
        return true;
    const mdlFunction::LostCharacters lost = mdlFunction::CharactersCp932Loses(vntLines);
    if (lost.firstLine < 0)
        return true;
    loses = true;
    const QString text = u"次の文字はこのファイルの文字コードで保存できないため「?」になります: "_s
        + lost.characters.join(u' ') + u"（"_s + QString::number(lost.firstLine + 1) + u" 行目）。保存しますか？"_s;
    const int answer = documentDialogs::MessageBox(
        text, platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    return answer == platform::IDYES;
}

// Another program (or another instance) changed or replaced the file since
// the document read or wrote it: the user's word before writing over it. A
// file deleted meanwhile is simply written again.
bool MayOverwriteChangedFile(const QString& path)
{
    if (!knownFile || knownFile->path != path)
        return true;
    const std::optional<platform::FileIdentity> now = platform::fileIdentity(path);
    if (!now || *now == knownFile->identity)
        return true;
    const int answer
        = documentDialogs::MessageBox(path + u" は他のプログラムによって変更されています。上書きしますか？"_s,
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
        target
            = documentDialogs::SaveDialog(u"untitled.txt"_s, documentDialogs::Filter(), u"名前をつけて保存"_s, &form);
    if (target.isEmpty())
        return false;
    // The whole path is searched, folder names included.
    if (!target.contains(u'.')) {
        target += u".txt"_s;
        if (!MayReplaceAppendedName(target))
            return false;
    }
    bool loses = false;
    if (!MayLoseCharacters(form, loses))
        return false;
    if (target == strFileName && !MayOverwriteChangedFile(target))
        return false;
    platform::FileIdentity identity;
    const mdlFunction::IoResult written = mdlFunction::WriteLines(target, vntLines, form, &identity);
    if (!written) {
        documentDialogs::ReportFailure(target + u" に保存できませんでした。"_s, written.reason);
        return false;
    }
    SetFileName(target);
    knownFile = KnownFile { target, identity };
    udtTextForm = form;
    // The characters written as "?" are "?" in the document too: what it
    // shows and keeps is what the file holds.
    if (loses)
        document.TakeWrittenLines(mdlFunction::AsCp932Writes);
    document.MarkSaved();
    // A backup of an earlier save that did not finish is now out of date.
    platform::removeSaveBackup(target);
    // Both or neither: a LastLine without its LastFile would open another
    // file at this line. The recent list goes in the same replace.
    QList<mdlFunction::IniSection> sections { { u"Settings"_s,
        { { u"LastFile"_s, strFileName }, { u"LastLine"_s, QString::number(intLine) } } } };
    if (const std::optional<mdlFunction::IniSection> recent = recentFiles::Noted(strFileName, intLine))
        sections.append(*recent);
    mdlFunction::WriteIniSections(mdlFunction::SettingsPath(), sections);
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
    // No gives the changes up only once the command that asked replaces
    // the text (or the program ends): until then the journal guards it.
    if (answer == platform::IDNO)
        return kTrue;
    return kFalse;
}

} // namespace mdlPublic
