// Shared routines: the line array, text files and the settings file (the file
// dialogs and the properties view are in menu/fileDialogs.h).
#pragma once

#include "core/mdlPublic.h"
#include "core/textForm.h"
#include "platform/base/fileReplace.h"
#include "platform/base/ioResult.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace mdlFunction {

// The invalid-argument refusal of InsertItem and RemoveItem: code 5.
class InvalidArgument : public std::exception {
public:
    int code() const noexcept { return 5; }
    const char* what() const noexcept override { return "Invalid procedure call or argument (5)"; }
};

// Puts value in at index (omitted: appended). Throws InvalidArgument for an
// index below 0 or beyond one past the end, before anything changes.
void InsertItem(LineArray& lines, QString value, std::optional<int> index = std::nullopt);
// Puts every element of values in before index, in order: the same result as
// InsertItem for each in turn at index, index + 1, ..., but one shift of the
// array for all of them. Same refusal as InsertItem.
void InsertItems(LineArray& lines, LineArray values, int index);
// Takes the element at index out. Throws InvalidArgument for an index outside
// the array, before anything changes.
void RemoveItem(LineArray& lines, int index);

// What a file operation reports (platform/base/ioResult.h).
using platform::IoResult;

// The lines of a file's bytes and their form; on failure lines and form stay
// as they were.
IoResult SplitLines(const QByteArray& bytes, LineArray& lines, TextForm* form = nullptr);
// Reads every line of the file into lines and tells the file's form; on
// failure lines and form stay as they were. identity (when given) takes the
// identity of the file read. Lines equal to those lines already hold share
// their text, so a Reopen holds the lines that changed twice, not all.
IoResult ReadLines(
    const QString& path, LineArray& lines, TextForm* form = nullptr, platform::FileIdentity* identity = nullptr);
// lines becomes by; when that frees a large document, its memory goes back
// to the system (the C library would keep it for later use).
void ReplaceLines(LineArray& lines, LineArray&& by);
// ReadLines reads through a buffer of this many bytes (4 MiB, at least 8);
// tests use a few, so its edges fall inside characters and line ends.
void SetReadBufferSize(qsizetype bytes);
// Called once in each read of a file by ReadLines, after its first piece
// (tests change the file there); none by default.
void SetReadHook(std::function<void()> hook);
// Writes every line in the form (its mark first, its line end after every
// line) by platform::replaceFile, so a failed write or a kill leaves the old
// file whole; written (when given) takes the new file's identity.
IoResult WriteLines(const QString& path, const LineArray& lines, const TextForm& form = TextForm(),
    platform::FileIdentity* written = nullptr);

// Where lines hold characters that code page 932 cannot hold (they would be
// written as "?"): up to most distinct ones, in order, and the index of the
// line of the first. Empty when every character can be written.
struct LostCharacters {
    QStringList characters;
    int firstLine = -1;
};
LostCharacters CharactersCp932Loses(const LineArray& lines, int most = 10);
// The line with each character code page 932 cannot hold as the "?" it is
// written as (a pair of surrogates is one character).
QString AsCp932Writes(const QString& line);

// The settings file: Quillex.ini in $XDG_CONFIG_HOME (default ~/.config).
QString SettingsPath();
// One value of a profile file, at most 255 bytes of it in CP932.
QString GetIni(const QString& file, const QString& section, const QString& key, const QString& def);
// Writes one value; false when the file could not be written.
bool WriteIni(const QString& file, const QString& section, const QString& key, const QString& value);
// Writes the values of several keys in one replace of the file: all of them
// or, when one cannot be written, none.
bool WriteIniKeys(const QString& file, const QString& section, const QList<std::pair<QString, QString>>& values);
// The same for the keys of several sections (name, keys and values) at once.
using IniSection = std::pair<QString, QList<std::pair<QString, QString>>>;
bool WriteIniSections(const QString& file, const QList<IniSection>& sections);

} // namespace mdlFunction
