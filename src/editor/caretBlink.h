// The caret stops blinking after a while without input, as GTK's does: a
// strip left open all day then wakes the program for nothing.
#pragma once

#include <QObject>
#include <QTimer>

class CaretBlink : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlinkFor = 10'000; // ms after the last input

    explicit CaretBlink(QObject* parent = nullptr);
    ~CaretBlink() override;

    bool blinking() const { return m_flashTime == 0; }
    // Running while the caret blinks; its timeout stops the blink.
    const QTimer& idleTimer() const { return m_idle; }
    // What the timer does when it runs out (tests call it rather than wait).
    void stopBlinking();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void input();

    QTimer m_idle;
    int m_flashTime = 0; // the desktop's, while the blink is stopped
};
