// The line view: showing a line without counting it as an edit, noticing
// edits (and splitting pasted line breaks into the store), the write-back and
// the line-number label.
#include "core/documentCommands.h"
#include "core/editHistory.h"
#include "core/mdlFunction.h"
#include "editor/lineEditor.h"

#include <QScopedValueRollback>

#include <new>

using namespace Qt::StringLiterals;

namespace {
const QString kCrLf = u"\r\n"_s;
}

using namespace mdlPublic;

void LineEditor::ShowLine(const QString& value)
{
    // Cleared again also when the box refuses the text for want of memory.
    const QScopedValueRollback<Flag> lock(blnLock, kTrue);
    txtMain->setText(value);
}

void LineEditor::WriteBack()
{
    vntLines[intLine] = txtMain->Text();
}

void LineEditor::ShowLineNumber()
{
    lblLine->setText(QString::number(qint64(intLine) + 1));
    FitLineNumber();
}

void LineEditor::ShowSelection(int anchor, int caret)
{
    txtMain->setSelection(anchor, caret);
}

editHistory::Place LineEditor::here() const
{
    return { mdlPublic::intLine, txtMain->selectionAnchor(), txtMain->caretPosition() };
}

void LineEditor::txtMain_Undo(bool redo)
{
    if (redo)
        editHistory::Redo();
    else
        editHistory::Undo();
}

void LineEditor::txtMain_Change()
{
    using namespace mdlPublic;
    if (blnLock != kFalse)
        return;
    const Flag wasChanged = blnChanged;
    blnChanged = kTrue;
    const TextBox::Edit& box = txtMain->lastEdit();
    editHistory::Edit edit;
    edit.line = intLine;
    edit.column = box.from;
    edit.removed = { box.removed };
    edit.inserted = { box.inserted };
    edit.before = { intLine, box.anchorBefore, box.caretBefore };
    edit.typing = box.typed;
    // Without a CR LF the long line is not searched for one, nor put
    // together to be searched.
    const QString t = txtMain->hasCrLf() ? txtMain->Text() : QString();
    const qsizetype first = t.indexOf(kCrLf);
    if (first < 0) {
        edit.after = here();
        if (!m_lineKeyEdit) // else the line key records its edit whole
            editHistory::Record(std::move(edit));
        return;
    }
    // The store ends as the step-by-step split leaves it (piece j at
    // intLine + j), but the pieces after the first go in with one shift of
    // the store: inserting the remainder at every break would copy the paste
    // once per line, and inserting each piece alone shifts the store once per
    // pasted line.
    // Everything that needs memory comes before the store changes: a
    // failure then leaves the store and the changed flag as they were.
    QString head;
    try {
        // The step: the whole line as it was and the lines it became.
        edit.column = 0;
        edit.removed = { t.left(box.from) + box.removed + t.mid(box.from + box.inserted.size()) };
        edit.inserted = t.split(kCrLf);
        LineArray pieces;
        QStringView rest = QStringView(t).mid(first + 2);
        for (qsizetype p = rest.indexOf(kCrLf); p >= 0; p = rest.indexOf(kCrLf)) {
            pieces.append(rest.left(p).toString());
            rest = rest.mid(p + 2);
        }
        pieces.append(rest.toString());
        head = t.left(first);
        mdlFunction::InsertItems(vntLines, std::move(pieces), intLine + 1);
    } catch (const std::bad_alloc&) {
        blnChanged = wasChanged;
        throw;
    }
    vntLines[intLine] = head;
    FitLineNumber();
    {
        const QScopedValueRollback<Flag> lock(blnLock, kTrue);
        txtMain->setText(head);
    }
    edit.after = here();
    if (m_lineKeyEdit)
        m_lineKeySplit = true;
    else
        editHistory::Record(std::move(edit));
}

void LineEditor::txtMain_KeyPress(int& KeyAscii)
{
    if (KeyAscii == 13)
        KeyAscii = 0;
}

void LineEditor::txtMain_OLEDragDrop(const QStringList& files)
{
    documentCommands::Drop(files);
}
