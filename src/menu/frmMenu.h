// frmMenu: never shown; it holds the pop-up menu mnuMenu and the public
// forwarding methods through which other forms run menu commands.
#pragma once

#include "core/mdlPublic.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;

class frmMenu : public QObject {
    Q_OBJECT
public:
    // Loads the form on first use; it stays loaded until Unload().
    static frmMenu* instance();
    static bool isLoaded();
    static void Unload();

    ~frmMenu() override;

    // The strip window (frmMain sets itself): it owns the menu's dialogs and
    // is what Exit closes.
    static inline QWidget* ownerWindow = nullptr;

    QMenu* mnuMenu = nullptr;
    QAction* mnuMenuFilename = nullptr;
    QAction* mnuLine1 = nullptr;
    QAction* mnuMenuNew = nullptr;
    QAction* mnuMenuOpen = nullptr;
    QAction* mnuMenuSave = nullptr;
    QAction* mnuMenuSaveas = nullptr;
    QAction* mnuLine2 = nullptr;
    QAction* mnuMenuMemo = nullptr;
    QAction* mnuMenuReopen = nullptr;
    QAction* mnuLine5 = nullptr;
    QMenu* mnuMenuWindow = nullptr;
    QMenu* mnuMenuFore = nullptr;
    QMenu* mnuMenuBack = nullptr;
    QAction* mnuMenuWindowSub[3] = {};
    QAction* mnuMenuForeSub[4] = {};
    QAction* mnuMenuBackSub[3] = {};
    QAction* mnuMenuLine = nullptr;
    QAction* mnuMenuUpdown = nullptr;
    QAction* mnuLine3 = nullptr;
    QAction* mnuMenuCopy = nullptr;
    QAction* mnuLine4 = nullptr;
    QAction* mnuMenuExit = nullptr;

    // Pops the menu up at a global position (the pointer when omitted) and
    // returns when it has closed.
    void PopupMenu();

    // Event handlers, each in the folder of the subsystem that owns it.
    void mnuMenu_Click();                       // menu/frmMenu.cpp
    void mnuMenuFilename_Click();               // menu/frmMenu.cpp
    void mnuMenuNew_Click();                    // core/documentCommands.cpp
    void mnuMenuOpen_Click();                   // core/documentCommands.cpp
    void mnuMenuSave_Click();                   // core/documentCommands.cpp
    void mnuMenuSaveas_Click();                 // core/documentCommands.cpp
    void mnuMenuReopen_Click();                 // core/documentCommands.cpp
    void mnuMenuMemo_Click();                   // menu/frmMenu.cpp
    void mnuMenuWindowSub_Click(qint16 Index);  // window/windowMode.cpp
    void mnuMenuForeSub_Click(qint16 Index);    // window/windowMode.cpp
    void mnuMenuBackSub_Click(qint16 Index);    // window/windowMode.cpp
    void mnuMenuUpdown_Click();                 // window/windowMode.cpp
    void mnuMenuLine_Click();                   // menu/frmLine.cpp
    void mnuMenuCopy_Click();                   // editor/lineCopy.cpp
    void mnuMenuExit_Click();                   // menu/frmMenu.cpp

    // Public forwarding methods: each runs its item's handler as a click does.
    void mnuMenuWindowSubClick(qint16 index) { mnuMenuWindowSub_Click(index); }
    void mnuMenuForeSubClick(qint16 index) { mnuMenuForeSub_Click(index); }
    void mnuMenuBackSubClick(qint16 index) { mnuMenuBackSub_Click(index); }
    void mnuMenuNewClick() { mnuMenuNew_Click(); }
    void mnuMenuOpenClick() { mnuMenuOpen_Click(); }
    void mnuMenuSaveClick() { mnuMenuSave_Click(); }
    void mnuMenuSaveasClick() { mnuMenuSaveas_Click(); }
    void mnuMenuCopyClick() { mnuMenuCopy_Click(); }

private:
    frmMenu();
};
