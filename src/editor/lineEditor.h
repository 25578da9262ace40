// LineEditor: txtMain and lblLine with the handlers of txtMain's events, the
// row geometry of the current line and the document's line view. frmMain is
// the one line editor; it gives what the keys need of the window.
#pragma once

#include "core/documentView.h"
#include "core/edit.h"
#include "core/mdlPublic.h"
#include "editor/Label.h"
#include "editor/TextBox.h"

#include <QStringList>

#include <functional>

class LineEditor : public TextBoxEvents, public DocumentView {
public:
    // The last one made runs the editor's commands of the table
    // (editor/editorCommands.cpp).
    LineEditor();
    ~LineEditor() override;

    TextBox* txtMain = nullptr;
    Label* lblLine = nullptr;

    // DocumentView: the line view (editor/lineView.cpp).
    void ShowLine(const QString& value) override;
    void ShowLineNumber() override;
    void ShowSelection(int anchor, int caret) override;
    std::pair<int, int> Selection() const override;
    void CommitComposition() override;

    // Text box handlers (editor/).
    void txtMain_Change() override; // editor/lineView.cpp
    void txtMain_KeyDown(int& KeyCode, int Shift) override; // editor/keyCommands.cpp
    void txtMain_KeyPress(int& KeyAscii) override; // editor/lineView.cpp
    void txtMain_MouseUp(int Button, int Shift, float X, float Y) override; // editor/lineCopy.cpp
    void txtMain_OLEDragDrop(const QStringList& files) override; // editor/lineView.cpp
    void txtMain_Undo(bool redo) override; // editor/lineView.cpp

    // Row geometry of the current text (editor/rowGeometry.cpp).
    int RowCount() const;
    // The same, counted no further than atMost (which it then returns).
    int RowCount(int atMost) const;
    int CaretRow() const;
    int RowStart(int row) const;
    int CaretColumn() const;

    // The window's width in twips, which Ctrl+Right and Ctrl+Left change.
    virtual float Width() const = 0;
    virtual void setWidth(float twips) = 0;
    // Makes room for the number of the document's last line in lblLine.
    virtual void FitLineNumber() = 0;

    // Runs a line key; when it runs out of memory (the document is then as it
    // was), the box shows the document's line with the caret where it was,
    // the user is told what could not be done, and the result is false
    // (editor/memoryGuard.cpp).
    bool KeepDocument(const QString& what, const std::function<void()>& edit);

    // The Click event of the menu's Copy all (editor/editorCommands.cpp).
    static void mnuMenuCopy_Click();

protected:
    // Whether the window is shown: Escape hides only a shown one.
    virtual bool isShown() const = 0;

private:
    // The line keys of txtMain_KeyDown (editor/keyCommands.cpp): each sets
    // KeyCode to 0 where it takes the key.
    void LineKey(int& KeyCode, bool ctrl);
    // Runs the command table's row of the key, if it has one; true when it
    // has (editor/editorCommands.cpp).
    bool RunKeyCommand(int& KeyCode, int Shift);
    // Ctrl+Right and Ctrl+Left, the table's rows.
    void Wider();
    void NextLine(int& KeyCode);
    void RowUp(int& KeyCode, bool ctrl);
    void RowDown(int& KeyCode, bool ctrl);
    void Narrower();
    void PreviousLine(int& KeyCode);
    void SplitLine();
    void JoinBack(int& KeyCode);
    void JoinForward(int& KeyCode);
    bool caretAtEnd() const;
    // The caret's place in the document now.
    editHistory::Place here() const;
};

namespace mdlPublic {
// Copies lines first..second to the clipboard (editor/lineCopy.cpp).
void CopyLines(const int& first, const int& second);
} // namespace mdlPublic
