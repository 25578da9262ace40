// frmMenu: never shown; it holds the pop-up menu mnuMenu and the public
// forwarding methods through which other forms run menu commands.
#pragma once

#include "core/mdlPublic.h"
#include "menu/commandTable.h"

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
    QMenu* mnuMenuRecent = nullptr;
    QAction* mnuMenuRecentSub[8] = {};
    QAction* mnuLine5 = nullptr;
    QMenu* mnuMenuWindow = nullptr;
    QMenu* mnuMenuFore = nullptr;
    QMenu* mnuMenuBack = nullptr;
    QAction* mnuMenuWindowSub[3] = {};
    QAction* mnuMenuForeSub[4] = {};
    QAction* mnuMenuBackSub[3] = {};
    QAction* mnuMenuLine = nullptr;
    QAction* mnuMenuFind = nullptr;
    QAction* mnuMenuUpdown = nullptr;
    QAction* mnuLine3 = nullptr;
    QAction* mnuMenuCopy = nullptr;
    QAction* mnuLine4 = nullptr;
    QAction* mnuMenuExit = nullptr;

    // Pops the menu up at a global position (the pointer when omitted) and
    // returns when it has closed.
    void PopupMenu();

    // The marks of the submenus and of the Up/down keys, from
    // mdlPublic::udtOptions; they follow every command that runs.
    void ShowOptions();

    // The handlers of the menu's own items; the others are bound into the
    // command table by the folder that owns them (menu/commandTable.h).
    void mnuMenu_Click(); // menu/frmMenu.cpp
    void mnuMenuFilename_Click(); // menu/frmMenu.cpp
    void mnuMenuNew_Click(); // menu/frmMenu.cpp, the core's command
    void mnuMenuOpen_Click(); // menu/frmMenu.cpp
    void mnuMenuSave_Click(); // menu/frmMenu.cpp
    void mnuMenuSaveas_Click(); // menu/frmMenu.cpp
    void mnuMenuReopen_Click(); // menu/frmMenu.cpp
    void mnuMenuMemo_Click(); // menu/frmMenu.cpp
    void mnuMenuLine_Click(); // menu/frmLine.cpp
    void mnuMenuFind_Click(); // menu/frmFind.cpp
    // F3 (next) and Shift+F3 (previous): the text found last, searched
    // without the dialog (menu/frmFind.cpp).
    void FindAgain(bool backward);
    // A recent file, opened at its line (menu/frmMenu.cpp).
    void mnuMenuRecentSub_Click(qint16 index);
    void mnuMenuExit_Click(); // menu/frmMenu.cpp

    // Public forwarding methods: each runs its item's command as a click does.
    void mnuMenuWindowSubClick(qint16 index) { commandTable::Run(commandTable::Id::WindowSub, index); }
    void mnuMenuForeSubClick(qint16 index) { commandTable::Run(commandTable::Id::ForeSub, index); }
    void mnuMenuBackSubClick(qint16 index) { commandTable::Run(commandTable::Id::BackSub, index); }
    void mnuMenuNewClick() { commandTable::Run(commandTable::Id::New); }
    void mnuMenuOpenClick() { commandTable::Run(commandTable::Id::Open); }
    void mnuMenuSaveClick() { commandTable::Run(commandTable::Id::Save); }
    void mnuMenuSaveasClick() { commandTable::Run(commandTable::Id::Saveas); }
    void mnuMenuCopyClick() { commandTable::Run(commandTable::Id::Copy); }

private:
    frmMenu();
    // Captions the recent files' items from the settings file.
    void ShowRecentFiles();
    QStringList m_recentPaths;
    QAction* addRow(QMenu* menu, const commandTable::Row& row);
    // The actions built from the table's rows that carry a mark.
    QList<std::pair<QAction*, const commandTable::Row*>> m_marked;
};
