// The KeyDown handler of txtMain: the command table's keys first, then the
// line keys at the edges of the current line, one routine for each; the
// label follows every key.
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "editor/lineEditor.h"

#include <QScopedValueRollback>

#include <utility>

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
        WriteBack();
        ++intLine;
        ShowLine(vntLines[intLine]);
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
            WriteBack();
            --intLine;
            ShowLine(vntLines[intLine]);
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
            WriteBack();
            ++intLine;
            ShowLine(vntLines[intLine]);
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
        WriteBack();
        --intLine;
        ShowLine(vntLines[intLine]);
        box->setSelStart(int(vntLines[intLine].size()));
        KeyCode = 0;
    }
}

void LineEditor::SplitLine()
{
    using namespace mdlPublic;
    using mdlFunction::InsertItem;
    TextBox* box = txtMain;
    // Selected text is not removed: it goes with the tail.
    const QString text = box->Text();
    const int at = box->SelStart();
    editHistory::Edit edit;
    edit.line = intLine;
    edit.column = at;
    edit.inserted = { QString(), QString() };
    edit.before = here();
    vntLines[intLine] = text.left(at);
    ++intLine;
    InsertItem(vntLines, text.mid(at), intLine);
    ShowLine(vntLines[intLine]);
    // The split bypasses Change, yet it is a change the save question
    // must know of.
    blnChanged = kTrue;
    edit.after = here();
    editHistory::Record(std::move(edit));
}

void LineEditor::JoinBack(int& KeyCode)
{
    using namespace mdlPublic;
    using mdlFunction::RemoveItem;
    TextBox* box = txtMain;
    if (box->SelStart() == 0 && intLine > 0) {
        // The join is made here whole and the key stopped: left to the
        // box, a modifier changes what its Backspace removes (Ctrl a word
        // of the line above, Alt nothing, so the joining blank stayed).
        KeyCode = 0;
        QScopedValueRollback<bool> own(m_lineKeyEdit, true);
        editHistory::Edit edit;
        edit.before = here();
        edit.removed = { QString(), box->SelText() };
        box->setSelText(QString());
        const int p = int(vntLines[intLine - 1].size());
        const QString joined = vntLines[intLine - 1] + box->Text();
        RemoveItem(vntLines, intLine);
        --intLine;
        vntLines[intLine] = joined;
        // Set directly, so that Change sees the edit; joining two empty
        // lines leaves the text as it was, so the flag is set here too.
        box->setText(joined);
        box->setSelStart(p);
        blnChanged = kTrue;
        edit.line = intLine;
        edit.column = p;
        edit.after = here();
        recordLineKey(std::move(edit));
    }
}

// A join whose text Change split again at a CR LF is more than its record
// tells: the history starts afresh from the document as it is.
void LineEditor::recordLineKey(editHistory::Edit edit)
{
    if (std::exchange(m_lineKeySplit, false))
        editHistory::Rebase(here());
    else
        editHistory::Record(std::move(edit));
}

void LineEditor::JoinForward(int& KeyCode)
{
    using namespace mdlPublic;
    using mdlFunction::RemoveItem;
    const int last = int(vntLines.size()) - 1;
    TextBox* box = txtMain;
    if (intLine < last && caretAtEnd()) {
        KeyCode = 0;
        QScopedValueRollback<bool> own(m_lineKeyEdit, true);
        editHistory::Edit edit;
        edit.before = here();
        const int p = int(box->Text().size());
        const QString joined = box->Text() + vntLines[intLine + 1];
        // Out of the store first: a CR LF in the joined text is split by
        // Change into the lines below.
        RemoveItem(vntLines, intLine + 1);
        box->setText(joined);
        box->setSelStart(p);
        // Joining an empty line leaves the text as it was, so Change did
        // not see the line that went.
        blnChanged = kTrue;
        edit.line = intLine;
        edit.column = p;
        edit.removed = { QString(), QString() };
        edit.after = here();
        recordLineKey(std::move(edit));
    }
}
