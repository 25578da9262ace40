// Creates the application and the start-up window, nothing else.
#include "platform/application.h"
#include "platform/sessionEnd.h"
#include "platform/windowSystem.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(quillex);
    platform::chooseWindowSystem();
    // The arguments are the document's, not Qt's. The file they name is read
    // while Qt connects to the display and the window is built.
    const std::unique_ptr<QApplication> application
        = platform::createApplication(argc, argv, [] { frmMain::ReadCommandLineFileAhead(); });
    QApplication& app = *application;
    app.setApplicationName(u"Quillex"_s);
    // The strip may be hidden while a dialog closes; the program ends only
    // when frmMain's Unload lets it.
    app.setQuitOnLastWindowClosed(false);
    // Qt's Japanese texts are loaded by the first message box or dialog.

    // Read as PNG outright: a file of a format left to be found would have
    // Qt load every image plugin to ask it.
    QIcon icon;
    for (const char* size : { "16", "32", "48" }) {
        QImageReader png(u":/quillex/icons/quillex-"_s + QLatin1StringView(size) + u".png"_s, "png");
        png.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(png.read()));
    }
    app.setWindowIcon(icon);

    // A file that a running strip has open is shown there.
    if (frmMain::ShownByRunningStrip())
        return 0;

    auto* form = new frmMain;
    // A closing that Unload allows deletes the form, and that ends the program.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, &app, &QCoreApplication::quit);
    // The end of the desktop session, SIGTERM and SIGHUP ask the same
    // question as closing; a Cancel keeps the session from ending where the
    // desktop allows it.
    QPointer<frmMain> strip(form);
    // A session manager restarts the program on the file it has open.
    platform::watchSessionEnd([strip] { return !strip || strip->close(); }, [] { return mdlPublic::strFileName; });

    form->Form_Load();
    // The restored window mode has shown or hidden the strip; otherwise
    // (an unknown mode) it is shown as a new window is.
    if (!form->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        platform::setSkipTaskbar(form);
        form->show();
    }
    // Ready to type at once, as a program just started expects to be.
    if (form->isVisible())
        form->activateWindow();
    return app.exec();
}
