// Display rows of the wrapped current line, asked of the edit control.
#include "window/frmMain.h"

int frmMain::RowCount() const { return 1; }
int frmMain::CaretRow() const { return 1; }
int frmMain::RowStart(int row) const { (void)row; return 0; }
int frmMain::CaretColumn() const { return txtMain->SelStart() - RowStart(-1); }
