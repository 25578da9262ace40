#include "editor/TextBox.h"

#include "editor/textBoxMaps.h"

#include "core/outOfMemory.h"
#include "platform/base/cp932.h"
#include "platform/memory.h"
#include "platform/twips.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QUrl>

#include <QtMath>

#include <new>
#include <set>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

bool isEnterKey(const QKeyEvent& e)
{
    return e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
}

QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Qt looks for a word boundary from each row's start to the end of the
// word, so a long word without one costs its length for every row it wraps
// into; past this length the box wraps anywhere, which such a word does anyway.
constexpr int kLongestWord = 500;

// Qt's layout of a line, which does not survive running out of memory, needs
// up to about this much per UTF-16 unit (glyphs, their advances and offsets,
// the script items, the copies of the text: 50 to 60 bytes measured); a
// longer text is given to it only when that much can be had.
constexpr qsizetype kLayoutBytesPerUnit = 64;
constexpr qsizetype kAskMemoryFrom = 1 << 16;

// Blanks, and the CJK characters, which break between any two: a word ends
// before or after them (judged on what the document shows).
inline bool endsWord(QChar c)
{
    const char16_t u = c.unicode();
    // The CJK characters, and the commonest blanks, without the mapping (no
    // character from U+2E80 on is shown as one below it).
    if (u >= 0x2E80 || u == u' ')
        return true;
    const char16_t s = textBoxMaps::shownAs(u);
    return s >= 0x2E80 || QChar(s).isSpace();
}

// The words of more than kLongestWord characters among those with a
// character in [from - 1, to]: an edit's range and its two neighbours. A word
// is scanned no further than needed to know it is too long, so a key in a
// word of millions of characters looks at a thousand of them.
template <class Text> qsizetype longWordsAround(const Text& text, int from, int to)
{
    const int n = int(text.size());
    const int stop = qMin(n, to + 1);
    qsizetype count = 0;
    int i = qMax(0, from - 1);
    while (i < stop) {
        if (endsWord(text.at(i))) {
            ++i;
            continue;
        }
        int start = i;
        while (start > 0 && i - start <= kLongestWord && !endsWord(text.at(start - 1)))
            --start;
        int end = i;
        while (end < n && !endsWord(text.at(end)) && (end < stop || end - start <= kLongestWord))
            ++end;
        if (end - start > kLongestWord)
            ++count;
        i = end;
    }
    return count;
}

// The CR LF pairs that have a character in [from, to) or join it to its
// neighbours.
template <class Text> qsizetype crLfAround(const Text& text, int from, int to)
{
    qsizetype count = 0;
    const int end = qMin(qMax(from, to), int(text.size()) - 1);
    for (int i = qMax(0, from - 1); i < end; ++i) {
        if (text.at(i) == u'\r' && text.at(i + 1) == u'\n')
            ++count;
    }
    return count;
}

// The first of the states kept in position order that lies after p.
template <class State> auto firstAfter(std::vector<State>& states, int p)
{
    return std::upper_bound(
        states.begin(), states.end(), p, [](int q, const State& known) { return q < known.position; });
}

qsizetype crLfCount(const QString& text)
{
    qsizetype count = 0;
    const qsizetype last = text.size() - 1;
    for (qsizetype i = text.indexOf(u'\r'); i >= 0 && i < last; i = text.indexOf(u'\r', i + 1)) {
        if (text.at(i + 1) == u'\n')
            ++count;
    }
    return count;
}

// Rows outside the document are broken by laying the line out in pieces
// from a known row start. A row is taken from a piece only when the piece
// runs on far enough after it that the cut cannot have changed it: Qt decides
// a row from its characters, the word that did not fit (the one the next row
// starts with: at most kLongestWord long, else the box wraps anywhere) and
// kContext characters after that.
constexpr int kContext = 100;
// Characters laid out at a time when more rows are needed.
constexpr int kChunk = 2048;
// After an edit: the rows around it, and the rows after it only as far as
// kEditReach beyond the edit and the window (the rest is broken when asked).
constexpr int kEditChunk = 384;
constexpr int kEditReach = 384;
// An edit inserting more than this leaves its rows to be broken when asked.
constexpr int kEditLong = 4 * kChunk;
// The window is placed more than kSyncFrom characters beyond the rows known
// (the caret at the join of two long lines): the rows there are broken
// from a row start found near it (syncedRowStart, from kSyncBack before it,
// met at least kSyncRoom before it, in pieces of kSyncPiece), and the rows
// before only when a row's number is asked. Where the rows from different
// places have not met after kSyncLayouts pieces more than there are places
// (text of one width throughout, where they never do), the rows are broken
// from the known ones after all.
constexpr int kSyncFrom = 8 * kChunk;
constexpr int kSyncBack = 4 * kChunk;
constexpr int kSyncRoom = kChunk / 2;
constexpr int kSyncLayouts = 32;
constexpr int kSyncPiece = 256;

// The window the document holds: at least kWindowRows rows and kWindowChars
// characters each side of the caret (or selection), at most kWindowRowsMax
// rows; it moves when the caret comes within kEdgeRows rows or kEdgeChars
// characters of an end that is not the text's. A word jump or word delete
// stops at the window's end, which is at least kEdgeChars away.
constexpr int kWindowRows = 8;
constexpr int kWindowRowsMax = 64;
constexpr int kWindowChars = 320;
constexpr int kEdgeRows = 4;
constexpr int kEdgeChars = 100;

} // namespace

// The text layout asks its paint device for the resolution once for every
// run of one script in the line (thousands in a Japanese line), and a widget
// looks its screen up for each answer. This device gives the viewport's
// figures as read before each event the box handles and each own edit.
class TextBox::LayoutDevice : public QPaintDevice {
public:
    explicit LayoutDevice(const QWidget* source)
        : m_source(source)
    {
        refresh();
    }

    void refresh()
    {
        m_logicalX = m_source->logicalDpiX();
        m_logicalY = m_source->logicalDpiY();
        m_physicalX = m_source->physicalDpiX();
        m_physicalY = m_source->physicalDpiY();
        m_ratio = m_source->devicePixelRatioF();
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
            return m_logicalX;
        case PdmDpiY:
            return m_logicalY;
        case PdmPhysicalDpiX:
            return m_physicalX;
        case PdmPhysicalDpiY:
            return m_physicalY;
        case PdmDevicePixelRatio:
            return qRound(m_ratio);
        case PdmDevicePixelRatioScaled:
            return qRound(m_ratio * devicePixelRatioFScale());
        case PdmWidth:
            return m_source->width();
        case PdmHeight:
            return m_source->height();
        case PdmWidthMM:
            return m_source->widthMM();
        case PdmHeightMM:
            return m_source->heightMM();
        case PdmNumColors:
            return m_source->colorCount();
        case PdmDepth:
            return m_source->depth();
        }
        return 0;
    }

private:
    const QWidget* m_source;
    int m_logicalX = 0;
    int m_logicalY = 0;
    int m_physicalX = 0;
    int m_physicalY = 0;
    qreal m_ratio = 1;
};

QString TextBox::displayText(const QString& text)
{
    return textBoxMaps::displayText(text);
}

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_layoutDevice(std::make_unique<LayoutDevice>(viewport()))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Drops reach the viewport; the box takes them there (files only).
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    prepareLayout();
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
    // Rows taken away: relaid out on demand (ensureRows).
    QAbstractTextDocumentLayout* rows = document()->documentLayout();
    const auto rowsTaken = [this] {
        if (!m_layingOut)
            m_rowsKnown = false;
    };
    connect(rows, &QAbstractTextDocumentLayout::update, this, rowsTaken);
    connect(rows, &QAbstractTextDocumentLayout::documentSizeChanged, this, rowsTaken);
    connect(this, &QPlainTextEdit::textChanged, this, &TextBox::onTextChanged);
    // Qt repaints only the changed text; the LF marks painted behind their
    // blocks move with any edit, and the box is one row: repaint it all.
    connect(document(), &QTextDocument::contentsChange, viewport(), [this] {
        if (document()->blockCount() > 1)
            viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextBox::showCaretRow);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextBox::showCaretRow);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TextBox::showCaretRow);
}

TextBox::~TextBox()
{
    document()->documentLayout()->setPaintDevice(viewport());
}

// Before anything that may lay the line out again.
void TextBox::prepareLayout()
{
    m_layoutDevice->refresh();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    if (layout->paintDevice() != m_layoutDevice.get())
        layout->setPaintDevice(m_layoutDevice.get());
    keepShapes();
}

bool TextBox::event(QEvent* event)
{
    placePendingWindow();
    prepareLayout();
    // The selection before whatever edit this event makes.
    if (!m_dirty && !m_ownEdit)
        noteSelectionBefore();
    const bool done = QPlainTextEdit::event(event);
    if (event->type() != QEvent::Paint)
        keepWindow();
    return done;
}

bool TextBox::viewportEvent(QEvent* event)
{
    placePendingWindow();
    return QPlainTextEdit::viewportEvent(event);
}

void TextBox::setText(const QString& text)
{
    replaceRange(0, int(m_text.size()), text, 0);
}

void TextBox::showText(const QString& text)
{
    const bool tell = QAccessible::isActive();
    const QString before = tell ? document()->toPlainText() : QString();
    {
        QScopedValueRollback<TextBoxEvents*> quiet(m_events, nullptr);
        setText(text);
    }
    if (tell)
        announceShown(before);
}

int TextBox::SelStart() const
{
    if (m_pendingCaret)
        return *m_pendingCaret;
    return m_winStart + textCursor().selectionStart();
}

void TextBox::setSelStart(int position)
{
    setSelection(position, position);
}

int TextBox::selectionAnchor() const
{
    if (m_pendingCaret)
        return *m_pendingCaret;
    return m_winStart + textCursor().anchor();
}

int TextBox::caretPosition() const
{
    if (m_pendingCaret)
        return *m_pendingCaret;
    return m_winStart + textCursor().position();
}

void TextBox::setSelection(int anchor, int caret)
{
    anchor = qBound(0, anchor, int(m_text.size()));
    caret = qBound(0, caret, int(m_text.size()));
    if (m_pendingCaret) {
        m_pendingCaret.reset();
        QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
        placeWindow(anchor, caret, false, true);
        return;
    }
    if (qMin(anchor, caret) < m_winStart || qMax(anchor, caret) > m_winEnd) {
        placeWindow(anchor, caret, false, false);
        return;
    }
    QTextCursor c = textCursor();
    c.setPosition(anchor - m_winStart);
    c.setPosition(caret - m_winStart, QTextCursor::KeepAnchor);
    setTextCursor(c);
    keepWindow();
}

QString TextBox::SelText() const
{
    if (m_pendingCaret)
        return QString();
    const QTextCursor c = textCursor();
    return m_text.mid(m_winStart + c.selectionStart(), c.selectionEnd() - c.selectionStart());
}

void TextBox::setSelText(const QString& text)
{
    const QTextCursor c = textCursor();
    const int from = m_winStart + c.selectionStart();
    replaceRange(from, m_winStart + c.selectionEnd(), text, int(from + text.size()));
}

// The box's own change of the document: the text is known, so it is not read
// back from the display. Change is raised once, after the caret is placed.
// The document then shows the window around the caret: a paste of
// thousands of lines is laid out only there.
void TextBox::replaceRange(int from, int to, const QString& text, int caret)
{
    // Refused before anything changes, so the box keeps its text.
    const qsizetype size = m_text.size() - (to - from) + text.size();
    if (size > kAskMemoryFrom && size > m_text.size() && !platform::memoryAvailable(size * kLayoutBytesPerUnit))
        throw std::bad_alloc();
    if (m_text.view(from, to - from) != text)
        m_edit = Edit { from, m_text.mid(from, to - from), text, selectionAnchor(), caretPosition(), false };
    // This change places the window itself.
    m_pendingCaret.reset();
    prepareLayout();
    bool changed = false;
    {
        QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
        if (from == 0 && to == m_text.size()) {
            changed = text != m_text.whole();
            m_text.assign(text);
            m_items.clear();
            m_lastItem = {};
            m_byteMarks.clear();
            m_crlf = crLfCount(text);
            m_longRuns = longWordsAround(text, 0, int(text.size()));
            resetRows();
        } else {
            changed = m_text.view(from, to - from) != text;
            textEdited(from, to - from, text);
        }
        // A long piece is broken into rows only once Change has had it: the
        // line view takes a pasted text with line breaks away at once.
        if (changed && m_events && text.size() > kEditLong)
            m_pendingCaret = caret;
        else
            placeWindow(caret, caret, false, true);
    }
    if (changed && m_events) {
        m_events->txtMain_Change();
        placePendingWindow();
    }
    noteSelectionBefore();
}

// The selection an edit to come will report as before it.
void TextBox::noteSelectionBefore()
{
    m_anchorBefore = selectionAnchor();
    m_caretBefore = caretPosition();
}

void TextBox::placePendingWindow()
{
    if (!m_pendingCaret)
        return;
    const int caret = *m_pendingCaret;
    m_pendingCaret.reset();
    QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
    placeWindow(caret, caret, false, true);
}

// Every change of the text passes here: the counts and the rows follow it.
void TextBox::textEdited(int at, int removed, const QString& inserted)
{
    // States read after the edit no longer hold.
    m_items.erase(firstAfter(m_items, at), m_items.end());
    if (m_lastItem.position > at)
        m_lastItem = {};
    m_byteMarks.erase(firstAfter(m_byteMarks, at), m_byteMarks.end());
    countAround(at, at + removed, -1);
    m_text.replace(at, removed, inserted);
    countAround(at, at + int(inserted.size()), 1);
    rowsEdited(at, removed, int(inserted.size()));
}

void TextBox::countAround(int from, int to, int sign)
{
    m_crlf += sign * crLfAround(m_text, from, to);
    m_longRuns += sign * longWordsAround(m_text, from, to);
}

// An edit made inside the document (typing, deleting, cutting, an input
// method): the new characters are what was typed.
void TextBox::onContentsChange(int from, int removed, int added)
{
    if (m_ownEdit)
        return;
    const int oldLen = int(m_display.size());
    const int newLen = document()->characterCount() - 1;
    // The reported range may count the document's final paragraph mark; it
    // never misses a changed character, so where it fits the lengths only
    // that range is read (a key in a long line copies no more than its edit).
    int rem = qMin(removed, oldLen - from);
    int add = newLen - oldLen + rem;
    QString piece;
    if (from >= 0 && from <= oldLen && rem >= 0 && add >= 0 && add <= added + 1 && from + add <= newLen) {
        if (add > 0) {
            QTextCursor range(document());
            range.setPosition(from);
            range.setPosition(from + add, QTextCursor::KeepAnchor);
            piece = range.selectedText();
        }
    } else {
        const QString now = document()->toRawText();
        from = 0;
        while (from < oldLen && from < newLen && now.at(from) == m_display.at(from))
            ++from;
        int tail = 0;
        while (tail < oldLen - from && tail < newLen - from
            && now.at(newLen - 1 - tail) == m_display.at(oldLen - 1 - tail))
            ++tail;
        rem = oldLen - from - tail;
        add = newLen - from - tail;
        piece = now.mid(from, add);
    }
    if (piece.size() != add) {
        // Not what the lengths say: take the whole document again.
        piece = document()->toRawText();
        from = 0;
        rem = oldLen;
        add = int(piece.size());
    }
    // Characters the same at both ends of the range did not change.
    int lead = 0;
    while (rem > 0 && add > 0 && piece.at(lead) == m_display.at(from)) {
        ++lead;
        ++from;
        --rem;
        --add;
    }
    while (rem > 0 && add > 0 && piece.at(lead + add - 1) == m_display.at(from + rem - 1)) {
        --rem;
        --add;
    }
    const QString shown = piece.mid(lead, add);
    QString inserted = shown;
    textBoxMaps::toRealText(inserted);
    if (!m_commit.isNull() && displayText(m_commit) == shown) {
        inserted = m_commit;
    } else {
        // A character shown the same before and after (a format change) keeps
        // the text's character behind the symbol.
        if (rem == add) {
            for (int i = 0; i < add; ++i) {
                if (m_display.at(from + i) == shown.at(i))
                    inserted[i] = m_text.at(m_winStart + from + i);
            }
        }
        if (displayText(inserted) != shown)
            m_normalize = true;
    }
    if (rem == 0 && add == 0)
        return;
    m_display.replace(from, rem, shown);
    m_winEnd += add - rem;
    if (m_text.view(m_winStart + from, rem) == inserted)
        return;
    noteTyped(m_winStart + from, rem, inserted);
    textEdited(m_winStart + from, rem, inserted);
    m_dirty = true;
}

// The edit Change will report, before m_text takes the change; several
// changes before one Change (an input method's replacement) become one.
void TextBox::noteTyped(int from, int removed, const QString& inserted)
{
    if (!m_dirty) {
        m_edit = Edit { from, m_text.mid(from, removed), inserted, m_anchorBefore, m_caretBefore, true, m_committing };
        return;
    }
    m_edit.committed = m_edit.committed || m_committing;
    const int prevFrom = m_edit.from;
    const int prevEnd = prevFrom + int(m_edit.inserted.size());
    const int start = qMin(prevFrom, from);
    const int end = qMax(prevEnd, from + removed);
    m_edit.removed = m_text.mid(start, prevFrom - start) + m_edit.removed + m_text.mid(prevEnd, end - prevEnd);
    QString now = m_text.mid(start, end - start);
    now.replace(from - start, removed, inserted);
    m_edit.inserted = std::move(now);
    m_edit.from = start;
}

void TextBox::fitWrapMode()
{
    const QTextOption::WrapMode mode
        = m_longRuns > 0 ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) {
        setWordWrapMode(mode);
        // The window's first row may now begin elsewhere.
        m_windowStale = true;
    }
}

void TextBox::onTextChanged()
{
    if (m_ownEdit)
        return;
    fitWrapMode();
    if (m_normalize) {
        // A break got into the document by a way the box does not map: show it
        // as its symbol again, keeping caret and selection.
        m_normalize = false;
        QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
        const QTextCursor old = textCursor();
        QTextCursor c(document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.insertText(displayText(m_text.mid(m_winStart, m_winEnd - m_winStart)));
        c.endEditBlock();
        m_display = document()->toRawText();
        const int size = int(m_display.size());
        QTextCursor w = textCursor();
        w.setPosition(qMin(old.anchor(), size));
        w.setPosition(qMin(old.position(), size), QTextCursor::KeepAnchor);
        setTextCursor(w);
    }
    if (m_dirty) {
        m_dirty = false;
        if (m_events)
            m_events->txtMain_Change();
        noteSelectionBefore();
    }
}

void TextBox::setLeft(float twips)
{
    m_left = twips;
    move(platform::twipsToPixels(twips), y());
}

void TextBox::setWidth(float twips)
{
    m_width = twips;
    resize(qMax(0, platform::twipsToPixels(twips)), height());
}

QColor TextBox::ForeColor() const
{
    return palette().color(QPalette::Text);
}

void TextBox::setForeColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

QColor TextBox::BackColor() const
{
    return palette().color(QPalette::Base);
}

void TextBox::setBackColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

// The caret's block keeps its shaped glyphs between layouts: without that
// every caret query, paint and scroll itemizes and shapes the whole line
// again. The other blocks keep only their rows.
void TextBox::keepShapes() const
{
    textCursor().block().layout()->setCacheEnabled(true);
}

// Lays the block out when it has no rows yet (or lost them to a resize);
// asked only then, as the answer walks every row.
const QTextLayout* TextBox::blockRows(const QTextBlock& block) const
{
    if (block.layout()->lineCount() == 0)
        document()->documentLayout()->blockBoundingRect(block);
    return block.layout();
}

// Every block laid out, so that the document's row count (the sum the
// document keeps of its blocks' rows) and each block's first row are exact.
// Only a resize, a new font or an edit across blocks takes rows away.
void TextBox::ensureRows() const
{
    keepShapes();
    if (m_rowsKnown)
        return;
    QScopedValueRollback<bool> guard(m_layingOut, true);
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next())
        blockRows(b);
    m_rowsKnown = true;
}

int TextBox::editRowCount() const
{
    rowsFromStart();
    extendRows(INT_MAX, INT_MAX);
    return qMax(1, int(m_rows.size()));
}

int TextBox::editRowStart(int row) const
{
    if (row <= 0)
        return 0;
    rowsFromStart();
    extendRows(0, row);
    if (row >= int(m_rows.size()))
        return int(m_text.size());
    return m_rows[row];
}

int TextBox::editRowOf(int pos) const
{
    rowsFromStart();
    return rowIndex(pos);
}

bool TextBox::editHasRow(int row) const
{
    if (row < 0)
        return false;
    rowsFromStart();
    extendRows(0, row);
    return row == 0 || row < int(m_rows.size());
}

// Row offsets are asked in CP932 bytes: the bytes before every kByteMark
// characters are kept (from the start up to where they were needed, and
// before the last edit), so that a query in a long line converts no more
// than that many characters.
constexpr int kByteMark = 4096;

void TextBox::extendByteMarks(int position) const
{
    if (m_byteMarks.empty())
        m_byteMarks.push_back({ 0, 0 });
    const int n = int(m_text.size());
    const int reach = qMin(position, n);
    while (m_byteMarks.back().position + kByteMark <= reach) {
        const ByteMark last = m_byteMarks.back();
        int next = last.position + kByteMark;
        if (next < n && m_text.at(next - 1).isHighSurrogate() && m_text.at(next).isLowSurrogate())
            ++next; // a pair is never parted
        m_byteMarks.push_back(
            { next, last.bytes + platform::cp932Length(m_text.view(last.position, next - last.position)) });
    }
}

qsizetype TextBox::editBytesBefore(int pos) const
{
    pos = qBound(0, pos, int(m_text.size()));
    extendByteMarks(pos);
    const auto it = firstAfter(m_byteMarks, pos) - 1;
    return it->bytes + platform::cp932Length(m_text.view(it->position, pos - it->position));
}

int TextBox::editCharAtByte(qsizetype offset) const
{
    extendByteMarks(0);
    const int n = int(m_text.size());
    while (m_byteMarks.back().bytes < offset && m_byteMarks.back().position + kByteMark <= n)
        extendByteMarks(m_byteMarks.back().position + kByteMark);
    const auto it = std::upper_bound(m_byteMarks.begin(), m_byteMarks.end(), offset,
                        [](qsizetype b, const ByteMark& m) { return b < m.bytes; })
        - 1;
    // Every character takes a byte at least.
    const qsizetype most = qMin<qsizetype>(n - it->position, offset - it->bytes + 1);
    return it->position
        + platform::charactersInCp932Bytes(m_text.view(it->position, qMax<qsizetype>(0, most)), offset - it->bytes);
}

int TextBox::editSelectionStart() const
{
    return SelStart();
}

int TextBox::editCaret() const
{
    return caretPosition();
}

// What the rows depend on besides the text: the width and options the
// document lays its blocks out with, as its layout does.
struct TextBox::RowKey {
    qreal width = 0;
    QFont font;
    int wrapMode = 0;
    int flags = 0;
    qreal tabStop = 0;
    int dpiX = 0;
    int dpiY = 0;
    bool operator==(const RowKey&) const = default;
};

TextBox::RowKey TextBox::rowKey() const
{
    const QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    // The width the box gives its document layout.
    qreal width = lineWrapMode() == QPlainTextEdit::WidgetWidth ? viewport()->width() : 0;
    if (width <= 0)
        width = qreal(INT_MAX);
    width -= 2 * doc->documentMargin();
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        width -= QFontMetrics(doc->defaultFont()).horizontalAdvance(QChar(0x21B5));
    return { width, doc->defaultFont(), int(option.wrapMode()), int(option.flags()), option.tabStopDistance(),
        m_layoutDevice->logicalDpiX(), m_layoutDevice->logicalDpiY() };
}

bool TextBox::rowsStale() const
{
    return !m_rowKey || !(*m_rowKey == rowKey());
}

void TextBox::resetRows() const
{
    m_rowKey = std::make_unique<RowKey>(rowKey());
    forgetRows();
}

// No row known: broken again from the line's start when asked.
void TextBox::forgetRows() const
{
    m_rows.clear();
    m_rowsHead = 0;
    m_rowsEnd = 0;
    m_rowsComplete = false;
}

// Qt splits a block's text into items of one script (Common and Inherited
// characters join the run before them), each tab its own, and cuts an item
// every kMaxItem characters; where a cut falls can move a row's end (blanks
// hanging at a row's end, a character pair cut in two). The rows are broken
// from the start of the cut piece holding them, so that the cuts fall where
// they fall in the whole line. The run is followed forward from the nearest
// state known before the position asked, so breaking a line from its start
// reads it once.
constexpr int kMaxItem = 4096;
// How far apart the states of that reading are kept.
constexpr int kItemCheckpoint = 1024;

int TextBox::itemStart(int position) const
{
    // The last state known at or before the position: a checkpoint, or the
    // position asked last.
    ItemState from { 0, 0, QChar::Script_Common };
    const auto after = firstAfter(m_items, position);
    if (after != m_items.begin())
        from = *(after - 1);
    if (m_lastItem.position <= position && m_lastItem.position > from.position)
        from = m_lastItem;
    int run = from.run;
    int script = from.script;
    const int n = int(m_text.size());
    // The characters read, and the one after them (the second of a pair).
    const int base = from.position;
    const QStringView t = m_text.view(base, qMin(n, position + 1) - base);
    // Checkpoints passed on the way, so that a later read, or one after an
    // edit far into the line, starts near its position.
    std::vector<ItemState> passed;
    int checkpoint = (from.position / kItemCheckpoint + 1) * kItemCheckpoint;
    for (int i = from.position; i < position;) {
        if (i >= checkpoint) {
            passed.push_back({ i, run, script });
            checkpoint = (i / kItemCheckpoint + 1) * kItemCheckpoint;
        }
        char32_t c = t[i - base].unicode();
        int units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && t[i + 1 - base].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t[i - base], t[i + 1 - base]);
            units = 2;
        }
        if (c == u'\n' || c == u'\t') {
            run = i + 1;
            if (c == u'\n')
                script = QChar::Script_Common;
        } else {
            const int s = QChar::script(c);
            if (s != script && s > QChar::Script_Common) {
                if (script <= QChar::Script_Common) {
                    script = s;
                } else if (!QChar::isMark(c)) {
                    run = i;
                    script = s;
                }
            }
        }
        i += units;
        if (i > position) { // a pair across the position: read it again next time
            i -= units;
            position = i;
            break;
        }
    }
    if (!passed.empty()) {
        m_items.insert(firstAfter(m_items, passed.front().position), passed.begin(), passed.end());
    }
    m_lastItem = { position, run, script };
    return run + (position - run) / kMaxItem * kMaxItem;
}

// The rows from `start` (a row start) on, appended to `out`: a LF ends a
// row; the text up to it is laid out as the document lays out its block.
TextBox::Chunk TextBox::breakChunk(int start, int length, std::vector<int>& out) const
{
    const int n = int(m_text.size());
    if (start >= n) {
        out.push_back(start); // the empty row after a final LF, or of no text
        return { n, true };
    }
    for (qint64 span = length;; span *= 2) {
        int end = int(qMin<qint64>(n, start + span));
        const qsizetype lf = m_text.view(start, end - start).indexOf(u'\n');
        const bool whole = lf >= 0 || end == n;
        if (lf >= 0)
            end = start + int(lf);
        else if (!whole && m_text.at(end - 1).isHighSurrogate())
            --end;
        if (end == start) {
            out.push_back(start);
            return { start + 1, false };
        }
        // Laid out from the item's start, the characters before the row as
        // a line of their own.
        // Without a cut of Qt's between the row and the piece's end the
        // layout may begin at the row.
        int from = itemStart(start);
        if (from + kMaxItem >= end && end - start < kMaxItem)
            from = start;
        std::vector<int> starts;
        for (;;) {
            QTextLayout layout(
                displayText(m_text.mid(from, end - from)), document()->defaultFont(), m_layoutDevice.get());
            layout.setTextOption(document()->defaultTextOption());
            starts.clear();
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (from < start) {
                line.setNumColumns(int(m_text.view(from, start - from).toUcs4().size()));
                if (line.textLength() != start - from) {
                    layout.endLayout();
                    from = start; // the characters made fewer glyphs: laid out from the row
                    continue;
                }
                line = layout.createLine();
            }
            for (; line.isValid(); line = layout.createLine()) {
                line.setLineWidth(m_rowKey->width);
                starts.push_back(from + line.textStart());
            }
            layout.endLayout();
            break;
        }
        if (whole) {
            out.insert(out.end(), starts.begin(), starts.end());
            return lf >= 0 ? Chunk { end + 1, false } : Chunk { n, true };
        }
        const bool anywhere = document()->defaultTextOption().wrapMode() == QTextOption::WrapAnywhere;
        int taken = 0;
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            // The end of the word the next row starts with.
            int word = starts[i + 1];
            if (!anywhere) {
                const int longest = qMin(end, word + kLongestWord + 1);
                while (word < longest && !endsWord(m_text.at(word)))
                    ++word;
            }
            if (word + kContext > end)
                break;
            out.push_back(starts[i]);
            taken = starts[i + 1];
        }
        if (taken > 0)
            return { taken, false };
    }
}

// The length of a piece of rows broken on from `start`: it ends a little
// past one of Qt's cuts, so that the piece after it lays out from that cut
// with only the start of a row before its first one. Pieces of one length
// would each lay out half a cut's characters before their rows again, on
// average (twice the work on a long line).
int TextBox::pieceLength(int start) const
{
    constexpr int kPastCut = 256; // beyond the next row's word and its context
    int cut = itemStart(start) + kMaxItem;
    while (cut - start < kMaxItem)
        cut += kMaxItem;
    return cut + kPastCut - start;
}

// Rows known at least up to the one holding `position` and up to the
// known row `row` (counted from m_rowsHead).
void TextBox::extendRows(int position, int row) const
{
    if (rowsStale())
        resetRows();
    while (!m_rowsComplete && (m_rowsEnd <= position || int(m_rows.size()) <= row)) {
        const Chunk c = breakChunk(m_rowsEnd, pieceLength(m_rowsEnd), m_rows);
        m_rowsEnd = c.next;
        m_rowsComplete = c.complete;
    }
}

// A row start of the whole text after `from` and before `limit`, found
// without breaking the rows before it; -1 when none is found cheaply.
// The row holding `from` began at or before it, so it ends after `from`
// and no later than a row begun at `from` does: the next row starts at one
// of the places in between. The rows followed from each of those places
// always hold the line's own rows; once they have all met, the place where
// they met is a row start of the line whatever came before.
int TextBox::syncedRowStart(int from, int limit) const
{
    const int n = int(m_text.size());
    if (from <= 0 || from >= n)
        return -1;
    std::unordered_map<int, int> nextRow;
    std::vector<int> piece;
    int layouts = 0;
    const auto next = [&](int start) {
        if (const auto known = nextRow.find(start); known != nextRow.end())
            return known->second;
        ++layouts;
        piece.clear();
        const Chunk c = breakChunk(start, kSyncPiece, piece);
        for (size_t i = 0; i + 1 < piece.size(); ++i)
            nextRow.emplace(piece[i], piece[i + 1]);
        nextRow.emplace(piece.back(), c.next);
        const auto found = nextRow.find(start);
        return found != nextRow.end() ? found->second : c.next;
    };
    const int end = next(from);
    if (end >= limit)
        return -1;
    std::set<int> places;
    for (int p = from + 1; p <= end; ++p) {
        if (!(m_text.at(p).isLowSurrogate() && m_text.at(p - 1).isHighSurrogate()))
            places.insert(p);
    }
    // The first place moves on by a row at a time; places that meet are one.
    const int budget = int(places.size()) + kSyncLayouts;
    while (places.size() > 1) {
        const int first = *places.begin();
        if (first >= limit || layouts > budget)
            return -1;
        places.erase(places.begin());
        places.insert(next(first));
    }
    const int start = *places.begin();
    return start < limit ? start : -1;
}

// The rows around `position` known, for the window: broken on from the
// known ones, or from a row start found near the position when that is far
// from them.
void TextBox::rowsFor(int position) const
{
    if (rowsStale())
        resetRows();
    const bool behind = position < m_rowsHead;
    const bool far = !m_rowsComplete && position - m_rowsEnd > kSyncFrom;
    if ((behind || far) && position - kSyncBack > kSyncFrom) {
        // From a cut of Qt's items: the pieces after it need no characters
        // before their rows laid out.
        const int start = syncedRowStart(itemStart(position - kSyncBack / 2), position - kSyncRoom);
        if (start >= 0) {
            m_rows.clear();
            m_rowsHead = start;
            m_rowsEnd = start;
            m_rowsComplete = false;
        }
    }
    // Nearer the line's start than the known rows: broken from there.
    if (position < m_rowsHead)
        forgetRows();
    extendRows(position, 0);
}

// The rows from `from`, a row start before the known ones, put before them.
// Should they not meet (a row start found by syncing was none after all),
// the rows are broken again from the line's start and the window put in anew.
void TextBox::rowsBefore(int from) const
{
    const int head = m_rowsHead;
    std::vector<int> before;
    Chunk c { from, false };
    while (c.next < head && !c.complete)
        c = breakChunk(c.next, pieceLength(c.next), before);
    const auto at = std::lower_bound(before.begin(), before.end(), head);
    if (c.next == head || (at != before.end() && *at == head)) {
        before.erase(at, before.end());
        m_rows.insert(m_rows.begin(), before.begin(), before.end());
        m_rowsHead = from;
        return;
    }
    if (from > 0) {
        rowsBefore(0);
        return;
    }
    m_rows = std::move(before);
    m_rowsHead = 0;
    m_rowsEnd = c.next;
    m_rowsComplete = c.complete;
    m_windowStale = true;
}

// The rows counted from the line's start: what a row query answers from.
void TextBox::rowsFromStart() const
{
    if (rowsStale())
        resetRows();
    if (m_rowsHead > 0)
        rowsBefore(0);
}

// The row that holds `position`: the last one starting at or before it
// (counted from m_rowsHead).
int TextBox::rowIndex(int position) const
{
    if (position < m_rowsHead)
        rowsFromStart();
    extendRows(position, 0);
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), position);
    return qMax(0, int(it - m_rows.begin()) - 1);
}

// After the text changed at `at` (`removed` characters became `added`): the
// rows are broken again from the row before the edit's (it may take in what
// the edit freed) until a new row starts where an old one did, after the
// edit; from there on the old rows hold, moved by the edit's length.
void TextBox::rowsEdited(int at, int removed, int added)
{
    if (rowsStale()) {
        resetRows();
        return;
    }
    if (m_rowsHead > 0) {
        if (at < m_rowsHead) {
            // Before the rows known from a row start found by syncing.
            forgetRows();
            return;
        }
        // The row before the first known one may take in what the edit frees.
        if (m_rows.size() < 2 || at < m_rows[1])
            rowsFromStart();
    }
    std::vector<int>& rows = m_rows;
    if (rows.empty())
        return;
    const int delta = added - removed;
    const int editEnd = at + added;
    if (added > kEditLong) {
        // Broken from the row before the edit when they are asked for.
        const size_t k = size_t(qMax(0, int(std::upper_bound(rows.begin(), rows.end(), at) - rows.begin()) - 2));
        if (k < rows.size()) {
            m_rowsEnd = rows[k];
            rows.resize(k);
            m_rowsComplete = false;
        }
        return;
    }
    const int oldEnd = m_rowsEnd;
    const bool oldComplete = m_rowsComplete;
    const int k = qMax(0, int(std::upper_bound(rows.begin(), rows.end(), at) - rows.begin()) - 2);
    std::vector<int> fresh;
    size_t checked = 0;
    int next = rows[k];
    for (;;) {
        const Chunk c = breakChunk(next, kEditChunk, fresh);
        for (; checked < fresh.size(); ++checked) {
            if (fresh[checked] < editEnd)
                continue;
            const int old = fresh[checked] - delta;
            const auto it = std::lower_bound(rows.begin() + k, rows.end(), old);
            if (it == rows.end() || *it != old)
                continue;
            const size_t j = size_t(it - rows.begin());
            const size_t kept = size_t(k) + checked;
            if (j - size_t(k) > checked)
                rows.erase(rows.begin() + qsizetype(kept), rows.begin() + qsizetype(j));
            else if (j - size_t(k) < checked)
                rows.insert(rows.begin() + qsizetype(j), checked - (j - size_t(k)), 0);
            std::copy(fresh.begin(), fresh.begin() + qsizetype(checked), rows.begin() + k);
            if (delta != 0) {
                for (auto r = rows.begin() + qsizetype(kept); r != rows.end(); ++r)
                    *r += delta;
            }
            if (!m_rowsComplete)
                m_rowsEnd += delta;
            return;
        }
        next = c.next;
        // Without a row in step with the old ones yet (text of one width
        // moves every row after an edit), the rows beyond are left unknown.
        const bool farEnough = next >= qMax(editEnd, m_winEnd) + kEditReach;
        if (c.complete || (!oldComplete && next >= oldEnd + delta) || farEnough) {
            rows.resize(size_t(k));
            rows.insert(rows.end(), fresh.begin(), fresh.end());
            m_rowsEnd = next;
            m_rowsComplete = c.complete;
            return;
        }
    }
}

// Puts the rows around anchor and caret into the document (or only the
// caret, when they are there already and `rebuild` is false).
void TextBox::placeWindow(int anchor, int caret, bool keepColumn, bool rebuild)
{
    const int n = int(m_text.size());
    anchor = qBound(0, anchor, n);
    caret = qBound(0, caret, n);
    const int lo = qMin(anchor, caret);
    const int hi = qMax(anchor, caret);
    rowsFor(lo);
    int first = rowIndex(lo);
    for (int back = 0; back < kWindowRowsMax && (back < kWindowRows || lo - m_rows[first] < kWindowChars);) {
        if (first > 0) {
            --first;
            ++back;
            continue;
        }
        if (m_rowsHead == 0)
            break;
        // Before the rows known from a row start found by syncing.
        const int head = m_rowsHead;
        const int from
            = head - kSyncBack > kSyncFrom ? syncedRowStart(itemStart(head - kSyncBack / 2), head - kSyncRoom) : -1;
        rowsBefore(qMax(0, from));
        first = qMax(0, rowIndex(lo) - back);
    }
    int last = rowIndex(hi);
    int end = n;
    for (int ahead = 0;; ++ahead, ++last) {
        extendRows(0, last + 1);
        if (last + 1 >= int(m_rows.size()))
            break;
        const int next = m_rows[last + 1];
        if (ahead >= kWindowRowsMax || (ahead >= kWindowRows && next - hi >= kWindowChars)) {
            // A row after a LF: the window ends before the LF.
            end = m_text.at(next - 1) == u'\n' ? next - 1 : next;
            break;
        }
    }
    const int start = m_rows[first];
    const int column = textCursor().verticalMovementX();
    QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
    if (rebuild || m_windowStale || start >= m_winEnd || end <= m_winStart) {
        QTextCursor c(document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.insertText(displayText(m_text.mid(start, end - start)));
        c.endEditBlock();
    } else if (start != m_winStart || end != m_winEnd) {
        // Rows added and taken at the ends only: the caret the box keeps
        // (and the column Up and Down hold to, which only it knows in full)
        // moves with its text.
        QTextCursor c(document());
        c.beginEditBlock();
        if (end > m_winEnd) {
            c.movePosition(QTextCursor::End);
            c.insertText(displayText(m_text.mid(m_winEnd, end - m_winEnd)));
        } else if (end < m_winEnd) {
            c.setPosition(end - m_winStart);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.setPosition(0);
        if (start < m_winStart) {
            c.insertText(displayText(m_text.mid(start, m_winStart - start)));
        } else if (start > m_winStart) {
            c.setPosition(start - m_winStart, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        c.endEditBlock();
    }
    if (rebuild || m_windowStale || start != m_winStart || end != m_winEnd) {
        m_winStart = start;
        m_winEnd = end;
        m_display = document()->toRawText();
        fitWrapMode();
        m_windowStale = false;
        m_rowsKnown = false; // laid out again as the caret is placed
    }
    const QTextCursor now = textCursor();
    if (!rebuild && now.anchor() == anchor - start && now.position() == caret - start) {
        showCaretRow();
        return;
    }
    QTextCursor w = now;
    w.setPosition(anchor - start);
    w.setPosition(caret - start, QTextCursor::KeepAnchor);
    if (keepColumn)
        w.setVerticalMovementX(column);
    setTextCursor(w);
}

// After each event: the window moves with the caret (never while the mouse
// selects or an input method composes, which hold positions in it).
void TextBox::keepWindow()
{
    if (m_pendingCaret || m_ownEdit || isComposing() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const int n = int(m_text.size());
    if (rowsStale()) {
        resetRows();
        if (m_winStart > 0 || m_winEnd < n)
            m_windowStale = true;
    }
    if (!m_windowStale && m_winStart == 0 && m_winEnd == n)
        return;
    const int anchor = selectionAnchor();
    const int caret = caretPosition();
    const int lo = qMin(anchor, caret);
    const int hi = qMax(anchor, caret);
    bool move = m_windowStale || m_winStart < m_rowsHead;
    if (!move && m_winStart > 0)
        move = lo - m_winStart < kEdgeChars || rowIndex(lo) - rowIndex(m_winStart) < kEdgeRows;
    if (!move && m_winEnd < n)
        move = m_winEnd - hi < kEdgeChars || rowIndex(m_winEnd) - rowIndex(hi) < kEdgeRows;
    if (move)
        placeWindow(anchor, caret, true, false);
}

// The box shows one row: the caret's.
void TextBox::showCaretRow()
{
    if (m_scrolling)
        return;
    QScopedValueRollback<bool> guard(m_scrolling, true);
    ensureRows();
    const QTextCursor caret = textCursor();
    const QTextBlock block = caret.block();
    const QTextLayout* layout = blockRows(block);
    int at = caret.position() - block.position();
    // While composing, the row shown is the one holding the composition's
    // cursor (the layout counts the composition in at the caret).
    const int area = layout->preeditAreaPosition();
    if (isComposing() && area >= 0) {
        if (at == area)
            at += m_preeditCursor;
        else if (at > area)
            at += int(layout->preeditAreaText().size());
    }
    const QTextLine line = layout->lineForTextPosition(at);
    const int row = block.firstLineNumber() + (line.isValid() ? line.lineNumber() : qMax(0, layout->lineCount() - 1));
    // A row taller than the box (a tall fallback font) gets a viewport one row
    // high, reaching below the box: the scrolling then keeps to whole rows.
    const int rowHeight = line.isValid() ? qCeil(line.height()) : fontMetrics().lineSpacing();
    const int bottom = qMin(0, height() - rowHeight);
    if (viewportMargins().bottom() != bottom)
        setViewportMargins(0, 0, 0, bottom);
    // The box's scrolling range may have been set while blocks further up
    // were not laid out yet, counting them as one row each.
    if (verticalScrollBar()->maximum() < row)
        verticalScrollBar()->setMaximum(row);
    verticalScrollBar()->setValue(row);
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (isComposing()) {
        // Keys belong to the input method until it commits.
        event->accept();
        return;
    }
    const textBoxMaps::KeyStroke stroke { event->key(), event->modifiers(), event->text() };
    int keyCode = textBoxMaps::designKeyCode(stroke);
    if (m_events) {
        m_events->txtMain_KeyDown(keyCode, textBoxMaps::shiftMask(event->modifiers()));
        if (keyCode == 0) {
            event->accept();
            return;
        }
    }
    int typed = textBoxMaps::characterCode(stroke);
    if (typed != 0 && m_events) {
        const int original = typed;
        m_events->txtMain_KeyPress(typed);
        if (typed == 0) {
            event->accept();
            return;
        }
        if (typed != original) {
            event->accept();
            setSelText(QString(QChar(char16_t(typed))));
            return;
        }
    }
    // Enter never breaks the line inside the box, and Ctrl+A is Save as.
    if (isEnterKey(*event) || event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    // The document holds only the window: its ends are not the text's.
    const bool toStart
        = event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::SelectStartOfDocument);
    const bool toEnd
        = event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
    if ((toStart || toEnd) && (m_winStart > 0 || m_winEnd < m_text.size())) {
        event->accept();
        const int target = toStart ? 0 : int(m_text.size());
        const bool select
            = event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
        placeWindow(select ? selectionAnchor() : target, target, false, false);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_takenComposition.isNull()) {
        const bool again
            = !isComposing() && event->preeditString().isEmpty() && event->commitString() == m_takenComposition;
        m_takenComposition = QString();
        if (again) {
            event->accept();
            return;
        }
    }
    m_preedit = event->preeditString();
    m_preeditCursor = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
            m_preeditCursor = qBound(0, a.start, int(m_preedit.size()));
    }
    // A commit's line breaks are a paste's: a lone LF becomes CR LF.
    const QString commit = textBoxMaps::withCrLf(event->commitString());
    if (commit.contains(u"\r\n"_s) && event->replacementLength() == 0) {
        // Goes in as a paste does (the box's own edit, which the line view
        // splits into lines), once the composition is out of the document.
        QInputMethodEvent clear;
        QPlainTextEdit::inputMethodEvent(&clear);
        setSelText(commit);
        if (!m_preedit.isEmpty()) {
            QInputMethodEvent rest(m_preedit, event->attributes());
            QPlainTextEdit::inputMethodEvent(&rest);
        }
        event->accept();
        showCaretRow();
        return;
    }
    QScopedValueRollback<bool> committing(m_committing, !commit.isEmpty());
    const QString shown = displayText(commit);
    if (shown == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
    } else {
        QInputMethodEvent mapped(event->preeditString(), event->attributes());
        mapped.setCommitString(shown, event->replacementStart(), event->replacementLength());
        m_commit = commit;
        QPlainTextEdit::inputMethodEvent(&mapped);
        m_commit = QString();
        event->setAccepted(mapped.isAccepted());
    }
    showCaretRow();
}

void TextBox::commitComposition()
{
    if (!isComposing())
        return;
    const QString text = m_preedit;
    QInputMethodEvent taken;
    taken.setCommitString(text);
    inputMethodEvent(&taken);
    // Told to end its composition, an input method may still commit it a
    // moment later (fcitx5 with mozc does): that commit is this text again.
    m_takenComposition = text;
    QGuiApplication::inputMethod()->reset();
}

// The input method is told about the row the box shows: the caret's row of
// the whole line, in its real text, not the window the document holds.
QVariant TextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        break;
    default:
        return QPlainTextEdit::inputMethodQuery(query);
    }
    // The caret's row needs no row number: the rows before it are not broken.
    const int caret = caretPosition();
    rowsFor(caret);
    const int row = rowIndex(caret);
    extendRows(0, row + 1);
    const int start = m_rows.empty() ? 0 : m_rows[row];
    const int end = row + 1 < int(m_rows.size()) ? m_rows[row + 1] : textLength();
    const int anchor = qBound(start, selectionAnchor(), end);
    switch (query) {
    case Qt::ImSurroundingText:
        return m_text.mid(start, end - start);
    case Qt::ImCursorPosition:
        return caret - start;
    case Qt::ImAnchorPosition:
        return anchor - start;
    case Qt::ImTextBeforeCursor:
        return m_text.mid(start, caret - start);
    default:
        return m_text.mid(caret, end - caret);
    }
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    keepWindow();
    if (m_events) {
        const QPointF p = event->position();
        m_events->txtMain_MouseUp(textBoxMaps::buttonValue(event->button()), textBoxMaps::shiftMask(event->modifiers()),
            float(platform::pixelsToTwips(int(p.x()))), float(platform::pixelsToTwips(int(p.y()))));
    }
}

void TextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void TextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (localFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

// Only files are taken; dropped text is never inserted.
void TextBox::dropEvent(QDropEvent* event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_events)
        m_events->txtMain_OLEDragDrop(files);
}

// The mark of each LF, after the last character of its block: one symbol,
// as for the other breaks, and nothing the text box gives back.
void TextBox::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (document()->blockCount() < 2)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QPointF offset = contentOffset();
    const QString mark(QChar(u'\u240A'));
    for (QTextBlock b = firstVisibleBlock(); b.isValid() && b.next().isValid(); b = b.next()) {
        const QRectF r = blockBoundingGeometry(b).translated(offset);
        if (r.top() > viewport()->height())
            break;
        const QTextLayout* layout = b.layout();
        if (layout->lineCount() == 0)
            continue;
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        painter.setFont(b.charFormat().font());
        painter.drawText(QPointF(r.left() + last.cursorToX(b.length() - 1), r.top() + last.y() + last.ascent()), mark);
    }
}

void TextBox::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    showCaretRow();
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

// A paste is the user's edit; its LF line breaks become CR LF so that the
// line view splits it into lines.
void TextBox::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source))
        return;
    const QString before = m_text.whole();
    const int wasAnchor = selectionAnchor();
    const int wasCaret = caretPosition();
    try {
        const QString text = textBoxMaps::withCrLf(source->text());
        if (text.isEmpty())
            return;
        setSelText(text);
        ensureCursorVisible();
    } catch (const std::bad_alloc&) {
        // The line view leaves the store and the changed flag as they were;
        // the box takes its text back without telling it.
        if (m_text.whole() != before) {
            QScopedValueRollback<TextBoxEvents*> quiet(m_events, nullptr);
            replaceRange(0, int(m_text.size()), before, 0);
            placeWindow(wasAnchor, wasCaret, false, false);
        }
        outOfMemory::Report(u"貼り付けできませんでした。"_s);
    }
}

QMimeData* TextBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(SelText());
    return data;
}
