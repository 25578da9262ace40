// Creates the application and the start-up window, nothing else.
#include "platform/application.h"
#include "platform/sessionEnd.h"
#include "platform/windowSystem.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(quillex);
    platform::chooseWindowSystem();
    // The arguments are the document's, not Qt's.
    const std::unique_ptr<QApplication> application = platform::createApplication(argc, argv);
    QApplication& app = *application;
    app.setApplicationName(u"Quillex"_s);
    // The strip may be hidden while a dialog closes; the program ends only
    // when frmMain's Unload lets it.
    app.setQuitOnLastWindowClosed(false);
    // Qt's Japanese texts are loaded by the first message box or dialog.

    QIcon icon;
    for (const char* size : { "16", "32", "48" })
        icon.addFile(u":/quillex/icons/quillex-"_s + QLatin1StringView(size) + u".png"_s);
    app.setWindowIcon(icon);

    // Read while the window is built (the fonts are the most of that).
    frmMain::ReadCommandLineFileAhead();
    auto* form = new frmMain;
    // A closing that Unload allows deletes the form, and that ends the program.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, &app, &QCoreApplication::quit);
    // The end of the desktop session, SIGTERM and SIGHUP ask the same
    // question as closing; a Cancel keeps the session from ending where the
    // desktop allows it.
    QPointer<frmMain> strip(form);
    platform::watchSessionEnd([strip] { return !strip || strip->close(); });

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
