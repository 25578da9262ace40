/*
 * Runs the same save again and again in child processes, each cut short one step later than the
 * one before. In the child, endAtStep() installs a hook that records step names and exits at the
 * chosen one, and reportDone() prints the names after a full run. In the parent, walk() learns the
 * names from an uncut run, then compares the output of each cut run with the name at that
 * position. Child and parent talk through stdout and the exit status.
 */
#include "support/saveSteps.h"

#include "platform/base/fileReplace.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace saveSteps {

namespace {

// Differs from 0, so a child that ran past its last step is told apart from one that was cut
// short.
constexpr int kEnded = 86; // the exit status of a child that ended itself

int g_endAt = 0;
std::vector<std::string> g_steps;

void onStep(const char* step)
{
    const int error = errno; // the save reports the system call's own
    g_steps.emplace_back(step);
    // The count is at least 1 here, so a g_endAt of 0 matches no step.
    if (int(g_steps.size()) == g_endAt) {
        const std::string line = std::string(step) + '\n';
        // Written straight to the descriptor, because _exit() flushes no stdio buffer.
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
        ::_exit(kEnded);
    }
    errno = error;
}

bool fail(const QString& why)
{
    // qFail() marks the running test as failed but does not leave it, so callers have to return by
    // themselves.
    QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return false;
}

// The steps a whole save named ("done a, b, c,").
QStringList namedSteps(const QByteArray& said)
{
    QStringList steps;
    // mid(4) drops "done", and the last comma leaves an empty piece that is skipped: "done a, b,"
    // gives a and b.
    for (const QByteArray& step : said.mid(4).split(',')) {
        if (!step.trimmed().isEmpty())
            steps << QString::fromUtf8(step.trimmed());
    }
    return steps;
}

// One run; the last line it wrote.
bool run(const QStringList& arguments, int n, int expectedStatus, QByteArray& said)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments + QStringList { QString::number(n) });
    if (!child.waitForFinished(120'000))
        return fail(QStringLiteral("the save of step %1 did not end").arg(n));
    said = child.readAllStandardOutput().trimmed();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != expectedStatus)
        return fail(QStringLiteral("the save of step %1 ended with %2: %3")
                        .arg(n)
                        .arg(child.exitCode())
                        .arg(QString::fromUtf8(said)));
    return true;
}

} // namespace

void endAtStep(int n)
{
    g_endAt = n;
    g_steps.clear();
    platform::saveStepHook = &onStep;
}

void reportDone()
{
    std::string line = "done";
    for (const std::string& step : g_steps)
        line += ' ' + step + ',';
    std::puts(line.c_str());
    std::fflush(stdout);
}

QStringList walk(const QStringList& arguments, const std::function<void()>& prepare,
    const std::function<void(int n, const QString& step)>& check)
{
    QByteArray said;
    prepare();
    if (QTest::currentTestFailed() || !run(arguments, 0, 0, said))
        return {};
    if (!said.startsWith("done")) {
        fail(QStringLiteral("the whole save said %1").arg(QString::fromUtf8(said)));
        return {};
    }
    const QStringList steps = namedSteps(said);
    check(0, QStringLiteral("done"));
    for (int n = 1; n <= steps.size() && !QTest::currentTestFailed(); ++n) {
        prepare();
        if (QTest::currentTestFailed() || !run(arguments, n, kEnded, said))
            return {};
        // Step n is named at index n - 1; another name means that this run did not repeat the
        // steps of the whole save.
        if (QString::fromUtf8(said) != steps[n - 1]) {
            fail(QStringLiteral("step %1 was %2, not %3").arg(n).arg(QString::fromUtf8(said), steps[n - 1]));
            return {};
        }
        check(n, steps[n - 1]);
    }
    // The check() of the last round may have failed the test after the loop's own condition was
    // tested.
    return QTest::currentTestFailed() ? QStringList() : steps;
}

} // namespace saveSteps
