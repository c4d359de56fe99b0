/*
 * Implements dispatch queues on two back ends. The main queue posts blocks to the main run loop,
 * while global and serial queues are WorkerQueue pools that start threads on demand and drain one
 * shared FIFO. Delayed work always waits in the main run loop's schedule and is then handed to the
 * target queue. sync() runs on top of async() by waiting on a local condition variable.
 */
#include "Foundation/DispatchQueue.h"

#include "Foundation/Check.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Foundation {

TimePoint DispatchTime::now()
{
    // Dispatch time is the main run loop's clock, so under a virtual clock the asyncAfter
    // deadlines follow the time that tests advance.
    return RunLoop::main().now();
}

namespace {

class MainQueue final : public DispatchQueue {
public:
    MainQueue() : DispatchQueue("com.apple.main-thread") { }
    void async(Block block) override { RunLoop::main().dispatch(std::move(block)); }
    bool isMain() const override { return true; }
};

// A pool of worker threads draining one FIFO. Serial queues are a pool of one.
class WorkerQueue final : public DispatchQueue {
public:
    WorkerQueue(std::string label, unsigned threads, int niceIncrement = 0)
        : DispatchQueue(std::move(label))
        , m_threadCount(threads)
        , m_niceIncrement(niceIncrement)
    {
    }

    // When a worker's own job drops the last reference to its queue, the destructor runs on that
    // worker; a thread cannot join itself, so it is detached instead.
    ~WorkerQueue() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_shuttingDown = true;
        }
        m_condition.notify_all();
        for (auto& thread : m_threads) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }

    void async(Block block) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(block));
            // A thread starts only when none is idle and the cap has not been reached: with a cap
            // of 4 and all four busy, the job waits in the FIFO.
            if (m_threads.size() < m_threadCount && m_idle == 0)
                m_threads.emplace_back([this] { work(); });
        }
        m_condition.notify_one();
    }

private:
    void work()
    {
        // On Linux a thread's nice value is its own (PRIO_PROCESS with the thread id).
        if (m_niceIncrement)
            setpriority(PRIO_PROCESS, gettid(), getpriority(PRIO_PROCESS, gettid()) + m_niceIncrement);
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_condition.wait(lock, [&] { return m_shuttingDown || !m_jobs.empty(); });
            --m_idle;
            // The queue is found empty here only at shutdown, so jobs still pending are drained
            // before a worker exits.
            if (m_jobs.empty())
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            // The block is destroyed before relocking, so captured objects whose destructors call
            // async() do not block on m_mutex.
            job = nullptr;
            lock.lock();
        }
    }

    unsigned m_threadCount;
    int m_niceIncrement;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<Block> m_jobs;
    std::vector<std::thread> m_threads;
    unsigned m_idle { 0 };
    bool m_shuttingDown { false };
};

} // namespace

DispatchQueue& DispatchQueue::main()
{
    // Never destroyed, like the main run loop: a thread may dispatch to it while the process exits.
    static auto* queue = new MainQueue;
    return *queue;
}

DispatchQueue& DispatchQueue::global()
{
    // Never destroyed: work may still be running while the process exits.
    static auto* queue = new WorkerQueue("com.apple.root.default-qos", std::max(4u, std::thread::hardware_concurrency()));
    return *queue;
}

DispatchQueue& DispatchQueue::global(DispatchQoSClass qos)
{
    if (qos != DispatchQoSClass::background)
        return global();
    // Background workers raise their nice value by 10 and number half the hardware threads, but at
    // least 2.
    static auto* queue = new WorkerQueue("com.apple.root.background-qos", std::max(2u, std::thread::hardware_concurrency() / 2), 10);
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label)
{
    return std::make_shared<WorkerQueue>(std::move(label), 1);
}

void DispatchQueue::asyncAfter(TimePoint deadline, Block block)
{
    if (isMain()) {
        RunLoop::main().schedule(deadline, std::move(block));
        return;
    }
    // The lambda captures this, so the queue must still exist when the deadline fires.
    RunLoop::main().schedule(deadline, [this, block = std::move(block)]() mutable { async(std::move(block)); });
}

void DispatchQueue::sync(const Block& block)
{
    if (isMain() && RunLoop::isMainThread()) {
        block();
        return;
    }
    QS_CHECK(!isMain(), "DispatchQueue.main.sync from a background thread is not supported");
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // The block captures these locals by reference, and the wait below keeps them alive until the
    // block has signalled.
    async([&] {
        block();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
}

} // namespace Foundation
