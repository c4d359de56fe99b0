/*
 * Holds the process-wide optional credentials behind a mutex, and adds a helper that turns a
 * dictionary into JSON bytes.
 */
#include "Services/PocketSparkSessionManager.h"

#include "Foundation/JSONSerialization.h"

namespace Quillscope {

PocketSparkSessionManager& PocketSparkSessionManager::shared()
{
    static PocketSparkSessionManager manager;
    return manager;
}

std::optional<Credentials> PocketSparkSessionManager::credentials() const
{
    std::lock_guard lock(m_mutex);
    return m_credentials;
}

void PocketSparkSessionManager::setCredentials(std::optional<Credentials> credentials)
{
    // The function is static, so it locks and writes the shared instance, which is the only one
    // because the constructor is private.
    auto& manager = shared();
    std::lock_guard lock(manager.m_mutex);
    manager.m_credentials = std::move(credentials);
}

std::optional<Foundation::Data> jsonData(const Foundation::Value::Dictionary& dictionary)
{
    auto data = Foundation::JSONSerialization::data(Foundation::Value(dictionary));
    // A failed serialization gives nullopt rather than empty data.
    if (!data)
        return std::nullopt;
    return std::move(data).value();
}

} // namespace Quillscope
