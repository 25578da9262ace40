// The journal's record format: numbers and UTF-16 text in the machine's own
// order (a journal never leaves it), each record framed by its payload's
// size and an FNV-1a check sum, so that a record torn by a crash ends the
// replay there.
#include "core/journalRecords.h"

#include <cstring>
#include <limits>

namespace journalRecords {

namespace {

constexpr QByteArrayView kMagic = "Quillex journal 1\n";
// kText: the whole text as it was at that point of the journal, so that the
// journal can be replayed without its file.
enum RecordKind : quint8 { kHeader = 1, kEdit = 2, kText = 3 };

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

// Appends one record to a buffer, framed when it goes. Or, for a record too
// large to hold, its payload given to a sink in pieces of about a MiB (each
// a whole number of 64-bit words but the last), unframed.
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

void putEdit(RecordWriter& out, const editHistory::Edit& e, const LineArray& inserted, RecordKind kind = kEdit)
{
    out.put(quint8(kind));
    out.put(qint32(e.line));
    out.put(qint32(e.column));
    out.put(e.removed);
    out.put(inserted);
    out.put(qint32(e.after.line));
    out.put(qint32(e.after.anchor));
    out.put(qint32(e.after.caret));
}

} // namespace

QByteArray Begin(const Header& h)
{
    QByteArray bytes = kMagic.toByteArray();
    {
        RecordWriter out(bytes);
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
    } // framed here
    return bytes;
}

void AppendEdit(QByteArray& to, const editHistory::Edit& e, const LineArray& inserted)
{
    RecordWriter out(to);
    putEdit(out, e, inserted);
}

qsizetype EditPayloadSize(const editHistory::Edit& e, const LineArray& inserted)
{
    return 1 + 4 + 4 + recordBytes(e.removed) + recordBytes(inserted) + 3 * 4;
}

namespace {
bool stream(const editHistory::Edit& e, const LineArray& inserted, RecordKind kind,
    const std::function<bool(QByteArrayView)>& put)
{
    // Summed in a first pass, since the frame comes first.
    const qsizetype size = EditPayloadSize(e, inserted);
    if (size > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    CheckSum sum(size);
    {
        RecordWriter out([&sum](QByteArrayView piece) { sum.add(piece.data(), piece.size()); });
        putEdit(out, e, inserted, kind);
    }
    QByteArray frame(kFrame, Qt::Uninitialized);
    putFrame(frame.data(), quint32(size), sum.value());
    bool written = put(frame);
    {
        RecordWriter out([&written, &put](QByteArrayView piece) { written = written && put(piece); });
        putEdit(out, e, inserted, kind);
    }
    return written;
}

// The text record is an edit's payload: the lines as inserted, the place as
// after.
editHistory::Edit textEdit(const editHistory::Place& at)
{
    editHistory::Edit e;
    e.after = at;
    return e;
}
} // namespace

bool StreamEdit(const editHistory::Edit& e, const LineArray& inserted, const std::function<bool(QByteArrayView)>& put)
{
    return stream(e, inserted, kEdit, put);
}

void AppendText(QByteArray& to, const LineArray& lines, const editHistory::Place& at)
{
    RecordWriter out(to);
    putEdit(out, textEdit(at), lines, kText);
}

qsizetype TextPayloadSize(const LineArray& lines)
{
    return EditPayloadSize(textEdit({}), lines);
}

bool StreamText(const LineArray& lines, const editHistory::Place& at, const std::function<bool(QByteArrayView)>& put)
{
    return stream(textEdit(at), lines, kText, put);
}

bool IsOtherVersion(QByteArrayView bytes)
{
    constexpr QByteArrayView kFamily = "Quillex journal ";
    return bytes.startsWith(kFamily) && !bytes.startsWith(kMagic);
}

QByteArray Framed(QByteArrayView payload)
{
    QByteArray record(kFrame, Qt::Uninitialized);
    putFrame(record.data(), quint32(payload.size()), checkSum(payload.data(), payload.size()));
    record.append(payload);
    return record;
}

bool Parse(QByteArrayView bytes, Content& c)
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
        } else if ((kind == kEdit || kind == kText) && haveHeader) {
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
            if (kind == kText) {
                c.hasText = true;
                c.text = std::move(e.inserted);
                c.editsBeforeText = c.edits.size();
                c.textAt = e.after;
            } else {
                c.edits.append(std::move(e));
            }
        } else {
            break;
        }
        at += kFrame + size;
        c.whole = at;
    }
    return haveHeader;
}

bool Replay(const Content& c, LineArray& lines)
{
    for (const editHistory::Edit& e : c.edits) {
        if (!editHistory::Apply(lines, e))
            return false;
    }
    return true;
}

bool ReplayFromText(const Content& c, LineArray& lines)
{
    if (!c.hasText)
        return false;
    lines = c.text;
    for (qsizetype i = c.editsBeforeText; i < c.edits.size(); ++i) {
        if (!editHistory::Apply(lines, c.edits[i]))
            return false;
    }
    return true;
}

} // namespace journalRecords
