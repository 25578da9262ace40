// The scan a save makes for characters code page 932 cannot hold: 1,000,000
// lines of Japanese and ASCII, 40 characters each on average, read from a
// file's bytes as a document is; none lost (the whole document is read), and
// the same with one emoji on the last line.
#include "core/mdlFunction.h"
#include "platform/base/cp932.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const LineArray& millionLines()
{
    static const LineArray lines = [] {
        QByteArray bytes;
        for (int i = 0; i < 1'000'000; ++i)
            bytes += "line " + QByteArray::number(i) + platform::toCp932(u" 日本語のテキスト text of a line\r\n"_s);
        LineArray out;
        mdlFunction::SplitLines(bytes, out);
        return out;
    }();
    return lines;
}

void BM_ScanMillionLines(benchmark::State& state)
{
    const LineArray& lines = millionLines();
    for (auto _ : state) {
        const mdlFunction::LostCharacters lost = mdlFunction::CharactersCp932Loses(lines);
        benchmark::DoNotOptimize(lost.firstLine);
        if (lost.firstLine >= 0)
            state.SkipWithError("a character was reported lost");
    }
}
BENCHMARK(BM_ScanMillionLines)->Unit(benchmark::kMillisecond);

void BM_ScanMillionLinesLastLost(benchmark::State& state)
{
    LineArray lines = millionLines();
    lines.last() += u"😀"_s;
    for (auto _ : state) {
        const mdlFunction::LostCharacters lost = mdlFunction::CharactersCp932Loses(lines);
        benchmark::DoNotOptimize(lost.firstLine);
        if (lost.firstLine != 999'999)
            state.SkipWithError("the emoji was not found on the last line");
    }
}
BENCHMARK(BM_ScanMillionLinesLastLost)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
