// Auth: the sign-in service of the default app.
//
// signInAnonymously asks the provider for an anonymous user and calls the
// completion once, on the main queue, with a result carrying the user or with
// an error. currentUser() is the last user signed in during this process.
//
// Auth::auth() needs a configured default app (App::configure); main thread
// for the calls, the completion always on the main queue.
#pragma once

#include "AppBackend/User.h"

#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace AppBackend {

struct AuthDataResult {
    std::shared_ptr<User> user;
};

class Auth : public std::enable_shared_from_this<Auth> {
public:
    using SignInCompletion = std::function<void(std::optional<AuthDataResult>, std::optional<Foundation::Error>)>;

    static std::shared_ptr<Auth> auth();

    void signInAnonymously(SignInCompletion);
    std::shared_ptr<User> currentUser() const;

private:
    Auth() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_currentUser;
};

} // namespace AppBackend
