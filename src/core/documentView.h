// DocumentView: everything the document commands need of the program's view
// and its user. frmMain is the view and installs itself; a test may install
// a small fake instead.
#pragma once

#include "core/textForm.h"

#include <QString>

#include <utility>

class DocumentView {
public:
    virtual ~DocumentView() = default;

    // Puts a line into txtMain without counting it as an edit (the document
    // holds the text; the view shows it).
    virtual void ShowLine(const QString& value) = 0;
    // Shows intLine + 1 in lblLine.
    virtual void ShowLineNumber() = 0;
    // Selects from anchor to caret in the line shown (an undo step's place).
    virtual void ShowSelection(int anchor, int caret)
    {
        Q_UNUSED(anchor);
        Q_UNUSED(caret);
    }

    // A message box of the style values in platform/base/messageBoxStyle.h:
    // the answer (IDYES, IDNO, ...).
    virtual int MessageBox(const QString& text, int style) = 0;
    // The file dialogs: the full path chosen, or "" for Cancel. filter is
    // description/pattern pairs separated by NUL characters. With form, the
    // save dialog also offers the encoding and line ends, starting at *form,
    // and a chosen name sets *form to the choice.
    virtual QString OpenDialog(const QString& filter, const QString& title) = 0;
    virtual QString SaveDialog(
        const QString& defaultName, const QString& filter, const QString& title, TextForm* form = nullptr)
        = 0;

    // The selection's anchor and caret in the line shown.
    virtual std::pair<int, int> Selection() const { return { 0, 0 }; }

    // Text an input method is composing becomes part of the line, as if
    // committed: the write-back reads the line next.
    virtual void CommitComposition() { }

    // strFileName has just changed (mdlPublic::SetFileName).
    virtual void FileNameChanged() { }
    // The changed flag or the file's form may have changed.
    virtual void StateChanged() { }

    // The view the commands reach; null: none, so nothing is shown and every
    // question is cancelled.
    static DocumentView* installed();
    static void install(DocumentView* view);
};
