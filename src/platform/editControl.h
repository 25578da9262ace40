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

    // What the queries ask of those, each answerable without breaking the
    // rows beyond the ones it is about or reading the whole text (a box with
    // a long line answers them so); the plain forms work from the above.
    // The row that holds the character at pos.
    virtual int editRowOf(int pos) const;
    // Whether the row counted from 0 exists.
    virtual bool editHasRow(int row) const;
    // Bytes the first pos characters take in CP932.
    virtual qsizetype editBytesBefore(int pos) const;
    // The character at a byte offset of the CP932 form (the end when beyond it).
    virtual int editCharAtByte(qsizetype offset) const;
};

// The number of characters (UTF-16 code units) of text, from its start, whose
// CP932 form reaches `bytes` bytes; a pair of surrogates is never parted.
int charactersInCp932Bytes(QStringView text, qsizetype bytes);

inline constexpr unsigned EM_GETLINECOUNT = 0xBA;
inline constexpr unsigned EM_LINEINDEX = 0xBB;
inline constexpr unsigned EM_LINEFROMCHAR = 0xC9;

// Answers one of the three queries as the edit control does; other messages
// answer 0. lParam is not used.
qintptr SendMessageA(const EditControl* hWnd, unsigned wMsg, qintptr wParam, qintptr lParam);

} // namespace platform
