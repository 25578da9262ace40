// The one-row text box txtMain: a QPlainTextEdit that keeps the contract the
// line editor relies on (text, caret, selection, row queries and its events).
#pragma once

#include "core/gapText.h"
#include "platform/editControl.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The handlers that txtMain's events reach; frmMain implements them.
class TextBoxEvents {
public:
    virtual ~TextBoxEvents() = default;
    virtual void txtMain_Change() = 0;
    virtual void txtMain_KeyDown(int& KeyCode, int Shift) = 0;
    virtual void txtMain_KeyPress(int& KeyAscii) = 0;
    virtual void txtMain_MouseUp(int Button, int Shift, float X, float Y) = 0;
    virtual void txtMain_OLEDragDrop(const QStringList& files) = 0;
    // Ctrl+Z (redo false), Ctrl+Y and Ctrl+Shift+Z (redo true).
    virtual void txtMain_Undo(bool redo) { Q_UNUSED(redo); }
};

class TextBox : public QPlainTextEdit, public platform::EditControl {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    ~TextBox() override;

    void setEvents(TextBoxEvents* events) { m_events = events; }

    // Exactly what was set or typed; setting it puts the caret at 0 with
    // nothing selected.
    QString Text() const { return m_text.whole(); }
    // Its length, without putting it together.
    int textLength() const { return int(m_text.size()); }
    void setText(const QString& text);
    // The same without raising Change: the program showing a line, which a
    // screen reader is told of as the old text going, the new one coming and
    // then the caret where the event placed it (editor/lineAnnouncement.cpp).
    void showText(const QString& text);
    // Caret, or start of the selection, in UTF-16 code units from 0. Setting
    // it removes the selection; beyond the end means the end.
    int SelStart() const;
    void setSelStart(int position);
    QString SelText() const;
    // The selection's two ends in the whole text (the document holds only
    // the window): where it was started, and the caret.
    int selectionAnchor() const;
    int caretPosition() const;
    // Selects from anchor to caret (both bounded by the text), moving the
    // window when they are outside it.
    void setSelection(int anchor, int caret);
    // Replaces the selection ("" deletes it); the caret follows the new text.
    void setSelText(const QString& text);

    // Place and width in twips.
    float Left() const { return m_left; }
    void setLeft(float twips);
    float Width() const { return m_width; }
    void setWidth(float twips);

    QColor ForeColor() const;
    void setForeColor(const QColor& colour);
    QColor BackColor() const;
    void setBackColor(const QColor& colour);

    // The change that Change reports: at from, removed gave way to inserted;
    // the selection before it; typed when made inside the box (keys, an input
    // method, a cut) rather than by an assignment.
    struct Edit {
        int from = 0;
        QString removed;
        QString inserted;
        int anchorBefore = 0;
        int caretBefore = 0;
        bool typed = false;
        // An input method's commit: an undo step of its own.
        bool committed = false;
    };
    const Edit& lastEdit() const { return m_edit; }

    // The handle the row queries are sent to.
    const platform::EditControl* hWnd() const { return this; }

    // True while an input method is composing text in the box.
    bool isComposing() const { return !m_preedit.isEmpty(); }
    // Ends a composition: the box takes it as it stands, and the input
    // method is told to end it.
    void commitComposition();

    // True when the text holds a CR LF (kept as the text changes, so the
    // line view need not search a long line after every key).
    bool hasCrLf() const { return m_crlf > 0; }

    // The part of the text the document holds, [windowStart, windowEnd).
    int windowStart() const { return m_winStart; }
    int windowEnd() const { return m_winEnd; }

    // The text as shown: a LF becomes a block separator (U+2029, its mark is
    // drawn), each other character the document would take as a line break
    // (CR, U+2028, U+2029, NUL and Qt's frame marks) one visible symbol, so
    // positions stay the same.
    static QString displayText(const QString& text);

    // What an input method is told: the shown row's text, caret and anchor.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // platform::EditControl
    QString editText() const override { return m_text.whole(); }
    int editRowCount() const override;
    int editRowStart(int row) const override;
    int editSelectionStart() const override;
    int editCaret() const override;
    int editRowOf(int pos) const override;
    bool editHasRow(int row) const override;
    qsizetype editBytesBefore(int pos) const override;
    int editCharAtByte(qsizetype offset) const override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void replaceRange(int from, int to, const QString& text, int caret);
    void textEdited(int at, int removed, const QString& inserted);
    void countAround(int from, int to, int sign);
    void onContentsChange(int from, int removed, int added);
    void noteTyped(int from, int removed, const QString& inserted);
    void onTextChanged();
    void showCaretRow();
    void fitWrapMode();
    class LayoutDevice;
    void prepareLayout();
    void keepShapes() const;
    const class QTextLayout* blockRows(const class QTextBlock& block) const;
    void ensureRows() const;
    void announceShown(const QString& before);
    void announceCaret();

    // The line's rows, broken outside the document (see TextBox.cpp).
    struct RowKey;
    struct Chunk {
        int next;
        bool complete;
    };
    RowKey rowKey() const;
    bool rowsStale() const;
    void resetRows() const;
    void forgetRows() const;
    Chunk breakChunk(int start, int length, std::vector<int>& out) const;
    int itemStart(int position) const;
    int pieceLength(int start) const;
    void extendRows(int position, int row) const;
    int syncedRowStart(int from, int limit) const;
    void rowsFor(int position) const;
    void rowsBefore(int from) const;
    void rowsFromStart() const;
    void rowsEdited(int at, int removed, int added);
    int rowIndex(int position) const;
    void placeWindow(int anchor, int caret, bool keepColumn, bool rebuild);
    void keepWindow();
    void placePendingWindow();
    void noteSelectionBefore();

    // The window: the caret's neighbourhood of rows, which the document holds.
    int m_winStart = 0;
    int m_winEnd = 0;
    mutable bool m_windowStale = false;
    // The caret of a long change whose window is placed after Change.
    std::optional<int> m_pendingCaret;
    // Row starts of the whole text from m_rowsHead (0, or a row start found
    // without the rows before it, whose number is not known yet), known up
    // to m_rowsEnd.
    mutable std::vector<int> m_rows;
    mutable int m_rowsHead = 0;
    mutable int m_rowsEnd = 0;
    mutable bool m_rowsComplete = false;
    mutable std::unique_ptr<RowKey> m_rowKey;
    // Where Qt's text items began: read forward from the nearest state known
    // before the position asked, kept every so many characters (in order)
    // and at the position asked last.
    struct ItemState {
        int position = 0;
        int run = 0;
        int script = QChar::Script_Common;
    };
    mutable std::vector<ItemState> m_items;
    mutable ItemState m_lastItem;
    struct ByteMark {
        int position;
        qsizetype bytes; // in CP932, before the position
    };
    mutable std::vector<ByteMark> m_byteMarks;
    void extendByteMarks(int position) const;
    qsizetype m_crlf = 0; // CR LF pairs in the text
    qsizetype m_longRuns = 0; // words too long to look for a boundary in

    std::unique_ptr<LayoutDevice> m_layoutDevice;
    TextBoxEvents* m_events = nullptr;
    float m_left = 0;
    float m_width = 0;
    GapText m_text; // what the box gives back
    QString m_display; // what the document holds (the window shown)
    QString m_commit; // an input method's commit, as committed
    QString m_preedit;
    QString m_takenComposition; // taken by the box, not yet dropped by the input method
    int m_preeditCursor = 0; // the composition's cursor, within it
    bool m_committing = false; // an input method's commit is going in
    Edit m_edit; // what Change reports
    int m_anchorBefore = 0; // the selection as an event found it
    int m_caretBefore = 0;
    int m_ownEdit = 0; // the box itself is changing the document
    bool m_normalize = false; // a break reached the document unmapped
    bool m_dirty = false; // the text changed since Change was last raised
    bool m_scrolling = false;
    bool m_announceCaret = false; // a shown line's caret is still to be told
    mutable bool m_rowsKnown = false; // every block is laid out
    mutable bool m_layingOut = false;
};
