// SCNetworkReachability: the reachability handle, as an opaque value.
//
// The app only holds such a handle (optionally) and never makes one, so
// nothing here can create or query it; a handle is shared and released with
// its last holder.
#pragma once

#include <memory>

namespace SystemConfiguration {

class SCNetworkReachability;
using SCNetworkReachabilityRef = std::shared_ptr<SCNetworkReachability>;

} // namespace SystemConfiguration
