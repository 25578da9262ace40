// ReadLines and WriteLines: the one definition of the text file format.
#include "core/mdlFunction.h"

#include "platform/cp932.h"

#include <QFile>
#include <QSaveFile>

namespace mdlFunction {

IoResult ReadLines(const QString& path, LineArray& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return IoResult::failure(f.errorString());
    const QByteArray bytes = f.readAll();
    LineArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out.append(platform::fromCp932(QByteArrayView(bytes).sliced(start, i - start)));
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size())
        out.append(platform::fromCp932(QByteArrayView(bytes).sliced(start)));
    if (out.isEmpty())
        out.append(QString());
    lines = std::move(out);
    return {};
}

IoResult WriteLines(const QString& path, const LineArray& lines)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return IoResult::failure(f.errorString());
    for (const QString& line : lines) {
        QByteArray b = platform::toCp932(line);
        b.append("\r\n");
        if (f.write(b) != b.size()) {
            f.cancelWriting();
            return IoResult::failure(f.errorString());
        }
    }
    if (!f.commit())
        return IoResult::failure(f.errorString());
    return {};
}

} // namespace mdlFunction
