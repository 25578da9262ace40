// Offering back what a save that did not finish left in the state folder.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/recoveryJournal.h"
#include "platform/base/fileReplace.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mdlPublic {

void OfferSaveBackups()
{
    const QString settings = QFileInfo(mdlFunction::SettingsPath()).canonicalFilePath();
    for (const platform::SaveBackup& backup : platform::saveBackups()) {
        if (!settings.isEmpty() && backup.target == settings) {
            // Settings are no text of the user's: their old content goes
            // back without a question.
            if (platform::replaceFile(backup.target, backup.content))
                QFile::remove(backup.backupFile);
            continue;
        }
        if (!recoveryJournal::AskToRestore(backup.target)) {
            QFile::remove(backup.backupFile);
            continue;
        }
        LineArray lines;
        TextForm form;
        if (!mdlFunction::SplitLines(backup.content, lines, &form))
            continue;
        // The backup stays until the text is saved, so another kill loses
        // nothing either.
        // The file on disk is the cut one; writing over it is the point,
        // but only over a file of the user's own: any other target (a
        // backup planted or left by another user) comes back untitled.
        std::optional<KnownFile> known;
        const QString path = backup.targetIsOwn ? backup.target : QString();
        if (const auto now = platform::fileIdentity(path); now && !path.isEmpty())
            known = KnownFile { path, *now };
        recoveryJournal::TakeRecovered(std::move(lines), form, path, known, 0);
        recoveryJournal::Remove();
        return; // one document at a time; the others wait for the next start
    }
    // Typing a kill or crash cut short, journalled.
    recoveryJournal::OfferLeftBehind();
}

bool NameKeepsItsBytes(const QString& path)
{
    return !path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path);
}

} // namespace mdlPublic
