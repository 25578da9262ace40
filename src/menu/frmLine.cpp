// frmLine: the modal go-to-line dialog.
#include "core/mdlFunction.h"
#include "menu/frmMenu.h"

void frmMenu::mnuMenuLine_Click() {}
