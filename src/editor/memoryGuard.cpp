// A line key that runs out of memory: the document's primitives leave it as
// it was, so the box shows the document's line again with the caret where it
// was, and the user is told what could not be done.
#include "core/outOfMemory.h"
#include "editor/lineEditor.h"

#include <new>

using namespace mdlPublic;

bool LineEditor::KeepDocument(const QString& what, const std::function<void()>& edit)
{
    const int line = intLine;
    const int anchor = txtMain->selectionAnchor();
    const int position = txtMain->caretPosition();
    try {
        edit();
        return true;
    } catch (const std::bad_alloc&) {
    }
    try {
        // The box may hold a line the key was showing; the document's own
        // line fitted in it before the key.
        if (txtMain->Text() != document.text())
            txtMain->showText(document.text());
        if (intLine == line)
            txtMain->setSelection(anchor, position);
    } catch (const std::bad_alloc&) {
        outOfMemory::DocumentTorn();
        throw;
    }
    outOfMemory::Report(what);
    return false;
}
