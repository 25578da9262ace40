// The journal's flush on a test's own clock: it comes when the test moves
// time past it, so that no test waits for the real timer.
#pragma once

#include "core/recoveryJournal.h"

#include <QtGlobal>

class ManualFlushTimer final : public recoveryJournal::FlushTimer {
public:
    // Stands in for the program's timer while it lives.
    ManualFlushTimer();
    ~ManualFlushTimer() override;
    ManualFlushTimer(const ManualFlushTimer&) = delete;
    ManualFlushTimer& operator=(const ManualFlushTimer&) = delete;

    void start(int ms) override;
    void stop() override;

    // Time moves on by ms; the flush runs once its time has come.
    void advance(int ms);
    // A flush is waiting for its time.
    bool started() const { return m_due >= 0; }

private:
    qint64 m_now = 0;
    qint64 m_due = -1;
};
