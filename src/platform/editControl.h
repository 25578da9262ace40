// The edit-control row queries the row geometry sends to the text box
// (EM_GETLINECOUNT, EM_LINEFROMCHAR, EM_LINEINDEX), with offsets in bytes of
// the text's CP932 form, answered from the box's display rows.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// What the row queries need of a text box. txtMain answers from its real text
// layout; a test may script the rows instead.
class EditControl {
public:
    virtual ~EditControl() = default;
    // The text as the box gives it back.
    virtual QString editText() const = 0;
    // Number of display rows, at least 1.
    virtual int editRowCount() const = 0;
    // First character (UTF-16 code unit) of a display row counted from 0.
    virtual int editRowStart(int row) const = 0;
    // Start of the selection, and the caret (the moving end of the selection).
    virtual int editSelectionStart() const = 0;
    virtual int editCaret() const = 0;
};

inline constexpr unsigned EM_GETLINECOUNT = 0xBA;
inline constexpr unsigned EM_LINEINDEX = 0xBB;
inline constexpr unsigned EM_LINEFROMCHAR = 0xC9;

// Answers one of the three queries as the edit control does; other messages
// answer 0. lParam is not used.
qintptr SendMessageA(const EditControl* hWnd, unsigned wMsg, qintptr wParam, qintptr lParam);

} // namespace platform
