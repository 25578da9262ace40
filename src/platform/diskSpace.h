// What the file system holding a file can still take.
#pragma once

#include <QString>

namespace platform {

// Bytes a file at path could grow to if written anew: the free space an
// ordinary user may use plus what the file already occupies. -1 when unknown.
qint64 roomForRewrite(const QString& path);

// Forces the file's data to the disk; false when the system reports an error.
bool syncFile(int fd);

} // namespace platform
