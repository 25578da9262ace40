// Undo steps on documents of any shape: edits chosen by the input to fit
// the lines they are made on (within a line or across line breaks, at any
// column, inserting any pieces), each taken back by its inverse to exactly
// the lines before it; the whole run taken back last first gives the first
// document; an edit whose removed text is not there changes nothing.
#include "fuzzCommon.h"

#include "core/editHistory.h"

#include <cstdint>

namespace {

using fuzz::Input;

// An edit of lines at a place the input picks, removing text that is there.
editHistory::Edit fitting(const LineArray& lines, Input& in)
{
    editHistory::Edit e;
    e.line = in.take() % lines.size();
    const QString& first = lines[e.line];
    e.column = in.take() % (first.size() + 1);
    const int span = 1 + in.take() % qMin<qsizetype>(3, lines.size() - e.line);
    if (span == 1) {
        e.removed = { first.mid(e.column, in.take() % (first.size() - e.column + 1)) };
    } else {
        e.removed = { first.mid(e.column) };
        for (int i = 1; i + 1 < span; ++i)
            e.removed.append(lines[e.line + i]);
        const QString& last = lines[e.line + span - 1];
        e.removed.append(last.left(in.take() % (last.size() + 1)));
    }
    e.inserted = in.lines(4);
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const LineArray start = in.lines(5);
    LineArray lines = start;
    QList<editHistory::Edit> made;
    while (!in.done() && made.size() < 64) {
        const editHistory::Edit e = fitting(lines, in);
        const LineArray before = lines;
        FUZZ_CHECK(editHistory::Apply(lines, e));
        FUZZ_CHECK(!lines.isEmpty());
        LineArray back = lines;
        FUZZ_CHECK(editHistory::Apply(back, editHistory::Inverse(e)));
        FUZZ_CHECK(back == before);

        // The same edit where its removed text is not: refused, untouched.
        editHistory::Edit wrong = e;
        wrong.removed.last() += QChar(u'\uFFFF');
        LineArray kept = before;
        FUZZ_CHECK(!editHistory::Apply(kept, wrong));
        FUZZ_CHECK(kept == before);
        made.append(e);
    }
    for (qsizetype i = made.size() - 1; i >= 0; --i)
        FUZZ_CHECK(editHistory::Apply(lines, editHistory::Inverse(made[i])));
    FUZZ_CHECK(lines == start);
    return 0;
}
