/*
 * Answers edit-control messages from a text box's display rows, turning character positions into
 * CP932 byte offsets and back. SendMessageA picks the query and calls the box's virtual methods.
 * The versions here work from the text, row count and row starts the box supplies, and treat a row
 * count of 0 as 1.
 */
#include "platform/editControl.h"

#include "platform/base/cp932.h"

#include <climits>

namespace platform {

// The display row that holds the character at pos: the last row starting at
// or before it. Rows start in order, so a long line's hundreds of rows are
// searched, not walked.
int EditControl::editRowOf(int pos) const
{
    int low = 0;
    int high = qMax(1, editRowCount()) - 1;
    while (low < high) {
        // Rounded up so that the search ends: with low 0 and high 1, mid is 1; a mid of 0 could
        // leave low unchanged for ever.
        const int mid = low + (high - low + 1) / 2;
        if (editRowStart(mid) <= pos)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

bool EditControl::editHasRow(int row) const
{
    return row >= 0 && row < qMax(1, editRowCount());
}

qsizetype EditControl::editBytesBefore(int pos) const
{
    const QString text = editText();
    return cp932Length(QStringView(text).left(qBound(0, pos, int(text.size()))));
}

int EditControl::editCharAtByte(qsizetype offset) const
{
    return charactersInCp932Bytes(editText(), offset);
}

int charactersInCp932Bytes(QStringView text, qsizetype bytes)
{
    qsizetype taken = 0;
    int i = 0;
    // An offset inside a double-byte character takes in the whole of it: in "あa" offsets 1 and 2
    // both give 1, and 3 gives 2.
    while (i < text.size() && taken < bytes) {
        const int units
            = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        taken += cp932Length(text.mid(i, units));
        i += units;
    }
    return i;
}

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
            return box.editRowOf(box.editSelectionStart());
        return box.editRowOf(box.editCharAtByte(wParam));
    case EM_LINEINDEX: {
        // Here -1 means the caret's row, while EM_LINEFROMCHAR takes the selection's start; the
        // range is checked before the cast to int.
        const qintptr row = wParam == -1 ? box.editRowOf(box.editCaret()) : wParam;
        if (row < 0 || row > INT_MAX || !box.editHasRow(int(row)))
            return -1;
        return box.editBytesBefore(box.editRowStart(int(row)));
    }
    default:
        return 0;
    }
}

} // namespace platform
