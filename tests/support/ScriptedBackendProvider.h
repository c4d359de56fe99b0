// ScriptedBackendProvider: an app-backend provider whose answers a test
// scripts, delivered on the main run loop's clock (so the virtual clock
// decides when a fetch or a sign-in "arrives").
//
// Header-only so that only the tests that use it need the AppBackend library.
#pragma once

#include "AppBackend/BackendProvider.h"

#include "Foundation/DispatchQueue.h"

#include <memory>
#include <optional>
#include <vector>

namespace QuillTesting {

class ScriptedBackendProvider final : public AppBackend::BackendProvider {
public:
    using Dictionary = Foundation::Value::Dictionary;

    static std::shared_ptr<ScriptedBackendProvider> make() { return std::make_shared<ScriptedBackendProvider>(); }

    // Fetches answer `result` `delay` seconds after they are asked for.
    void answerFetches(Foundation::Result<Dictionary> result, double delay = 0)
    {
        m_fetchResult = std::move(result);
        m_fetchDelay = delay;
    }
    // Fetches never answer (a hanging server).
    void holdFetches() { m_fetchResult.reset(); }
    void answerSignIns(Foundation::Result<AppBackend::AnonymousAccount> result, double delay = 0)
    {
        m_signInResult = std::move(result);
        m_signInDelay = delay;
    }
    void holdSignIns() { m_signInResult.reset(); }

    int fetchCount() const { return m_fetchCount; }
    int signInCount() const { return m_signInCount; }
    std::optional<Foundation::Seconds> lastFetchTimeout() const { return m_lastTimeout; }

    void fetchRemoteConfig(Foundation::Seconds timeout, FetchCompletion completion) override
    {
        ++m_fetchCount;
        m_lastTimeout = timeout;
        if (!m_fetchResult) {
            m_heldFetches.push_back(std::move(completion));
            return;
        }
        Foundation::DispatchQueue::main().asyncAfter(Foundation::DispatchTime::now() + Foundation::Seconds(m_fetchDelay),
                                                     [completion = std::move(completion), result = *m_fetchResult] { completion(result); });
    }

    void signInAnonymously(SignInCompletion completion) override
    {
        ++m_signInCount;
        if (!m_signInResult) {
            m_heldSignIns.push_back(std::move(completion));
            return;
        }
        Foundation::DispatchQueue::main().asyncAfter(Foundation::DispatchTime::now() + Foundation::Seconds(m_signInDelay),
                                                     [completion = std::move(completion), result = *m_signInResult] { completion(result); });
    }

private:
    std::optional<Foundation::Result<Dictionary>> m_fetchResult { Dictionary {} };
    double m_fetchDelay { 0 };
    std::optional<Foundation::Result<AppBackend::AnonymousAccount>> m_signInResult { AppBackend::AnonymousAccount { "scripted-user", true } };
    double m_signInDelay { 0 };
    int m_fetchCount { 0 };
    int m_signInCount { 0 };
    std::optional<Foundation::Seconds> m_lastTimeout;
    std::vector<FetchCompletion> m_heldFetches;
    std::vector<SignInCompletion> m_heldSignIns;
};

} // namespace QuillTesting
