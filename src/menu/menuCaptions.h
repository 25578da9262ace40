// The menu's items as it opens, written to the file that the environment
// variable QUILLEX_MENU_CAPTIONS names: the end-to-end scripts choose items
// by caption from it, following the menu as Qt's keys walk it.
#pragma once

class QMenu;

// One line per action, submenus' items after their title:
// level (0, 1), "y" where the arrow keys stop ("n" for separators, and for
// disabled items where the style skips them), and the caption as shown.
void WriteMenuCaptions(const QMenu* menu);
