// The line view: showing a line without counting it as an edit, noticing
// edits (and splitting pasted line breaks into the store), the write-back and
// the line-number label.
#include "core/documentCommands.h"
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

void LineEditor::txtMain_Change()
{
    using namespace mdlPublic;
    if (blnLock != kFalse)
        return;
    const Flag wasChanged = blnChanged;
    blnChanged = kTrue;
    const QString t = txtMain->Text();
    const qsizetype first = t.indexOf(kCrLf);
    if (first < 0)
        return;
    // The store ends as the step-by-step split leaves it (piece j at
    // intLine + j), but the pieces after the first go in with one shift of
    // the store: inserting the remainder at every break would copy the paste
    // once per line, and inserting each piece alone shifts the store once per
    // pasted line.
    // Everything that needs memory comes before the store changes: a
    // failure then leaves the store and the changed flag as they were.
    QString head;
    try {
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
    const QScopedValueRollback<Flag> lock(blnLock, kTrue);
    txtMain->setText(head);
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
