// The one table of commands: the menu's items in the order shown, each with
// its checkable group and its key, and the keys that are no menu item. The
// folder that owns a command binds its handler; keys and menu run it here.
#pragma once

#include "core/options.h"

#include <QString>

#include <functional>
#include <span>

namespace commandTable {

// One handler per command; an item array's items share it, told the index.
enum class Id {
    Filename,
    New,
    Open,
    Save,
    Saveas,
    Memo,
    Reopen,
    WindowSub,
    ForeSub,
    BackSub,
    Line,
    Find,
    Updown,
    Copy,
    Exit,
    Wider,
    Narrower,
    Undo,
    Redo,
    FindNext,
    FindPrevious,
    Recent, // the recent files' submenu; its items, told the index
    None,
};

enum class Kind {
    Item,
    Separator,
    Submenu, // its items are the level-1 rows after it
    Key, // a key of the text box with no menu item
};

// The mark an item shows: which item of its submenu is chosen, or its own.
enum class Group { None, Window, Fore, Back, UpDown };

// A key of the text box: its design key code and the shift-mask bits (1
// Shift, 2 Ctrl, 4 Alt) that must and must not be held; the other bits are
// not looked at.
struct Key {
    int code = 0; // 0: none
    int held = 0;
    int notHeld = 0;
    // The box's own handling of the key does not follow.
    bool takesKey = false;
    // Only while the strip is shown: Escape hides only a shown one.
    bool whenShown = false;
};

struct Row {
    Kind kind = Kind::Item;
    int level = 0;
    QString caption;
    Id id = Id::None;
    qint16 index = 0;
    Group group = Group::None;
    Key key;
};

using Handler = std::function<void(qint16 index)>;

// Every row, menu items in display order first.
std::span<const Row> Rows();

// The row a key stroke runs, first match in table order; null for none.
const Row* RowForKey(int KeyCode, int Shift);

// Whether the options mark the row's item.
bool IsMarked(const Row& row, const Options& o);

// A folder puts in the handler of a command it owns (an empty one unbinds).
void Bind(Id id, Handler handler);
// Runs the command as a choice of its item does (nothing while unbound),
// then what SetAfterRun gave.
void Run(Id id, qint16 index = 0);
// Called after every command that ran, so that the marks can follow.
void SetAfterRun(std::function<void()> after);

} // namespace commandTable
