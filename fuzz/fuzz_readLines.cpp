// ReadLines on arbitrary bytes: never fails on a readable file, gives at least
// one line and no line with a CR; writing the lines back and reading them
// again gives the same lines, and the written file is every line's CP932 form
// followed by CR LF.
#include "fuzzCommon.h"

#include "core/mdlFunction.h"
#include "platform/base/cp932.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString in = fuzz::writeScratch(QStringLiteral("in.txt"), bytes);

    LineArray lines{QStringLiteral("stale"), QStringLiteral("lines"), QStringLiteral("before")};
    FUZZ_CHECK(mdlFunction::ReadLines(in, lines).ok);
    FUZZ_CHECK(!lines.isEmpty());
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
    if (!bytes.contains('\r'))
        FUZZ_CHECK(lines.size() == 1);

    const QString out = fuzz::scratchDir() + QStringLiteral("/out.txt");
    FUZZ_CHECK(mdlFunction::WriteLines(out, lines).ok);
    QByteArray expected;
    for (const QString& line : lines)
        expected += platform::toCp932(line) + "\r\n";
    FUZZ_CHECK(fuzz::readBack(out) == expected);

    LineArray again;
    FUZZ_CHECK(mdlFunction::ReadLines(out, again).ok);
    FUZZ_CHECK(again == lines);
    return 0;
}
