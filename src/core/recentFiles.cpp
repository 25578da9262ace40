// The recent files in the settings file: File1..File8 and Line1..Line8 of
// [Recent]; a slot past the list's end is written empty, so that a list
// that shrinks leaves no stale entry.
#include "core/recentFiles.h"

#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "platform/base/cp932.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace recentFiles {

namespace {
const QString kSection = u"Recent"_s;

// GetIni gives at most 255 bytes of a value.
bool settingsHold(const QString& path)
{
    const QByteArray bytes = platform::toCp932(path);
    return bytes.size() <= 255 && platform::fromCp932(bytes) == path;
}
} // namespace

QList<Entry> Read()
{
    const QString settings = mdlFunction::SettingsPath();
    QList<Entry> entries;
    for (int i = 1; i <= kMost; ++i) {
        const QString path = mdlFunction::GetIni(settings, kSection, u"File%1"_s.arg(i), QString());
        if (path.isEmpty())
            continue;
        const std::optional<int> line
            = numberReading::LenientInt32(mdlFunction::GetIni(settings, kSection, u"Line%1"_s.arg(i), u"0"_s));
        entries.append({ path, line && *line >= 0 ? *line : 0 });
    }
    return entries;
}

void Note(const QString& path, int line)
{
    if (const std::optional<mdlFunction::IniSection> section = Noted(path, line))
        mdlFunction::WriteIniSections(mdlFunction::SettingsPath(), { *section });
}

std::optional<mdlFunction::IniSection> Noted(const QString& path, int line)
{
    if (path.isEmpty() || !settingsHold(path))
        return std::nullopt;
    QList<Entry> entries { { path, qMax(0, line) } };
    for (const Entry& e : Read()) {
        if (entries.size() < kMost && e.path != path && QFileInfo(e.path).isFile())
            entries.append(e);
    }
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < kMost; ++i) {
        const bool used = i < entries.size();
        values.append({ u"File%1"_s.arg(i + 1), used ? entries[i].path : QString() });
        values.append({ u"Line%1"_s.arg(i + 1), used ? QString::number(entries[i].line) : QString() });
    }
    return mdlFunction::IniSection { kSection, values };
}

std::optional<int> LineOf(const QString& path)
{
    for (const Entry& e : Read()) {
        if (e.path == path)
            return e.line;
    }
    return std::nullopt;
}

} // namespace recentFiles
