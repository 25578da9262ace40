// Conversion between the program's text and code page 932, the ANSI code page
// of the files, the settings file and the edit control's byte offsets.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Bytes that are not valid CP932 become U+DC00 + byte, so that they can be
// written back unchanged. Never fails.
QString fromCp932(QByteArrayView bytes);
// fromCp932 into a caller's buffer, which must have room for bytes.size()
// units; returns the number of units written.
qsizetype fromCp932Into(QByteArrayView bytes, char16_t* out);

// U+DC80..U+DCFF go back to their byte; the JIS symbols that Linux input
// methods produce go to CP932's codes for them; anything else CP932 cannot
// express becomes "?". Never fails.
QByteArray toCp932(QStringView text);

// Index of the first unit at or after from that toCp932 writes as "?" (a
// character CP932 has no code for; a pair of surrogates starts at its
// first), or -1 when there is none.
qsizetype cp932LostAt(QStringView text, qsizetype from = 0);

// Number of bytes the text takes in CP932, without building it.
qsizetype cp932Length(QStringView text);

// toCp932 into a caller's buffer, which must have room for 2 * text.size()
// bytes; returns the end of what was written.
char* toCp932Into(QStringView text, char* out);

} // namespace platform
