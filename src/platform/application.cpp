#include "platform/application.h"

#include "platform/base/commandLine.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <new>

namespace platform {

namespace {

std::function<bool()> g_outOfMemory;

class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            if (g_outOfMemory && g_outOfMemory())
                return false;
            throw;
        }
    }
};

} // namespace

std::unique_ptr<QApplication> createApplication(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    setArguments(arguments);
    static char fallbackName[] = "quillex";
    static int qtArgc = 1;
    static char* qtArgv[] = { argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr };
    return std::make_unique<Application>(qtArgc, qtArgv);
}

void setOutOfMemoryHandler(std::function<bool()> handler)
{
    g_outOfMemory = std::move(handler);
}

} // namespace platform
