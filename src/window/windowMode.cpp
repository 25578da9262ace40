// Window mode (normal, always on top, hidden), text and back colours, and
// the Up/down keys item.
#include "window/windowMode.h"

#include "core/mdlPublic.h"
#include "core/options.h"
#include "menu/commandTable.h"
#include "platform/windowSystem.h"
#include "window/frmMain.h"

#include <QPalette>

namespace mdlPublic {
void SetTopMost(Flag flag)
{
    if (frmMain* f = frmMain::instance())
        platform::setTopMost(f, flag == kTrue);
}
} // namespace mdlPublic

namespace {

constexpr quint32 kForeColours[]
    = { platform::kSystemColourBit | platform::COLOR_BTNTEXT, 0xC0C0C0, 0xE0E0E0, 0xFFFFFF };
constexpr quint32 kBackColours[] = { platform::kSystemColourBit | platform::COLOR_WINDOW,
    platform::kSystemColourBit | platform::COLOR_MENU, platform::kSystemColourBit | platform::COLOR_DESKTOP };

// The four controls in the order they are painted.
QList<QWidget*> paintedControls(frmMain* f)
{
    return { f->txtMain, f->lblLine, f->lblUD[0], f->lblUD[1] };
}

// Text boxes draw with Text on Base, labels with WindowText on Window; each
// control gets both so that either kind shows the colour.
void paint(QWidget* w, QPalette::ColorRole a, QPalette::ColorRole b, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(a, c);
    p.setColor(b, c);
    w->setPalette(p);
}

// The index marked afterwards: none when no item has it.
std::optional<qint16> markedIndex(qint16 index, size_t items)
{
    if (index < 0 || size_t(index) >= items)
        return std::nullopt;
    return index;
}

} // namespace

namespace windowMode {

void mnuMenuWindowSub_Click(qint16 Index)
{
    switch (Index) {
    case 0:
        mdlPublic::SetTopMost(kFalse);
        break;
    case 1:
        // Where the compositor decides the stacking the strip is shown as a
        // normal window, and the mark says so.
        if (!platform::canKeepOnTop())
            Index = 0;
        mdlPublic::SetTopMost(Index == 1 ? kTrue : kFalse);
        break;
    case 2:
        // Without a notification area a hidden strip could never come back.
        if (platform::hasNotificationArea()) {
            if (frmMain* f = frmMain::instance())
                f->hide();
        }
        break;
    default:
        break;
    }
    mdlPublic::udtOptions.window = markedIndex(Index, 3);
}

void mnuMenuForeSub_Click(qint16 Index)
{
    mdlPublic::udtOptions.foreColor = markedIndex(Index, std::size(kForeColours));
    if (Index < 0 || Index >= qint16(std::size(kForeColours)))
        return;
    if (frmMain* f = frmMain::instance()) {
        const QColor c = platform::colourFromValue(kForeColours[Index]);
        for (QWidget* w : paintedControls(f))
            paint(w, QPalette::Text, QPalette::WindowText, c);
    }
}

void mnuMenuBackSub_Click(qint16 Index)
{
    mdlPublic::udtOptions.backColor = markedIndex(Index, std::size(kBackColours));
    if (Index < 0 || Index >= qint16(std::size(kBackColours)))
        return;
    if (frmMain* f = frmMain::instance()) {
        const QColor c = platform::colourFromValue(kBackColours[Index]);
        for (QWidget* w : paintedControls(f))
            paint(w, QPalette::Base, QPalette::Window, c);
    }
}

void mnuMenuUpdown_Click()
{
    const bool on = !mdlPublic::udtOptions.upDownKeys;
    mdlPublic::udtOptions.upDownKeys = on;
    if (frmMain* f = frmMain::instance())
        f->lblLine->setLeft(on ? 120 : 0);
}

void BindCommands()
{
    using commandTable::Id;
    commandTable::Bind(Id::WindowSub, mnuMenuWindowSub_Click);
    commandTable::Bind(Id::ForeSub, mnuMenuForeSub_Click);
    commandTable::Bind(Id::BackSub, mnuMenuBackSub_Click);
    commandTable::Bind(Id::Updown, [](qint16) { mnuMenuUpdown_Click(); });
}

} // namespace windowMode
