// The rows of the command table, the menu's own handlers, and running a
// command or a key.
#include "menu/commandTable.h"

#include "menu/frmMenu.h"

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace commandTable {

namespace {

// These are bits, so a key that needs or forbids several is their OR: kShift | kAlt is 5.
// textBoxMaps::shiftMask builds its mask from the same values, and the two must stay equal.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
// Design key codes; a letter's is its capital.
constexpr int vbKeyEscape = 27;
// designKeyCode gives the function keys as 112 + (k - Key_F1), so F3 is 112 + 2 = 114.
constexpr int vbKeyF3 = 114;
constexpr int vbKeyLeft = 37;
constexpr int vbKeyRight = 39;

// A row made without a key keeps code 0, which RowForKey passes over.
Row item(const QString& caption, Id id, Key key = {})
{
    return { Kind::Item, 0, caption, id, 0, Group::None, key };
}

Row separator()
{
    return { Kind::Separator, 0, QString(), Id::None, 0, Group::None, {} };
}

Row submenu(const QString& caption)
{
    return { Kind::Submenu, 0, caption, Id::None, 0, Group::None, {} };
}

// Level 1 places the row under the nearest submenu row above it. The index is both what the
// handler is told and what IsMarked compares with the option, so the two numberings must agree.
Row subItem(const QString& caption, Id id, qint16 index, Group group, Key key = {})
{
    return { Kind::Item, 1, caption, id, index, group, key };
}

Row keyOnly(Id id, Key k)
{
    return { Kind::Key, 0, QString(), id, 0, Group::None, k };
}

// With notHeld left at 0, further modifiers don't matter: Ctrl+Shift+N (mask 3) still matches the
// row of Ctrl+N, as 3 & 2 is 2.
Key ctrl(int code, bool takesKey = false, int notHeld = 0)
{
    return { code, kCtrl, notHeld, takesKey, false };
}

const std::vector<Row>& table()
{
    // Built on the first call and constant from then on, so the span from Rows and the pointers
    // from RowForKey stay valid while the program runs.
    static const std::vector<Row> rows {
        item(u"(無題)"_s, Id::Filename),
        separator(),
        item(u"新規"_s, Id::New, ctrl('N')),
        item(u"開く"_s, Id::Open, ctrl('O')),
        item(u"上書き保存"_s, Id::Save, ctrl('S')),
        item(u"名前をつけて保存"_s, Id::Saveas, ctrl('A')),
        separator(),
        item(u"ﾒﾓ帳で開く"_s, Id::Memo),
        item(u"再読み込み"_s, Id::Reopen),
        // Captioned with the files' paths each time the menu opens.
        { Kind::Submenu, 0, u"最近使ったﾌｧｲﾙ"_s, Id::Recent, 0, Group::None, {} },
        subItem(QString(), Id::Recent, 0, Group::None),
        subItem(QString(), Id::Recent, 1, Group::None),
        subItem(QString(), Id::Recent, 2, Group::None),
        subItem(QString(), Id::Recent, 3, Group::None),
        subItem(QString(), Id::Recent, 4, Group::None),
        subItem(QString(), Id::Recent, 5, Group::None),
        subItem(QString(), Id::Recent, 6, Group::None),
        subItem(QString(), Id::Recent, 7, Group::None),
        separator(),
        submenu(u"ｳｨﾝﾄﾞｳ"_s),
        subItem(u"通常"_s, Id::WindowSub, 0, Group::Window),
        subItem(u"常に一番上に"_s, Id::WindowSub, 1, Group::Window),
        subItem(u"隠す"_s, Id::WindowSub, 2, Group::Window, { vbKeyEscape, 0, 0, false, true }),
        submenu(u"文字色"_s),
        subItem(u"通常"_s, Id::ForeSub, 0, Group::Fore),
        subItem(u"薄くする"_s, Id::ForeSub, 1, Group::Fore),
        subItem(u"超薄く"_s, Id::ForeSub, 2, Group::Fore),
        subItem(u"白"_s, Id::ForeSub, 3, Group::Fore),
        submenu(u"背景色"_s),
        subItem(u"通常"_s, Id::BackSub, 0, Group::Back),
        subItem(u"ﾒﾆｭｰ色"_s, Id::BackSub, 1, Group::Back),
        subItem(u"ﾃﾞｽｸﾄｯﾌﾟ色"_s, Id::BackSub, 2, Group::Back),
        item(u"指定行へｼﾞｬﾝﾌﾟ"_s, Id::Line, ctrl('G', true)),
        item(u"検索..."_s, Id::Find, ctrl('F', true)),
        { Kind::Item, 0, u"上下キー"_s, Id::Updown, 0, Group::UpDown, {} },
        separator(),
        item(u"全てｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ"_s, Id::Copy),
        separator(),
        item(u"終了"_s, Id::Exit),
        // Ctrl+Right and Ctrl+Left are taken even where the width stays.
        keyOnly(Id::Wider, ctrl(vbKeyRight, true)),
        keyOnly(Id::Narrower, ctrl(vbKeyLeft, true)),
        // Undo and redo are the document's, across lines.
        keyOnly(Id::Undo, ctrl('Z', true, kShift | kAlt)),
        keyOnly(Id::Redo, { 'Z', kCtrl | kShift, kAlt, true, false }),
        keyOnly(Id::Redo, ctrl('Y', true, kShift | kAlt)),
        keyOnly(Id::FindNext, { vbKeyF3, 0, kShift | kCtrl | kAlt, true, false }),
        keyOnly(Id::FindPrevious, { vbKeyF3, kShift, kCtrl | kAlt, true, false }),
    };
    return rows;
}

// One slot for each Id before None. None must therefore stay the last enumerator, and it has no
// slot itself.
std::array<Handler, size_t(Id::None)>& handlers()
{
    // The menu's own commands are bound from the start: the keys run them
    // also before the menu is first loaded.
    static std::array<Handler, size_t(Id::None)> h = [] {
        // Slots not assigned below, such as Undo, Copy and WindowSub, start empty and do nothing
        // until Bind fills them.
        std::array<Handler, size_t(Id::None)> own;
        // The lambda keeps only the member pointer and asks for the menu instance when the command
        // runs, so filling the array doesn't touch the menu.
        const auto menu
            = [](void (frmMenu::*handler)()) { return [handler](qint16) { (frmMenu::instance()->*handler)(); }; };
        own[size_t(Id::Filename)] = menu(&frmMenu::mnuMenuFilename_Click);
        own[size_t(Id::New)] = menu(&frmMenu::mnuMenuNew_Click);
        own[size_t(Id::Open)] = menu(&frmMenu::mnuMenuOpen_Click);
        own[size_t(Id::Save)] = menu(&frmMenu::mnuMenuSave_Click);
        own[size_t(Id::Saveas)] = menu(&frmMenu::mnuMenuSaveas_Click);
        own[size_t(Id::Memo)] = menu(&frmMenu::mnuMenuMemo_Click);
        own[size_t(Id::Reopen)] = menu(&frmMenu::mnuMenuReopen_Click);
        own[size_t(Id::Line)] = menu(&frmMenu::mnuMenuLine_Click);
        own[size_t(Id::Find)] = menu(&frmMenu::mnuMenuFind_Click);
        own[size_t(Id::FindNext)] = [](qint16) { frmMenu::instance()->FindAgain(false); };
        own[size_t(Id::FindPrevious)] = [](qint16) { frmMenu::instance()->FindAgain(true); };
        own[size_t(Id::Recent)] = [](qint16 index) { frmMenu::instance()->mnuMenuRecentSub_Click(index); };
        own[size_t(Id::Exit)] = menu(&frmMenu::mnuMenuExit_Click);
        return own;
    }();
    return h;
}

std::function<void()> g_afterRun;

} // namespace

std::span<const Row> Rows()
{
    return table();
}

// Ctrl+Shift+Z has mask 3: the Undo row forbids 5, and 3 & 5 is 1, so it fails; the Redo row needs
// 3 and forbids 4, so it matches. takesKey and whenShown are not tested here; the caller reads
// them from the row.
const Row* RowForKey(int KeyCode, int Shift)
{
    for (const Row& row : table()) {
        const Key& k = row.key;
        // Without the test for 0, a KeyCode of 0 would match the first row that has no key, as
        // that row also asks for no modifiers.
        if (k.code != 0 && k.code == KeyCode && (Shift & k.held) == k.held && (Shift & k.notHeld) == 0)
            return &row;
    }
    return nullptr;
}

bool IsMarked(const Row& row, const Options& o)
{
    // Window, Fore and Back are choices of one among several, compared by index; UpDown is a
    // single on/off item, so its index plays no part.
    switch (row.group) {
    case Group::Window:
        return o.window == row.index;
    case Group::Fore:
        return o.foreColor == row.index;
    case Group::Back:
        return o.backColor == row.index;
    case Group::UpDown:
        return o.upDownKeys;
    case Group::None:
        break;
    }
    return false;
}

// Replaces whatever the slot held, the menu's own handlers included. The id must not be None, as
// it indexes the array directly.
void Bind(Id id, Handler handler)
{
    handlers()[size_t(id)] = std::move(handler);
}

void Run(Id id, qint16 index)
{
    // Separators and plain submenu rows carry None; for them the after-run callback is not called
    // either.
    if (id == Id::None)
        return;
    // A copy: the handler may bind again, or end the menu that ran it.
    const Handler handler = handlers()[size_t(id)];
    // Calling an empty std::function throws, hence the test.
    if (handler)
        handler(index);
    // Reached also when no handler was bound, but not when the handler throws.
    if (g_afterRun)
        g_afterRun();
}

// There is one callback: a later call replaces the earlier one, and an empty function turns it
// off.
void SetAfterRun(std::function<void()> after)
{
    g_afterRun = std::move(after);
}

} // namespace commandTable
