// GetIni and WriteIni over the profile-file stand-in.
#include "core/mdlFunction.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace mdlFunction {

QString SettingsPath()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/Quillex.ini");
}

QString GetIni(const QString& file, const QString& section, const QString& key, const QString& def)
{
    (void)file;
    (void)section;
    (void)key;
    return def;
}

bool WriteIni(const QString& file, const QString& section, const QString& key, const QString& value)
{
    (void)file;
    (void)section;
    (void)key;
    (void)value;
    return false;
}

} // namespace mdlFunction
