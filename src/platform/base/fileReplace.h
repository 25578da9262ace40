// Replacing a file's content so that a failure never leaves it cut short:
// a temporary file renamed over it, or, where the folder takes no new file,
// a rewrite in place guarded by a check for room and a restore.
#pragma once

#include "platform/base/ioResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// The folder refuses a new file but the file itself may be written.
bool mayRewriteInPlace(const QString& path);

// Writes content over the file in place: only when the disk has room for all
// of it, and with the old content put back when the write fails anyway.
IoResult rewriteInPlace(const QString& path, const QByteArray& content);

// Where a file's new content comes from: hands it to put in pieces, in order,
// and returns false as soon as put refuses one.
using ContentPut = std::function<bool(const char* data, qint64 size)>;
using ContentSource = std::function<bool(const ContentPut& put)>;

// Replaces the file (creating it) through a temporary file and a rename,
// keeping its permissions, with the content streamed into the temporary file;
// falls back to rewriteInPlace where that is the only way. A failure leaves
// the old file as it was.
IoResult replaceFile(const QString& path, const ContentSource& content);
IoResult replaceFile(const QString& path, const QByteArray& content);

} // namespace platform
