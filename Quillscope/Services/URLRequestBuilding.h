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
//    A body read from a file as it is sent (httpBodyStream) takes no part.
//  - curlCommand: a curl command line that repeats the request. Every part
//    is quoted for a POSIX shell, so pasting the line runs curl and nothing
//    else. Secrets are left out (LogRedaction.h): the values of secret
//    header fields (Authorization, Cookie, API keys and tokens), the
//    address's user info and the values of its secret query items; so is a
//    body read from a file as it is sent.
//  - queryParameters: the address's query items as a dictionary (a later item
//    wins; an item without value removes its name); nullopt without a query.
//  - setMultipartBody / setMultipartFile: a multipart/form-data body with one
//    file part, under a boundary that is a new UUID's text, with the fields
//    Content-Type (the boundary) and Content-Length set and the method left
//    as it is. A name, file name or media type holding a carriage return, a
//    line feed or a double quote would let the value write header lines or
//    parts of its own: it is refused with an error and the request stays as
//    it was, as it does when the file cannot be read. The file part of
//    setMultipartFile (named after the file's last path component) is read
//    as the request is sent (httpBodyStream), so a file of any size is never
//    held in memory; absent data leaves setMultipartBody's request as it was.
//  - jsonData / mainBundleJSONData: a ".json" resource's bytes. This platform
//    has one bundle for the whole app, so both read the main bundle.
//
// Pure functions of their inputs; any thread.
#pragma once

#include "Foundation/Error.h"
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

[[nodiscard]] Foundation::VoidResult setMultipartBody(Foundation::URLRequest&, const std::optional<Foundation::Data>& data,
                                                      const std::string& name, const std::string& fileName,
                                                      const std::string& mimeType);
[[nodiscard]] Foundation::VoidResult setMultipartFile(Foundation::URLRequest&, const Foundation::URL& file, const std::string& name,
                                                      const std::string& mimeType);

std::optional<Foundation::Data> mainBundleJSONData(const std::string& resource);

// jsonData(forResource:) on any object.
template<typename Receiver>
std::optional<Foundation::Data> jsonData(const Receiver&, const std::string& resource)
{
    return mainBundleJSONData(resource);
}

} // namespace Quillscope
