#include "platform/application.h"

#include "platform/base/commandLine.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

namespace platform {

std::unique_ptr<QApplication> createApplication(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    setArguments(arguments);
    static char fallbackName[] = "quillex";
    static int qtArgc = 1;
    static char* qtArgv[] = { argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr };
    return std::make_unique<QApplication>(qtArgc, qtArgv);
}

} // namespace platform
