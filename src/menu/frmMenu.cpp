// The pop-up menu, built from the command table, and the commands of its
// own: the file-name item, Open in the text editor, and Exit.
#include "menu/frmMenu.h"

#include "core/documentCommands.h"
#include "core/mdlFunction.h"
#include "core/recentFiles.h"
#include "menu/fileDialogs.h"
#include "menu/menuCaptions.h"
#include "platform/shell.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
frmMenu* g_menu = nullptr;
} // namespace

frmMenu* frmMenu::instance()
{
    // The constructor creates a QMenu, so the QApplication must exist before the first call.
    if (!g_menu)
        g_menu = new frmMenu();
    return g_menu;
}

bool frmMenu::isLoaded()
{
    // Tests the pointer instead of calling instance(), so that asking does not build the menu.
    return g_menu != nullptr;
}

void frmMenu::Unload()
{
    delete g_menu;
    g_menu = nullptr;
    // The marks live as long as the menu that shows them.
    mdlPublic::udtOptions = Options();
}

frmMenu::frmMenu()
{
    using commandTable::Kind;
    mnuMenu = new QMenu(u"メニュー"_s);
    QMenu** const submenuNames[] = { &mnuMenuWindow, &mnuMenuFore, &mnuMenuBack };
    size_t submenus = 0;
    QMenu* into = mnuMenu;
    for (const commandTable::Row& row : commandTable::Rows()) {
        if (row.level == 0)
            into = mnuMenu;
        if (row.kind == Kind::Submenu) {
            into = mnuMenu->addMenu(row.caption);
            if (row.id == commandTable::Id::Recent)
                mnuMenuRecent = into;
            else if (submenus < std::size(submenuNames))
                *submenuNames[submenus++] = into;
        } else if (row.kind != Kind::Key) {
            addRow(into, row);
        }
    }
    ShowOptions();
    ShowRecentFiles();
    commandTable::SetAfterRun([this] { ShowOptions(); });
    connect(mnuMenu, &QMenu::aboutToShow, this, [this] {
        mnuMenu_Click();
        WriteMenuCaptions(mnuMenu);
    });
}

// The design's name for each action, so that the items are reached by it.
QAction* frmMenu::addRow(QMenu* menu, const commandTable::Row& row)
{
    using commandTable::Id;
    if (row.kind == commandTable::Kind::Separator) {
        QAction* const line = menu->addSeparator();
        for (QAction** name : { &mnuLine1, &mnuLine2, &mnuLine5, &mnuLine3, &mnuLine4 }) {
            if (!*name) {
                *name = line;
                break;
            }
        }
        return line;
    }
    QAction* const a = menu->addAction(row.caption);
    switch (row.id) {
    case Id::Filename:
        mnuMenuFilename = a;
        break;
    case Id::New:
        mnuMenuNew = a;
        break;
    case Id::Open:
        mnuMenuOpen = a;
        break;
    case Id::Save:
        mnuMenuSave = a;
        break;
    case Id::Saveas:
        mnuMenuSaveas = a;
        break;
    case Id::Memo:
        mnuMenuMemo = a;
        break;
    case Id::Reopen:
        mnuMenuReopen = a;
        break;
    case Id::WindowSub:
        mnuMenuWindowSub[row.index] = a;
        break;
    case Id::ForeSub:
        mnuMenuForeSub[row.index] = a;
        break;
    case Id::BackSub:
        mnuMenuBackSub[row.index] = a;
        break;
    case Id::Line:
        mnuMenuLine = a;
        break;
    case Id::Find:
        mnuMenuFind = a;
        break;
    case Id::Recent:
        mnuMenuRecentSub[row.index] = a;
        break;
    case Id::Updown:
        mnuMenuUpdown = a;
        break;
    case Id::Copy:
        mnuMenuCopy = a;
        break;
    case Id::Exit:
        mnuMenuExit = a;
        break;
    default:
        break;
    }
    if (row.group != commandTable::Group::None) {
        a->setCheckable(true);
        m_marked.append({ a, &row });
    }
    // Qt flips a checkable item before it reports the click; the marks
    // follow the options again once the command has run.
    connect(a, &QAction::triggered, this, [&row] { commandTable::Run(row.id, row.index); });
    return a;
}

void frmMenu::ShowOptions()
{
    for (const auto& [action, row] : m_marked)
        action->setChecked(commandTable::IsMarked(*row, mdlPublic::udtOptions));
}

frmMenu::~frmMenu()
{
    commandTable::SetAfterRun(nullptr);
    delete mnuMenu;
}

void frmMenu::PopupMenu()
{
    // Blocks in a nested event loop until the menu closes.
    mnuMenu->exec(QCursor::pos());
}

void frmMenu::mnuMenu_Click()
{
    using mdlPublic::strFileName;
    QString caption;
    if (!strFileName.isEmpty()) {
        caption = strFileName.mid(strFileName.lastIndexOf(u'/') + 1);
        mnuMenuFilename->setEnabled(true);
    } else {
        mnuMenuFilename->setEnabled(false);
        caption = u"(無題)"_s;
    }
    // The caption is shown as it stands: "&" is not a mnemonic marker here.
    mnuMenuFilename->setText(caption.replace(u'&', u"&&"_s));
    ShowRecentFiles();
}

void frmMenu::ShowRecentFiles()
{
    m_recentPaths.clear();
    for (const recentFiles::Entry& e : recentFiles::Read())
        m_recentPaths.append(e.path);
    for (qsizetype i = 0; i < qsizetype(std::size(mnuMenuRecentSub)); ++i) {
        QAction* a = mnuMenuRecentSub[i];
        const bool used = i < m_recentPaths.size();
        a->setVisible(used);
        if (!used)
            continue;
        QString caption = m_recentPaths[i];
        a->setText(caption.replace(u'&', u"&&"_s));
        // A file gone since is shown greyed; the next write of the list drops it.
        a->setEnabled(QFileInfo(m_recentPaths[i]).isFile());
    }
    mnuMenuRecent->setEnabled(!m_recentPaths.isEmpty());
}

void frmMenu::mnuMenuRecentSub_Click(qint16 index)
{
    if (index < 0 || index >= m_recentPaths.size())
        return;
    documentCommands::OpenPath(m_recentPaths[index]);
}

void frmMenu::mnuMenuFilename_Click()
{
    // The handler is public, so it can run without the item's disabled state to stop it.
    if (mdlPublic::strFileName.isEmpty())
        return;
    mdlFunction::ShowProperties(ownerWindow, mdlPublic::strFileName, textForm::Description(mdlPublic::udtTextForm));
}

// The document commands are the core's; the items and their keys run them.
void frmMenu::mnuMenuNew_Click()
{
    documentCommands::New();
}

void frmMenu::mnuMenuOpen_Click()
{
    documentCommands::Open();
}

void frmMenu::mnuMenuSave_Click()
{
    documentCommands::Save();
}

void frmMenu::mnuMenuSaveas_Click()
{
    documentCommands::SaveAs();
}

void frmMenu::mnuMenuReopen_Click()
{
    documentCommands::Reopen();
}

void frmMenu::mnuMenuMemo_Click()
{
    // The editor opens the file as saved, whatever the answer was.
    mdlPublic::SaveCheck(kFalse, kFalse);
    // The editor is told the file's encoding; it would guess another code.
    platform::StartTextEditor(
        mdlPublic::strFileName, textForm::IconvName(mdlPublic::udtTextForm.encoding), ownerWindow);
}

void frmMenu::mnuMenuExit_Click()
{
    // close() sends a close event that the window may refuse, so Exit does not by itself end the
    // program. Until ownerWindow is set, Exit does nothing.
    if (ownerWindow)
        ownerWindow->close();
}
