// The start-up and shutdown of the strip window: frmMain's Load and Unload.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "menu/frmMenu.h"
#include "platform/base/commandLine.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>

#include <cerrno>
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

// The first marked item's index, as decimal text; nothing when no item
// carries the mark.
template <size_t N>
void addMarkedIndex(QList<std::pair<QString, QString>>& values, const QString& key, QAction* const (&items)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (items[i]->isChecked()) {
            values.append({ key, QString::number(i) });
            return;
        }
    }
}

// The command line with its quotes removed.
QString commandLine()
{
    QString command = platform::Command();
    command.remove(u'"');
    return command;
}

} // namespace

void frmMain::ReadCommandLineFileAhead()
{
    const QString command = commandLine();
    if (command.isEmpty() || !mdlPublic::NameKeepsItsBytes(command))
        return;
    const QString path = platform::absolutePath(command);
    if (platform::isOrdinaryFile(path))
        mdlPublic::PrefetchFile(path);
}

void frmMain::KeepOnScreen()
{
    const QRect frame(platform::twipsToPixels(Left()), platform::twipsToPixels(Top()),
        qMax(1, platform::twipsToPixels(Width())), platform::twipsToPixels(Height()));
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

    NewDocument();

    const QString command = commandLine();
    if (!command.isEmpty() && !mdlPublic::NameKeepsItsBytes(command)) {
        // Saving under the decoded name would write a file of another name.
        documentDialogs::ReportFailure(command + u" を開けませんでした。"_s, platform::errnoText(EILSEQ));
    } else if (!command.isEmpty()) {
        // A full path, so that LastFile names one file whatever folder the
        // program was started in.
        SetFileName(platform::absolutePath(command));
        // Names beginning with a dot count too: titling the document with an
        // existing file's path without reading it would let the first Save
        // overwrite that file with an empty document. For the same reason a
        // file that cannot be read leaves the document untitled.
        if (platform::isOrdinaryFile(strFileName))
            OpenFileOrRestore(QString());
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
    qint16 window = numberReading::LenientInt16(mdlFunction::GetIni(path, kSection, u"Window"_s, u"0"_s)).value_or(0);
    // A file handed to the program ("Open with") is to be seen: a strip
    // hidden at the last exit comes back in the normal mode.
    if (!command.isEmpty() && window == 2)
        window = 0;
    menu->mnuMenuWindowSubClick(window);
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

    OfferSaveBackups();

    KeepTrayTipCurrent();
    // The icon went in titled "(無題)" before a file was opened.
    RefreshTrayTip();
}

void frmMain::Form_Unload(Flag& Cancel)
{
    if (mdlPublic::SaveCheck(kFalse, kFalse) != kTrue) {
        Cancel = kTrue;
        return;
    }
    // Saved, unchanged or given up: nothing to recover at the next start.
    mdlPublic::document.DropJournal();
    objIconTray.reset();

    // One replace for all of them, so that two strips closed together never
    // mix one's width with the other's place.
    frmMenu* menu = frmMenu::instance();
    QList<std::pair<QString, QString>> values { { u"Width"_s, numberReading::SingleText(Width()) },
        { u"Top"_s, numberReading::SingleText(Top()) }, { u"Left"_s, numberReading::SingleText(Left()) } };
    addMarkedIndex(values, u"Window"_s, menu->mnuMenuWindowSub);
    addMarkedIndex(values, u"ForeColor"_s, menu->mnuMenuForeSub);
    addMarkedIndex(values, u"BackColor"_s, menu->mnuMenuBackSub);
    values.append({ u"UDKey"_s, menu->mnuMenuUpdown->isChecked() ? u"1"_s : u"0"_s });
    mdlFunction::WriteIniKeys(mdlFunction::SettingsPath(), kSection, values);

    // Exit runs inside the menu's own click, and the menu must outlive it:
    // inside an event loop frmMenu goes once the handlers have returned.
    if (QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(
            qApp, [] { frmMenu::Unload(); }, Qt::QueuedConnection);
    else
        frmMenu::Unload();
}
