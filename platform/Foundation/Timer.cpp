/*
 * Timers ride on RunLoop entries: addToRunLoop() books the first entry one interval ahead, each
 * firing clears m_entry and books a repeating timer's next entry before its block runs, and
 * invalidate() cancels whatever entry is booked.
 */
#include "Foundation/Timer.h"

#include <cmath>

namespace Foundation {

Timer::Timer(Seconds interval, Repeats repeats, Block block)
    // A repeating timer with a non-positive interval would spin; the platform
    // uses 0.1 ms instead.
    : m_interval(repeats == Repeats::Yes && interval.count() <= 0 ? Seconds(0.0001) : interval)
    , m_repeats(repeats)
    , m_block(std::move(block))
{
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::make(Seconds interval, Repeats repeats, Block block)
{
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(block)));
}

std::shared_ptr<Timer> Timer::scheduledTimer(Seconds interval, Repeats repeats, Block block)
{
    auto timer = make(interval, repeats, std::move(block));
    timer->addToRunLoop(RunLoop::main());
    return timer;
}

void Timer::addToRunLoop(RunLoop& runLoop)
{
    if (!m_valid || m_runLoop)
        return;
    m_runLoop = &runLoop;
    scheduleNext(runLoop.now() + m_interval);
}

void Timer::scheduleNext(TimePoint when)
{
    m_fireDate = when;
    // The entry holds the timer strongly: the run loop keeps a scheduled timer alive.
    m_entry = m_runLoop->schedule(when, [self = shared_from_this()] {
        // The running entry has already left the loop, so clearing the ID keeps invalidate() from
        // cancelling a stale entry.
        self->m_entry = 0;
        if (!self->m_valid)
            return;
        if (self->repeats()) {
            auto now = self->m_runLoop->now();
            auto next = self->m_fireDate + self->m_interval;
            // Catch-up keeps the phase: with fire date 10 s, interval 1 s and now 13.5 s, next is
            // 11 s, which has passed, so missed = 3 and next = 14 s; the late firing counts once.
            if (next <= now) {
                auto missed = std::floor((now - self->m_fireDate) / self->m_interval);
                next = self->m_fireDate + self->m_interval * (missed + 1);
            }
            // Booked before the block runs, so a block that invalidates its timer cancels this
            // next entry.
            self->scheduleNext(next);
        } else {
            self->m_valid = false;
        }
        if (self->m_block)
            self->m_block(self);
        if (!self->repeats())
            self->m_block = nullptr;
    });
}

void Timer::fire()
{
    if (!m_valid)
        return;
    // Held so the timer outlives a block that drops the last outside reference to it.
    auto self = shared_from_this();
    if (m_block)
        m_block(self);
    if (!repeats())
        invalidate();
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (m_runLoop && m_entry) {
        m_runLoop->cancel(m_entry);
        m_entry = 0;
    }
    // Drop the block now: it may hold the timer's owner.
    m_block = nullptr;
}

} // namespace Foundation
