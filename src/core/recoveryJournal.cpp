// The recovery journal's records (a header naming the document's base, then
// one record per edit, each with its length and checksum so that a record
// torn by a crash ends the replay), the timed flush, and the replay.
#include "core/recoveryJournal.h"

#include "core/documentDialogs.h"
#include "core/documentView.h"
#include "core/mdlFunction.h"
#include "platform/base/journalFile.h"
#include "platform/base/messageBoxStyle.h"
#include "platform/base/stateFolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace recoveryJournal {

namespace {

constexpr QByteArrayView kMagic = "Quillex journal 1\n";
constexpr int kFlushMs = 1000;
enum RecordKind : quint8 { kHeader = 1, kEdit = 2 };

struct Header {
    QString path;
    bool baseIsFile = false; // else the document starts empty
    bool hasIdentity = false;
    platform::FileIdentity identity;
    TextForm form;
};

struct Journal {
    std::shared_ptr<platform::JournalFile> file;
    QByteArray pending;
    qint64 written = 0; // bytes known whole on disk
    bool started = false;
    QPointer<QTimer> timer;
    bool warned = false; // the user knows no journal is written
};
Journal g;

// The frame of each record: its payload's size and check sum.
constexpr qsizetype kFrame = 12;

// FNV-1a over 64-bit words: a torn or mixed record fails it, and a snapshot
// of a large document is summed at memory speed. Fed in pieces, each but the
// last a whole number of words, it gives the sum of all the bytes at once.
class CheckSum {
public:
    explicit CheckSum(qsizetype total)
        : m_h(0xcbf29ce484222325ULL ^ quint64(total))
    {
    }
    void add(const char* p, qsizetype n)
    {
        for (; n >= 8; p += 8, n -= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            m_h = (m_h ^ w) * 0x100000001b3ULL;
        }
        for (; n > 0; ++p, --n)
            m_h = (m_h ^ quint8(*p)) * 0x100000001b3ULL;
    }
    quint64 value() const { return m_h; }

private:
    quint64 m_h;
};

quint64 checkSum(const char* p, qsizetype n)
{
    CheckSum sum(n);
    sum.add(p, n);
    return sum.value();
}

// A record's frame: its payload's size and check sum, at `at`.
void putFrame(char* at, quint32 size, quint64 sum)
{
    std::memcpy(at, &size, 4);
    std::memcpy(at + 4, &sum, 8);
}

// The bytes a record of lines takes (RecordWriter::put).
qsizetype recordBytes(const LineArray& lines)
{
    qsizetype n = 4;
    for (const QString& line : lines)
        n += 4 + 2 * line.size();
    return n;
}

// Appends one record to the pending bytes: numbers and UTF-16 text in the
// machine's own order (a journal never leaves it), framed when it goes. Or,
// for a record too large to hold, its payload given to a sink in pieces of
// about a MiB (each a whole number of 64-bit words but the last), unframed.
class RecordWriter {
public:
    using Sink = std::function<void(QByteArrayView)>;
    explicit RecordWriter(QByteArray& to)
        : m_to(to)
        , m_start(to.size())
    {
        m_to.resize(m_start + kFrame);
    }
    explicit RecordWriter(Sink sink)
        : m_to(m_buffer)
        , m_sink(std::move(sink))
    {
    }
    ~RecordWriter()
    {
        if (m_sink) {
            m_sink(m_buffer);
            return;
        }
        const qsizetype n = m_to.size() - m_start - kFrame;
        putFrame(m_to.data() + m_start, quint32(n), checkSum(m_to.constData() + m_start + kFrame, n));
    }
    template <typename T> void put(T v) { m_to.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void put(QStringView text)
    {
        put(qint32(text.size()));
        m_to.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (m_sink && m_buffer.size() >= kPiece) {
            const qsizetype words = m_buffer.size() / 8 * 8;
            m_sink(QByteArrayView(m_buffer).first(words));
            m_buffer.remove(0, words);
        }
    }
    void put(const LineArray& lines)
    {
        put(qint32(lines.size()));
        for (const QString& line : lines)
            put(QStringView(line));
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;
    QByteArray m_buffer;
    QByteArray& m_to;
    qsizetype m_start = 0;
    Sink m_sink;
};

class RecordReader {
public:
    RecordReader(const char* p, qsizetype n)
        : m_p(p)
        , m_end(p + n)
    {
    }
    bool ok() const { return m_ok && m_p == m_end; }
    template <typename T> T get()
    {
        T v {};
        if (m_end - m_p < qsizetype(sizeof v)) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_p, sizeof v);
        m_p += sizeof v;
        return v;
    }
    QString text()
    {
        const qint32 n = get<qint32>();
        if (n < 0 || (m_end - m_p) / 2 < n) {
            m_ok = false;
            return {};
        }
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), m_p, size_t(n) * 2);
        m_p += qsizetype(n) * 2;
        return s;
    }
    LineArray lines()
    {
        const qint32 n = get<qint32>();
        if (n < 1 || (m_end - m_p) / 4 < n) {
            m_ok = false;
            return { QString() };
        }
        LineArray out;
        out.reserve(n);
        for (qint32 i = 0; i < n && m_ok; ++i)
            out.append(text());
        return out;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

void putEdit(RecordWriter& out, const editHistory::Edit& e, const LineArray& inserted)
{
    out.put(quint8(kEdit));
    out.put(qint32(e.line));
    out.put(qint32(e.column));
    out.put(e.removed);
    out.put(inserted);
    out.put(qint32(e.after.line));
    out.put(qint32(e.after.anchor));
    out.put(qint32(e.after.caret));
}

void putEdit(const editHistory::Edit& e)
{
    RecordWriter out(g.pending);
    putEdit(out, e, e.inserted);
}

// Typing that no journal guards is said once, with the folder and the
// reason; the journal is tried again at every change, and a failure after it
// worked again is said again.
void warnUnguarded(const QString& why)
{
    if (std::exchange(g.warned, true))
        return;
    documentDialogs::ReportFailure(platform::stateFolder()
            + u" に保存されていない変更を記録できません。このままプログラムが異常終了すると変更は失われます。"_s,
        why);
}

void schedule()
{
    if (!g.timer && QCoreApplication::instance()) {
        g.timer = new QTimer(QCoreApplication::instance());
        g.timer->setSingleShot(true);
        g.timer->setInterval(kFlushMs);
        QObject::connect(g.timer, &QTimer::timeout, g.timer, &Flush);
    }
    if (g.timer && !g.timer->isActive())
        g.timer->start();
}

// The header; true when the journal starts from the file as on disk.
bool start(bool savedBefore)
{
    Header h;
    h.path = strFileName;
    h.form = udtTextForm;
    if (knownFile && knownFile->path == strFileName && !strFileName.isEmpty()) {
        h.hasIdentity = true;
        h.identity = knownFile->identity;
        h.baseIsFile = savedBefore;
    }
    g.pending = kMagic.toByteArray();
    {
        RecordWriter out(g.pending);
        out.put(quint8(kHeader));
        out.put(QStringView(h.path));
        out.put(quint8(h.baseIsFile));
        out.put(quint8(h.hasIdentity));
        out.put(h.identity.device);
        out.put(h.identity.inode);
        out.put(h.identity.size);
        out.put(h.identity.mtimeSec);
        out.put(h.identity.mtimeNsec);
        out.put(quint8(h.form.encoding));
        out.put(quint8(h.form.lineEnd));
    }
    g.started = true;
    return h.baseIsFile;
}

// What a journal holds, read up to its first torn record.
struct Content {
    Header header;
    QList<editHistory::Edit> edits;
    qint64 whole = 0; // bytes up to the end of the last whole record
};

bool parse(const QByteArray& bytes, Content& c)
{
    if (!bytes.startsWith(kMagic))
        return false;
    qsizetype at = kMagic.size();
    bool haveHeader = false;
    while (bytes.size() - at >= kFrame) {
        quint32 size = 0;
        quint64 sum = 0;
        std::memcpy(&size, bytes.constData() + at, 4);
        std::memcpy(&sum, bytes.constData() + at + 4, 8);
        if (qsizetype(size) > bytes.size() - at - kFrame)
            break;
        const char* payload = bytes.constData() + at + kFrame;
        if (checkSum(payload, size) != sum)
            break;
        RecordReader in(payload, size);
        const quint8 kind = in.get<quint8>();
        if (kind == kHeader && !haveHeader) {
            Header& h = c.header;
            h.path = in.text();
            h.baseIsFile = in.get<quint8>() != 0;
            h.hasIdentity = in.get<quint8>() != 0;
            h.identity.device = in.get<quint64>();
            h.identity.inode = in.get<quint64>();
            h.identity.size = in.get<qint64>();
            h.identity.mtimeSec = in.get<qint64>();
            h.identity.mtimeNsec = in.get<qint64>();
            const quint8 encoding = in.get<quint8>();
            const quint8 lineEnd = in.get<quint8>();
            if (!in.ok() || encoding > quint8(TextEncoding::Utf16Be) || lineEnd > quint8(LineEnd::Lf))
                break;
            h.form = TextForm { TextEncoding(encoding), LineEnd(lineEnd) };
            haveHeader = true;
        } else if (kind == kEdit && haveHeader) {
            editHistory::Edit e;
            e.line = in.get<qint32>();
            e.column = in.get<qint32>();
            e.removed = in.lines();
            e.inserted = in.lines();
            e.after.line = in.get<qint32>();
            e.after.anchor = in.get<qint32>();
            e.after.caret = in.get<qint32>();
            if (!in.ok())
                break;
            c.edits.append(std::move(e));
        } else {
            break;
        }
        at += kFrame + size;
        c.whole = at;
    }
    return haveHeader;
}

// The document the journal leads to; false when it cannot be rebuilt (its
// file changed or is gone, or an edit does not fit).
bool replay(const Content& c, LineArray& lines, TextForm& form, bool& sameAsFile)
{
    form = c.header.form;
    sameAsFile = false;
    LineArray base { QString() };
    if (c.header.baseIsFile) {
        platform::FileIdentity now;
        if (!mdlFunction::ReadLines(c.header.path, base, &form, &now) || !(now == c.header.identity))
            return false;
    }
    lines = base;
    for (const editHistory::Edit& e : c.edits) {
        if (!editHistory::Apply(lines, e))
            return false;
    }
    sameAsFile = c.header.baseIsFile && lines == base;
    return true;
}

QString shownName(const QString& path)
{
    return path.isEmpty() ? u"(無題)"_s : path;
}

// The journal's first record of a large document that is not the file on
// disk: the edit inserting all its lines, written straight from the store to
// the file, after the pending header, so that the document is never copied
// whole into memory. False when the record is small enough to wait in the
// pending bytes with the rest (the key then writes nothing), or when it could
// not be written (the file is cut back to its whole records).
bool writeSnapshot(const editHistory::Edit& all)
{
    constexpr qsizetype kHeld = 4 << 20;
    const qsizetype size = 1 + 4 + 4 + recordBytes(all.removed) + recordBytes(vntLines) + 3 * 4;
    if (size < kHeld || size > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    Flush();
    if (!g.file || !g.pending.isEmpty())
        return false;
    CheckSum sum(size);
    {
        RecordWriter out([&sum](QByteArrayView piece) { sum.add(piece.data(), piece.size()); });
        putEdit(out, all, vntLines);
    }
    QByteArray frame(kFrame, Qt::Uninitialized);
    putFrame(frame.data(), quint32(size), sum.value());
    bool written = bool(g.file->append(frame, false));
    {
        RecordWriter out([&written](QByteArrayView piece) { written = written && g.file->append(piece, false); });
        putEdit(out, all, vntLines);
    }
    if (!written || !g.file->append(QByteArrayView(), true)) {
        g.file->truncate(g.written);
        return false;
    }
    g.written += kFrame + size;
    return true;
}

} // namespace

void Note(const editHistory::Edit& e, bool savedBefore)
{
    if (!g.started && !start(savedBefore)) {
        // Not the file as on disk: the journal starts from a copy of the
        // document (this edit included), written once.
        // The store keeps its own current line until the line is left.
        const QString kept = vntLines.value(intLine);
        document.WriteBack();
        editHistory::Edit all;
        all.after = e.after;
        if (!writeSnapshot(all)) {
            // Kept in the pending bytes until a journal can be made.
            all.inserted = vntLines;
            putEdit(all);
            all.inserted.clear(); // the store no longer shared, so not copied below
        }
        vntLines[intLine] = kept;
    } else {
        putEdit(e);
    }
    schedule();
}

void Flush()
{
    if (g.timer)
        g.timer->stop();
    if (g.pending.isEmpty())
        return;
    if (!g.file) {
        QString why;
        g.file = platform::JournalFile::create(why);
        if (!g.file) {
            warnUnguarded(why);
            return; // tried again at the next change
        }
        g.written = 0;
    }
    if (const platform::IoResult r = g.file->append(g.pending); !r) {
        // A record cut off would end the replay there: cut it away.
        g.file->truncate(g.written);
        warnUnguarded(r.reason);
        return;
    }
    g.written += g.pending.size();
    g.pending.clear();
    g.warned = false;
}

void Remove()
{
    if (g.timer)
        g.timer->stop();
    if (g.file)
        g.file->remove();
    g.file.reset();
    g.pending.clear();
    g.written = 0;
    g.started = false;
}

bool OfferLeftBehind()
{
    for (const std::shared_ptr<platform::JournalFile>& file : platform::JournalFile::leftBehind()) {
        QByteArray bytes;
        Content c;
        if (!file->read(bytes) || !parse(bytes, c)) {
            file->remove();
            continue;
        }
        LineArray lines;
        TextForm form;
        bool sameAsFile = false;
        if (!replay(c, lines, form, sameAsFile)) {
            documentDialogs::ReportFailure(
                shownName(c.header.path) + u" の保存されていない変更を復元できませんでした。"_s,
                u"ファイルが他のプログラムによって変更されています。"_s);
            file->remove();
            continue;
        }
        if (sameAsFile) {
            file->remove();
            continue;
        }
        if (!AskToRestore(shownName(c.header.path))) {
            file->remove();
            continue;
        }
        // The journal stays (cut to its whole records) and goes on, so that
        // another kill loses nothing either.
        file->truncate(c.whole);
        Remove();
        g.file = file;
        g.written = c.whole;
        g.started = true;
        const editHistory::Place at = c.edits.isEmpty() ? editHistory::Place() : c.edits.last().after;
        std::optional<KnownFile> known;
        if (c.header.hasIdentity)
            known = KnownFile { c.header.path, c.header.identity };
        TakeRecovered(std::move(lines), form, c.header.path, known, at.line);
        if (DocumentView* view = DocumentView::installed())
            view->ShowSelection(at.anchor, at.caret);
        return true;
    }
    return false;
}

bool AskToRestore(const QString& shownName)
{
    return documentDialogs::MessageBox(shownName + u" の保存されていない変更が残っています。復元しますか？"_s,
               platform::MB_YESNO | platform::MB_ICONQUESTION)
        == platform::IDYES;
}

void TakeRecovered(
    LineArray lines, const TextForm& form, const QString& path, std::optional<KnownFile> known, int line)
{
    const int at = qBound(0, line, int(lines.size()) - 1);
    document.ReplaceAll(std::move(lines), at, false);
    udtTextForm = form;
    SetFileName(path);
    knownFile = std::move(known);
}

QString Path()
{
    return g.file ? g.file->path() : QString();
}

} // namespace recoveryJournal
