// Display rows of the wrapped current line, asked of the edit control: row
// offsets come in bytes of the CP932 form and are turned into characters.
#include "editor/lineEditor.h"
#include "platform/editControl.h"

using platform::EM_GETLINECOUNT;
using platform::EM_LINEFROMCHAR;
using platform::EM_LINEINDEX;
using platform::SendMessageA;

int LineEditor::RowCount() const
{
    return int(SendMessageA(txtMain->hWnd(), EM_GETLINECOUNT, 0, 0));
}

int LineEditor::RowCount(int atMost) const
{
    // A row at atMost - 1 is known without breaking the rows after it.
    if (atMost > 0 && SendMessageA(txtMain->hWnd(), EM_LINEINDEX, atMost - 1, 0) >= 0)
        return atMost;
    return RowCount();
}

int LineEditor::CaretRow() const
{
    const int r = int(SendMessageA(txtMain->hWnd(), EM_LINEFROMCHAR, -1, 0));
    const qintptr a = SendMessageA(txtMain->hWnd(), EM_LINEINDEX, r, 0);
    const qintptr b = SendMessageA(txtMain->hWnd(), EM_LINEINDEX, -1, 0);
    return a == b ? r + 1 : r;
}

int LineEditor::RowStart(int row) const
{
    if (row == -1)
        row = CaretRow();
    const int i = row - 1;
    const qintptr o = SendMessageA(txtMain->hWnd(), EM_LINEINDEX, i, 0);
    // A row never starts inside a character, so this is converting those
    // bytes back; walking the text keeps it exact also for characters CP932
    // writes as "?".
    return txtMain->editCharAtByte(qMax<qintptr>(0, o));
}

int LineEditor::CaretColumn() const
{
    return txtMain->SelStart() - RowStart(-1);
}
