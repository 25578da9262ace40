// The recovery journal's file: its records kept until the timed flush, the
// whole-document record streamed, and the offer of a journal left behind.
#include "core/recoveryJournal.h"

#include "core/documentDialogs.h"
#include "core/documentView.h"
#include "core/journalRecords.h"
#include "core/mdlFunction.h"
#include "platform/base/journalFile.h"
#include "platform/base/messageBoxStyle.h"
#include "platform/base/stateFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace recoveryJournal {

namespace {

using journalRecords::Content;
using journalRecords::Header;

constexpr int kFlushMs = 1000;

// The flush's timer in the program: a single-shot QTimer, made once an
// application exists.
class QtFlushTimer final : public FlushTimer {
public:
    void start(int ms) override
    {
        if (!m_timer && QCoreApplication::instance()) {
            m_timer = new QTimer(QCoreApplication::instance());
            m_timer->setSingleShot(true);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, &Flush);
        }
        if (m_timer && !m_timer->isActive())
            m_timer->start(ms);
    }
    void stop() override
    {
        if (m_timer)
            m_timer->stop();
    }

private:
    QPointer<QTimer> m_timer;
};

struct Journal {
    std::shared_ptr<platform::JournalFile> file;
    QByteArray pending;
    qint64 written = 0; // bytes known whole on disk
    bool started = false;
    QtFlushTimer qtTimer;
    FlushTimer* timer = &qtTimer;
    bool warned = false; // the user knows no journal is written
    // The journal starts from the file and holds no whole text yet: the next
    // flush writes one, so that it can be replayed whatever becomes of the
    // file.
    bool needsText = false;
    bool baseIsFile = false; // its edits replay over the file as read
    editHistory::Place lastAt; // the caret after the last edit
};
Journal g;

void putEdit(const editHistory::Edit& e)
{
    journalRecords::AppendEdit(g.pending, e, e.inserted);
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

// The header, from the file as on disk when the document was that.
void start(bool savedBefore)
{
    Header h;
    h.path = strFileName;
    h.form = udtTextForm;
    if (knownFile && knownFile->path == strFileName && !strFileName.isEmpty()) {
        h.hasIdentity = true;
        h.identity = knownFile->identity;
        h.baseIsFile = savedBefore;
    }
    g.pending = journalRecords::Begin(h);
    g.started = true;
    g.baseIsFile = h.baseIsFile;
    g.needsText = true;
}

QString shownName(const QString& path)
{
    return path.isEmpty() ? u"(無題)"_s : path;
}

// The whole text as it is now, after the records on disk: from then on the
// journal needs no file to be replayed. A large text goes in pieces, never
// copied whole; one that could not be written is cut away and tried again
// at the next flush.
void writeText()
{
    constexpr qsizetype kHeld = 4 << 20;
    // The store keeps its own current line until the line is left.
    const QString kept = vntLines.value(intLine);
    document.WriteBack();
    qint64 added = 0;
    bool written = false;
    if (journalRecords::TextPayloadSize(vntLines) < kHeld) {
        QByteArray record;
        journalRecords::AppendText(record, vntLines, g.lastAt);
        added = record.size();
        written = bool(g.file->append(record));
    } else {
        written = journalRecords::StreamText(vntLines, g.lastAt, [&added](QByteArrayView piece) {
            added += piece.size();
            return bool(g.file->append(piece, false));
        }) && g.file->append(QByteArrayView(), true);
    }
    if (intLine >= 0 && intLine < vntLines.size())
        vntLines[intLine] = kept;
    if (!written) {
        g.file->truncate(g.written);
        return;
    }
    g.written += added;
    g.needsText = false;
}

} // namespace

void Note(const editHistory::Edit& e, bool savedBefore)
{
    if (!g.started)
        start(savedBefore);
    // An edit of a document that is not the file on disk has no base to be
    // replayed on until the journal's first whole text, which the flush
    // writes (never the key: a large document costs a write its size).
    if (g.baseIsFile || !g.needsText)
        putEdit(e);
    g.lastAt = e.after;
    g.timer->start(kFlushMs);
}

void Flush()
{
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
    if (g.needsText)
        writeText();
}

void Remove()
{
    g.timer->stop();
    if (g.file)
        g.file->remove();
    g.file.reset();
    g.needsText = false;
    g.pending.clear();
    g.written = 0;
    g.started = false;
}

namespace {

// A journal that cannot be read or replayed is kept for the user, out of the
// journals' way, and said so.
void moveAside(platform::JournalFile& file, const QString& name, const QString& why)
{
    const QString to = file.moveAside();
    documentDialogs::ReportFailure(name + u" の保存されていない変更を復元できませんでした。"_s,
        to.isEmpty() ? why : why + u"\n記録は "_s + to + u" に残しました。"_s);
}

} // namespace

bool OfferLeftBehind(const QStringList& putRight)
{
    for (const std::shared_ptr<platform::JournalFile>& file : platform::JournalFile::leftBehind()) {
        QByteArray bytes;
        Content c;
        if (!file->read(bytes)) {
            moveAside(*file, u"(無題)"_s, u"記録を読めません。"_s);
            continue;
        }
        // Another version's journal is its program's to offer.
        if (journalRecords::IsOtherVersion(bytes))
            continue;
        if (!journalRecords::Parse(bytes, c)) {
            moveAside(*file, u"(無題)"_s, u"記録が壊れています。"_s);
            continue;
        }
        const QString name = shownName(c.header.path);
        // Replayed over the file when the file is as it was; otherwise the
        // whole text the journal holds, whatever became of the file.
        LineArray lines;
        bool fileAsItWas = false;
        bool rebuilt = false;
        if (c.header.baseIsFile) {
            LineArray base { QString() };
            platform::FileIdentity now;
            // A file just put back from a save's backup is the base again.
            const bool wasPutRight = putRight.contains(QFileInfo(c.header.path).canonicalFilePath());
            fileAsItWas = mdlFunction::ReadLines(c.header.path, base, nullptr, &now)
                && (now == c.header.identity || wasPutRight);
            if (fileAsItWas) {
                c.header.identity = now;
                lines = base;
                rebuilt = journalRecords::Replay(c, lines);
                if (rebuilt && lines == base) {
                    file->remove(); // undone back to the file: nothing to offer
                    continue;
                }
            }
            if (!rebuilt)
                rebuilt = journalRecords::ReplayFromText(c, lines);
        } else if (c.hasText) {
            rebuilt = journalRecords::ReplayFromText(c, lines);
        } else {
            // Its first edit holds the whole document.
            lines = LineArray { QString() };
            rebuilt = journalRecords::Replay(c, lines);
        }
        if (!rebuilt) {
            moveAside(*file, name,
                c.header.baseIsFile && !fileAsItWas ? u"ファイルが他のプログラムによって変更されています。"_s
                                                    : u"記録が壊れています。"_s);
            continue;
        }
        if (!AskToRestore(name)) {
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
        g.baseIsFile = c.header.baseIsFile;
        g.needsText = c.header.baseIsFile && !c.hasText;
        // The caret as the last record left it.
        const bool textLast = c.hasText && c.editsBeforeText == c.edits.size();
        const editHistory::Place at
            = textLast ? c.textAt : (c.edits.isEmpty() ? editHistory::Place() : c.edits.last().after);
        // Titled with its path while that is the user's own file (a file
        // changed since keeps its old identity, so that the save asks before
        // writing over the other program's version); untitled when the file
        // is gone or is not the user's to write.
        QString path = c.header.path;
        std::optional<KnownFile> known;
        if (!path.isEmpty() && (!QFileInfo::exists(path) || !platform::isOwnWritableFile(path)))
            path.clear();
        else if (c.header.hasIdentity)
            known = KnownFile { path, c.header.identity };
        TakeRecovered(std::move(lines), c.header.form, path, known, at.line);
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

void TakeRecovered(LineArray lines, const TextForm& form, const QString& path, std::optional<KnownFile> known, int line)
{
    const int at = qBound(0, line, int(lines.size()) - 1);
    document.ReplaceAll(std::move(lines), at, false);
    udtTextForm = form;
    SetFileName(path);
    knownFile = std::move(known);
}

void SetFlushTimer(FlushTimer* timer)
{
    g.timer->stop();
    g.timer = timer ? timer : &g.qtTimer;
}

} // namespace recoveryJournal
