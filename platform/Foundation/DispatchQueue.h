// DispatchQueue: the main queue (on the main run loop), the global
// concurrent queues (thread pools) and serial background queues.
//
// global(qos:): background work runs on a pool of its own whose threads run
// at a lower scheduling priority (nice +10), so it yields to the rest of the
// app; every other class shares the default pool.
//
// Delays are measured on the main run loop's clock, so asyncAfter follows the
// virtual clock in tests; a delayed block for a background queue is handed to
// that queue when it falls due.
#pragma once

#include "Foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace Foundation {

struct DispatchTime {
    static TimePoint now();
};

// DispatchQoS.QoSClass
enum class DispatchQoSClass { background, utility, default_, userInitiated, userInteractive, unspecified };

class DispatchQueue {
public:
    using Block = std::function<void()>;

    static DispatchQueue& main();
    static DispatchQueue& global();
    static DispatchQueue& global(DispatchQoSClass);
    // A serial queue with a thread of its own, started lazily.
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label);

    virtual ~DispatchQueue() = default;
    virtual void async(Block) = 0;
    void asyncAfter(TimePoint deadline, Block);
    // Runs the block on the queue and waits for it. Never call it for the
    // queue you are on.
    void sync(const Block&);

    virtual bool isMain() const { return false; }
    const std::string& label() const { return m_label; }

protected:
    explicit DispatchQueue(std::string label) : m_label(std::move(label)) { }

private:
    std::string m_label;
};

} // namespace Foundation
