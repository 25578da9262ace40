// The one-row text box txtMain: a QPlainTextEdit that keeps the contract the
// line editor relies on (text, caret, selection, and its events).
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// The handlers that txtMain's events reach; frmMain implements them.
class TextBoxEvents {
public:
    virtual ~TextBoxEvents() = default;
    virtual void txtMain_Change() = 0;
    virtual void txtMain_KeyDown(int& KeyCode, int Shift) = 0;
    virtual void txtMain_KeyPress(int& KeyAscii) = 0;
    virtual void txtMain_MouseUp(int Button, int Shift, float X, float Y) = 0;
    virtual void txtMain_OLEDragDrop(const QStringList& files) = 0;
};

class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    void setEvents(TextBoxEvents* events) { m_events = events; }

    // Exactly what was set or typed; setting it puts the caret at 0.
    QString Text() const;
    void setText(const QString& text);
    // Caret, or start of the selection, in characters from 0.
    int SelStart() const;
    void setSelStart(int position);
    QString SelText() const;
    void setSelText(const QString& text);

    // Place and width in twips.
    float Left() const { return m_left; }
    void setLeft(float twips);
    float Width() const { return m_width; }
    void setWidth(float twips);

protected:
    TextBoxEvents* m_events = nullptr;
    float m_left = 0;
    float m_width = 0;
};
