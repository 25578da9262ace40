// The start-up and shutdown of the strip window: frmMain's Load and Unload.
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "menu/frmMenu.h"
#include "platform/commandLine.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kSection = u"Settings"_s;

// A place or width in twips that an X11 window can take: its pixels must fit
// the 16 bits of the protocol (a width at least one pixel).
bool acceptedPlace(float twips)
{
    if (!std::isfinite(twips))
        return false;
    const double px = double(twips) * platform::logicalDpi() / 1440.0;
    return px >= -32768.0 && px <= 32767.0;
}

bool acceptedWidth(float twips)
{
    return acceptedPlace(twips) && platform::twipsToPixels(twips) >= 1;
}

// A single-precision setting read strictly, the current value as default;
// a value that cannot be read or taken keeps the default.
float readSingle(const QString& path, const QString& key, float current, bool (*accepted)(float))
{
    const QString text = mdlFunction::GetIni(path, kSection, key, numberReading::SingleText(current));
    const std::optional<float> value = numberReading::StrictSingle(text);
    return value && accepted(*value) ? *value : current;
}

// The first marked item's index, written as decimal text; nothing when no
// item carries the mark.
template <size_t N> void writeMarkedIndex(const QString& path, const QString& key, QAction* const (&items)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (items[i]->isChecked()) {
            mdlFunction::WriteIni(path, kSection, key, QString::number(i));
            return;
        }
    }
}

} // namespace

void frmMain::KeepOnScreen()
{
    const QRect frame(platform::twipsToPixels(Left()), platform::twipsToPixels(Top()),
        qMax(1, platform::twipsToPixels(Width())), platform::twipsToPixels(195));
    const QPoint place = platform::placeOnSomeScreen(frame);
    if (place != frame.topLeft()) {
        setTop(float(platform::pixelsToTwips(place.y())));
        setLeft(float(platform::pixelsToTwips(place.x())));
    }
}

void frmMain::Form_Load()
{
    using namespace mdlPublic;

    objIconTray = std::make_unique<clsIconTray>();
    objIconTray->AddIconTray(hWnd(), hIcon(), u"(無題)"_s);

    vntLines = LineArray { QString() };
    intLine = 0;
    strFileName.clear();
    blnChanged = kFalse;

    QString command = platform::Command();
    command.remove(u'"');
    if (!command.isEmpty()) {
        strFileName = command;
        // Names beginning with a dot count too: titling the document with an
        // existing file's path without reading it would let the first Save
        // overwrite that file with an empty document.
        if (platform::isOrdinaryFile(command))
            OpenFile();
    }

    const QString path = mdlFunction::SettingsPath();
    setWidth(readSingle(path, u"Width"_s, Width(), acceptedWidth));
    setTop(readSingle(path, u"Top"_s, Top(), acceptedPlace));
    setLeft(readSingle(path, u"Left"_s, Left(), acceptedPlace));
    // A place kept from a screen that is gone would leave the strip where
    // nobody can see or reach it; so would a screen that goes while running.
    KeepOnScreen();
    platform::watchScreens(this, [this] { KeepOnScreen(); });

    frmMenu* menu = frmMenu::instance();
    menu->mnuMenuWindowSubClick(
        numberReading::LenientInt16(mdlFunction::GetIni(path, kSection, u"Window"_s, u"0"_s)).value_or(0));
    menu->mnuMenuForeSubClick(
        numberReading::StrictInt16(mdlFunction::GetIni(path, kSection, u"ForeColor"_s, u"0"_s)).value_or(0));
    menu->mnuMenuBackSubClick(
        numberReading::StrictInt16(mdlFunction::GetIni(path, kSection, u"BackColor"_s, u"0"_s)).value_or(0));

    if (numberReading::StrictInt16(mdlFunction::GetIni(path, kSection, u"UDKey"_s, u"0"_s)).value_or(0) == 1) {
        menu->mnuMenuUpdown->setChecked(true);
        lblLine->setLeft(120);
    }

    lblUD[0]->setTop(-45);
    lblUD[1]->setTop(75);

    intAnchor = -1;

    KeepTrayTipCurrent();
}

void frmMain::Form_Unload(Flag& Cancel)
{
    if (mdlPublic::SaveCheck(kFalse, kFalse) != kTrue) {
        Cancel = kTrue;
        return;
    }
    objIconTray.reset();

    const QString path = mdlFunction::SettingsPath();
    mdlFunction::WriteIni(path, kSection, u"Width"_s, numberReading::SingleText(Width()));
    mdlFunction::WriteIni(path, kSection, u"Top"_s, numberReading::SingleText(Top()));
    mdlFunction::WriteIni(path, kSection, u"Left"_s, numberReading::SingleText(Left()));
    frmMenu* menu = frmMenu::instance();
    writeMarkedIndex(path, u"Window"_s, menu->mnuMenuWindowSub);
    writeMarkedIndex(path, u"ForeColor"_s, menu->mnuMenuForeSub);
    writeMarkedIndex(path, u"BackColor"_s, menu->mnuMenuBackSub);
    mdlFunction::WriteIni(path, kSection, u"UDKey"_s, menu->mnuMenuUpdown->isChecked() ? u"1"_s : u"0"_s);

    // Exit runs inside the menu's own click, and the menu must outlive it:
    // inside an event loop frmMenu goes once the handlers have returned.
    if (QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(
            qApp, [] { frmMenu::Unload(); }, Qt::QueuedConnection);
    else
        frmMenu::Unload();
}
