// One strip per file: the running strips of the user, each listening on a
// local socket in $XDG_RUNTIME_DIR/quillex/, answer a starting one whether
// they have its file open (and then show themselves) and where they stand.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QObject;

namespace platform {

// The folder of the strips' sockets: $XDG_RUNTIME_DIR/quillex, made 0700.
// "" (no strips to meet, the program starts on its own) when the runtime
// folder is not set, is no real folder, or anyone but the user could put a
// socket there: as ssh trusts its files, the folder and the runtime folder
// must belong to the user and be writable by nobody else.
QString stripFolder();

// What a start learns from the strips already running.
struct OtherStrips {
    bool shownThere = false; // a running strip had path open and showed itself
    QList<QPointF> places; // the others' top left, in twips
};

// Asks every running strip of the user, one at a time: whether it has path
// ("" = none) open, which it shows, and where it stands. Unless one has it,
// this program's own socket then listens, so that later starts find it.
// A strip that does not answer within a few seconds is passed over.
OtherStrips meetOtherStrips(const QString& path);

// How this strip answers (after meetOtherStrips; nothing is answered before
// the event loop runs): hasOpen tells whether a path is the document's,
// show brings the strip forward, place gives its top left in twips.
struct StripAnswers {
    std::function<bool(const QString& path)> hasOpen;
    std::function<void()> show;
    std::function<QPointF()> place;
};
void answerOtherStrips(QObject* context, StripAnswers answers);

// Stops listening (the socket goes); the program's end does it too.
void leaveOtherStrips();

} // namespace platform
