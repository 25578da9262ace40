// The bare Qt program the start-up is measured against (compare_startup.sh):
// a frameless one-row window and a tray icon, nothing else. With --text it
// also shows one line of Japanese in the strip's font, the least a program
// showing the file's line must load.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    window.resize(358, 13);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* line = new QLabel(u"日本語の文章を一行に長く書き続けると、"_s, &window);
        line->setFont(QFont(u"IPAGothic"_s, 9));
        line->setGeometry(36, 0, 322, 13);
    }
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon tray { QIcon(pixmap) };
    tray.show();
    window.show();
    return app.exec();
}
