// frmLine: the modal go-to-line dialog, loaded anew at every opening and
// owned by frmMain.
#pragma once

#include "menu/stripDialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class frmLine : public StripDialog {
    Q_OBJECT
public:
    // Builds the dialog as designed and runs its Load event.
    explicit frmLine(QWidget* owner);

    QComboBox* cmbLine = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblLineMax = nullptr;

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Test seam: when set, called with the dialog once it is shown inside its
    // modal loop, so a test can type, press buttons and close it.
    static inline std::function<void(frmLine&)> shownHook;

protected:
    void runShownHook() override;

private:
    void fitLabel();
};
