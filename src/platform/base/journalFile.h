// The files of the recovery journal in the state folder: each is created
// 0600, appended to and synced, and held under an flock while its program
// runs, so another instance never takes it.
#pragma once

#include "platform/base/ioResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace platform {

class JournalFile {
public:
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // A new journal of a name of its own, locked; null with why set when the
    // state folder or the file cannot be made.
    static std::unique_ptr<JournalFile> create(QString& why);
    // The journals that no running program holds, each now locked by us.
    static QList<std::shared_ptr<JournalFile>> leftBehind();

    QString path() const { return m_path; }
    // The whole content.
    bool read(QByteArray& out) const;
    // Appends the data, and syncs the file unless told not to (a record
    // written in pieces syncs with its last).
    IoResult append(QByteArrayView data, bool sync = true);
    // Cuts the file to size (a record torn by a crash).
    bool truncate(qint64 size);
    // Deletes the file and lets it go.
    void remove();
    // Renames the file out of the journals' way (".damaged" added, never
    // over another file) and lets it go; the new path, or "" when it could
    // not be renamed.
    QString moveAside();

private:
    JournalFile(QString path, int fd);
    QString m_path;
    int m_fd = -1;
};

} // namespace platform
