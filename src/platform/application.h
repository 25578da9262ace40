// The program's QApplication, made so that every argument is the document's.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QApplication;

namespace platform {

// The program's QApplication. -h/--help and --version print and end the
// program here, an unknown "--" option ends it with status 2
// (platform/base/commandOptions.h). Qt is shown the program's name and the
// session it resumes only: every other argument belongs to the document, so a file named like one of Qt's options
// (-style, -reverse, -stylesheet=x.txt...) opens as a file. Qt's options stay
// reachable through its environment variables (QT_QPA_PLATFORM,
// QT_STYLE_OVERRIDE, QT_SCALE_FACTOR...). The arguments go to setArguments
// (platform/base/commandLine.h). Call once; argv must outlive it.
// beforeDisplay runs once the arguments are kept, before Qt connects to the
// display (the start reads its file ahead from there); threads it starts may
// use Qt at once.
//
// Running out of memory in a handler that did not deal with it ends the
// event there: the handler below tells the user and answers whether the
// program may go on (the document is known intact); otherwise it ends as an
// uncaught exception does.
std::unique_ptr<QApplication> createApplication(int argc, char** argv, const std::function<void()>& beforeDisplay = {});

// Called from beforeDisplay before it starts a read ahead of `bytes` bytes
// on a thread of its own: a large read is faster on the main heap.
void prepareHeapForReadAhead(qint64 bytes);

// What the application does when an event's handling runs out of memory;
// true: go on. Without one, the program ends.
void setOutOfMemoryHandler(std::function<bool()> handler);

} // namespace platform
