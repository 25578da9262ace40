// The line view: showing a line without counting it as an edit, noticing
// edits (and splitting pasted line breaks into the store), the write-back and
// the line-number label.
#include "core/mdlFunction.h"
#include "window/frmMain.h"

using namespace Qt::StringLiterals;

namespace {
const QString kCrLf = u"\r\n"_s;
}

namespace mdlPublic {

void ShowLine(const QString& value)
{
    blnLock = kTrue;
    frmMain::instance()->txtMain->setText(value);
    blnLock = kFalse;
}

void WriteBack()
{
    vntLines[intLine] = frmMain::instance()->txtMain->Text();
}

void ShowLineNumber()
{
    frmMain::instance()->lblLine->setText(QString::number(qint64(intLine) + 1));
    frmMain::instance()->FitLineNumber();
}

} // namespace mdlPublic

void frmMain::txtMain_Change()
{
    using namespace mdlPublic;
    if (blnLock != kFalse)
        return;
    blnChanged = kTrue;
    if (!txtMain->hasCrLf())
        return;
    const QString t = txtMain->Text();
    const qsizetype first = t.indexOf(kCrLf);
    if (first < 0)
        return;
    // The store ends as the step-by-step split leaves it (piece j at
    // intLine + j), but the pieces after the first go in with one shift of
    // the store: inserting the remainder at every break would copy the paste
    // once per line, and inserting each piece alone shifts the store once per
    // pasted line.
    LineArray pieces;
    QStringView rest = QStringView(t).mid(first + 2);
    for (qsizetype p = rest.indexOf(kCrLf); p >= 0; p = rest.indexOf(kCrLf)) {
        pieces.append(rest.left(p).toString());
        rest = rest.mid(p + 2);
    }
    pieces.append(rest.toString());
    mdlFunction::InsertItems(vntLines, std::move(pieces), intLine + 1);
    vntLines[intLine] = t.left(first);
    FitLineNumber();
    blnLock = kTrue;
    txtMain->setText(t.left(first));
    blnLock = kFalse;
}

void frmMain::txtMain_KeyPress(int& KeyAscii)
{
    if (KeyAscii == 13)
        KeyAscii = 0;
}
