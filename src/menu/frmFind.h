// frmFind: the modal find dialog, in the go-to-line dialog's style; the text
// it was last given is kept for F3 and Shift+F3 for the session.
#pragma once

#include "menu/stripDialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class frmFind : public StripDialog {
    Q_OBJECT
public:
    explicit frmFind(QWidget* owner);

    QLineEdit* txtFind = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblFind = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

    // The text searched for last, this session.
    static inline QString strFind;

    // Test seam: called with the dialog once it is shown inside its modal loop.
    static inline std::function<void(frmFind&)> shownHook;

protected:
    void runShownHook() override;
};
