/*
 * Fetches a web page through URLSession, reads it with PageMetadataParser and hands an
 * LPLinkMetadata with the original and final URLs, the title and an icon provider to the
 * completion. The mutex guards the timeout, the started and cancelled flags and the running task.
 * The task's callback captures only copies (URL, timeout, completion), never the provider, so the
 * fetch runs on after the provider is dropped. The icon provider loads nothing until asked; it
 * then tries its candidate URLs one after another, each on a fresh session.
 */
#include "LinkPresentation/LPMetadataProvider.h"

#include "Foundation/Check.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/URLSession.h"
#include "LinkPresentation/PageMetadataParser.h"

#include <algorithm>

namespace LinkPresentation {

namespace {

using Foundation::Error;
using Foundation::URL;

// The underlying error is flattened into userInfo as the text "domain code: description".
Error lpError(long code, const std::string& description, const std::optional<Error>& underlying = std::nullopt)
{
    auto error = Error::make(LPErrorDomain, code, description);
    if (underlying) {
        error.userInfo["NSUnderlyingError"] = underlying->domain + " " + std::to_string(underlying->code) + ": "
            + underlying->localizedDescription();
    }
    return error;
}

Error errorForLoad(const Error& error, const URL& url)
{
    // Only URL-loading cancellation and timeout get their own codes; every other load error
    // becomes MetadataFetchFailed, with the original attached.
    if (error.domain == Foundation::URLErrorDomain && error.code == Foundation::URLErrorCancelled)
        return lpError(LPErrorMetadataFetchCancelled, "Fetching the metadata of " + url.absoluteString() + " was cancelled.", error);
    if (error.domain == Foundation::URLErrorDomain && error.code == Foundation::URLErrorTimedOut)
        return lpError(LPErrorMetadataFetchTimedOut, "Fetching the metadata of " + url.absoluteString() + " timed out.", error);
    return lpError(LPErrorMetadataFetchFailed, "Fetching the metadata of " + url.absoluteString() + " failed.", error);
}

bool looksLikeHTML(const std::optional<std::string>& mimeType)
{
    // A response without a MIME type is still parsed as a page; text/plain is parsed as well.
    if (!mimeType)
        return true;
    std::string type = *mimeType;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type == "text/html" || type == "application/xhtml+xml" || type == "text/plain";
}

std::shared_ptr<Foundation::URLSession> makeSession(Foundation::TimeInterval timeout, std::size_t maximumBytes)
{
    Foundation::URLSessionConfiguration configuration = Foundation::URLSessionConfiguration::ephemeral();
    // The request timeout bounds idle time, and the resource timeout bounds the whole load: a 30 s
    // timeout gives 15 s idle and 30 s total, while a 5 s timeout gives 5 s for both. Each call
    // makes a new ephemeral session.
    configuration.timeoutIntervalForRequest = std::min(timeout, LPMetadataProvider::MaximumIdleInterval);
    configuration.timeoutIntervalForResource = timeout;
    configuration.maximumResponseBytes = maximumBytes;
    return Foundation::URLSession::make(configuration, &Foundation::DispatchQueue::global());
}

// Tries each candidate in turn until one answers 2xx with bytes.
void loadIcon(std::shared_ptr<const std::vector<URL>> candidates, std::size_t index, Foundation::TimeInterval timeout,
    NSItemProvider::DataCompletion done, std::optional<Error> lastFailure)
{
    // With no candidates left, the last attempt's error is reported; only an empty list gets the
    // generic message.
    if (index >= candidates->size()) {
        done(std::nullopt, lastFailure ? *lastFailure : Error::make(NSItemProviderErrorDomain, NSItemProviderItemUnavailableError, "No icon could be loaded."));
        return;
    }
    const URL& url = (*candidates)[index];
    Foundation::URLRequest request(url, Foundation::URLRequestCachePolicy::UseProtocolCachePolicy,
        std::min(timeout, LPMetadataProvider::MaximumIdleInterval));
    request.setValue("image/*,*/*;q=0.5", "Accept");
    auto task = makeSession(timeout, LPMetadataProvider::MaximumIconBytes)
                    ->dataTask(request, [candidates, index, timeout, done, url](std::optional<Foundation::Data> data,
                                            std::optional<Foundation::HTTPURLResponse> response, std::optional<Error> error) mutable {
                        // Success needs no error, a 2xx status and a non-empty body; anything else
                        // moves on to the next candidate.
                        if (!error && response && response->statusCode >= 200 && response->statusCode < 300 && data && !data->empty()) {
                            done(std::move(data), std::nullopt);
                            return;
                        }
                        if (!error) {
                            int status = response ? response->statusCode : 0;
                            error = Error::make(NSItemProviderErrorDomain, NSItemProviderItemUnavailableError,
                                "The icon at " + url.absoluteString() + " could not be loaded (HTTP status " + std::to_string(status) + ").");
                        }
                        // The next attempt starts from this callback, so attempts run strictly one
                        // after another, each carrying this failure forward.
                        loadIcon(std::move(candidates), index + 1, timeout, std::move(done), std::move(error));
                    });
    task->resume();
}

std::shared_ptr<NSItemProvider> makeIconProvider(std::vector<URL> candidates, Foundation::TimeInterval timeout)
{
    // Keeps the first MaximumIconAttempts - 1 candidates plus the last one: [a, b, c, d, e, f]
    // becomes [a, b, c, f].
    if (candidates.size() > LPMetadataProvider::MaximumIconAttempts) {
        // Keep the best ones and the site's own /favicon.ico, which comes last.
        candidates.erase(candidates.begin() + std::ptrdiff_t(LPMetadataProvider::MaximumIconAttempts - 1), candidates.end() - 1);
    }
    auto shared = std::make_shared<const std::vector<URL>>(std::move(candidates));
    auto provider = NSItemProvider::create();
    // Each request for the image starts again at the first candidate; the shared list is never
    // changed.
    provider->registerDataRepresentation(UniformTypeIdentifiers::UTType::image(),
        [shared, timeout](NSItemProvider::DataCompletion done) { loadIcon(shared, 0, timeout, std::move(done), std::nullopt); });
    return provider;
}

} // namespace

std::shared_ptr<LPMetadataProvider> LPMetadataProvider::create()
{
    return std::shared_ptr<LPMetadataProvider>(new LPMetadataProvider);
}

Foundation::TimeInterval LPMetadataProvider::timeout() const
{
    std::lock_guard lock(m_mutex);
    return m_timeout;
}

void LPMetadataProvider::setTimeout(Foundation::TimeInterval timeout)
{
    std::lock_guard lock(m_mutex);
    // Never below 1 ms: zero, negatives and NaN all give 0.001, since std::max returns its first
    // argument when the comparison fails.
    m_timeout = std::max(0.001, timeout);
}

void LPMetadataProvider::startFetchingMetadataForURL(const URL& url, CompletionHandler completion)
{
    std::lock_guard lock(m_mutex);
    // The check runs under the lock, so two concurrent starts cannot both pass it.
    QS_CHECK(!m_started, "LPMetadataProvider fetches only once; make a new provider for each fetch");
    QS_CHECK(completion != nullptr, "LPMetadataProvider needs a completion handler");
    m_started = true;

    // Errors found before any loading are still delivered on the global queue, keeping the
    // completion off the caller's thread.
    auto failSoon = [&](Error error) {
        Foundation::DispatchQueue::global().async([completion, error = std::move(error)] { completion(nullptr, error); });
    };
    if (!PageMetadataParser::isWebURL(url))
        return failSoon(lpError(LPErrorMetadataFetchNotAllowed, "Only http and https links have metadata: " + url.absoluteString()));
    // A cancel that came before the start is reported here, without loading anything.
    if (m_cancelled)
        return failSoon(lpError(LPErrorMetadataFetchCancelled, "Fetching the metadata of " + url.absoluteString() + " was cancelled."));

    // Read under the lock once, so a later setTimeout does not change this fetch or its icon
    // loads.
    auto timeout = m_timeout;
    Foundation::URLRequest request(url, Foundation::URLRequestCachePolicy::UseProtocolCachePolicy, std::min(timeout, MaximumIdleInterval));
    request.setValue("text/html,application/xhtml+xml;q=0.9,*/*;q=0.5", "Accept");
    m_task = makeSession(timeout, MaximumPageBytes)
                 ->dataTask(request, [url, timeout, completion](std::optional<Foundation::Data> data,
                                         std::optional<Foundation::HTTPURLResponse> response, std::optional<Error> error) {
                     if (error)
                         return completion(nullptr, errorForLoad(*error, url));
                     // Any status below 400 goes on to parsing; a missing response counts as
                     // status 0.
                     if (!response || response->statusCode >= 400) {
                         int status = response ? response->statusCode : 0;
                         return completion(nullptr,
                             lpError(LPErrorMetadataFetchFailed,
                                 "Fetching the metadata of " + url.absoluteString() + " failed with HTTP status " + std::to_string(status) + "."));
                     }
                     const URL& finalURL = response->url;
                     PageMetadata page;
                     // A non-HTML body yields no title, and the site's /favicon.ico is its only
                     // icon candidate.
                     if (looksLikeHTML(response->mimeType()) && data) {
                         std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
                         page = PageMetadataParser::parse(text, finalURL);
                     } else if (auto favicon = PageMetadataParser::faviconURL(finalURL)) {
                         page.iconURLs.push_back(*favicon);
                     }
                     auto metadata = LPLinkMetadata::create();
                     metadata->setOriginalURL(url);
                     metadata->setURL(finalURL);
                     metadata->setTitle(page.title);
                     // With no candidate at all, the metadata has no icon provider.
                     if (!page.iconURLs.empty())
                         metadata->setIconProvider(makeIconProvider(std::move(page.iconURLs), timeout));
                     completion(metadata, std::nullopt);
                 });
    m_task->resume();
}

void LPMetadataProvider::cancel()
{
    std::shared_ptr<Foundation::URLSessionDataTask> task;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        // The task is copied out and cancelled after the lock is released, so no provider lock is
        // held during the task's cancel.
        task = m_task;
    }
    if (task)
        task->cancel();
}

} // namespace LinkPresentation
