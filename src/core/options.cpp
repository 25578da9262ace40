// The options' keys in the settings file and how their values are read.
#include "core/options.h"

#include "core/mdlFunction.h"
#include "core/numberReading.h"

using namespace Qt::StringLiterals;

namespace options {

Options Read(const QString& path, const QString& section)
{
    const auto read = [&](const QString& key) { return mdlFunction::GetIni(path, section, key, u"0"_s); };
    Options o;
    // Window alone is read leniently: "2abc" is 2, as for LastLine.
    o.window = numberReading::LenientInt16(read(u"Window"_s)).value_or(0);
    o.foreColor = numberReading::StrictInt16(read(u"ForeColor"_s)).value_or(0);
    o.backColor = numberReading::StrictInt16(read(u"BackColor"_s)).value_or(0);
    o.upDownKeys = numberReading::StrictInt16(read(u"UDKey"_s)).value_or(0) == 1;
    return o;
}

void Append(QList<std::pair<QString, QString>>& values, const Options& o)
{
    const auto marked = [&](const QString& key, std::optional<qint16> index) {
        if (index)
            values.append({ key, QString::number(*index) });
    };
    marked(u"Window"_s, o.window);
    marked(u"ForeColor"_s, o.foreColor);
    marked(u"BackColor"_s, o.backColor);
    values.append({ u"UDKey"_s, o.upDownKeys ? u"1"_s : u"0"_s });
}

} // namespace options
