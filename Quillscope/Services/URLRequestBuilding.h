// Building requests for the service layer, and reading them back as text.
//
//  - URLRequestWithURL: URLRequest(url:query:method:body:headers:timeout:).
//    A query dictionary (an empty one too) replaces the address's query;
//    header entries are added (two spellings of one field join their values);
//    a time-out of 0 or less keeps the platform's. No field of its own.
//  - cacheKey: the address's decoded path, "?keyHash=", the method and the
//    UTF-8 body without spaces, tabs, line feeds and lone carriage returns
//    (a CR LF pair stays). Host and query take no part. The key can carry a
//    request body, secrets included: it is an identifier, never a log line.
//  - curlCommand: a curl command line that repeats the request. Every part
//    is quoted for a POSIX shell, so pasting the line runs curl and nothing
//    else; the value of an Authorization field is left out.
//  - queryParameters: the address's query items as a dictionary (a later item
//    wins; an item without value removes its name); nullopt without a query.
//  - jsonData / mainBundleJSONData: a ".json" resource's bytes. This platform
//    has one bundle for the whole app, so both read the main bundle.
//
// Pure functions of their inputs; any thread.
#pragma once

#include "Foundation/URLRequest.h"
#include "Services/URLMethod.h"

#include <map>
#include <optional>
#include <string>

namespace Quillscope {

using StringDictionary = std::map<std::string, std::string>;

Foundation::URLRequest URLRequestWithURL(const Foundation::URL& url, const std::optional<StringDictionary>& query = std::nullopt,
                                         std::optional<URLMethod> method = std::nullopt,
                                         std::optional<Foundation::Data> body = std::nullopt,
                                         const std::optional<StringDictionary>& headers = std::nullopt, double timeout = 0);

std::string cacheKey(const Foundation::URLRequest&);
std::string curlCommand(const Foundation::URLRequest&);
std::optional<StringDictionary> queryParameters(const Foundation::URL&);

std::optional<Foundation::Data> mainBundleJSONData(const std::string& resource);

// jsonData(forResource:) on any object.
template<typename Receiver>
std::optional<Foundation::Data> jsonData(const Receiver&, const std::string& resource)
{
    return mainBundleJSONData(resource);
}

} // namespace Quillscope
