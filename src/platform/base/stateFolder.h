// The program's state folder: $XDG_STATE_HOME/Quillex (default
// ~/.local/state/Quillex), private to the user; and the XDG base folders. Save backups live here, and
// anything else kept between runs that is not a setting.
#pragma once

#include "platform/base/ioResult.h"

#include <QString>

namespace platform {

// The base folder an XDG variable names, or the home folder + homeRelative
// where it is unset, empty or relative (the base directory rules ignore a
// relative one).
QString xdgBaseFolder(const char* variable, const QString& homeRelative);

// The folder's path (a relative XDG_STATE_HOME is ignored, as the base
// directory rules say).
QString stateFolder();

// Creates the folder (mode 0700) when missing; the system's reason when it
// cannot be made, or when it is not to be trusted (stateFolderTrusted).
IoResult makeStateFolder();

// Whether what is kept in the folder is the user's own, as ssh asks of
// ~/.ssh: the folder is a folder (no link), belongs to the user and nobody
// else can write it, and the folder above belongs to the user or root and,
// where others may write it, is sticky. The reason when it is not.
IoResult stateFolderTrusted();
// Whether path is a folder (no link) of the user's whose mode grants none of
// `forbidden` (say S_IWGRP | S_IWOTH: nobody else can write it); the reason
// when it is not.
IoResult ownFolder(const QString& path, unsigned forbidden);
// Whether an open file of the folder may be read: a regular file of the
// user's that nobody else can write.
bool trustedStateFile(int fd);

} // namespace platform
