// The start-up and shutdown of the strip window: frmMain's Load and Unload.
#include "core/documentDialogs.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "core/options.h"
#include "core/recentFiles.h"
#include "menu/frmMenu.h"
#include "platform/application.h"
#include "platform/base/commandLine.h"
#include "platform/notificationArea.h"
#include "platform/otherStrips.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/frmMain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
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

// The command line with its quotes removed (as a Windows shell would have
// quoted it), but only where no file has the name as given: a quote is a
// character a file's name may hold here.
QString commandLine()
{
    QString command = platform::Command();
    if (command.contains(u'"') && !QFileInfo::exists(command))
        command.remove(u'"');
    return command;
}

// The places of the strips that were running at the start, in twips.
QList<QPointF> g_otherPlaces;

// Whether path names the document's file (by its path, or as the same file
// reached through links).
bool isDocument(const QString& path)
{
    const QString& open = mdlPublic::strFileName;
    if (open.isEmpty() || path.isEmpty())
        return false;
    if (open == path)
        return true;
    const QString canonical = QFileInfo(open).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(path).canonicalFilePath();
}

} // namespace

bool frmMain::ShownByRunningStrip()
{
    const QString command = commandLine();
    const bool named = !command.isEmpty() && mdlPublic::NameKeepsItsBytes(command);
    const platform::OtherStrips others = platform::meetOtherStrips(named ? platform::absolutePath(command) : QString());
    g_otherPlaces = others.places;
    return others.shownThere;
}

void frmMain::ReadCommandLineFileAhead()
{
    const QString command = commandLine();
    if (command.isEmpty() || !mdlPublic::NameKeepsItsBytes(command))
        return;
    const QString path = platform::absolutePath(command);
    if (platform::isOrdinaryFile(path)) {
        platform::prepareHeapForReadAhead(QFileInfo(path).size());
        mdlPublic::PrefetchFile(path);
    }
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
    // Never exactly over another strip (two strips on two files would look
    // like one): a row lower until no other stands there.
    if (platform::knowsWindowPosition()) {
        const auto taken = [this](const QPointF& p) { return qAbs(p.x() - Left()) < 7.5 && qAbs(p.y() - Top()) < 7.5; };
        for (qsizetype i = 0;
             i < g_otherPlaces.size() && std::any_of(g_otherPlaces.begin(), g_otherPlaces.end(), taken); ++i)
            setTop(Top() + 195);
    }

    frmMenu* menu = frmMenu::instance();
    const Options saved = options::Read(path, kSection);
    qint16 window = saved.window.value_or(0);
    // A file handed to the program ("Open with") is to be seen: a strip
    // hidden at the last exit comes back in the normal mode.
    if (!command.isEmpty() && window == 2)
        window = 0;
    menu->mnuMenuWindowSubClick(window);
    menu->mnuMenuForeSubClick(saved.foreColor.value_or(0));
    menu->mnuMenuBackSubClick(saved.backColor.value_or(0));

    if (saved.upDownKeys) {
        udtOptions.upDownKeys = true;
        menu->ShowOptions();
        lblLine->setLeft(120);
    }

    // A hidden strip whose tray goes (a panel restart, a crash) could not be
    // brought back: it is shown as 通常. A tray that comes back takes the
    // icon again by itself.
    platform::watchNotificationArea(this, [this] {
        frmMenu* menu = frmMenu::instance();
        if (!platform::hasNotificationArea() && !isVisible() && menu->mnuMenuWindowSub[2]->isChecked())
            menu->mnuMenuWindowSubClick(0);
    });

    // A later start on the document's file shows this strip instead of a
    // second one on the same file.
    platform::answerOtherStrips(this,
        { isDocument,
            [this] {
                frmMenu* menu = frmMenu::instance();
                if (!isVisible() || menu->mnuMenuWindowSub[2]->isChecked())
                    menu->mnuMenuWindowSubClick(0);
                platform::bringForward(this);
            },
            [this] { return QPointF(Left(), Top()); } });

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
    recentFiles::Note(mdlPublic::strFileName, mdlPublic::intLine);
    objIconTray.reset();

    // One replace for all of them, so that two strips closed together never
    // mix one's width with the other's place.
    QList<std::pair<QString, QString>> values { { u"Width"_s, numberReading::SingleText(Width()) } };
    // Where the window system keeps the place to itself (native Wayland),
    // the place saved from a session that knew it stays.
    if (platform::knowsWindowPosition())
        values << std::pair { u"Top"_s, numberReading::SingleText(Top()) }
               << std::pair { u"Left"_s, numberReading::SingleText(Left()) };
    options::Append(values, mdlPublic::udtOptions);
    mdlFunction::WriteIniKeys(mdlFunction::SettingsPath(), kSection, values);
    platform::leaveOtherStrips();

    // Exit runs inside the menu's own click, and the menu must outlive it:
    // inside an event loop frmMenu goes once the handlers have returned.
    if (QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(
            qApp, [] { frmMenu::Unload(); }, Qt::QueuedConnection);
    else
        frmMenu::Unload();
}
