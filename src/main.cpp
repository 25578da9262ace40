// Creates the application and the start-up window, nothing else.
#include "window/frmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillex"));
    frmMain form;
    form.Form_Load();
    form.show();
    return app.exec();
}
