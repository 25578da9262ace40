// The recovery journal's records (a header naming the document's base, then
// one record per edit, each with its length and checksum so that a record
// torn by a crash ends the replay), the timed flush, and the replay.
#include "core/recoveryJournal.h"

#include "core/documentDialogs.h"
#include "core/documentView.h"
#include "core/mdlFunction.h"
#include "platform/base/journalFile.h"
#include "platform/base/messageBoxStyle.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <memory>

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
};
Journal g;

void putEdit(QDataStream& out, const editHistory::Edit& e)
{
    out << quint8(kEdit) << qint32(e.line) << qint32(e.column) << e.removed << e.inserted << qint32(e.after.line)
        << qint32(e.after.anchor) << qint32(e.after.caret);
}

void putRecord(QByteArray& to, const QByteArray& payload)
{
    QDataStream out(&to, QIODevice::WriteOnly | QIODevice::Append);
    out << quint32(payload.size()) << quint16(qChecksum(payload));
    out.writeRawData(payload.constData(), int(payload.size()));
}

template <typename Fill> void addRecord(Fill fill)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    fill(out);
    putRecord(g.pending, payload);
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
    addRecord([&](QDataStream& out) {
        out << quint8(kHeader) << h.path << h.baseIsFile << h.hasIdentity << h.identity.device << h.identity.inode
            << h.identity.size << h.identity.mtimeSec << h.identity.mtimeNsec << quint8(h.form.encoding)
            << quint8(h.form.lineEnd);
    });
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
    while (bytes.size() - at >= 6) {
        QDataStream frame(bytes.sliced(at, 6));
        quint32 size = 0;
        quint16 sum = 0;
        frame >> size >> sum;
        if (qsizetype(size) > bytes.size() - at - 6)
            break;
        const QByteArray payload = bytes.sliced(at + 6, size);
        if (qChecksum(payload) != sum)
            break;
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 kind = 0;
        in >> kind;
        if (kind == kHeader && !haveHeader) {
            Header& h = c.header;
            quint8 encoding = 0;
            quint8 lineEnd = 0;
            in >> h.path >> h.baseIsFile >> h.hasIdentity >> h.identity.device >> h.identity.inode >> h.identity.size
                >> h.identity.mtimeSec >> h.identity.mtimeNsec >> encoding >> lineEnd;
            if (encoding > quint8(TextEncoding::Utf16Be) || lineEnd > quint8(LineEnd::Lf))
                break;
            h.form = TextForm { TextEncoding(encoding), LineEnd(lineEnd) };
            haveHeader = true;
        } else if (kind == kEdit && haveHeader) {
            editHistory::Edit e;
            qint32 line = 0, column = 0, afterLine = 0, anchor = 0, caret = 0;
            in >> line >> column >> e.removed >> e.inserted >> afterLine >> anchor >> caret;
            e.line = line;
            e.column = column;
            e.after = { afterLine, anchor, caret };
            c.edits.append(std::move(e));
        } else {
            break;
        }
        if (in.status() != QDataStream::Ok)
            break;
        at += 6 + size;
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

} // namespace

void Note(const editHistory::Edit& e, bool savedBefore)
{
    if (!g.started && !start(savedBefore)) {
        // Not the file as on disk: the journal starts from a copy of the
        // document (this edit included), written once.
        // The store keeps its own current line until the line is left.
        const QString kept = vntLines.value(intLine);
        WriteBack();
        editHistory::Edit all;
        all.inserted = vntLines;
        vntLines[intLine] = kept;
        all.after = e.after;
        addRecord([&](QDataStream& out) { putEdit(out, all); });
    } else {
        addRecord([&](QDataStream& out) { putEdit(out, e); });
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
        if (!g.file)
            return; // tried again at the next change
        g.written = 0;
    }
    if (!g.file->append(g.pending)) {
        // A record cut off would end the replay there: cut it away.
        g.file->truncate(g.written);
        return;
    }
    g.written += g.pending.size();
    g.pending.clear();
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
        const int answer = documentDialogs::MessageBox(
            shownName(c.header.path) + u" の保存されていない変更が残っています。復元しますか？"_s,
            platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer != platform::IDYES) {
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
        vntLines = std::move(lines);
        udtTextForm = form;
        SetFileName(c.header.path);
        if (c.header.hasIdentity)
            knownFile = KnownFile { c.header.path, c.header.identity };
        else
            knownFile.reset();
        const editHistory::Place at = c.edits.isEmpty() ? editHistory::Place() : c.edits.last().after;
        intLine = qBound(0, at.line, int(vntLines.size()) - 1);
        editHistory::Reset(false);
        ShowLineNumber();
        ShowLine(vntLines[intLine]);
        if (DocumentView* view = DocumentView::installed())
            view->ShowSelection(at.anchor, at.caret);
        blnChanged = kTrue;
        return true;
    }
    return false;
}

QString Path()
{
    return g.file ? g.file->path() : QString();
}

} // namespace recoveryJournal
