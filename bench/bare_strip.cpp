// The bare Qt program the start-up is measured against (compare_startup.sh):
// a frameless one-row window and a tray icon, nothing else.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window.resize(358, 13);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon tray { QIcon(pixmap) };
    tray.show();
    window.show();
    return app.exec();
}
