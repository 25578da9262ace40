// The window mode, colour and Up/down keys commands of the menu: each acts
// on the strip and keeps its choice in mdlPublic::udtOptions.
#pragma once

#include <QtGlobal>

namespace windowMode {

// The Click events of the three submenus' items, told the item's index, and
// of the Up/down keys item.
void mnuMenuWindowSub_Click(qint16 Index);
void mnuMenuForeSub_Click(qint16 Index);
void mnuMenuBackSub_Click(qint16 Index);
void mnuMenuUpdown_Click();

// Puts these handlers into the command table.
void BindCommands();

} // namespace windowMode
