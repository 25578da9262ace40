/*
 * Redirects two XDG base folders through the process environment, so it must run before code reads
 * them.
 */
#include "support/testFolders.h"

#include <QFile>
#include <QTemporaryDir>

void useFoldersIn(const QTemporaryDir& dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
}
