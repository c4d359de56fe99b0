// PendingWrites: the file writes that code has queued or started and not yet
// finished, so that the process can let them finish before it ends.
//
// A writer that hands a write to another thread takes a token when it queues
// the write and drops it when the write is done (the token travels with the
// block). UIApplicationMain waits for every token to go before the process
// ends, since it ends with _Exit and would otherwise cut a write off (the
// next launch would then miss the file). Writes done on the caller's thread
// need no token.
//
// A write queued on the main queue would wait for a main run loop that no
// longer runs once the app has quit: dispatchToMain() queues it so that
// waitForAll(), called on the main thread, runs it there if the loop has not.
//
// Thread-safe.
#pragma once

#include "Foundation/Time.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Foundation {

class PendingWrites {
public:
    using Token = std::shared_ptr<const void>;

    // A write is pending until the last copy of the token goes.
    static Token begin();
    // Queues `write` on the main queue as a pending write.
    static void dispatchToMain(std::function<void()> write);
    // Waits until no write is pending or `timeout` of wall time passes;
    // returns whether none is left. On the main thread it first runs the
    // writes queued there by dispatchToMain() that have not run yet, in order.
    static bool waitForAll(Seconds timeout);
    static std::size_t count();
};

} // namespace Foundation
