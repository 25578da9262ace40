// The KeyDown handler of txtMain: line keys at the edges of the current line
// and the shortcut keys, tested in one sequence.
#include "core/mdlFunction.h"
#include "window/frmMain.h"

void frmMain::txtMain_KeyDown(int& KeyCode, int Shift)
{
    (void)KeyCode;
    (void)Shift;
    mdlPublic::ShowLineNumber();
}
