// OpenFile: reads strFileName into the line store, asking for a file first
// when the document is untitled, and starts at the line saved last.
#include "core/documentDialogs.h"
#include "core/documentView.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "core/outOfMemory.h"
#include "core/recentFiles.h"
#include "platform/base/fileReplace.h"

#include <cerrno>
#include <new>

#include <future>

using namespace Qt::StringLiterals;

namespace mdlPublic {

namespace {
// The remembered line when path is the file saved last, else the line a
// recent file was left on, else 0; a line outside the document (or no
// number at all) is 0 too.
int StartLine(const QString& path, const LineArray& lines)
{
    const QString settings = mdlFunction::SettingsPath();
    std::optional<int> line;
    if (mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, QString()) == path)
        line = numberReading::LenientInt32(mdlFunction::GetIni(settings, u"Settings"_s, u"LastLine"_s, u"0"_s));
    else
        line = recentFiles::LineOf(path);
    if (!line || *line < 0 || *line > lines.size() - 1)
        return 0;
    return *line;
}
struct Read {
    LineArray lines;
    TextForm form;
    platform::FileIdentity identity;
    mdlFunction::IoResult result;
};

// The lines of the file at path; those equal to one of current's share its
// text (a Reopen holds only the changed lines twice), and current is left
// as it is.
Read readFile(const QString& path, const LineArray& current)
{
    Read read;
    read.lines = current;
    read.result = mdlFunction::ReadLines(path, read.lines, &read.form, &read.identity);
    if (!read.result)
        read.lines = LineArray();
    return read;
}

struct Prefetch {
    QString path;
    std::future<Read> read;
};
std::optional<Prefetch> g_prefetch;

// The file read ahead when it is the one asked for, else read now. A read
// ahead that failed is done again, so the failure is the present one.
Read readNowOrAhead(const QString& path)
{
    if (g_prefetch) {
        Prefetch ahead = std::move(*g_prefetch);
        g_prefetch.reset();
        if (ahead.path == path) {
            Read read = ahead.read.get();
            if (read.result)
                return read;
        }
    }
    return readFile(path, vntLines);
}
} // namespace

void PrefetchFile(const QString& path)
{
    g_prefetch = Prefetch { path, std::async(std::launch::async, readFile, path, LineArray()) };
}

// nameOnFailure is a copy: strFileName, which a caller may pass, changes below.
bool OpenFileOrRestore(QString nameOnFailure)
{
    if (strFileName.isEmpty())
        SetFileName(documentDialogs::OpenDialog(documentDialogs::Filter(), u"ファイルを開く"_s));
    if (strFileName.isEmpty()) {
        SetFileName(nameOnFailure);
        return false;
    }
    Read read = readNowOrAhead(strFileName);
    if (!read.result) {
        const QString path = strFileName;
        SetFileName(nameOnFailure);
        if (read.result.reason == platform::errnoText(ENOMEM))
            outOfMemory::Report(path + u" を開けませんでした。"_s);
        else
            documentDialogs::ReportFailure(path + u" を開けませんでした。"_s, read.result.reason);
        return false;
    }
    const int start = StartLine(strFileName, read.lines);
    const int lineLeft = intLine;
    try {
        // A line the box cannot take leaves the old document in place.
        document.ReplaceAll(std::move(read.lines), start, true);
    } catch (const std::bad_alloc&) {
        const QString path = strFileName;
        read.lines = LineArray();
        SetFileName(nameOnFailure);
        outOfMemory::Report(path + u" を開けませんでした。"_s);
        return false;
    }
    knownFile = KnownFile { strFileName, read.identity };
    udtTextForm = read.form;
    // The file left keeps its line, and the one read becomes the newest.
    if (!nameOnFailure.isEmpty() && nameOnFailure != strFileName)
        recentFiles::Note(nameOnFailure, lineLeft);
    recentFiles::Note(strFileName, start);
    if (DocumentView* view = DocumentView::installed())
        view->StateChanged();
    return true;
}

void OpenFile()
{
    OpenFileOrRestore(strFileName);
}

} // namespace mdlPublic
