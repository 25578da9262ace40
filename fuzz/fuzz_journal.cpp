// The journal's parser and replay on journals of any shape: raw bytes, or
// records built from the input (headers and edits through the writers,
// payloads of any content framed with a right check sum), then cut or
// flipped. Parsing never reads past the bytes and stops at the first record
// it cannot take; what it took parses the same from its whole records alone
// and again once written anew; a replay that fits is taken back whole by the
// edits' inverses, last first.
#include "fuzzCommon.h"

#include "core/journalRecords.h"

#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

using fuzz::Input;

QByteArray magic()
{
    const QByteArray begun = journalRecords::Begin({});
    return begun.first(begun.indexOf('\n') + 1);
}

QByteArray build(Input& in)
{
    QByteArray journal = magic();
    while (!in.done()) {
        switch (in.take() % 3) {
        case 0: { // any payload, framed
            const size_t size = in.take();
            journal += journalRecords::Framed(in.bytes(size));
            break;
        }
        case 1: {
            journalRecords::Header h;
            h.path = in.text();
            h.baseIsFile = in.take() & 1;
            h.hasIdentity = in.take() & 1;
            h.form = TextForm { TextEncoding(in.take() % 5), LineEnd(in.take() % 2) };
            journal += journalRecords::Begin(h).mid(magic().size());
            break;
        }
        default: {
            editHistory::Edit e;
            e.line = int(in.take() % 4) - 1;
            e.column = int(in.take() % 6) - 1;
            e.removed = in.lines(3);
            e.inserted = in.lines(3);
            e.after = { in.take(), in.take(), in.take() };
            journalRecords::AppendEdit(journal, e, e.inserted);
        }
        }
    }
    return journal;
}

void checkSameContent(const journalRecords::Content& a, const journalRecords::Content& b)
{
    FUZZ_CHECK(a.header.path == b.header.path && a.header.baseIsFile == b.header.baseIsFile
        && a.header.hasIdentity == b.header.hasIdentity && a.header.identity == b.header.identity
        && a.header.form == b.header.form);
    FUZZ_CHECK(a.edits.size() == b.edits.size());
    for (qsizetype i = 0; i < a.edits.size(); ++i) {
        const editHistory::Edit& x = a.edits[i];
        const editHistory::Edit& y = b.edits[i];
        FUZZ_CHECK(x.line == y.line && x.column == y.column && x.removed == y.removed && x.inserted == y.inserted
            && x.after == y.after);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Input in(data + 1, size - 1);
    QByteArray journal;
    if (data[0] & 1) {
        journal = in.bytes(size);
    } else {
        // The last bytes of the input damage what the rest builds.
        const size_t damage = data[0] & 2 ? qMin<size_t>(size - 1, 3) : 0;
        Input body(data + 1, size - 1 - damage);
        Input harm(data + size - damage, damage);
        journal = build(body);
        if (damage == 3) {
            const qsizetype at = qsizetype((harm.take() << 8 | harm.take()) % (journal.size() + 1));
            if (harm.take() & 1)
                journal.truncate(at);
            else if (at < journal.size())
                journal[at] = char(journal[at] ^ (1 << (at % 8)));
        }
    }

    journalRecords::Content c;
    const bool parsed = journalRecords::Parse(journal, c);
    FUZZ_CHECK(c.whole >= 0 && c.whole <= journal.size());
    if (!parsed) {
        FUZZ_CHECK(c.edits.isEmpty());
        return 0;
    }

    journalRecords::Content whole;
    FUZZ_CHECK(journalRecords::Parse(QByteArrayView(journal).first(c.whole), whole));
    FUZZ_CHECK(whole.whole == c.whole);
    checkSameContent(c, whole);

    QByteArray again = journalRecords::Begin(c.header);
    for (const editHistory::Edit& e : std::as_const(c.edits))
        journalRecords::AppendEdit(again, e, e.inserted);
    journalRecords::Content reread;
    FUZZ_CHECK(journalRecords::Parse(again, reread));
    FUZZ_CHECK(reread.whole == again.size());
    checkSameContent(c, reread);

    const LineArray base = c.header.baseIsFile ? LineArray { u"ab"_s, u"漢\r"_s, QString() } : LineArray { QString() };
    LineArray lines = base;
    if (journalRecords::Replay(c, lines)) {
        FUZZ_CHECK(!lines.isEmpty());
        for (qsizetype i = c.edits.size() - 1; i >= 0; --i)
            FUZZ_CHECK(editHistory::Apply(lines, editHistory::Inverse(c.edits[i])));
        FUZZ_CHECK(lines == base);
    }
    return 0;
}
