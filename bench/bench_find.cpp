// Finding text in a 1,000,000-line store when the only match is on the last
// line, so that every line is looked at once: lines of ASCII, of Japanese
// text, and of half-width kana (each folded before it is compared).
#include "core/findText.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

LineArray store(const QString& line, qsizetype count)
{
    LineArray lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(line + QString::number(i));
    lines.last() += u" ＴＡＲＧＥＴ"_s;
    return lines;
}

void findLast(benchmark::State& state, const QString& line)
{
    const LineArray lines = store(line, state.range(0));
    const QString needle = findText::Fold(u"target"_s);
    for (auto _ : state) {
        const auto m = findText::Next(lines, needle, 0, 0);
        if (!m || m->line != lines.size() - 1)
            state.SkipWithError("the match on the last line was not found");
        benchmark::DoNotOptimize(m);
    }
}

void BM_FindLastAscii(benchmark::State& state)
{
    findLast(state, u"The quick brown fox jumps over the lazy dog, line "_s);
}
void BM_FindLastJapanese(benchmark::State& state)
{
    findLast(state, u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"_s);
}
void BM_FindLastHalfWidthKana(benchmark::State& state)
{
    findLast(state, u"ﾃﾞｰﾀﾍﾞｰｽ ｻｰﾊﾞｰ ｶﾞｲﾄﾞ "_s);
}

} // namespace

BENCHMARK(BM_FindLastAscii)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindLastJapanese)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindLastHalfWidthKana)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
