// Offering back what a save that did not finish left in the state folder.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "platform/base/fileReplace.h"
#include "platform/base/messageBoxStyle.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mdlPublic {

void OfferSaveBackups()
{
    const QString settings = QFileInfo(mdlFunction::SettingsPath()).canonicalFilePath();
    QStringList putRight;
    bool taken = false;
    for (const platform::SaveBackup& backup : platform::saveBackups()) {
        if (!settings.isEmpty() && backup.target == settings) {
            // Settings are no text of the user's: their old content goes
            // back without a question.
            if (platform::replaceFile(backup.target, backup.content))
                QFile::remove(backup.backupFile);
            continue;
        }
        if (!backup.targetIsOwn) {
            // Not the user's file to write (a backup planted or left by
            // another user): its text comes back untitled, to be saved
            // elsewhere, and the file is left alone.
            LineArray lines;
            TextForm form;
            if (taken || !mdlFunction::SplitLines(backup.content, lines, &form))
                continue;
            if (recoveryJournal::AskToRestore(backup.target)) {
                recoveryJournal::TakeRecovered(std::move(lines), form, QString(), std::nullopt, 0);
                recoveryJournal::Remove();
                taken = true;
            }
            QFile::remove(backup.backupFile);
            continue;
        }
        // A save into the file that did not finish: the file may be cut
        // short, and the backup holds it whole as it was. It is put right
        // only when the user says so; otherwise the backup stays for the
        // next start. The text being saved is the journal's, offered next.
        const int answer = documentDialogs::MessageBox(backup.target
                + u" の保存が途中で終わりました。ファイルの内容が欠けている可能性があります。\n保存する前の内容に戻しますか？"_s,
            platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
        if (answer != platform::IDYES)
            continue;
        if (const platform::IoResult r = platform::replaceFile(backup.target, backup.content); !r) {
            documentDialogs::ReportFailure(backup.target + u" を元に戻せませんでした。"_s, r.reason);
            continue;
        }
        QFile::remove(backup.backupFile);
        putRight << backup.target;
    }
    // Typing a kill or crash cut short, journalled; over a file put right,
    // the journal replays as over the file it started from.
    if (!taken)
        recoveryJournal::OfferLeftBehind(putRight);
}

bool NameKeepsItsBytes(const QString& path)
{
    return !path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path);
}

} // namespace mdlPublic
