// Profile files are scanned as bytes in one pass, without splitting them into
// lines or converting them, so that a damaged file of any size reads quickly
// and every byte the write does not touch is kept exactly.
#include "platform/base/profile.h"

#include "platform/base/fileDescriptor.h"
#include "platform/base/fileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace platform {

namespace {

using uchar = unsigned char;

bool isLead(char c)
{
    const uchar u = uchar(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Byte length of the character at p (a lead byte at the very end counts alone).
qsizetype charLength(QByteArrayView s, qsizetype p)
{
    return (isLead(s[p]) && p + 1 < s.size()) ? 2 : 1;
}

// ASCII letters fold; a double-byte character must match byte for byte, so
// that a trail byte that happens to be a letter does not fold.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size();) {
        if (isLead(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            i += 2;
        } else {
            if (asciiLower(a[i]) != asciiLower(b[i]))
                return false;
            ++i;
        }
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1])) // blanks are never trail bytes
        --e;
    return s.sliced(b, e - b);
}

// What one pass over the file finds for one section and key.
struct Scan {
    bool sectionFound = false;
    qsizetype insertAt = -1; // after the last key line of the first such section
    bool insertNeedsEol = false; // that line is the last one and has no line end
    qsizetype valueBegin = -1; // the key's value, trimmed; -1: no key
    qsizetype valueEnd = -1;
    QByteArrayView eol; // the file's first line end, if any
};

Scan scan(QByteArrayView content, QByteArrayView section, QByteArrayView key)
{
    Scan r;
    const qsizetype n = content.size();
    qsizetype p = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    bool inSection = false;
    bool inFirstSection = false;
    while (p < n) {
        // One line: [p, end) and its line end [end, next).
        qsizetype end = p;
        while (end < n && content[end] != '\n' && content[end] != '\r')
            ++end;
        qsizetype next = end;
        if (next < n) {
            next += (content[next] == '\r' && next + 1 < n && content[next + 1] == '\n') ? 2 : 1;
            if (r.eol.isEmpty())
                r.eol = content.sliced(end, next - end);
        }
        qsizetype q = p;
        while (q < end && isBlank(content[q]))
            ++q;
        if (q < end && content[q] == '[') {
            qsizetype c = q + 1;
            while (c < end && content[c] != ']')
                c += (isLead(content[c]) && c + 1 < end) ? 2 : 1;
            const bool match = sameName(trimmed(content.sliced(q + 1, c - (q + 1))), section);
            inSection = match;
            inFirstSection = match && !r.sectionFound;
            if (inFirstSection) {
                r.sectionFound = true;
                r.insertAt = next;
                r.insertNeedsEol = next == end;
            }
        } else if (inSection && q < end && content[q] != ';' && content[q] != '#') {
            const QByteArrayView line = content.sliced(q, end - q);
            const qsizetype eq = line.indexOf('='); // "=" is never a trail byte
            if (eq >= 0) {
                if (inFirstSection) {
                    r.insertAt = next;
                    r.insertNeedsEol = next == end;
                }
                if (r.valueBegin < 0 && sameName(trimmed(line.first(eq)), key)) {
                    qsizetype vb = q + eq + 1;
                    qsizetype ve = end;
                    while (vb < ve && isBlank(content[vb]))
                        ++vb;
                    while (ve > vb && isBlank(content[ve - 1]))
                        --ve;
                    r.valueBegin = vb;
                    r.valueEnd = ve;
                }
            }
        }
        p = next;
    }
    return r;
}

bool hasLineBreakOrNul(QByteArrayView s)
{
    for (char c : s) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

bool nameRoundTrips(QByteArrayView name)
{
    return !name.isEmpty() && !hasLineBreakOrNul(name) && trimmed(name).size() == name.size();
}

bool sectionRoundTrips(QByteArrayView section)
{
    if (!nameRoundTrips(section))
        return false;
    for (qsizetype i = 0; i < section.size(); i += charLength(section, i)) {
        if (section[i] == ']')
            return false;
    }
    return true;
}

bool keyRoundTrips(QByteArrayView key)
{
    return nameRoundTrips(key) && !key.contains('=') && key[0] != '[' && key[0] != ';' && key[0] != '#';
}

// Reads a regular file whole; nullopt when it is missing, not a regular file
// or unreadable.
std::optional<QByteArray> readProfile(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace

std::optional<QByteArrayView> FindProfileValue(QByteArrayView content, QByteArrayView section, QByteArrayView key)
{
    const Scan r = scan(content, section, key);
    if (r.valueBegin < 0)
        return std::nullopt;
    return content.sliced(r.valueBegin, r.valueEnd - r.valueBegin);
}

QByteArray SetProfileValue(QByteArrayView content, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const Scan r = scan(content, section, key);
    QByteArray out;
    out.reserve(content.size() + section.size() + key.size() + value.size() + 8);
    const QByteArrayView eol = r.eol.isEmpty() ? QByteArrayView("\n") : r.eol;
    if (r.valueBegin >= 0) {
        out.append(content.first(r.valueBegin));
        out.append(value);
        out.append(content.sliced(r.valueEnd));
    } else if (r.sectionFound) {
        out.append(content.first(r.insertAt));
        if (r.insertNeedsEol)
            out.append(eol);
        out.append(key).append('=').append(value).append(eol);
        out.append(content.sliced(r.insertAt));
    } else {
        out.append(content);
        if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r'))
            out.append(eol);
        out.append('[').append(section).append(']').append(eol);
        out.append(key).append('=').append(value).append(eol);
    }
    return out;
}

qsizetype GetPrivateProfileString(QByteArrayView section, QByteArrayView key, QByteArrayView def, char* buffer,
    qsizetype size, const QString& fileName)
{
    if (size <= 0 || !buffer)
        return 0;
    const std::optional<QByteArray> content = readProfile(fileName);
    QByteArrayView value = def;
    if (content) {
        if (const auto found = FindProfileValue(*content, section, key))
            value = *found;
    }
    qsizetype cut = 0;
    while (cut < value.size()) {
        const qsizetype step = charLength(value, cut);
        if (cut + step > size - 1)
            break;
        cut += step;
    }
    std::copy_n(value.data(), cut, buffer);
    buffer[cut] = '\0';
    return cut;
}

bool WritePrivateProfileStrings(
    QByteArrayView section, const QList<std::pair<QByteArray, QByteArray>>& values, const QString& fileName)
{
    return WritePrivateProfileSections({ { section.toByteArray(), values } }, fileName);
}

bool WritePrivateProfileSections(const QList<ProfileSection>& sections, const QString& fileName)
{
    for (const ProfileSection& section : sections) {
        if (!sectionRoundTrips(section.name))
            return false;
        for (const auto& [key, value] : section.values) {
            if (!keyRoundTrips(key) || hasLineBreakOrNul(value))
                return false;
        }
    }
    const QFileInfo info(fileName);
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        return false;
    // Another instance may be doing the same: the read, the change and the
    // replace go together under its lock, or one of them loses keys.
    // flock on "<file>.lock" beside the file, held while it lives; where the
    // folder takes no lock file, the write goes on without it.
    const FileLock lock(QFile::encodeName(fileName + QStringLiteral(".lock")), 0, "create lock");
    QByteArray old;
    const bool existed = QFileInfo::exists(fileName);
    if (existed) {
        const std::optional<QByteArray> content = readProfile(fileName);
        if (!content)
            return false; // never replace what could not be read
        old = *content;
    }
    QByteArray updated = old;
    for (const ProfileSection& section : sections) {
        for (const auto& [key, value] : section.values)
            updated = SetProfileValue(updated, section.name, key, value);
    }
    if (existed && updated == old)
        return true;
    return replaceFile(fileName, updated).ok;
}

bool WritePrivateProfileString(
    QByteArrayView section, QByteArrayView key, QByteArrayView value, const QString& fileName)
{
    return WritePrivateProfileStrings(section, { { key.toByteArray(), value.toByteArray() } }, fileName);
}

} // namespace platform
