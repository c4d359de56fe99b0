// URLRequest: what to load, as a plain value: URL, method, headers, body,
// cache policy and time-out.
//
// The body is either httpBody (bytes in memory) or httpBodyStream (pieces
// read as they are sent, for files too large to hold); when both are set,
// httpBody is sent.
//
// Header names are case-insensitive: setValue replaces a header whatever the
// case it was first written in; addValue joins values with ", ". The cache
// policy is carried for callers to read; the session keeps no response cache
// of its own, so every policy loads from the network.
#pragma once

#include "Foundation/HTTPBodyStream.h"
#include "Foundation/Time.h"
#include "Foundation/URL.h"
#include "Foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Foundation {

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
    ReloadIgnoringLocalAndRemoteCacheData,
    ReturnCacheDataElseLoad,
    ReturnCacheDataDontLoad,
    ReloadRevalidatingCacheData,
};

// Header fields with case-insensitive names; names keep the case first used.
class HTTPHeaderFields {
public:
    void set(const std::string& name, std::optional<std::string> value);
    void add(const std::string& name, const std::string& value);
    std::optional<std::string> value(const std::string& name) const;
    const std::map<std::string, std::string>& all() const { return m_fields; }
    bool empty() const { return m_fields.empty(); }
    bool operator==(const HTTPHeaderFields&) const = default;

private:
    std::map<std::string, std::string>::iterator find(const std::string& name);
    std::map<std::string, std::string>::const_iterator find(const std::string& name) const;
    std::map<std::string, std::string> m_fields;
};

struct URLRequest {
    static constexpr TimeInterval defaultTimeoutInterval = 60;

    URLRequest(URL url, URLRequestCachePolicy policy = URLRequestCachePolicy::UseProtocolCachePolicy,
               TimeInterval timeout = defaultTimeoutInterval)
        : url(std::move(url))
        , cachePolicy(policy)
        , timeoutInterval(timeout)
    {
    }

    URL url;
    URLRequestCachePolicy cachePolicy;
    // Seconds without any progress (connecting, or no bytes arriving) before
    // the load fails with NSURLErrorTimedOut.
    TimeInterval timeoutInterval;
    std::string httpMethod { "GET" };
    HTTPHeaderFields allHTTPHeaderFields;
    std::optional<Data> httpBody;
    std::shared_ptr<const HTTPBodyStream> httpBodyStream;

    void setValue(std::optional<std::string> value, const std::string& field) { allHTTPHeaderFields.set(field, std::move(value)); }
    void addValue(const std::string& value, const std::string& field) { allHTTPHeaderFields.add(field, value); }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const { return allHTTPHeaderFields.value(field); }
};

} // namespace Foundation
