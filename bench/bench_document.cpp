// The document core under load: reading and writing CP932 files of 32,767
// and 1,000,000 lines, the same 1,000,000 lines in UTF-8, a 5 MB LF-ended
// file, inserting and removing lines of a 1,000,000-line store, and the
// memory such a document takes, at its reading's peak and over Reopens.
//
// The files are generated here, in $QUILLEX_BENCH_DIR when set (and kept
// there, for bench/compare_iconv.sh), else in a temporary folder.
// --generate-only writes them and exits.
#include "core/mdlFunction.h"
#include "platform/base/cp932.h"
#include "residentMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pieces of everyday Japanese text mixed with ASCII, half-width kana, NEC
// row 13 symbols and an IBM extension kanji.
const QStringList kPieces {
    u"今日は"_s,
    u"会議の資料を"_s,
    u"確認しました。"_s,
    u"ありがとうございます"_s,
    u"プロジェクト"_s,
    u"の進捗について"_s,
    u"明日までに"_s,
    u"提出してください"_s,
    u"東京都千代田区"_s,
    u"①"_s,
    u"②"_s,
    u"③"_s,
    u"㈱"_s,
    u"№"_s,
    u"ｶﾀｶﾅ"_s,
    u"ﾃｽﾄ"_s,
    u"ｱｲｳｴｵ"_s,
    u"髙橋"_s,
    u"ﾟ"_s,
    u" "_s,
    u"OK"_s,
    u"version 2.1"_s,
    u"README.txt"_s,
    u"C:\\temp\\"_s,
    u"(注)"_s,
    u"「重要」"_s,
    u"、"_s,
    u"。"_s,
    u"test_case_01"_s,
    u"http://"_s,
    u"example"_s,
    u"12:30"_s,
    u"2024年6月7日"_s,
    u"～"_s,
    u"※"_s,
    u"よろしくお願いします"_s,
    u"設定ファイル"_s,
    u"= 100"_s,
    u"abc"_s,
    u"xyz"_s,
};

QString dataDir()
{
    static const QString dir = [] {
        const QByteArray env = qgetenv("QUILLEX_BENCH_DIR");
        if (!env.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(env));
            return QString::fromLocal8Bit(env);
        }
        static QTemporaryDir tmp;
        return tmp.path();
    }();
    return dir;
}

QString docPath(int lines)
{
    return dataDir() + u"/doc_%1.txt"_s.arg(lines);
}
// The same lines in UTF-8 (no mark), CR LF.
QString utf8Path(int lines)
{
    return dataDir() + u"/utf8_%1.txt"_s.arg(lines);
}
// 5 MB of the same kind of text, CP932, LF-ended.
QString lfPath()
{
    return dataDir() + u"/lf_5MB.txt"_s;
}

void save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Lines of 0 to 80 characters, 40 on average, as CP932 with CR LF (and the
// same in UTF-8 for the 1,000,000 lines); the first of them up to 5 MB,
// LF-ended.
void generate(int lines)
{
    QRandomGenerator rng(932u + unsigned(lines));
    QByteArray bytes, utf8, lf;
    bytes.reserve(qsizetype(lines) * 72);
    QString line;
    for (int i = 0; i < lines; ++i) {
        line.clear();
        const int target = int(rng.bounded(81));
        while (line.size() < target)
            line += kPieces[rng.bounded(int(kPieces.size()))];
        const QByteArray cp932 = platform::toCp932(line);
        bytes += cp932;
        bytes += "\r\n";
        if (lines == 1000000) {
            utf8 += line.toUtf8();
            utf8 += "\r\n";
            if (lf.size() < 5 * 1024 * 1024)
                lf += cp932 + '\n';
        }
    }
    save(docPath(lines), bytes);
    if (lines == 1000000) {
        save(utf8Path(lines), utf8);
        save(lfPath(), lf);
    }
}

LineArray readDoc(int lines)
{
    LineArray doc;
    if (!mdlFunction::ReadLines(docPath(lines), doc))
        std::exit(1);
    return doc;
}

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void readLines(benchmark::State& state, const QString& path)
{
    LineArray lines;
    TextForm form;
    for (auto _ : state) {
        // Dropping the previous document is not part of reading.
        state.PauseTiming();
        lines = LineArray();
        state.ResumeTiming();
        if (!mdlFunction::ReadLines(path, lines, &form))
            state.SkipWithError("ReadLines failed");
        benchmark::DoNotOptimize(lines.list().constData());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.counters["lines"] = double(lines.size());
}

void BM_ReadLines(benchmark::State& state)
{
    readLines(state, docPath(int(state.range(0))));
}
BENCHMARK(BM_ReadLines)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lines in UTF-8: at most the time of the CP932 file.
void BM_ReadLinesUtf8(benchmark::State& state)
{
    readLines(state, utf8Path(int(state.range(0))));
}
BENCHMARK(BM_ReadLinesUtf8)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 5 MB of LF-ended text: under 0.3 s.
void BM_ReadLinesLf5MB(benchmark::State& state)
{
    readLines(state, lfPath());
}
BENCHMARK(BM_ReadLinesLf5MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteLines(benchmark::State& state)
{
    const int n = int(state.range(0));
    const LineArray lines = readDoc(n);
    const QString out = dataDir() + u"/written_%1.txt"_s.arg(n);
    for (auto _ : state) {
        if (!mdlFunction::WriteLines(out, lines))
            state.SkipWithError("WriteLines failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(out).size());
    if (QFileInfo(out).size() != QFileInfo(docPath(n)).size())
        state.SkipWithError("written file differs in size");
}
BENCHMARK(BM_WriteLines)->Arg(32767)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where in the 1,000,000-line store: 0 front, 1 middle, 2 end.
int placeIn(const LineArray& lines, int64_t where)
{
    return where == 0 ? 0 : where == 1 ? int(lines.size() / 2) : int(lines.size() - 1);
}

void BM_InsertItem(benchmark::State& state)
{
    LineArray lines = readDoc(1000000);
    const QString value = u"新しい行 new line"_s;
    for (auto _ : state) {
        const int at = placeIn(lines, state.range(0));
        mdlFunction::InsertItem(lines, value, at);
        state.PauseTiming();
        mdlFunction::RemoveItem(lines, at);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertItem)
    ->ArgName("front0_middle1_end2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_RemoveItem(benchmark::State& state)
{
    LineArray lines = readDoc(1000000);
    for (auto _ : state) {
        const int at = placeIn(lines, state.range(0));
        state.PauseTiming();
        QString keep = lines[at];
        state.ResumeTiming();
        mdlFunction::RemoveItem(lines, at);
        state.PauseTiming();
        mdlFunction::InsertItem(lines, std::move(keep), at);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveItem)
    ->ArgName("front0_middle1_end2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A paste of `lines` pieces split into the store at line 1 (index 1): every
// piece after the first goes in with one shift of the store.
void BM_InsertItemsPaste(benchmark::State& state)
{
    const int documentLines = int(state.range(0));
    const LineArray pieces(int(state.range(1)), u"貼り付けた行 pasted line"_s);
    LineArray lines(documentLines, u"The quick brown fox jumps over the lazy dog"_s);
    for (auto _ : state) {
        mdlFunction::InsertItems(lines, pieces, 1);
        state.PauseTiming();
        lines.remove(1, pieces.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertItemsPaste)
    ->ArgNames({ "document", "pasted" })
    ->Args({ 1000000, 1000 })
    ->Args({ 5000000, 20000 })
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first insertion into a store just read, which is sized exactly: the
// one that has to make room for the array.
void BM_InsertItemFirstAfterRead(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        LineArray lines = readDoc(1000000);
        const int at = placeIn(lines, state.range(0));
        state.ResumeTiming();
        mdlFunction::InsertItem(lines, u"x"_s, at);
        state.PauseTiming();
        lines = LineArray();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertItemFirstAfterRead)
    ->ArgName("front0_middle1_end2")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The file in UTF-16 (as iconv -t UTF-16LE gives it, line ends included).
double utf16Bytes(const LineArray& doc)
{
    qint64 units = 0;
    for (const QString& s : doc)
        units += s.size() + 2;
    return double(2 * units);
}

// Heap the 1,000,000-line document takes, per byte of the file in UTF-16
// and per byte of the lines' UTF-16 text alone; and the peak of resident
// memory while it is read, per byte of the file in UTF-16 (at most 1.7).
void BM_DocumentMemory(benchmark::State& state)
{
    std::size_t used = 0, peak = 0;
    double file16 = 0, text16 = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = heapInUse();
        const std::size_t residentBefore = resident();
        resetPeak();
        auto doc = std::make_unique<LineArray>(readDoc(1000000));
        used = heapInUse() - before;
        peak = peakResident() - residentBefore;
        state.PauseTiming();
        file16 = utf16Bytes(*doc);
        text16 = file16 - 4.0 * double(doc->size());
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MB"] = double(used) / 1e6;
    state.counters["utf16_MB"] = file16 / 1e6;
    state.counters["bytes_per_utf16_byte"] = double(used) / file16;
    state.counters["bytes_per_text_utf16_byte"] = double(used) / text16;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_per_utf16_byte"] = double(peak) / file16;
}
BENCHMARK(BM_DocumentMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// Three Reopens of the 1,000,000-line file into the open document, with the
// document as it was read (0) or with every line changed before each (1).
// Each Reopen's peak of resident memory above the memory it started with,
// the largest in MB and in documents (the document's heap), and how much
// more is resident after the third than after the first reading.
void BM_ReopenMemory(benchmark::State& state)
{
    const bool edited = state.range(0) == 1;
    std::size_t growth = 0, docHeap = 0;
    double drift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const std::size_t heapBefore = heapInUse();
        LineArray doc = readDoc(1000000);
        docHeap = heapInUse() - heapBefore;
        const std::size_t first = resident();
        growth = 0;
        for (int round = 0; round < 3; ++round) {
            // Changed in place, so the edit itself allocates nothing and
            // no line of the file equals the document's.
            if (edited) {
                for (QString& line : doc) {
                    if (!line.isEmpty())
                        line[0] = QChar(u'〓');
                }
            }
            const std::size_t base = resident();
            resetPeak();
            state.ResumeTiming();
            if (!mdlFunction::ReadLines(docPath(1000000), doc))
                state.SkipWithError("ReadLines failed");
            state.PauseTiming();
            growth = std::max(growth, peakResident() - base);
        }
        drift = double(resident()) - double(first);
        doc = LineArray();
        state.ResumeTiming();
    }
    state.counters["document_MB"] = double(docHeap) / 1e6;
    state.counters["peak_growth_MB"] = double(growth) / 1e6;
    state.counters["peak_growth_documents"] = double(growth) / double(docHeap);
    state.counters["resident_drift_MB"] = drift / 1e6;
}
BENCHMARK(BM_ReopenMemory)->ArgName("edited")->DenseRange(0, 1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bool generateOnly = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generate-only") == 0)
            generateOnly = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    generate(32767);
    generate(1000000);
    if (generateOnly) {
        std::printf("%s\n%s\n%s\n%s\n", qPrintable(docPath(32767)), qPrintable(docPath(1000000)),
            qPrintable(utf8Path(1000000)), qPrintable(lfPath()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
