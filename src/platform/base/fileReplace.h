// Replacing a file's content so that a failure never leaves it cut short:
// a temporary file renamed over it, or, where the folder takes no new file,
// a rewrite in place guarded by a check for room and a restore.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The folder refuses a new file but the file itself may be written.
bool mayRewriteInPlace(const QString& path);

// Writes content over the file in place: only when the disk has room for all
// of it, and with the old content put back when the write fails anyway.
// On failure, why holds the system's reason.
bool rewriteInPlace(const QString& path, const QByteArray& content, QString& why);

// Replaces the file (creating it) through a temporary file and a rename,
// keeping its permissions; falls back to rewriteInPlace where that is the
// only way.
bool replaceFile(const QString& path, const QByteArray& content, QString& why);

} // namespace platform
