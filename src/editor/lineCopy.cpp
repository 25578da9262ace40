// Line-range copy: Ctrl+clicks mark a range, CopyLines puts it on the clipboard.
#include "core/mdlFunction.h"
#include "core/outOfMemory.h"
#include "editor/lineEditor.h"
#include "platform/memory.h"

#include <QClipboard>
#include <QGuiApplication>

#include <new>

using namespace Qt::StringLiterals;

namespace mdlPublic {
void CopyLines(const int& first, const int& second)
{
    const int lo = qMin(first, second);
    const int hi = qMax(first, second);
    WriteBack();
    // The document's own line end: CR LF pasted into a terminal shows as ^M.
    const QString lineEnd = udtTextForm.lineEnd == LineEnd::Lf ? u"\n"_s : u"\r\n"_s;
    QString s;
    try {
        // One allocation of the exact size: growing would need half again.
        qsizetype length = 0;
        for (int i = lo; i <= hi; ++i)
            length += vntLines[i].size() + lineEnd.size();
        s.reserve(length);
        for (int i = lo; i <= hi; ++i) {
            s += vntLines[i];
            s += lineEnd;
        }
        s.chop(lineEnd.size());
        // The clipboard hands the text on in UTF-8, as the programs that ask
        // for it take it.
        if (!platform::memoryAvailable(s.size() * 3))
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        s = QString();
        outOfMemory::Report(u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰできませんでした。"_s);
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(s);
}
} // namespace mdlPublic

void LineEditor::txtMain_MouseUp(int Button, int Shift, float X, float Y)
{
    (void)X;
    (void)Y;
    using namespace mdlPublic;
    if (Button != 1 || (Shift & 2) == 0)
        return;
    if (intAnchor < 0) {
        intAnchor = intLine;
        return;
    }
    // The document may have been replaced or shortened since the first click.
    const int last = int(vntLines.size()) - 1;
    if (intAnchor > last)
        intAnchor = last;
    CopyLines(intAnchor, intLine);
    intAnchor = -1;
}
