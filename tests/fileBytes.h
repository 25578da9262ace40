// Reading and writing a file's bytes in tests, so files on disk can be
// checked byte for byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file, or "<unreadable>" when it cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Creates or replaces the file with exactly these bytes.
[[nodiscard]] inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}
