// The recovery journal's bytes: a magic line, then records framed by their
// payload's size and check sum (a header naming the document's base, then one
// record per edit), read back up to the first torn record, and replayed.
#pragma once

#include "core/editHistory.h"
#include "core/textForm.h"
#include "platform/base/fileReplace.h"

#include <QByteArrayView>
#include <QList>

#include <functional>

namespace journalRecords {

struct Header {
    QString path;
    bool baseIsFile = false; // else the document starts empty
    bool hasIdentity = false;
    platform::FileIdentity identity;
    TextForm form;
};

// What a journal holds, read up to its first torn record.
struct Content {
    Header header;
    QList<editHistory::Edit> edits;
    qint64 whole = 0; // bytes up to the end of the last whole record
    // The last whole text the journal holds, and how many edits came before
    // it: the journal rebuilds the document without its file from there.
    bool hasText = false;
    LineArray text;
    qsizetype editsBeforeText = 0;
    editHistory::Place textAt;
};

// A journal's first bytes: the magic line and the header record.
QByteArray Begin(const Header& h);
// Appends the record of e, with `inserted` as its text inserted.
void AppendEdit(QByteArray& to, const editHistory::Edit& e, const LineArray& inserted);
// The payload size of that record.
qsizetype EditPayloadSize(const editHistory::Edit& e, const LineArray& inserted);
// The same record handed to put in pieces of about a MiB, its frame first,
// so that a large one is never held whole; false when put refused a piece.
bool StreamEdit(const editHistory::Edit& e, const LineArray& inserted, const std::function<bool(QByteArrayView)>& put);

// A record of the whole text as it is now (lines, the caret at `at`):
// appended, its payload size, or streamed as StreamEdit streams.
void AppendText(QByteArray& to, const LineArray& lines, const editHistory::Place& at);
qsizetype TextPayloadSize(const LineArray& lines);
bool StreamText(const LineArray& lines, const editHistory::Place& at, const std::function<bool(QByteArrayView)>& put);

// Whether bytes are a journal of another format version than this
// program's, which it leaves alone.
bool IsOtherVersion(QByteArrayView bytes);

// A record of this payload, framed as the writers above frame theirs.
QByteArray Framed(QByteArrayView payload);

// False when bytes hold no journal (no magic, or no whole header record).
bool Parse(QByteArrayView bytes, Content& c);
// The edits of c made on lines (the journal's base), in order; false when
// one does not fit them.
bool Replay(const Content& c, LineArray& lines);
// The document from c's last whole text and the edits after it; false
// without one, or when an edit does not fit.
bool ReplayFromText(const Content& c, LineArray& lines);

} // namespace journalRecords
