#include "editor/TextBox.h"

#include "editor/textBoxMaps.h"

#include "core/outOfMemory.h"
#include "platform/memory.h"
#include "platform/twips.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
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

bool hasVeryLongWord(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        // Blanks, and the CJK characters, which break between any two.
        if (c.unicode() >= 0x2E80 || c.isSpace()) {
            run = 0;
        } else if (++run > kLongestWord) {
            return true;
        }
    }
    return false;
}

} // namespace

// The text layout asks its paint device for the resolution once for every
// run of one script in the line (thousands in a Japanese line), and a widget
// looks its screen up for each answer. This device gives the viewport's
// figures as read before each event the box handles and each own edit.
class TextBox::LayoutDevice : public QPaintDevice {
public:
    explicit LayoutDevice(const QWidget* source) : m_source(source) { refresh(); }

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
        case PdmDpiX: return m_logicalX;
        case PdmDpiY: return m_logicalY;
        case PdmPhysicalDpiX: return m_physicalX;
        case PdmPhysicalDpiY: return m_physicalY;
        case PdmDevicePixelRatio: return qRound(m_ratio);
        case PdmDevicePixelRatioScaled: return qRound(m_ratio * devicePixelRatioFScale());
        case PdmWidth: return m_source->width();
        case PdmHeight: return m_source->height();
        case PdmWidthMM: return m_source->widthMM();
        case PdmHeightMM: return m_source->heightMM();
        case PdmNumColors: return m_source->colorCount();
        case PdmDepth: return m_source->depth();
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
    : QPlainTextEdit(parent), m_layoutDevice(std::make_unique<LayoutDevice>(viewport()))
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
    prepareLayout();
    // The selection before whatever edit this event makes.
    if (!m_dirty && !m_ownEdit) {
        const QTextCursor c = textCursor();
        m_anchorBefore = c.anchor();
        m_caretBefore = c.position();
    }
    return QPlainTextEdit::event(event);
}

void TextBox::setText(const QString& text)
{
    replaceRange(0, int(m_text.size()), text, 0);
}

int TextBox::SelStart() const
{
    return textCursor().selectionStart();
}

void TextBox::setSelStart(int position)
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, position, int(m_text.size())));
    setTextCursor(c);
}

QString TextBox::SelText() const
{
    const QTextCursor c = textCursor();
    return m_text.mid(c.selectionStart(), c.selectionEnd() - c.selectionStart());
}

void TextBox::setSelText(const QString& text)
{
    const QTextCursor c = textCursor();
    replaceRange(c.selectionStart(), c.selectionEnd(), text, int(c.selectionStart() + text.size()));
}

// The box's own change of the document: the text is known, so it is not read
// back from the display. Change is raised once, after the caret is placed.
void TextBox::replaceRange(int from, int to, const QString& text, int caret)
{
    QString after = m_text;
    after.replace(from, to - from, text);
    // Refused before anything changes, so the box keeps its text.
    if (after.size() > kAskMemoryFrom && after.size() > m_text.size()
        && !platform::memoryAvailable(after.size() * kLayoutBytesPerUnit))
        throw std::bad_alloc();
    const bool changed = after != m_text;
    if (changed) {
        const QTextCursor before = textCursor();
        m_edit = Edit { from, m_text.mid(from, to - from), text, before.anchor(), before.position(), false };
    }
    prepareLayout();
    {
        QScopedValueRollback<int> own(m_ownEdit, m_ownEdit + 1);
        QTextCursor c(document());
        c.beginEditBlock();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        if (c.hasSelection())
            c.removeSelectedText();
        if (!text.isEmpty())
            c.insertText(displayText(text));
        c.endEditBlock();
        m_text = std::move(after);
        m_display = document()->toRawText();
        fitWrapMode();
        m_rowsKnown = false; // laid out again as the caret is placed
        QTextCursor w = textCursor();
        w.setPosition(qBound(0, caret, int(m_text.size())));
        setTextCursor(w);
    }
    if (changed && m_events)
        m_events->txtMain_Change();
    const QTextCursor now = textCursor();
    m_anchorBefore = now.anchor();
    m_caretBefore = now.position();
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
                    inserted[i] = m_text.at(from + i);
            }
        }
        if (displayText(inserted) != shown)
            m_normalize = true;
    }
    if (rem == 0 && add == 0)
        return;
    m_display.replace(from, rem, shown);
    if (QStringView(m_text).mid(from, rem) == inserted)
        return;
    noteTyped(from, rem, inserted);
    m_text.replace(from, rem, inserted);
    m_dirty = true;
}

// The edit Change will report, before m_text takes the change; several
// changes before one Change (an input method's replacement) become one.
void TextBox::noteTyped(int from, int removed, const QString& inserted)
{
    if (!m_dirty) {
        m_edit = Edit { from, m_text.mid(from, removed), inserted, m_anchorBefore, m_caretBefore, true };
        return;
    }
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
    const QTextOption::WrapMode mode = (m_text.size() > kLongestWord && hasVeryLongWord(m_display))
        ? QTextOption::WrapAnywhere
        : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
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
        c.insertText(displayText(m_text));
        c.endEditBlock();
        m_display = document()->toRawText();
        QTextCursor w = textCursor();
        w.setPosition(qMin(old.anchor(), int(m_text.size())));
        w.setPosition(qMin(old.position(), int(m_text.size())), QTextCursor::KeepAnchor);
        setTextCursor(w);
    }
    if (m_dirty) {
        m_dirty = false;
        if (m_events)
            m_events->txtMain_Change();
        const QTextCursor c = textCursor();
        m_anchorBefore = c.anchor();
        m_caretBefore = c.position();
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
    ensureRows();
    return qMax(1, document()->lineCount());
}

int TextBox::editRowStart(int row) const
{
    if (row <= 0)
        return 0;
    ensureRows();
    if (row >= document()->lineCount())
        return int(m_text.size());
    const QTextBlock block = document()->findBlockByLineNumber(row);
    const QTextLayout* layout = blockRows(block);
    const int inBlock = qBound(0, row - block.firstLineNumber(), qMax(0, layout->lineCount() - 1));
    const int start = layout->lineCount() > 0 ? layout->lineAt(inBlock).textStart() : 0;
    return qMin(block.position() + start, int(m_text.size()));
}

int TextBox::editSelectionStart() const
{
    return textCursor().selectionStart();
}

int TextBox::editCaret() const
{
    return textCursor().position();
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
    const QTextLine line = layout->lineForTextPosition(caret.position() - block.position());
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
    // Undo and redo are the document's, across lines.
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlZ = event->key() == Qt::Key_Z && (mods & ~Qt::ShiftModifier) == Qt::ControlModifier;
    if (ctrlZ || (event->key() == Qt::Key_Y && mods == Qt::ControlModifier)) {
        event->accept();
        if (m_events)
            m_events->txtMain_Undo(event->key() == Qt::Key_Y || (mods & Qt::ShiftModifier));
        return;
    }
    // Enter never breaks the line inside the box, and Ctrl+A is Save as.
    if (isEnterKey(*event) || event->matches(QKeySequence::SelectAll)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    m_preedit = event->preeditString();
    const QString commit = event->commitString();
    const QString shown = displayText(commit);
    if (shown == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent mapped(event->preeditString(), event->attributes());
    mapped.setCommitString(shown, event->replacementStart(), event->replacementLength());
    m_commit = commit;
    QPlainTextEdit::inputMethodEvent(&mapped);
    m_commit = QString();
    event->setAccepted(mapped.isAccepted());
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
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
    const QString before = m_text;
    const QTextCursor was = textCursor();
    try {
        const QString text = textBoxMaps::withCrLf(source->text());
        if (text.isEmpty())
            return;
        setSelText(text);
        ensureCursorVisible();
    } catch (const std::bad_alloc&) {
        // The line view leaves the store and the changed flag as they were;
        // the box takes its text back without telling it.
        if (m_text != before) {
            QScopedValueRollback<TextBoxEvents*> quiet(m_events, nullptr);
            replaceRange(0, int(m_text.size()), before, 0);
            QTextCursor c = textCursor();
            c.setPosition(was.anchor());
            c.setPosition(was.position(), QTextCursor::KeepAnchor);
            setTextCursor(c);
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
