// A label of the strip (lblLine, lblUD) that reports its mouse events to the
// window's handlers and never takes the focus.
#pragma once

#include <QLabel>

#include <functional>

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    // Button values as the handlers take them: 1 left, 2 right, 4 middle.
    std::function<void(int Button, int Shift, float X, float Y)> onMouseDown;
    std::function<void()> onClick;
    // Called after setLeft has moved the label.
    std::function<void()> onMoved;

    // Place in twips; the height never changes.
    float Left() const { return m_left; }
    void setLeft(float twips);
    float Top() const { return m_top; }
    void setTop(float twips);
    // Draws the text on this baseline, in twips from the window's top edge,
    // instead of at the label's top.
    void setTextBaseline(float twips);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float m_left = 0;
    float m_top = 0;
    float m_baseline = -1; // none
    bool m_pressed = false;
};
