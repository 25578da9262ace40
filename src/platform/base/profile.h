// Profile files (INI): reading and writing one key=value of a [section], on
// CP932 bytes, in place of the Windows profile-string functions.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The file format as read here:
// - lines end with LF, CR LF or a lone CR; a UTF-8 byte-order mark is skipped;
// - "[name]" (blanks around allowed) starts a section; ";" or "#" as the first
//   non-blank byte makes a comment line; "key=value" is a key of the section
//   above it; blanks and tabs around the key and the value are dropped; no
//   quotes are taken off; lines without "=" and keys before any section are
//   ignored (but kept on writing);
// - section and key names match without regard to ASCII letter case; the
//   bytes of a double-byte character always match exactly;
// - with duplicates, the first "key=" of that name found in any section of
//   that name, in file order, is the one read and the one replaced; a new key
//   goes after the last key of the first section of that name.

// The value's bytes within content, or nullopt when section or key is missing.
std::optional<QByteArrayView> FindProfileValue(QByteArrayView content, QByteArrayView section, QByteArrayView key);
// content with key in section set to value: only the value's bytes change
// when the key exists; otherwise one line (and the section's header when the
// section is missing) is added, ended like the file's first line. Every other
// byte stays as it was.
QByteArray SetProfileValue(QByteArrayView content, QByteArrayView section, QByteArrayView key, QByteArrayView value);

// Copies the value of key in section of fileName, or def when the file, the
// section or the key is missing (or the file is not a readable regular file),
// into buffer and ends it with a NUL. Both are cut to at most size - 1 bytes,
// never inside a double-byte character. Returns the bytes copied, without the
// NUL; size <= 0 copies nothing.
qsizetype GetPrivateProfileString(QByteArrayView section, QByteArrayView key, QByteArrayView def, char* buffer,
    qsizetype size, const QString& fileName);

// Sets key in section of fileName to value, creating the folder, the file,
// the section and the key as needed; the file is replaced through a temporary
// file and a rename, so it is never left half-written. Returns false, leaving
// the file as it was, when it cannot be read or written, or when a name or
// the value could not be read back as given (empty names, CR, LF or NUL
// anywhere, "=" in the key or a key starting with "[", ";" or "#", "]" in the
// section, blanks around a name).
bool WritePrivateProfileString(
    QByteArrayView section, QByteArrayView key, QByteArrayView value, const QString& fileName);
// Several keys of one section in one replace, all of them or none (one that
// cannot be read back as given writes nothing). The read, the change and the
// replace hold an flock on "<fileName>.lock", so that two instances writing
// together lose none of each other's keys.
bool WritePrivateProfileStrings(
    QByteArrayView section, const QList<std::pair<QByteArray, QByteArray>>& values, const QString& fileName);
// The same for the keys of several sections at once.
struct ProfileSection {
    QByteArray name;
    QList<std::pair<QByteArray, QByteArray>> values;
};
bool WritePrivateProfileSections(const QList<ProfileSection>& sections, const QString& fileName);

} // namespace platform
