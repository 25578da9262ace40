/*
 * Keeps one deadline in m_due, -1 when none waits, against a clock that only advance() moves.
 */
#include "support/manualFlushTimer.h"

ManualFlushTimer::ManualFlushTimer()
{
    recoveryJournal::SetFlushTimer(this);
}

ManualFlushTimer::~ManualFlushTimer()
{
    recoveryJournal::SetFlushTimer(nullptr);
}

void ManualFlushTimer::start(int ms)
{
    // A start while one waits keeps the first deadline: start(100) at 0 and again at 50 still
    // falls due at 100.
    if (m_due < 0)
        m_due = m_now + ms;
}

void ManualFlushTimer::stop()
{
    m_due = -1;
}

void ManualFlushTimer::advance(int ms)
{
    m_now += ms;
    if (m_due >= 0 && m_now >= m_due) {
        m_due = -1;
        recoveryJournal::Flush();
    }
}
