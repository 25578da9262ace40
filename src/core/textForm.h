// The form a text file comes in (its encoding and line ends): how it is told
// from the file's bytes, what it is called, and the UTF conversions that keep
// every byte of a damaged file.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

enum class TextEncoding : quint8 { Cp932, Utf8, Utf8Bom, Utf16Le, Utf16Be };
enum class LineEnd : quint8 { CrLf, Lf };

// What ReadLines found and WriteLines writes. The default is the form of a
// new document: CP932 with CR LF.
struct TextForm {
    TextEncoding encoding = TextEncoding::Cp932;
    LineEnd lineEnd = LineEnd::CrLf;
    bool operator==(const TextForm&) const = default;
    // The UTF forms hold every character; CP932 writes "?" for what it lacks.
    bool storesEveryCharacter() const { return encoding != TextEncoding::Cp932; }
};

namespace textForm {

// The encoding a byte-order mark at the start of a file names (UTF-16 only
// for an even length: an odd one would lose its last byte), else nullopt.
// start is the file's first bytes (three are enough), size its length.
std::optional<TextEncoding> EncodingOfBom(QByteArrayView start, qint64 size);
// The byte-order mark the encoding starts a file with ("" for none).
QByteArrayView Bom(TextEncoding encoding);

// As the save dialog and the properties window show them: "Shift_JIS (CP932)",
// "UTF-8", "UTF-8 (BOM付き)", "UTF-16 LE", "UTF-16 BE"; "CR LF", "LF".
QString EncodingName(TextEncoding encoding);
QString LineEndName(LineEnd lineEnd);
// "UTF-8, LF", "Shift_JIS, LF", "UTF-8 BOM, CR LF": the tray tip's form.
QString ShortName(const TextForm& form);
// "文字コード: UTF-8 / 改行: LF".
QString Description(const TextForm& form);
// The encoding's name for other programs: "CP932", "UTF-8", "UTF-16LE", "UTF-16BE".
QString IconvName(TextEncoding encoding);

// UTF-8 into out (room for bytes.size() units); the number of units written.
// A byte that is not part of a valid sequence becomes U+DC00 + byte, as
// CP932's bad bytes do; when strict, the result is -1 instead.
qsizetype fromUtf8Into(QByteArrayView bytes, char16_t* out, bool strict);
// The longest prefix of bytes that fromUtf8Into decodes the same whatever
// follows it (it ends before a sequence the end may cut).
qsizetype utf8CharactersEnd(QByteArrayView bytes);
// UTF-8 from text into out (room for 3 * text.size() bytes): U+DC80..U+DCFF
// alone give their byte back, any other lone surrogate U+FFFD. Returns the end.
char* toUtf8Into(QStringView text, char* out);
// UTF-16 units in the byte order of the encoding (room for 2 * text.size()).
char* toUtf16Into(QStringView text, char* out, TextEncoding encoding);

} // namespace textForm
