#include "Foundation/RunLoop.h"

#include "Foundation/Check.h"

#include <glib.h>

#include <atomic>

namespace Foundation {

namespace {

std::unique_ptr<RunLoop>& mainStorage()
{
    // Never destroyed: streaming and worker threads may still dispatch to the
    // main loop while the process exits, after static destructors have run.
    static auto* storage = new std::unique_ptr<RunLoop>;
    return *storage;
}

std::atomic<std::thread::id> s_mainThread;

TimePoint realNow()
{
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock g_get_monotonic_time reads.
    return { std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()) };
}

} // namespace

struct RunLoopGLibSource {
    GSource base;
    RunLoop* loop;

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer)
    {
        auto* loop = reinterpret_cast<RunLoopGLibSource*>(source)->loop;
        g_source_set_ready_time(source, -1);
        if (loop->m_glibDispatchHeld)
            return G_SOURCE_CONTINUE; // made ready again when released
        loop->runPending();
        loop->updateGLibReadyTime();
        return G_SOURCE_CONTINUE;
    }
};

static GSourceFuncs s_glibSourceFuncs = { nullptr, nullptr, RunLoopGLibSource::dispatch, nullptr, nullptr, nullptr };

RunLoop::RunLoop(ClockKind kind)
    : m_clockKind(kind)
{
}

RunLoop::~RunLoop()
{
    if (m_glibSource) {
        auto* source = static_cast<GSource*>(m_glibSource);
        g_source_destroy(source);
        g_source_unref(source);
    }
}

RunLoop& RunLoop::main()
{
    auto& storage = mainStorage();
    if (!storage) {
        storage.reset(new RunLoop(ClockKind::Real));
        s_mainThread = std::this_thread::get_id();
    }
    return *storage;
}

void RunLoop::setUpMain(ClockKind kind)
{
    mainStorage().reset(new RunLoop(kind));
    s_mainThread = std::this_thread::get_id();
}

bool RunLoop::isMainThread()
{
    return std::this_thread::get_id() == s_mainThread.load();
}

TimePoint RunLoop::now() const
{
    if (m_clockKind == ClockKind::Virtual) {
        std::lock_guard lock(m_mutex);
        return m_virtualNow;
    }
    return realNow();
}

void RunLoop::dispatch(Function function)
{
    schedule(now(), std::move(function));
}

RunLoop::EntryID RunLoop::schedule(TimePoint when, Function function)
{
    EntryID id;
    bool attachedToGLib;
    {
        std::lock_guard lock(m_mutex);
        attachedToGLib = m_glibSource != nullptr;
        id = m_nextID++;
        m_entries.emplace(Key { when, id }, std::move(function));
        m_whenByID.emplace(id, when);
        // Under the lock: the main thread cannot take the entry, run it and
        // (at exit) destroy the loop while another thread is still notifying.
        m_condition.notify_all();
    }
    // Nothing of the loop is read after the lock is let go, unless the GLib
    // host keeps it (the host's loop lives as long as the process).
    if (attachedToGLib)
        updateGLibReadyTime();
    return id;
}

void RunLoop::cancel(EntryID id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_whenByID.find(id);
    if (it == m_whenByID.end())
        return;
    m_entries.erase(Key { it->second, id });
    m_whenByID.erase(it);
}

std::size_t RunLoop::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void RunLoop::wakeUp()
{
    m_condition.notify_all();
    if (m_glibSource)
        updateGLibReadyTime();
}

void RunLoop::setGLibDispatchHeld(bool held)
{
    QS_CHECK(isMainThread(), "RunLoop held or released off the main thread");
    m_glibDispatchHeld = held;
    if (!held)
        updateGLibReadyTime();
}

void RunLoop::updateGLibReadyTime()
{
    auto* source = static_cast<GSource*>(m_glibSource);
    if (!source)
        return;
    std::unique_lock lock(m_mutex);
    if (m_entries.empty()) {
        lock.unlock();
        g_source_set_ready_time(source, -1);
        return;
    }
    auto when = m_entries.begin()->first.when;
    lock.unlock();
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when.sinceEpoch).count();
    g_source_set_ready_time(source, std::max<gint64>(0, micros));
    // The owning context may be blocked in poll(); make it look again.
    g_main_context_wakeup(g_source_get_context(source));
}

// Pops and runs the first entry due at or before `limit` whose id is at most
// `maxID`. Under the virtual clock, time moves forward to the entry's due time.
bool RunLoop::runOneDue(TimePoint limit, EntryID maxID)
{
    Function function;
    {
        std::unique_lock lock(m_mutex);
        auto it = m_entries.begin();
        while (it != m_entries.end() && it->first.when <= limit && it->first.id > maxID)
            ++it;
        if (it == m_entries.end() || it->first.when > limit)
            return false;
        if (m_clockKind == ClockKind::Virtual && it->first.when > m_virtualNow)
            m_virtualNow = it->first.when;
        function = std::move(it->second);
        m_whenByID.erase(it->first.id);
        m_entries.erase(it);
    }
    function();
    return true;
}

void RunLoop::runPending()
{
    QS_CHECK(isMainThread(), "RunLoop driven off the main thread");
    // Entries queued while this pass runs wait for the next pass, so a block
    // that re-dispatches itself cannot starve the loop.
    EntryID lastID;
    {
        std::lock_guard lock(m_mutex);
        lastID = m_nextID - 1;
    }
    while (runOneDue(now(), lastID)) { }
}

void RunLoop::waitUntil(TimePoint deadline)
{
    if (m_glibSource) {
        // Bound the wait with a one-shot timeout source so the iteration returns.
        auto micros = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - realNow()).count();
        GSource* timeout = g_timeout_source_new(guint(std::clamp<long long>(micros, 0, 60000)));
        g_source_set_name(timeout, "[Quillscope] RunLoop wait");
        g_source_set_callback(timeout, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timeout, g_source_get_context(static_cast<GSource*>(m_glibSource)));
        g_main_context_iteration(g_source_get_context(static_cast<GSource*>(m_glibSource)), TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
        return;
    }
    std::unique_lock lock(m_mutex);
    auto nextDue = m_entries.empty() ? deadline : std::min(deadline, m_entries.begin()->first.when);
    if (m_stopRequested)
        return;
    if (m_clockKind == ClockKind::Virtual) {
        // Virtual time never moves by waiting; only cross-thread work can arrive.
        if (!m_entries.empty() && m_entries.begin()->first.when <= m_virtualNow)
            return;
        m_condition.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline - m_virtualNow));
        return;
    }
    auto wait = nextDue - realNow();
    if (wait.count() > 0)
        m_condition.wait_for(lock, std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
}

void RunLoop::run()
{
    QS_CHECK(isMainThread(), "RunLoop driven off the main thread");
    QS_CHECK(m_clockKind == ClockKind::Real, "RunLoop::run() needs the real clock");
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    for (;;) {
        runPending();
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested)
                return;
        }
        waitUntil(realNow() + Seconds(60));
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wakeUp();
}

void RunLoop::runFor(Seconds duration)
{
    QS_CHECK(isMainThread(), "RunLoop driven off the main thread");
    TimePoint target = now() + duration;
    if (m_clockKind == ClockKind::Virtual) {
        while (runOneDue(target, ~EntryID(0))) { }
        std::lock_guard lock(m_mutex);
        if (m_virtualNow < target)
            m_virtualNow = target;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    while (realNow() < target) {
        runPending();
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested)
                return;
        }
        waitUntil(target);
    }
    runPending();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Seconds realTimeout)
{
    QS_CHECK(isMainThread(), "RunLoop driven off the main thread");
    auto deadline = realNow() + realTimeout;
    for (;;) {
        runPending();
        if (done())
            return true;
        if (realNow() >= deadline)
            return false;
        if (m_clockKind == ClockKind::Virtual) {
            std::unique_lock lock(m_mutex);
            bool due = !m_entries.empty() && m_entries.begin()->first.when <= m_virtualNow;
            if (!due)
                m_condition.wait_for(lock, std::chrono::milliseconds(20));
        } else {
            waitUntil(std::min(deadline, realNow() + Seconds(0.05)));
        }
    }
}

void RunLoop::attachToGLibMainContext()
{
    QS_CHECK(m_clockKind == ClockKind::Real, "GLib drives only the real clock");
    if (m_glibSource)
        return;
    GSource* source = g_source_new(&s_glibSourceFuncs, sizeof(RunLoopGLibSource));
    reinterpret_cast<RunLoopGLibSource*>(source)->loop = this;
    g_source_set_name(source, "[Quillscope] RunLoop");
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_attach(source, g_main_context_get_thread_default() ? g_main_context_get_thread_default() : g_main_context_default());
    m_glibSource = source;
    updateGLibReadyTime();
}

} // namespace Foundation
