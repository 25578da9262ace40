// Walking a save step by step: a child of the test binary runs the save and
// ends itself (_exit) after its Nth system call that changes the disk (the
// hook of platform/base/fileReplace.h), for N = 1, 2, ... to the last, so a
// test sees what every step leaves behind without racing a clock.
#pragma once

#include <QStringList>

#include <functional>

namespace saveSteps {

// The child, before its save: step n ends the process, after the step's
// name has gone to stdout; 0 lets the save run to its end.
void endAtStep(int n);
// The child, after a save that ran to its end: "done" and the steps' names.
void reportDone();

// The parent: runs this binary with arguments and N appended, first N = 0
// (the whole save, which names the steps), then N = 1 to the last step.
// prepare() sets the scene before each run, check(n, step) looks at what it
// left (n = 0: the save done). The steps' names; empty after a failure,
// which is reported to the running test.
QStringList walk(const QStringList& arguments, const std::function<void()>& prepare,
    const std::function<void(int n, const QString& step)>& check);

} // namespace saveSteps
