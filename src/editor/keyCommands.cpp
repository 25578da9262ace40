// The KeyDown handler of txtMain: the command table's keys first, then the
// line keys at the edges of the current line, one routine for each; the
// label follows every key.
#include "core/mdlPublic.h"
#include "editor/lineEditor.h"

using namespace Qt::StringLiterals;

namespace {
enum KeyCodes {
    vbKeyBack = 8,
    vbKeyReturn = 13,
    vbKeyLeft = 37,
    vbKeyUp = 38,
    vbKeyRight = 39,
    vbKeyDown = 40,
    vbKeyDelete = 46,
};
constexpr int kCtrlMask = 2;
constexpr float kWidthStep = 100;

// What a line key could not do when it ran out of memory.
QString WhatFailed(int KeyCode)
{
    if (KeyCode == vbKeyReturn)
        return u"行を分けられませんでした。"_s;
    if (KeyCode == vbKeyBack || KeyCode == vbKeyDelete)
        return u"行をつなげられませんでした。"_s;
    return u"行を表示できませんでした。"_s;
}
} // namespace

void LineEditor::txtMain_KeyDown(int& KeyCode, int Shift)
{
    const bool ctrl = (Shift & kCtrlMask) != 0;
    const QString what = WhatFailed(KeyCode);
    // A key that failed is taken: the box's own handling would do no better.
    if (!KeepDocument(what, [&] {
            if (!RunKeyCommand(KeyCode, Shift))
                LineKey(KeyCode, ctrl);
        }))
        KeyCode = 0;
    ShowLineNumber();
}

void LineEditor::LineKey(int& KeyCode, bool ctrl)
{
    if (KeyCode == vbKeyRight) {
        NextLine(KeyCode);
    } else if (KeyCode == vbKeyUp) {
        RowUp(KeyCode, ctrl);
    } else if (KeyCode == vbKeyDown) {
        RowDown(KeyCode, ctrl);
    } else if (KeyCode == vbKeyLeft) {
        PreviousLine(KeyCode);
    } else if (KeyCode == vbKeyReturn) {
        SplitLine();
    } else if (KeyCode == vbKeyBack) {
        JoinBack(KeyCode);
    } else if (KeyCode == vbKeyDelete) {
        JoinForward(KeyCode);
    }
}

// Each line key takes the key (KeyCode = 0) where it acts, so the box's
// own handling of it does not follow.

bool LineEditor::caretAtEnd() const
{
    return txtMain->SelStart() == txtMain->textLength();
}

void LineEditor::Wider()
{
    if (Width() > kWidthStep)
        setWidth(Width() + kWidthStep);
}

void LineEditor::NextLine(int& KeyCode)
{
    using namespace mdlPublic;
    const int last = int(vntLines.size()) - 1;
    if (intLine < last && caretAtEnd()) {
        document.MoveTo(intLine + 1);
        KeyCode = 0;
    }
}

void LineEditor::RowUp(int& KeyCode, bool ctrl)
{
    using namespace mdlPublic;
    TextBox* box = txtMain;
    const int r = CaretRow();
    if ((r == 1 || ctrl) && intLine > 0) {
        KeyCode = 0;
        const int col = CaretColumn();
        if (col >= 0) {
            document.MoveTo(intLine - 1);
            box->setSelStart(col + RowStart(RowCount()));
        }
    }
}

void LineEditor::RowDown(int& KeyCode, bool ctrl)
{
    using namespace mdlPublic;
    const int last = int(vntLines.size()) - 1;
    TextBox* box = txtMain;
    const int r = CaretRow();
    // Only whether a row follows the caret's: a long line's rows after it
    // are not broken for the answer.
    const int n = RowCount(r + 1);
    if ((r == n || ctrl) && intLine < last) {
        KeyCode = 0;
        const int col = CaretColumn();
        if (col >= 0) {
            document.MoveTo(intLine + 1);
            box->setSelStart(col);
        }
    }
}

void LineEditor::Narrower()
{
    if (Width() - txtMain->Left() > kWidthStep)
        setWidth(Width() - kWidthStep);
}

void LineEditor::PreviousLine(int& KeyCode)
{
    using namespace mdlPublic;
    TextBox* box = txtMain;
    if (intLine > 0 && box->SelStart() == 0) {
        document.MoveTo(intLine - 1);
        box->setSelStart(int(document.textLength()));
        KeyCode = 0;
    }
}

// Selected text is not removed by Enter: it goes with the tail.
void LineEditor::SplitLine()
{
    mdlPublic::document.SplitLine(txtMain->SelStart(), here());
}

// The join is made whole and the key stopped: left to the box, a modifier
// changes what its Backspace removes (Ctrl a word of the line above, Alt
// nothing). A selection from the line's start goes first.
void LineEditor::JoinBack(int& KeyCode)
{
    using namespace mdlPublic;
    TextBox* box = txtMain;
    if (box->SelStart() == 0 && intLine > 0) {
        KeyCode = 0;
        document.JoinBack(qAbs(box->selectionAnchor() - box->caretPosition()), here());
    }
}

void LineEditor::JoinForward(int& KeyCode)
{
    using namespace mdlPublic;
    const int last = int(vntLines.size()) - 1;
    if (intLine < last && caretAtEnd()) {
        KeyCode = 0;
        document.JoinForward(here());
    }
}
