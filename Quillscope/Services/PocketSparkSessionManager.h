// PocketSparkSessionManager: holds the service layer's current credentials,
// in memory only (a new process starts without any; nothing is written to a
// file, the preferences or a keyring).
//
// One instance per process, made on first use. The credentials are read and
// replaced under a lock, so any thread may do either.
#pragma once

#include "Foundation/Value.h"
#include "Services/Credentials.h"

#include <mutex>
#include <optional>

namespace Quillscope {

class PocketSparkSessionManager {
public:
    static PocketSparkSessionManager& shared();

    std::optional<Credentials> credentials() const;
    // Replaces the shared instance's credentials; nullopt clears them.
    static void setCredentials(std::optional<Credentials>);

private:
    PocketSparkSessionManager() = default;

    mutable std::mutex m_mutex;
    std::optional<Credentials> m_credentials;
};

// Dictionary.jsonData: compact JSON bytes; nullopt when the dictionary cannot be written as JSON.
std::optional<Foundation::Data> jsonData(const Foundation::Value::Dictionary&);

} // namespace Quillscope
