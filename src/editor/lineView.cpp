// The line view: showing a line without counting it as an edit, handing
// the box's edits to the document, and the line-number label.
#include "core/documentCommands.h"
#include "editor/lineEditor.h"

using namespace mdlPublic;
using namespace Qt::StringLiterals;

void LineEditor::ShowLine(const QString& value)
{
    // Shown, not typed: the box raises no Change for it.
    txtMain->showText(value);
}

void LineEditor::ShowLineNumber()
{
    const QString number = QString::number(qint64(intLine) + 1);
    lblLine->setText(number);
    // What a screen reader says of the box, and of the label that labels it:
    // the line the box holds.
    const QString name = u"行 "_s + number;
    txtMain->setAccessibleName(name);
    lblLine->setAccessibleName(name);
    FitLineNumber();
}

void LineEditor::ShowSelection(int anchor, int caret)
{
    txtMain->setSelection(anchor, caret);
}

std::pair<int, int> LineEditor::Selection() const
{
    return { txtMain->selectionAnchor(), txtMain->caretPosition() };
}

void LineEditor::CommitComposition()
{
    txtMain->commitComposition();
}

editHistory::Place LineEditor::here() const
{
    const auto [anchor, caret] = Selection();
    return { mdlPublic::intLine, anchor, caret };
}

void LineEditor::txtMain_Undo(bool redo)
{
    if (redo)
        document.Redo();
    else
        document.Undo();
}

// Every Change is the user's edit (the program shows lines without one): the
// document takes it, and splits a line break that came with it into lines.
void LineEditor::txtMain_Change()
{
    const TextBox::Edit& box = txtMain->lastEdit();
    const editHistory::Place before { intLine, box.anchorBefore, box.caretBefore };
    // An input method's commit is a step of its own, as a paste is.
    const bool typing = box.typed && !box.committed;
    if (document.ReplaceInLine(box.from, box.removed, box.inserted, before, here(), typing))
        FitLineNumber();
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
