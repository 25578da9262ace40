// Undo, redo and the recovery journal in a shown strip (offscreen) over a
// 1,000,000-line document read from a file: one undo or redo step of typing
// and of a split in the middle line, a key with the history on and off, and
// a key with its journal record and its share of the flushes (one a second
// while typing 20 keys a second), and the first record of a large untitled
// document.
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "core/mdlPublic.h"
#include "core/recoveryJournal.h"
#include "residentMemory.h"
#include "stripBench.h"
#include "window/frmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 1'000'000;
const QString kLine = u"The quick brown fox jumps over the lazy dog 0123456789"_s;

std::unique_ptr<frmMain> g_form;
std::unique_ptr<QTemporaryDir> g_dir;

void press(Qt::Key key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(g_form->txtMain, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(g_form->txtMain, &up);
    QCoreApplication::processEvents();
}

// The file of 1,000,000 lines opened, its middle line shown, a fresh history.
void openDocument()
{
    using namespace mdlPublic;
    const QString file = g_dir->filePath(u"big.txt"_s);
    if (!QFile::exists(file))
        mdlFunction::WriteLines(file, LineArray(kLines, kLine));
    SetFileName(file);
    OpenFile();
    WriteBack();
    intLine = kLines / 2;
    ShowLine(vntLines[intLine]);
    ShowLineNumber();
    g_form->txtMain->setSelStart(10);
    QCoreApplication::processEvents();
}

void BM_UndoRedoTyping(benchmark::State& state)
{
    openDocument();
    press(Qt::Key_X, u"x"_s);
    for (auto _ : state) {
        editHistory::Undo();
        QCoreApplication::processEvents();
        editHistory::Redo();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2); // steps
    recoveryJournal::Remove();
}

void BM_UndoRedoSplit(benchmark::State& state)
{
    openDocument();
    press(Qt::Key_Return, u"\r"_s);
    for (auto _ : state) {
        editHistory::Undo();
        QCoreApplication::processEvents();
        editHistory::Redo();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    recoveryJournal::Remove();
}

// A letter and a Backspace (two keys), so the line stays as long; Arg 1 with
// the history (and the journal's records) on, 0 with it off.
void BM_TypingHistory(benchmark::State& state)
{
    openDocument();
    editHistory::SetRecording(state.range(0) != 0);
    for (auto _ : state) {
        press(Qt::Key_X, u"x"_s);
        press(Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2); // keys
    editHistory::SetRecording(true);
    recoveryJournal::Remove();
}

// The journal alone: a key's record plus a flush (write and fdatasync) after
// every 20 keys.
void BM_JournalPerKey(benchmark::State& state)
{
    openDocument();
    editHistory::Edit e;
    e.line = kLines / 2;
    e.inserted = { u"x"_s };
    e.typing = true;
    int keys = 0;
    bool saved = true;
    for (auto _ : state) {
        recoveryJournal::Note(e, saved);
        saved = false;
        if (++keys % 20 == 0)
            recoveryJournal::Flush();
    }
    recoveryJournal::Flush();
    state.SetItemsProcessed(state.iterations());
    recoveryJournal::Remove();
}

// The first key of an untitled document of 1,000,000 lines: the journal's
// first record holds all of it (written and synced), and the memory that
// takes at its peak beyond the document.
void BM_FirstJournalRecord(benchmark::State& state)
{
    using namespace mdlPublic;
    SetFileName(QString());
    knownFile.reset();
    vntLines = LineArray(kLines, kLine);
    intLine = 0;
    ShowLine(vntLines[0]);
    editHistory::Edit e;
    e.inserted = { u"x"_s };
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        recoveryJournal::Remove();
        const double before = double(resident());
        resetPeak();
        state.ResumeTiming();
        recoveryJournal::Note(e, false);
        recoveryJournal::Flush();
        state.PauseTiming();
        growth = std::max(growth, double(peakResident()) - before);
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = growth / 1e6;
    state.counters["utf16_MB"] = double(kLines) * double(kLine.size()) * 2 / 1e6;
    recoveryJournal::Remove();
}

} // namespace

BENCHMARK(BM_UndoRedoTyping)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UndoRedoSplit)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_TypingHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_JournalPerKey)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_FirstJournalRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_dir = std::make_unique<QTemporaryDir>();
    // The journal goes to a state folder of the run's own.
    qputenv("XDG_STATE_HOME", g_dir->filePath(u"state"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", g_dir->filePath(u"config"_s).toUtf8());
    const int status = runStripBenchmarks(argc, argv, g_form);
    g_dir.reset();
    return status;
}
