// The journal of unsaved changes: every edit of the document is appended to
// a file in the state folder within a second, against the file it was read
// from (path and identity) or a copy of the document it started from, so a
// kill, a crash or a power loss loses at most the last two seconds. A journal
// left behind is offered back at the next start.
#pragma once

#include "core/editHistory.h"
#include "core/mdlPublic.h"

#include <QStringList>

#include <optional>

namespace recoveryJournal {

// The document has just been changed by e; savedBefore: the state before it
// was the one on disk (the journal may then start from the file).
void Note(const editHistory::Edit& e, bool savedBefore);
// Writes and syncs what is not yet on disk (a timer does it within a second).
void Flush();
// The document was saved or discarded: its journal goes.
void Remove();
// At the start: a journal that no running program holds is offered back
// ("<path> の保存されていない変更が残っています。復元しますか？"), whatever
// became of its file; Yes shows its text as the changed document (the
// journal stays until that is saved), No removes it. One that cannot be read
// is moved aside and said so. putRight: files just given back their content
// from a save's backup, which the journals that started from them replay
// over. True when one was taken.
bool OfferLeftBehind(const QStringList& putRight = {});

// What is left of unsaved text (a journal, a save's backup) is offered back
// with one question: true when the user takes it.
bool AskToRestore(const QString& shownName);
// Recovered text becomes the document: shown at line, changed, not saved,
// with a fresh history.
void TakeRecovered(LineArray lines, const TextForm& form, const QString& path,
    std::optional<mdlPublic::KnownFile> known, int line);

// The clock of the flush: Note starts it, Flush and Remove stop it, and it
// runs Flush once its time has passed. The program's is a QTimer; tests put
// in their own, to move time on without waiting.
class FlushTimer {
public:
    virtual ~FlushTimer() = default;
    // Flush in ms, unless already started: the first pending change counts.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
};
// null: the program's timer again.
void SetFlushTimer(FlushTimer* timer);

} // namespace recoveryJournal
