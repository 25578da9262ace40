#include "platform/application.h"

#include "platform/base/commandLine.h"
#include "platform/base/commandOptions.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The first font the strip asks for makes fontconfig read its configuration
// and caches (most of the start's cost beyond Qt's own); done on a thread
// while Qt connects to the display, it is ready when the window is built.
// fontconfig is a library Qt's Gui module has already loaded; without it
// nothing is done.
std::thread readFontConfiguration()
{
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    return init ? std::thread(init) : std::thread();
}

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

std::unique_ptr<QApplication> createApplication(int argc, char** argv, const std::function<void()>& beforeDisplay)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandOptions options = parseCommandOptions(arguments);
    switch (options.action) {
    case CommandOptions::Help:
    case CommandOptions::Version: {
        const QString text = options.action == CommandOptions::Help ? usageText() : versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    case CommandOptions::BadOption:
        std::fputs(badOptionText(options.badOption).toLocal8Bit().constData(), stderr);
        std::exit(2);
    case CommandOptions::Run:
        break;
    }
    setArguments(options.file);
    // Qt sees the program's name and the session it is to resume, nothing
    // of the file's name.
    static char fallbackName[] = "quillex";
    static QList<QByteArray> qtArguments;
    static std::vector<char*> qtArgv;
    static int qtArgc = 0;
    qtArguments = { QByteArray(argc > 0 && argv[0] ? argv[0] : fallbackName) };
    for (const QString& a : options.session)
        qtArguments.append(QFile::encodeName(a));
    for (QByteArray& a : qtArguments)
        qtArgv.push_back(a.data());
    qtArgc = int(qtArgv.size());
    qtArgv.push_back(nullptr);
    // Qt takes the first thread that uses it for its main thread: this one,
    // before beforeDisplay starts any other.
    QThread::currentThread();
    if (beforeDisplay)
        beforeDisplay();
    std::thread fonts = readFontConfiguration();
    std::unique_ptr<QApplication> application = std::make_unique<Application>(qtArgc, qtArgv.data());
    if (fonts.joinable())
        fonts.join();
    return application;
}

void prepareHeapForReadAhead(qint64 bytes)
{
    // glibc gives each thread that allocates a heap of its own, grown a few
    // pages at a time through mprotect: a 1,000,000-line file (66 MB) read
    // on its thread takes 15 % longer than on the main heap. One heap for
    // every thread costs the window's creation a few milliseconds of waiting
    // on its lock while the read allocates, so only a read long enough to
    // gain more than that gets it.
    constexpr qint64 kOneHeapFrom = 16 * 1024 * 1024;
    if (bytes >= kOneHeapFrom)
        mallopt(M_ARENA_MAX, 1);
}

void setOutOfMemoryHandler(std::function<bool()> handler)
{
    g_outOfMemory = std::move(handler);
}

} // namespace platform
