// The files last opened or saved, newest first, each with the line it was
// left on; kept in the settings file's own [Recent] section.
#pragma once

#include "core/mdlFunction.h"

#include <QList>
#include <QString>

#include <optional>

namespace recentFiles {

inline constexpr int kMost = 8;

struct Entry {
    QString path;
    int line = 0;
};

// The list as the settings file holds it (empty slots and unreadable lines
// left out), at most kMost.
QList<Entry> Read();
// path becomes the newest entry, at line; files that no longer exist leave
// the list. One replace of the settings file, under its lock. A path the
// settings file cannot hold as it is (not CP932, longer than a value may be)
// is not kept.
void Note(const QString& path, int line);
// The section's keys and values after such a note, for a caller that writes
// them with other settings in one replace; none for a path not kept.
std::optional<mdlFunction::IniSection> Noted(const QString& path, int line);
// The line path was left on, when the list holds it.
std::optional<int> LineOf(const QString& path);

} // namespace recentFiles
