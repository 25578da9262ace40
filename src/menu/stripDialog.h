// StripDialog: a small modal dialog of the strip (go to line, find): a tool
// window centred on the strip, frame included, kept on the screen and never
// left minimised; a test seam runs once it is shown.
#pragma once

#include <QDialog>

class StripDialog : public QDialog {
    Q_OBJECT
protected:
    explicit StripDialog(QWidget* owner);

    void centreOn(const QWidget* strip);
    // Called once, queued, inside the modal loop after the first show.
    virtual void runShownHook() { }

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void recentreOnFrame();

    bool m_hooked = false;
};
