// GetIni and WriteIni over the profile-file stand-in, and where the settings
// file lives.
#include "core/mdlFunction.h"

#include "platform/base/cp932.h"
#include "platform/base/profile.h"
#include "platform/base/stateFolder.h"

namespace mdlFunction {

// Form_Load and Form_Unload both take their path from here, so settings are read back from where
// they were written.
QString SettingsPath()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    return platform::xdgBaseFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/Quillex.ini");
}

// The value passes through a fixed buffer of 256 CP932 bytes, so a longer one cannot come back
// whole.
QString GetIni(const QString& file, const QString& section, const QString& key, const QString& def)
{
    QByteArray buffer(256, '\0');
    platform::GetPrivateProfileString(platform::toCp932(section), platform::toCp932(key),
                                      platform::toCp932(def), buffer.data(), buffer.size(), file);
    // The text ends at the first zero byte: "120" gives length 3. Without one the whole buffer
    // counts, which keeps first() in range.
    qsizetype length = buffer.indexOf('\0');
    if (length < 0)
        length = buffer.size();
    return platform::fromCp932(QByteArrayView(buffer).first(length));
}

bool WriteIni(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return platform::WritePrivateProfileString(platform::toCp932(section), platform::toCp932(key),
                                               platform::toCp932(value), file);
}

bool WriteIniKeys(const QString& file, const QString& section, const QList<std::pair<QString, QString>>& values)
{
    return WriteIniSections(file, { { section, values } });
}

// Converts all sections first and hands them over in one call, whose result is returned.
bool WriteIniSections(const QString& file, const QList<IniSection>& sections)
{
    QList<platform::ProfileSection> bytes;
    for (const auto& [section, values] : sections) {
        // The next emplace_back may move the list's storage, so this reference must not outlive
        // its pass.
        platform::ProfileSection& s = bytes.emplace_back();
        s.name = platform::toCp932(section);
        for (const auto& [key, value] : values)
            s.values.append({ platform::toCp932(key), platform::toCp932(value) });
    }
    return platform::WritePrivateProfileSections(bytes, file);
}

} // namespace mdlFunction
