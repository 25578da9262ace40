#include "editor/TextBox.h"

#include "platform/twips.h"

#include <QTextBlock>

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    setUndoRedoEnabled(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_events)
            m_events->txtMain_Change();
    });
}

QString TextBox::Text() const
{
    return toPlainText();
}

void TextBox::setText(const QString& text)
{
    setPlainText(text);
}

int TextBox::SelStart() const
{
    return textCursor().selectionStart();
}

void TextBox::setSelStart(int position)
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, position, int(Text().size())));
    setTextCursor(c);
}

QString TextBox::SelText() const
{
    return textCursor().selectedText();
}

void TextBox::setSelText(const QString& text)
{
    textCursor().insertText(text);
}

void TextBox::setLeft(float twips)
{
    m_left = twips;
    move(platform::twipsToPixels(twips), y());
}

void TextBox::setWidth(float twips)
{
    m_width = twips;
    resize(platform::twipsToPixels(twips), height());
}
