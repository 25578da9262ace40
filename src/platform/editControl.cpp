#include "platform/editControl.h"

#include "platform/base/cp932.h"

namespace platform {

namespace {

// The display row that holds the character at pos: the last row starting at
// or before it. Rows start in order, so a long line's hundreds of rows are
// searched, not walked.
int rowOf(const EditControl& box, int pos)
{
    int low = 0;
    int high = qMax(1, box.editRowCount()) - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (box.editRowStart(mid) <= pos)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

qsizetype bytesBefore(const QString& text, int pos)
{
    return cp932Length(QStringView(text).left(qBound(0, pos, int(text.size()))));
}

// The character at a byte offset of the CP932 form (the end when beyond it).
int charAtByte(const QString& text, qsizetype offset)
{
    qsizetype bytes = 0;
    int i = 0;
    while (i < text.size() && bytes < offset) {
        const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        bytes += cp932Length(QStringView(text).mid(i, units));
        i += units;
    }
    return i;
}

} // namespace

qintptr SendMessageA(const EditControl* hWnd, unsigned wMsg, qintptr wParam, qintptr lParam)
{
    (void)lParam;
    if (!hWnd)
        return 0;
    const EditControl& box = *hWnd;
    switch (wMsg) {
    case EM_GETLINECOUNT:
        return qMax(1, box.editRowCount());
    case EM_LINEFROMCHAR:
        if (wParam == -1)
            return rowOf(box, box.editSelectionStart());
        return rowOf(box, charAtByte(box.editText(), wParam));
    case EM_LINEINDEX: {
        const qintptr row = wParam == -1 ? rowOf(box, box.editCaret()) : wParam;
        if (row < 0 || row >= box.editRowCount())
            return -1;
        return bytesBefore(box.editText(), box.editRowStart(int(row)));
    }
    default:
        return 0;
    }
}

} // namespace platform
