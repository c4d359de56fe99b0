// LPMetadataProvider: fetches a link's metadata (title, final address and a
// provider of the site's icon) over HTTP.
//
// One provider makes one fetch (a second start stops the program, as on the
// platform); the fetch goes on when the caller drops the provider. The page is
// loaded through URLSession and read with an HTML5 parser: nothing of it runs.
// The icon is not downloaded here: the metadata's iconProvider downloads it
// when asked for UTType.image, trying the page's icon links and then the
// site's /favicon.ico.
//
// Bounds against outside input: only http and https; pages above
// MaximumPageBytes and icons above MaximumIconBytes are refused; at most 16
// redirects; the provider's timeout (30 s unless set) limits the page load and
// each icon load, and 15 s without any progress ends a load sooner.
//
// The completion runs exactly once, on a background queue, with metadata or
// with an LPErrorDomain error. Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Time.h"
#include "Foundation/URL.h"
#include "LinkPresentation/LPLinkMetadata.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Foundation {
class URLSessionDataTask;
}

namespace LinkPresentation {

inline constexpr const char* LPErrorDomain = "LPErrorDomain";
enum LPErrorCode : long {
    LPErrorUnknown = 1,
    LPErrorMetadataFetchFailed = 2,
    LPErrorMetadataFetchCancelled = 3,
    LPErrorMetadataFetchTimedOut = 4,
    LPErrorMetadataFetchNotAllowed = 5,
};

class LPMetadataProvider {
public:
    static constexpr std::size_t MaximumPageBytes = 2 * 1024 * 1024;
    static constexpr std::size_t MaximumIconBytes = 1024 * 1024;
    static constexpr Foundation::TimeInterval MaximumIdleInterval = 15;
    static constexpr std::size_t MaximumIconAttempts = 4;

    using CompletionHandler = std::function<void(std::shared_ptr<LPLinkMetadata>, std::optional<Foundation::Error>)>;

    static std::shared_ptr<LPMetadataProvider> create();

    void startFetchingMetadataForURL(const Foundation::URL&, CompletionHandler);
    // The completion then reports LPErrorMetadataFetchCancelled, unless the fetch has already ended.
    void cancel();

    Foundation::TimeInterval timeout() const;
    void setTimeout(Foundation::TimeInterval);

private:
    LPMetadataProvider() = default;

    mutable std::mutex m_mutex;
    Foundation::TimeInterval m_timeout { 30 };
    bool m_started { false };
    bool m_cancelled { false };
    std::shared_ptr<Foundation::URLSessionDataTask> m_task;
};

} // namespace LinkPresentation
