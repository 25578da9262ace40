// Heavy files in the real strip (frmMain and txtMain, offscreen): a
// 1,000,000-line file, a 10,000-character Japanese line that wraps into
// hundreds of rows, a 5 MB LF-ended file, and the same 5 MB with one CR at
// its end (so every LF stays inside its one line).
// Open, move to the end, keys, save; peak memory (ru_maxrss) and the heap the
// document takes (mallinfo2) against 2.5 times its size in UTF-16.
#include "core/mdlFunction.h"
#include "menu/frmLine.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace {

QTemporaryDir* g_dir = nullptr;
frmMain* g_form = nullptr;

QString path(const QString& name) { return g_dir->path() + u'/' + name; }

// Japanese and ASCII mixed, 40 characters a line on average.
const QString& millionLinesFile()
{
    static const QString file = [] {
        const QString p = path(u"million.txt"_s);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < 1'000'000; ++i) {
            chunk += "line " + QByteArray::number(i) + " \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67 text of a line\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        return p;
    }();
    return file;
}

// 5 MB of short lines, each ended by LF; with a CR LF at the very end, the
// file holds a CR and so is one line with its LFs inside.
QString lfFile(bool oneLine)
{
    const QString p = path(oneLine ? u"lf-one-line.txt"_s : u"lf.txt"_s);
    if (QFile::exists(p))
        return p;
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    QByteArray all;
    all.reserve(5 * 1024 * 1024 + 100);
    for (int i = 0; all.size() < 5 * 1024 * 1024; ++i)
        all += "an LF-only line number " + QByteArray::number(i) + " of the file\n";
    if (oneLine)
        all += "\r\n";
    f.write(all);
    return p;
}
const QString& lfOnlyFile()
{
    static const QString file = lfFile(true);
    return file;
}
const QString& lfEndedFile()
{
    static const QString file = lfFile(false);
    return file;
}

QString longJapaneseLine()
{
    QString s;
    const QString words = u"日本語の長い一行が何百もの表示行に折り返されます。"_s;
    while (s.size() < 10'000)
        s += words;
    s.truncate(10'000);
    return s;
}

double peakRssMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// A key pressed and released in the text box, as the window system sends it.
void keyClick(QWidget* w, Qt::Key key)
{
    QString text;
    if (key == Qt::Key_A)
        text = u"a"_s;
    else if (key == Qt::Key_Return)
        text = u"\r"_s;
    else if (key == Qt::Key_Backspace)
        text = u"\b"_s;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

void openDocument(const QString& file)
{
    SetFileName(file);
    OpenFile();
}

void reportMemory(benchmark::State& state)
{
    state.counters["peak_rss_MB"] = peakRssMB();
    qsizetype chars = 0;
    for (const QString& l : std::as_const(vntLines))
        chars += l.size();
    state.counters["utf16_MB"] = double(chars) * 2 / 1048576.0;
}

// The heap one more copy of the document costs, read the way Open reads it.
void reportDocumentHeap(benchmark::State& state, const QString& file)
{
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto lines = std::make_unique<LineArray>();
    mdlFunction::ReadLines(file, *lines);
    const size_t after = mallinfo2().uordblks;
    qsizetype chars = 0;
    for (const QString& l : std::as_const(*lines))
        chars += l.size();
    state.counters["doc_heap_MB"] = double(after - before) / 1048576.0;
    state.counters["heap_per_utf16"] = double(after - before) / double(qMax<qsizetype>(1, chars * 2));
}

// --- 1,000,000 lines ---------------------------------------------------------

void BM_Million_Open(benchmark::State& state)
{
    for (auto _ : state)
        openDocument(millionLinesFile());
    reportMemory(state);
    reportDocumentHeap(state, millionLinesFile());
}
BENCHMARK(BM_Million_Open)->Unit(benchmark::kMillisecond)->Iterations(3);

// The go-to-line dialog to the last line, through its real OK button.
void BM_Million_GoToEnd(benchmark::State& state)
{
    openDocument(millionLinesFile());
    frmLine::shownHook = [](frmLine& dlg) {
        dlg.cmbLine->setEditText(QString::number(vntLines.size()));
        dlg.cmdOK->click();
    };
    for (auto _ : state) {
        intLine = 0;
        frmMenu::instance()->mnuMenuLine_Click();
    }
    frmLine::shownHook = nullptr;
    if (intLine != vntLines.size() - 1)
        state.SkipWithError("did not reach the last line");
    reportMemory(state);
}
BENCHMARK(BM_Million_GoToEnd)->Unit(benchmark::kMillisecond)->Iterations(20);

// Down at the end of a line: the write-back and the next line shown.
void BM_Million_KeyDownAcrossLines(benchmark::State& state)
{
    openDocument(millionLinesFile());
    intLine = 500'000;
    ShowLine(vntLines[intLine]);
    for (auto _ : state)
        keyClick(g_form->txtMain, Qt::Key_Down);
    reportMemory(state);
}
BENCHMARK(BM_Million_KeyDownAcrossLines)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Enter in the middle of line 1 (a line inserted in front of 999,999 others),
// then Backspace at the start of the new line (joined again).
void BM_Million_EnterThenBackspace(benchmark::State& state)
{
    openDocument(millionLinesFile());
    intLine = 0;
    ShowLine(vntLines[0]);
    for (auto _ : state) {
        g_form->txtMain->setSelStart(3);
        keyClick(g_form->txtMain, Qt::Key_Return);
        keyClick(g_form->txtMain, Qt::Key_Backspace);
    }
    if (vntLines.size() != 1'000'000)
        state.SkipWithError("Enter and Backspace did not cancel out");
    reportMemory(state);
}
BENCHMARK(BM_Million_EnterThenBackspace)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Million_Save(benchmark::State& state)
{
    openDocument(millionLinesFile());
    const QString out = path(u"million-saved.txt"_s);
    for (auto _ : state) {
        SetFileName(out);
        SaveCheck(kTrue, kTrue);
    }
    if (blnChanged != kFalse)
        state.SkipWithError("save failed");
    reportMemory(state);
}
BENCHMARK(BM_Million_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- one 10,000-character Japanese line ----------------------------------------

void BM_LongJapanese_Show(benchmark::State& state)
{
    vntLines = LineArray{longJapaneseLine(), u"next"_s};
    intLine = 0;
    for (auto _ : state)
        ShowLine(vntLines[0]);
    state.counters["rows"] = g_form->RowCount();
    reportMemory(state);
}
BENCHMARK(BM_LongJapanese_Show)->Unit(benchmark::kMillisecond)->Iterations(20);

// A character typed in the middle: the whole line is laid out again.
void BM_LongJapanese_Type(benchmark::State& state)
{
    vntLines = LineArray{longJapaneseLine(), u"next"_s};
    intLine = 0;
    ShowLine(vntLines[0]);
    for (auto _ : state) {
        g_form->txtMain->setSelStart(5000);
        keyClick(g_form->txtMain, Qt::Key_A);
    }
    reportMemory(state);
}
BENCHMARK(BM_LongJapanese_Type)->Unit(benchmark::kMillisecond)->Iterations(50);

// Down inside the line: the row queries decide it stays in the line.
void BM_LongJapanese_KeyDownInLine(benchmark::State& state)
{
    vntLines = LineArray{longJapaneseLine(), u"next"_s};
    intLine = 0;
    ShowLine(vntLines[0]);
    for (auto _ : state) {
        g_form->txtMain->setSelStart(10);
        keyClick(g_form->txtMain, Qt::Key_Down);
    }
    state.counters["rows"] = g_form->RowCount();
    reportMemory(state);
}
BENCHMARK(BM_LongJapanese_KeyDownInLine)->Unit(benchmark::kMillisecond)->Iterations(50);

// --- 5 MB LF-ended: some 100,000 lines --------------------------------------------

// Under 0.3 s.
void BM_LfEnded_Open(benchmark::State& state)
{
    for (auto _ : state)
        openDocument(lfEndedFile());
    if (vntLines.size() < 50'000 || udtTextForm.lineEnd != LineEnd::Lf)
        state.SkipWithError("an LF-ended file must come in as its lines");
    state.counters["lines"] = double(vntLines.size());
    reportMemory(state);
    reportDocumentHeap(state, lfEndedFile());
}
BENCHMARK(BM_LfEnded_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LfEnded_Save(benchmark::State& state)
{
    openDocument(lfEndedFile());
    const QString out = path(u"lf-ended-saved.txt"_s);
    for (auto _ : state) {
        SetFileName(out);
        SaveCheck(kTrue, kTrue);
    }
    if (QFileInfo(out).size() != QFileInfo(lfEndedFile()).size())
        state.SkipWithError("the saved file differs in size");
    reportMemory(state);
}
BENCHMARK(BM_LfEnded_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- 5 MB with LFs inside one line (the file holds a CR) --------------------------

void BM_LfOnly_Open(benchmark::State& state)
{
    for (auto _ : state)
        openDocument(lfOnlyFile());
    if (vntLines.size() != 1)
        state.SkipWithError("LFs in a file with a CR must stay in one line");
    state.counters["rows"] = g_form->RowCount();
    reportMemory(state);
    reportDocumentHeap(state, lfOnlyFile());
}
BENCHMARK(BM_LfOnly_Open)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LfOnly_Type(benchmark::State& state)
{
    openDocument(lfOnlyFile());
    for (auto _ : state) {
        g_form->txtMain->setSelStart(2'500'000);
        keyClick(g_form->txtMain, Qt::Key_A);
    }
    reportMemory(state);
}
BENCHMARK(BM_LfOnly_Type)->Unit(benchmark::kMillisecond)->Iterations(5);

// Down inside the line: the row queries over 100,000 rows in as many blocks.
void BM_LfOnly_KeyDownInLine(benchmark::State& state)
{
    openDocument(lfOnlyFile());
    for (auto _ : state) {
        g_form->txtMain->setSelStart(2'500'000);
        keyClick(g_form->txtMain, Qt::Key_Down);
    }
    reportMemory(state);
}
BENCHMARK(BM_LfOnly_KeyDownInLine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LfOnly_Save(benchmark::State& state)
{
    openDocument(lfOnlyFile());
    const QString out = path(u"lf-saved.txt"_s);
    for (auto _ : state) {
        SetFileName(out);
        SaveCheck(kTrue, kTrue);
    }
    reportMemory(state);
}
BENCHMARK(BM_LfOnly_Save)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    platform::MessageBoxScript::enable();
    auto form = std::make_unique<frmMain>();
    g_form = form.get();
    form->Form_Load();
    form->show();
    form->txtMain->setFocus();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    blnChanged = kFalse;
    frmMenu::Unload();
    form.reset();
    return 0;
}
