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
// Thread-safe.
#pragma once

#include "Foundation/Time.h"

#include <cstddef>
#include <memory>

namespace Foundation {

class PendingWrites {
public:
    using Token = std::shared_ptr<const void>;

    // A write is pending until the last copy of the token goes.
    static Token begin();
    // Waits until no write is pending or `timeout` of wall time passes;
    // returns whether none is left.
    static bool waitForAll(Seconds timeout);
    static std::size_t count();
};

} // namespace Foundation
