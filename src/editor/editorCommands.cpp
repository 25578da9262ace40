// The editor's part of the command table: Copy all, the width keys, undo and
// redo; and a key that the table holds, run in place of the line keys.
#include "editor/lineEditor.h"
#include "menu/commandTable.h"

namespace {
LineEditor* g_editor = nullptr;
} // namespace

LineEditor::LineEditor()
{
    using commandTable::Id;
    g_editor = this;
    // Through g_editor, so that a handler never reaches an editor that is gone.
    const auto editor = [](void (LineEditor::*routine)()) {
        return [routine](qint16) {
            if (g_editor)
                (g_editor->*routine)();
        };
    };
    commandTable::Bind(Id::Wider, editor(&LineEditor::Wider));
    commandTable::Bind(Id::Narrower, editor(&LineEditor::Narrower));
    commandTable::Bind(Id::Undo, [](qint16) {
        if (g_editor)
            g_editor->txtMain_Undo(false);
    });
    commandTable::Bind(Id::Redo, [](qint16) {
        if (g_editor)
            g_editor->txtMain_Undo(true);
    });
    commandTable::Bind(Id::Copy, [](qint16) { mnuMenuCopy_Click(); });
}

LineEditor::~LineEditor()
{
    if (g_editor == this)
        g_editor = nullptr;
}

void LineEditor::mnuMenuCopy_Click()
{
    const int last = int(mdlPublic::vntLines.size()) - 1;
    mdlPublic::CopyLines(0, last);
}

bool LineEditor::RunKeyCommand(int& KeyCode, int Shift)
{
    const commandTable::Row* row = commandTable::RowForKey(KeyCode, Shift);
    if (!row)
        return false;
    if (row->key.whenShown && !isShown())
        return true;
    commandTable::Run(row->id, row->index);
    if (row->key.takesKey)
        KeyCode = 0;
    return true;
}
