// User: a signed-in user of the app backend: an identifier and whether the
// account is anonymous. Immutable; any thread.
#pragma once

#include <memory>
#include <string>

namespace AppBackend {

class User {
public:
    static std::shared_ptr<User> make(std::string uid, bool isAnonymous)
    {
        return std::shared_ptr<User>(new User(std::move(uid), isAnonymous));
    }

    const std::string& uid() const { return m_uid; }
    bool isAnonymous() const { return m_isAnonymous; }

private:
    User(std::string uid, bool isAnonymous)
        : m_uid(std::move(uid))
        , m_isAnonymous(isAnonymous)
    {
    }

    std::string m_uid;
    bool m_isAnonymous;
};

} // namespace AppBackend
