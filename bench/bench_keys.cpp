// Line keys through the real txtMain of a shown strip (offscreen): moving,
// splitting and joining on a 1,000,000-line document, and keys inside a
// line of 10,000 characters. Each figure is one key press, its handling and
// the repaint it causes.
#include "core/mdlPublic.h"
#include "core/recoveryJournal.h"
#include "residentMemory.h"
#include "stripBench.h"
#include "window/frmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 1'000'000;
const QString kLine = u"The quick brown fox jumps over the lazy dog 0123456789"_s;

std::unique_ptr<frmMain> g_form;

void press(Qt::Key key, const QString& text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(g_form->txtMain, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(g_form->txtMain, &up);
    QCoreApplication::processEvents();
}

// A document of `lines` lines with the middle one shown.
void openDocument(int lines, const QString& line)
{
    using namespace mdlPublic;
    vntLines = LineArray(lines, line);
    intLine = lines / 2;
    blnChanged = kFalse;
    ShowLine(vntLines[intLine]);
    ShowLineNumber();
    QCoreApplication::processEvents();
}

// Shows a fresh copy of the sample line at intLine, caret at `caret`.
void freshLine(int caret)
{
    mdlPublic::vntLines[mdlPublic::intLine] = kLine;
    mdlPublic::ShowLine(kLine);
    g_form->txtMain->setSelStart(caret);
    QCoreApplication::processEvents();
}

void BM_RightAtLineEnd(benchmark::State& state)
{
    openDocument(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        if (mdlPublic::intLine >= kLines - 2)
            mdlPublic::intLine = kLines / 2;
        freshLine(int(kLine.size()));
        state.ResumeTiming();
        press(Qt::Key_Right);
    }
}

void BM_EnterInLineMiddle(benchmark::State& state)
{
    openDocument(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        freshLine(int(kLine.size() / 2));
        state.ResumeTiming();
        press(Qt::Key_Return, u"\r"_s);
    }
}

// Enter at a line 800,000 lines away from the last one each time: the line
// store's gap moves across them.
void BM_EnterAfterJump(benchmark::State& state)
{
    openDocument(kLines, kLine);
    bool high = false;
    for (auto _ : state) {
        state.PauseTiming();
        high = !high;
        mdlPublic::intLine = high ? kLines * 9 / 10 : kLines / 10;
        freshLine(int(kLine.size() / 2));
        state.ResumeTiming();
        press(Qt::Key_Return, u"\r"_s);
    }
}

void BM_BackspaceJoin(benchmark::State& state)
{
    openDocument(kLines, kLine);
    for (auto _ : state) {
        state.PauseTiming();
        if (mdlPublic::intLine < 2)
            openDocument(kLines, kLine);
        freshLine(0);
        state.ResumeTiming();
        press(Qt::Key_Backspace, u"\b"_s);
    }
}

void BM_LetterInLongLine(benchmark::State& state)
{
    openDocument(3, QString(10'000, u'x'));
    g_form->txtMain->setSelStart(5'000);
    for (auto _ : state)
        press(Qt::Key_A, u"a"_s);
}

// Sentences (words and blanks), and Japanese, which may break between any
// two characters.
QString longLine(int kind)
{
    const QString unit = kind == 0 ? kLine + u' ' : u"日本語の文章を一行に長く書き続けると、"_s;
    QString s;
    while (s.size() < 10'000)
        s += unit;
    s.truncate(10'000);
    return s;
}

void BM_LetterInLongSentences(benchmark::State& state)
{
    openDocument(3, longLine(int(state.range(0))));
    g_form->txtMain->setSelStart(5'000);
    for (auto _ : state)
        press(Qt::Key_A, u"a"_s);
}

void BM_RightInLongLine(benchmark::State& state)
{
    openDocument(3, QString(10'000, u'x'));
    g_form->txtMain->setSelStart(0);
    for (auto _ : state) {
        if (g_form->txtMain->SelStart() >= 9'999) {
            state.PauseTiming();
            g_form->txtMain->setSelStart(0);
            state.ResumeTiming();
        }
        press(Qt::Key_Right);
    }
}

// Down asks the row queries, whose offsets count CP932 bytes: in Japanese
// text every character before the caret takes two.
void BM_DownInLongLine(benchmark::State& state)
{
    openDocument(3, state.range(0) == 0 ? QString(10'000, u'x') : longLine(1));
    g_form->txtMain->setSelStart(3);
    for (auto _ : state) {
        if (g_form->txtMain->SelStart() >= 9'000) {
            state.PauseTiming();
            g_form->txtMain->setSelStart(3);
            state.ResumeTiming();
        }
        press(Qt::Key_Down);
    }
}

// 20,000 lines pasted at line 1 of a 5,000,000-line document, through the
// box's own paste: the split into the store and the repaint.
void BM_PasteLinesAtFirstLine(benchmark::State& state)
{
    using namespace mdlPublic;
    const int pasted = 20'000;
    QStringList pieces(pasted, u"貼り付けた行 pasted line"_s);
    const QString clip = pieces.join(u"\r\n"_s);
    openDocument(5'000'000, kLine);
    // The first edit of a document the journal does not know yet writes all
    // of it there once (about 0.8 s here at 5,000,000 lines): done before the
    // pastes, which are each an edit of a document already journalled.
    intLine = 0;
    ShowLine(vntLines[0]);
    g_form->txtMain->setSelText(u"x"_s);
    recoveryJournal::Flush();
    for (auto _ : state) {
        state.PauseTiming();
        intLine = 0;
        ShowLine(vntLines[0]);
        state.ResumeTiming();
        g_form->txtMain->setSelText(clip);
        QCoreApplication::processEvents();
        state.PauseTiming();
        vntLines.remove(1, pasted - 1);
        vntLines[0] = kLine;
        state.ResumeTiming();
    }
}

// Lines far longer than the window the box lays out: Japanese sentences,
// LF-only text (each LF a row of its own) and English sentences.
const QString& hugeLine(int kind)
{
    static QString japanese;
    static QString lfs;
    static QString english;
    if (kind == 2) {
        // Words of several widths: the rows after an edit come back in step.
        if (english.isEmpty()) {
            english = (kLine + u' ').repeated(50'000'000 / (kLine.size() + 1) + 1);
            english.truncate(50'000'000);
        }
        return english;
    }
    if (kind == 0) {
        if (japanese.isEmpty()) {
            const QString unit = u"日本語の文章を一行に長く書き続けると、"_s;
            japanese = unit.repeated(50'000'000 / unit.size() + 1);
            japanese.truncate(50'000'000);
        }
        return japanese;
    }
    if (lfs.isEmpty())
        lfs = QString(2'000'000, u'\n');
    return lfs;
}

// Showing the line (the move to it from the line before) and the memory it
// takes beside the store's copy, against its size in UTF-16.
void BM_ShowHugeLine(benchmark::State& state)
{
    using namespace mdlPublic;
    const QString& line = hugeLine(int(state.range(0)));
    vntLines = LineArray { u"before"_s, line, u"after"_s };
    intLine = 0;
    ShowLine(vntLines[0]);
    QCoreApplication::processEvents();
    const double before = double(resident());
    for (auto _ : state) {
        ShowLine(vntLines[1]);
        QCoreApplication::processEvents();
        state.PauseTiming();
        ShowLine(vntLines[0]);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    ShowLine(vntLines[1]);
    QCoreApplication::processEvents();
    const double utf16 = double(line.size()) * 2;
    state.counters["box_per_utf16"] = (double(resident()) - before) / utf16;
    // With the store's copy: what the line costs in all.
    state.counters["total_per_utf16"] = (double(resident()) - before + utf16) / utf16;
    vntLines = LineArray { QString() };
    intLine = 0;
    ShowLine(vntLines[0]);
}

// A character typed in the middle of the line; the first key (which copies
// the store's shared text) is not counted. Kana, since hundreds of letters
// typed in a row would make a word too long to break at its boundaries.
void BM_LetterInHugeLine(benchmark::State& state)
{
    using namespace mdlPublic;
    vntLines = LineArray { u"before"_s, hugeLine(int(state.range(0))), u"after"_s };
    intLine = 1;
    ShowLine(vntLines[1]);
    g_form->txtMain->setSelStart(int(vntLines[1].size() / 2));
    press(Qt::Key_unknown, u"あ"_s);
    for (auto _ : state)
        press(Qt::Key_unknown, u"あ"_s);
    state.counters["rows"] = g_form->RowCount();
    vntLines = LineArray { QString() };
    intLine = 0;
    ShowLine(vntLines[0]);
}

// Lines pasted with Ctrl+V from the clipboard (LF-ended, as other programs
// put them there) into the middle of a 32,767-line document: past 99,999
// lines the line number gains a digit and the box narrows.
void BM_PasteIntoFile(benchmark::State& state)
{
    using namespace mdlPublic;
    const int pasted = int(state.range(0));
    QStringList pieces(pasted, u"貼り付けた行 pasted line"_s);
    QGuiApplication::clipboard()->setText(pieces.join(u'\n'));
    openDocument(32'767, kLine);
    const int at = intLine;
    g_form->txtMain->setSelText(u"x"_s);
    recoveryJournal::Flush();
    for (auto _ : state) {
        state.PauseTiming();
        intLine = at;
        vntLines[at] = kLine;
        ShowLine(kLine);
        ShowLineNumber();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(g_form->txtMain, &paste);
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["lines"] = double(vntLines.size());
        state.counters["box_left"] = g_form->txtMain->Left();
        vntLines.remove(at + 1, pasted - 1);
        state.ResumeTiming();
    }
}

// Words of changing lengths, as prose has, of `size` characters; a Japanese
// sentence follows every tenth word.
QString prose(int size)
{
    QString s;
    s.reserve(size + 64);
    for (unsigned i = 1; s.size() < size; ++i) {
        const unsigned r = i * 2654435761u;
        s += QString(int(1 + (r >> 8) % 11), QChar(u'a' + int((r >> 16) % 26))) + u' ';
        if (i % 10 == 0)
            s += u"日本語の文、"_s;
    }
    s.truncate(size);
    return s;
}

// Backspace at the start of a line joins it to the one before: two halves
// of this text each.
void joinHalves(benchmark::State& state, const QString& english)
{
    using namespace mdlPublic;
    for (auto _ : state) {
        state.PauseTiming();
        vntLines = LineArray { english, english, u"after"_s };
        intLine = 1;
        ShowLine(vntLines[1]);
        ShowLineNumber();
        g_form->txtMain->setSelStart(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        press(Qt::Key_Backspace, u"\b"_s);
    }
    vntLines = LineArray { QString() };
    intLine = 0;
    ShowLine(vntLines[0]);
}

// Halves of range(0) characters: the sample sentence repeated, where rows
// begun at different places never come in step again, so the box breaks
// the upper line's rows from its start; and prose, where they soon do.
void BM_BackspaceJoinHalves(benchmark::State& state)
{
    const int size = int(state.range(0));
    joinHalves(state, (kLine + u' ').repeated(size / int(kLine.size() + 1) + 1).left(size));
}

void BM_BackspaceJoinProse(benchmark::State& state)
{
    joinHalves(state, prose(int(state.range(0))));
}

// A file of `lines` copies of the sample line, in the run's own folder.
QString sampleFile(int lines)
{
    const QString path
        = QDir::temp().filePath(u"bench_keys_%1_%2.txt"_s.arg(QCoreApplication::applicationPid()).arg(lines));
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray((kLine + u"\r\n"_s).toLatin1()).repeated(lines)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    return path;
}

// The first Enter of a file just opened (the later ones are
// BM_EnterInLineMiddle), and of an untitled document the journal does not
// know yet, whose copy the journal takes on that key.
void BM_FirstEnter(benchmark::State& state)
{
    using namespace mdlPublic;
    const int lines = int(state.range(0));
    const bool untitled = state.range(1) != 0;
    const QString file = sampleFile(lines);
    for (auto _ : state) {
        state.PauseTiming();
        recoveryJournal::Remove();
        if (untitled) {
            openDocument(lines, kLine);
        } else {
            SetFileName(file);
            OpenFile();
            intLine = lines / 2;
            ShowLine(vntLines[intLine]);
            ShowLineNumber();
        }
        g_form->txtMain->setSelStart(int(kLine.size() / 2));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        press(Qt::Key_Return, u"\r"_s);
    }
    recoveryJournal::Remove();
    QFile::remove(file);
}

} // namespace

#define KEY_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
KEY_BENCH(BM_RightAtLineEnd);
KEY_BENCH(BM_EnterInLineMiddle);
KEY_BENCH(BM_EnterAfterJump);
KEY_BENCH(BM_BackspaceJoin);
KEY_BENCH(BM_LetterInLongLine);
KEY_BENCH(BM_LetterInLongSentences)->Arg(0)->Arg(1);
KEY_BENCH(BM_RightInLongLine);
KEY_BENCH(BM_DownInLongLine)->Arg(0)->Arg(1);
BENCHMARK(BM_ShowHugeLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
KEY_BENCH(BM_LetterInHugeLine)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PasteLinesAtFirstLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Whole pastes, joins and first keys: a few runs each, in real time.
#define MS_BENCH(fn, runs) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(runs)->UseRealTime()
MS_BENCH(BM_PasteIntoFile, 3)->Arg(10'000)->Arg(60'000)->Arg(70'000)->Arg(100'000)->Arg(200'000);
MS_BENCH(BM_BackspaceJoinHalves, 5)->Arg(5'000)->Arg(500'000);
MS_BENCH(BM_BackspaceJoinProse, 5)->Arg(5'000)->Arg(500'000);
MS_BENCH(BM_FirstEnter, 5)->ArgNames({ "lines", "untitled" })->ArgsProduct({ { 100'000, 1'000'000 }, { 0, 1 } });

int main(int argc, char** argv)
{
    return runStripBenchmarks(argc, argv, g_form);
}
