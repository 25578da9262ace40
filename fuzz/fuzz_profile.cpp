// The settings file reader on arbitrary files: GetIni never fails and never
// gives more than 255 bytes; a WriteIni onto such a file makes GetIni give the
// value written and leaves every other key's value as it was.
#include "fuzzCommon.h"

#include "core/mdlFunction.h"
#include "platform/base/cp932.h"

#include <QStringList>

#include <cstdint>

using mdlFunction::GetIni;
using mdlFunction::WriteIni;

namespace {

const QStringList& keys()
{
    static const QStringList k{QStringLiteral("Width"),   QStringLiteral("Top"),
                               QStringLiteral("Left"),    QStringLiteral("Window"),
                               QStringLiteral("ForeColor"), QStringLiteral("BackColor"),
                               QStringLiteral("UDKey"),   QStringLiteral("LastFile"),
                               QStringLiteral("LastLine")};
    return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString file = fuzz::writeScratch(QStringLiteral("Quillex.ini"), bytes);
    const QString section = QStringLiteral("Settings");
    const QString longDefault(300, QLatin1Char('d'));

    QStringList before;
    for (const QString& key : keys()) {
        const QString v = GetIni(file, section, key, longDefault);
        FUZZ_CHECK(platform::cp932Length(v) <= 255);
        FUZZ_CHECK(!v.contains(QChar(0)));
        before << v;
    }
    // A section and key named by the input itself.
    const qsizetype cut = bytes.indexOf('\n');
    if (cut > 0) {
        const QByteArray head = bytes.left(cut);
        const qsizetype eq = head.indexOf('=');
        if (eq > 0) {
            const QString v = GetIni(file, platform::fromCp932(head.left(eq)),
                                     platform::fromCp932(head.mid(eq + 1)), QString());
            FUZZ_CHECK(platform::cp932Length(v) <= 255);
        }
    }

    WriteIni(file, section, QStringLiteral("LastLine"), QStringLiteral("42"));
    FUZZ_CHECK(GetIni(file, section, QStringLiteral("LastLine"), QString()) == QStringLiteral("42"));
    for (qsizetype i = 0; i < keys().size(); ++i) {
        if (keys()[i] != QStringLiteral("LastLine"))
            FUZZ_CHECK(GetIni(file, section, keys()[i], longDefault) == before[i]);
    }
    return 0;
}
