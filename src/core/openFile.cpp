// OpenFile: reads strFileName into the line store, asking for a file first
// when the document is untitled, and starts at the line saved last.
#include "core/documentDialogs.h"
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "core/outOfMemory.h"
#include "core/recoveryJournal.h"
#include "platform/base/fileReplace.h"

#include <cerrno>
#include <new>

using namespace Qt::StringLiterals;

namespace mdlPublic {

namespace {
// The remembered line when path is the file saved last, else 0; a line
// outside the document (or no number at all) is 0 too.
int StartLine(const QString& path, const LineArray& lines)
{
    const QString settings = mdlFunction::SettingsPath();
    if (mdlFunction::GetIni(settings, u"Settings"_s, u"LastFile"_s, QString()) != path)
        return 0;
    const std::optional<int> line
        = numberReading::LenientInt32(mdlFunction::GetIni(settings, u"Settings"_s, u"LastLine"_s, u"0"_s));
    if (!line || *line < 0 || *line > lines.size() - 1)
        return 0;
    return *line;
}
} // namespace

bool OpenFileOrRestore(const QString& nameOnFailure)
{
    if (strFileName.isEmpty())
        SetFileName(documentDialogs::OpenDialog(documentDialogs::Filter(), u"ファイルを開く"_s));
    if (strFileName.isEmpty())
        return false;
    LineArray lines;
    platform::FileIdentity identity;
    TextForm form;
    const mdlFunction::IoResult read = mdlFunction::ReadLines(strFileName, lines, &form, &identity);
    if (!read) {
        const QString path = strFileName;
        SetFileName(nameOnFailure);
        if (read.reason == platform::errnoText(ENOMEM))
            outOfMemory::Report(path + u" を開けませんでした。"_s);
        else
            documentDialogs::ReportFailure(path + u" を開けませんでした。"_s, read.reason);
        return false;
    }
    const int start = StartLine(strFileName, lines);
    try {
        // Shown before the document is replaced: a line the box cannot take
        // leaves the old document in place.
        ShowLine(lines[start]);
    } catch (const std::bad_alloc&) {
        const QString path = strFileName;
        lines = LineArray();
        SetFileName(nameOnFailure);
        outOfMemory::Report(path + u" を開けませんでした。"_s);
        return false;
    }
    vntLines = std::move(lines);
    knownFile = KnownFile { strFileName, identity };
    udtTextForm = form;
    intLine = start;
    ShowLineNumber();
    blnChanged = kFalse;
    editHistory::Reset(true);
    recoveryJournal::Remove();
    return true;
}

void OpenFile()
{
    OpenFileOrRestore(strFileName);
}

} // namespace mdlPublic
