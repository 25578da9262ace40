// StripDialog: a small modal dialog of the strip (go to line, find): a tool
// window centred on the strip, frame included, kept on the screen and never
// left minimised; a test seam runs once it is shown.
#pragma once

#include <QDialog>

class StripDialog : public QDialog {
    Q_OBJECT
public:
    // Runs dialog (made on the heap) modal to the strip only, so that the
    // tray icon keeps taking presses, which bring it forward; deletes it,
    // guarded (the owner may go away while the loop runs), and gives the
    // focus back to owner. The dialog's result.
    static int runModal(StripDialog* dialog, QWidget* owner);

protected:
    // A rectangle in twips, in pixels.
    static QRect twipsRect(int left, int top, int width, int height);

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
