// The pop-up menu tree and the commands of its own: the file-name item,
// Open in the text editor, and Exit.
#include "menu/frmMenu.h"

#include "core/documentCommands.h"
#include "core/mdlFunction.h"
#include "menu/fileDialogs.h"
#include "platform/shell.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
// The single frmMenu, null while the form is not loaded. instance() fills it on first use and
// Unload() empties it again, so the next instance() builds a fresh menu.
frmMenu* g_menu = nullptr;

// Qt flips a checkable item before it reports the click; the check marks are
// the handlers' state, so the flip is undone and the handler sets them.
void untoggle(QAction* a)
{
    // setChecked() emits toggled but not triggered, so the handlers connected to triggered are not
    // entered a second time. Example: an unchecked item is clicked, Qt checks it, this line
    // unchecks it, and the handler then starts from the state before the click.
    a->setChecked(!a->isChecked());
}

QAction* separator(QMenu* menu)
{
    return menu->addSeparator();
}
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
    // Without this reset, isLoaded() would stay true and instance() would return the deleted form.
    // Item pointers taken before Unload() are dead as well.
    g_menu = nullptr;
}

frmMenu::frmMenu()
{
    // Created without a parent, so the destructor has to delete it. The items appear in the order
    // of the calls below.
    mnuMenu = new QMenu(u"メニュー"_s);
    mnuMenuFilename = mnuMenu->addAction(u"(無題)"_s);
    mnuLine1 = separator(mnuMenu);
    mnuMenuNew = mnuMenu->addAction(u"新規"_s);
    mnuMenuOpen = mnuMenu->addAction(u"開く"_s);
    mnuMenuSave = mnuMenu->addAction(u"上書き保存"_s);
    mnuMenuSaveas = mnuMenu->addAction(u"名前をつけて保存"_s);
    mnuLine2 = separator(mnuMenu);
    mnuMenuMemo = mnuMenu->addAction(u"ﾒﾓ帳で開く"_s);
    mnuMenuReopen = mnuMenu->addAction(u"再読み込み"_s);
    mnuLine5 = separator(mnuMenu);
    mnuMenuWindow = mnuMenu->addMenu(u"ｳｨﾝﾄﾞｳ"_s);
    mnuMenuFore = mnuMenu->addMenu(u"文字色"_s);
    mnuMenuBack = mnuMenu->addMenu(u"背景色"_s);
    mnuMenuLine = mnuMenu->addAction(u"指定行へｼﾞｬﾝﾌﾟ"_s);
    mnuMenuUpdown = mnuMenu->addAction(u"上下キー"_s);
    mnuLine3 = separator(mnuMenu);
    mnuMenuCopy = mnuMenu->addAction(u"全てｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ"_s);
    mnuLine4 = separator(mnuMenu);
    mnuMenuExit = mnuMenu->addAction(u"終了"_s);

    // The length of each caption list must match its loop bound below and the array size in the
    // header.
    const QString windowCaptions[] = {u"通常"_s, u"常に一番上に"_s, u"隠す"_s};
    const QString foreCaptions[] = {u"通常"_s, u"薄くする"_s, u"超薄く"_s, u"白"_s};
    const QString backCaptions[] = {u"通常"_s, u"ﾒﾆｭｰ色"_s, u"ﾃﾞｽｸﾄｯﾌﾟ色"_s};
    for (qint16 i = 0; i < 3; ++i) {
        mnuMenuWindowSub[i] = mnuMenuWindow->addAction(windowCaptions[i]);
        mnuMenuWindowSub[i]->setCheckable(true);
        // i is captured by value, so each item keeps its own Index: the third window item, 隠す,
        // passes 2.
        connect(mnuMenuWindowSub[i], &QAction::triggered, this, [this, i] { untoggle(mnuMenuWindowSub[i]); mnuMenuWindowSub_Click(i); });
    }
    for (qint16 i = 0; i < 4; ++i) {
        mnuMenuForeSub[i] = mnuMenuFore->addAction(foreCaptions[i]);
        mnuMenuForeSub[i]->setCheckable(true);
        connect(mnuMenuForeSub[i], &QAction::triggered, this, [this, i] { untoggle(mnuMenuForeSub[i]); mnuMenuForeSub_Click(i); });
    }
    for (qint16 i = 0; i < 3; ++i) {
        mnuMenuBackSub[i] = mnuMenuBack->addAction(backCaptions[i]);
        mnuMenuBackSub[i]->setCheckable(true);
        connect(mnuMenuBackSub[i], &QAction::triggered, this, [this, i] { untoggle(mnuMenuBackSub[i]); mnuMenuBackSub_Click(i); });
    }
    mnuMenuUpdown->setCheckable(true);


    // aboutToShow comes before the menu is drawn, so the file-name item is brought up to date at
    // each opening.
    connect(mnuMenu, &QMenu::aboutToShow, this, [this] { mnuMenu_Click(); });
    connect(mnuMenuFilename, &QAction::triggered, this, [this] { mnuMenuFilename_Click(); });
    connect(mnuMenuNew, &QAction::triggered, this, [this] { mnuMenuNew_Click(); });
    connect(mnuMenuOpen, &QAction::triggered, this, [this] { mnuMenuOpen_Click(); });
    connect(mnuMenuSave, &QAction::triggered, this, [this] { mnuMenuSave_Click(); });
    connect(mnuMenuSaveas, &QAction::triggered, this, [this] { mnuMenuSaveas_Click(); });
    connect(mnuMenuMemo, &QAction::triggered, this, [this] { mnuMenuMemo_Click(); });
    connect(mnuMenuReopen, &QAction::triggered, this, [this] { mnuMenuReopen_Click(); });
    connect(mnuMenuLine, &QAction::triggered, this, [this] { mnuMenuLine_Click(); });
    connect(mnuMenuUpdown, &QAction::triggered, this, [this] { untoggle(mnuMenuUpdown); mnuMenuUpdown_Click(); });
    connect(mnuMenuCopy, &QAction::triggered, this, [this] { mnuMenuCopy_Click(); });
    connect(mnuMenuExit, &QAction::triggered, this, [this] { mnuMenuExit_Click(); });
}

frmMenu::~frmMenu()
{
    // Takes the submenus and all items with it, as mnuMenu owns them.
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
        // "/home/u/a.txt" has its last slash at 7, so mid(8) gives "a.txt". Without a slash,
        // lastIndexOf gives -1 and mid(0) keeps the whole name.
        caption = strFileName.mid(strFileName.lastIndexOf(u'/') + 1);
        // Needed because an earlier opening without a file name may have disabled the item.
        mnuMenuFilename->setEnabled(true);
    } else {
        mnuMenuFilename->setEnabled(false);
        caption = u"(無題)"_s;
    }
    // The caption is shown as it stands: "&" is not a mnemonic marker here.
    mnuMenuFilename->setText(caption.replace(u'&', u"&&"_s));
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
