// A line key that runs out of memory: the lines around the current one, the
// current line, the box's text and caret and the changed flag go back to
// what they were, and the user is told what could not be done.
#include "core/mdlFunction.h"
#include "core/outOfMemory.h"
#include "editor/lineEditor.h"

#include <QScopeGuard>

#include <new>
#include <optional>

using namespace mdlPublic;

namespace {

// A line key changes at most the current line and its two neighbours, and
// the number of lines by one: that much is kept, never the whole store.
struct Around {
    int line = 0;
    qsizetype count = 0;
    QString lines[3];
    std::optional<QString> text; // set when the key changed the box's text
    int anchor = 0;
    int position = 0;
    Flag changed = kFalse;
};

} // namespace

bool LineEditor::KeepDocument(const QString& what, const std::function<void()>& edit)
{
    Around was;
    was.line = intLine;
    was.count = vntLines.size();
    for (int i = 0; i < 3; ++i) {
        const int at = intLine - 1 + i;
        if (at >= 0 && at < vntLines.size())
            was.lines[i] = vntLines[at];
    }
    std::optional<QString>* const outer = txtMain->keptTextBefore();
    txtMain->keepTextBefore(&was.text);
    const auto restore = qScopeGuard([&] {
        txtMain->keepTextBefore(outer);
        if (outer && !*outer && was.text)
            *outer = was.text;
    });
    was.anchor = txtMain->selectionAnchor();
    was.position = txtMain->caretPosition();
    was.changed = blnChanged;
    try {
        edit();
        return true;
    } catch (const std::bad_alloc&) {
    }
    try {
        // Taking a line out or putting one back into a store that had it
        // needs no more memory than the store held before.
        if (vntLines.size() == was.count + 1)
            vntLines.removeAt(was.line + 1);
        else if (vntLines.size() == was.count - 1)
            vntLines.insert(was.line, QString());
        if (vntLines.size() != was.count)
            throw std::bad_alloc();
        for (int i = 0; i < 3; ++i) {
            const int at = was.line - 1 + i;
            if (at >= 0 && at < vntLines.size())
                vntLines[at] = was.lines[i];
        }
        intLine = was.line;
        txtMain->keepTextBefore(outer);
        if (was.text && txtMain->Text() != *was.text)
            ShowLine(*was.text);
        txtMain->setSelection(was.anchor, was.position);
        blnChanged = was.changed;
    } catch (const std::bad_alloc&) {
        outOfMemory::DocumentTorn();
        throw;
    }
    outOfMemory::Report(what);
    return false;
}
