/*
 * Auth forwards sign-in to the configured provider, then moves the answer to the main queue.
 * There, a success is stored as the current user under the mutex and handed to the completion.
 */
#include "AppBackend/Auth.h"

#include "AppBackend/App.h"

#include "Foundation/DispatchQueue.h"

namespace AppBackend {

using namespace Foundation;

std::shared_ptr<Auth> Auth::auth()
{
    configuredProvider("Auth");
    static auto* auth = new std::shared_ptr<Auth>(new Auth());
    return *auth;
}

void Auth::signInAnonymously(SignInCompletion completion)
{
    auto& provider = configuredProvider("Auth");
    provider.signInAnonymously([self = shared_from_this(), completion = std::move(completion)](Result<AnonymousAccount> account) mutable {
        DispatchQueue::main().async([self, completion = std::move(completion), account = std::move(account)] {
            if (!account) {
                if (completion)
                    completion(std::nullopt, account.error());
                return;
            }
            auto user = User::make(account.value().uid, account.value().isAnonymous);
            {
                std::lock_guard lock(self->m_mutex);
                self->m_currentUser = user;
            }
            if (completion)
                completion(AuthDataResult { user }, std::nullopt);
        });
    });
}

std::shared_ptr<User> Auth::currentUser() const
{
    std::lock_guard lock(m_mutex);
    return m_currentUser;
}

} // namespace AppBackend
