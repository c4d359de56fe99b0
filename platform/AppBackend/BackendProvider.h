// BackendProvider: where the app-backend stand-in gets its answers from.
//
// Two kinds exist: HttpBackendProvider (a server named in the options) and
// LocalBackendProvider (no server: everything on this machine). Tests may
// supply their own. Completions may run on any thread; Auth and RemoteConfig
// move them to the main queue.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Time.h"
#include "Foundation/Value.h"

#include <functional>
#include <string>

namespace AppBackend {

struct AnonymousAccount {
    std::string uid;
    bool isAnonymous = true;
};

class BackendProvider {
public:
    using SignInCompletion = std::function<void(Foundation::Result<AnonymousAccount>)>;
    // The remote values, key to Bool, number or text.
    using FetchCompletion = std::function<void(Foundation::Result<Foundation::Value::Dictionary>)>;

    virtual ~BackendProvider() = default;
    virtual void signInAnonymously(SignInCompletion) = 0;
    virtual void fetchRemoteConfig(Foundation::Seconds timeout, FetchCompletion) = 0;
};

} // namespace AppBackend
