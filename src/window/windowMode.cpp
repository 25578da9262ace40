// Window mode (normal, always on top, hidden), text and back colours, and
// the Up/down keys item.
#include "core/mdlPublic.h"
#include "menu/frmMenu.h"
#include "platform/windowSystem.h"
#include "window/frmMain.h"

#include <QAction>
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

template <size_t N> void markOnly(QAction* const (&items)[N], qint16 index)
{
    for (size_t i = 0; i < N; ++i)
        items[i]->setChecked(qint16(i) == index);
}

} // namespace

void frmMenu::mnuMenuWindowSub_Click(qint16 Index)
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
    markOnly(mnuMenuWindowSub, Index);
}

void frmMenu::mnuMenuForeSub_Click(qint16 Index)
{
    markOnly(mnuMenuForeSub, Index);
    if (Index < 0 || Index >= qint16(std::size(kForeColours)))
        return;
    if (frmMain* f = frmMain::instance()) {
        const QColor c = platform::colourFromValue(kForeColours[Index]);
        for (QWidget* w : paintedControls(f))
            paint(w, QPalette::Text, QPalette::WindowText, c);
    }
}

void frmMenu::mnuMenuBackSub_Click(qint16 Index)
{
    markOnly(mnuMenuBackSub, Index);
    if (Index < 0 || Index >= qint16(std::size(kBackColours)))
        return;
    if (frmMain* f = frmMain::instance()) {
        const QColor c = platform::colourFromValue(kBackColours[Index]);
        for (QWidget* w : paintedControls(f))
            paint(w, QPalette::Base, QPalette::Window, c);
    }
}

void frmMenu::mnuMenuUpdown_Click()
{
    const bool on = !mnuMenuUpdown->isChecked();
    mnuMenuUpdown->setChecked(on);
    if (frmMain* f = frmMain::instance())
        f->lblLine->setLeft(on ? 120 : 0);
}
