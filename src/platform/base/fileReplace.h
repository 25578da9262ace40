// Replacing a file's content so that a failure or a kill never leaves it cut
// short, and the file stays the same file: a temporary file in its folder
// (unnamed while written, then a short name) renamed over it where the
// rename keeps its mode, owner, group, ACL, user attributes and links;
// otherwise (or where the folder takes no new file) a backup of the old
// content in the state folder, a rewrite in place, and the backup removed.
// A backup left by a kill is found by saveBackups().
#pragma once

#include "platform/base/ioResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// What tells one file from another and one version of it from the next.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path, links followed; nullopt when there is none.
std::optional<FileIdentity> fileIdentity(const QString& path);
// The identity of an open file.
FileIdentity fileIdentity(int fd);

// The system's text for an errno value, in the user's language.
QString errnoText(int error);
// The reason given for a path that names no regular file.
QString notRegularFileText();

// The new content, handed out in pieces to put; false when put refused one.
using ContentSink = std::function<bool(const char* data, qint64 size)>;
using ContentSource = std::function<bool(const ContentSink& put)>;

// Replaces the regular file at path (links followed), or creates it. Refuses
// anything that is not a regular file and link loops. On failure the file is
// as it was and the result holds the system's reason; on success written
// (when given) holds the new file's identity.
IoResult replaceFile(const QString& path, const ContentSource& content, FileIdentity* written = nullptr);
IoResult replaceFile(const QString& path, const QByteArray& content, FileIdentity* written = nullptr);

// Tests: false makes the temporary file named from the start, as on file
// systems without unnamed files.
void setUnnamedTemporaries(bool allowed);

// Test seam: called after each system call of a save that changes the disk
// (creating, writing, syncing, owner, mode and attributes, linking, renaming,
// cutting, removing), with its name, so that a test child can end itself at
// any one of them. Null in the program.
inline void (*saveStepHook)(const char* step) = nullptr;
inline void saveStep(const char* step)
{
    if (saveStepHook)
        saveStepHook(step);
}

// A backup left by a rewrite in place that did not finish.
struct SaveBackup {
    QString backupFile; // in the state folder
    QString target; // the file that was being rewritten
    QByteArray content; // its old content, whole
    // The target is the user's own regular file in a folder they can write
    // (isOwnWritableFile); else the text is offered as untitled.
    bool targetIsOwn = false;
};
// Every backup that no running save is using, and that holds something the
// target does not (backups equal to their target are removed on the way).
QList<SaveBackup> saveBackups();
// Whether path (links followed) is a regular file of the user's that the
// user can write, or names no file yet in a folder the user can write: a
// file that recovered text may be saved over without choosing it anew.
bool isOwnWritableFile(const QString& path);
// Removes the backup kept for target, if any.
void removeSaveBackup(const QString& target);

} // namespace platform
