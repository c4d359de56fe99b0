// NWPath: what the system says about the network path, as a value.
#pragma once

namespace Network {

struct NWPath {
    enum class Status {
        satisfied,          // a usable path: traffic can flow
        unsatisfied,        // no usable path
        requiresConnection, // not usable until a connection is set up (e.g. a captive portal's log-in)
    };

    Status status { Status::unsatisfied };

    bool operator==(const NWPath&) const = default;
};

} // namespace Network
