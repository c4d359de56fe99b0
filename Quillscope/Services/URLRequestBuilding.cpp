/*
 * Implements request building and reading a request back as text, as free functions over
 * Foundation's URLRequest. The anonymous helpers serve the public functions: utf8Text and
 * withoutBlanks feed cacheKey, shellQuoted feeds curlCommand, and unsafeFormPart, multipartFrame
 * and bytesOf feed the two multipart setters. Both setters check the form values before touching
 * the request. setMultipartFile also finishes building its stream before it sets any field.
 * Nothing outlives a call except the request passed in.
 */
#include "Services/URLRequestBuilding.h"

#include "Foundation/Bundle.h"
#include "Foundation/FileData.h"
#include "Foundation/PercentEncoding.h"
#include "Foundation/UnicodeText.h"
#include "Foundation/URLComponents.h"
#include "Foundation/UUID.h"
#include "Services/LogRedaction.h"

#include <memory>

namespace Quillscope {

using namespace Foundation;

namespace {

std::optional<std::string> utf8Text(const std::optional<Data>& body)
{
    if (!body)
        return std::nullopt;
    // A body that is not valid UTF-8 counts as absent, so binary bodies add nothing to a cache key
    // or a curl line.
    std::string text(body->begin(), body->end());
    if (!isValidUTF8(text))
        return std::nullopt;
    return text;
}

// The text without the user-perceived characters space, line feed, tab and
// carriage return. Characters are grapheme clusters, so CR LF (one cluster)
// stays, and so does a space that carries a combining mark.
std::string withoutBlanks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (auto character : graphemeClusters(text)) {
        if (character != " " && character != "\n" && character != "\t" && character != "\r")
            result.append(character);
    }
    return result;
}

// One word for a POSIX shell: single quotes, each ' written as '\''.
std::string shellQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        // Example: it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a new
        // quote opens.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// A form part's name, file name and media type go into its header lines as
// written, so none may end a line or a quoted value.
std::optional<Error> unsafeFormValue(std::string_view what, const std::string& value)
{
    // Any one of the three characters refuses the value; an empty value passes.
    if (value.find_first_of("\r\n\"") == std::string::npos)
        return std::nullopt;
    auto error = Error::make(CocoaErrorDomain, 2048,
                             "The form’s " + std::string(what) + " can’t be sent: it holds a carriage return, a line feed or a double quote.");
    // The role of the refused value goes into userInfo, so a caller can tell which one failed.
    error.userInfo["QuillscopeFormField"] = std::string(what);
    return error;
}

std::optional<Error> unsafeFormPart(const std::string& name, const std::string& fileName, const std::string& mimeType)
{
    // Checked in this order, so the first unsafe value is the one reported.
    if (auto error = unsafeFormValue("field name", name))
        return error;
    if (auto error = unsafeFormValue("file name", fileName))
        return error;
    return unsafeFormValue("media type", mimeType);
}

// The lines around the part's bytes, and the header field that names the boundary.
struct MultipartFrame {
    std::string contentType;
    std::string head;
    std::string tail;
};

MultipartFrame multipartFrame(const std::string& name, const std::string& fileName, const std::string& mimeType)
{
    // A new boundary for each body, so two requests never share one.
    auto boundary = UUID().uuidString();
    return {
        "multipart/form-data; boundary=" + boundary,
        "\r\n--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\n" +
            "Content-Type: " + mimeType + "\r\n\r\n",
        "\r\n--" + boundary + "--\r\n",
    };
}

Data bytesOf(std::string_view text)
{
    return Data(text.begin(), text.end());
}

} // namespace

URLRequest URLRequestWithURL(const URL& url, const std::optional<StringDictionary>& query, std::optional<URLMethod> method,
                             std::optional<Data> body, const std::optional<StringDictionary>& headers, double timeout)
{
    URL address = url;
    if (query) {
        // The given address's components are reused, so the new items replace its query; if the
        // result forms no URL, the address stays as given.
        URLComponents components(url);
        std::vector<URLQueryItem> items;
        // Items follow the map's sorted key order, so equal dictionaries give the same query text.
        for (auto& [name, value] : *query)
            items.push_back({ name, value });
        components.setQueryItems(std::move(items));
        if (auto withQuery = components.url())
            address = *withQuery;
    }
    URLRequest request(address);
    if (method)
        request.httpMethod = method->rawValue();
    if (body)
        request.httpBody = std::move(body);
    if (headers) {
        for (auto& [field, value] : *headers)
            request.addValue(value, field);
    }
    if (timeout > 0)
        request.timeoutInterval = timeout;
    return request;
}

std::string cacheKey(const URLRequest& request)
{
    std::string key = "?keyHash=" + request.httpMethod;
    if (auto body = utf8Text(request.httpBody))
        key += withoutBlanks(*body);
    return request.url.path() + key;
}

std::string curlCommand(const URLRequest& request)
{
    std::string line = "curl ";
    line += "-X " + shellQuoted(request.httpMethod) + " ";
    // A secret field keeps its name but shows RedactedText as its value; the whole "field: value"
    // is one quoted word.
    for (auto& [field, value] : request.allHTTPHeaderFields.all())
        line += "-H " + shellQuoted(field + ": " + (isSecretName(field) ? std::string(RedactedText) : value)) + " ";
    if (auto body = utf8Text(request.httpBody))
        line += "-d " + shellQuoted(*body) + " ";
    // The address is redacted before quoting and comes last, as curl's target.
    return line + shellQuoted(redactedText(request.url.absoluteString()));
}

std::optional<StringDictionary> queryParameters(const URL& url)
{
    auto items = URLComponents(url).queryItems();
    if (!items)
        return std::nullopt;
    StringDictionary parameters;
    for (auto& item : *items) {
        if (item.value)
            parameters[item.name] = *item.value;
        else
            parameters.erase(item.name);
    }
    return parameters;
}

VoidResult setMultipartBody(URLRequest& request, const std::optional<Data>& data, const std::string& name, const std::string& fileName,
                            const std::string& mimeType)
{
    if (!data)
        return Nothing {};
    if (auto unsafe = unsafeFormPart(name, fileName, mimeType))
        return *unsafe;
    auto frame = multipartFrame(name, fileName, mimeType);
    Data body;
    // Reserved once for head, data and tail, so the three inserts do not reallocate.
    body.reserve(frame.head.size() + data->size() + frame.tail.size());
    body.insert(body.end(), frame.head.begin(), frame.head.end());
    body.insert(body.end(), data->begin(), data->end());
    body.insert(body.end(), frame.tail.begin(), frame.tail.end());
    request.setValue(frame.contentType, "Content-Type");
    // Counted after assembly, so the length covers the boundary lines as well as the data.
    request.setValue(std::to_string(body.size()), "Content-Length");
    request.httpBody = std::move(body);
    // Cleared so that a stream left by an earlier setMultipartFile is not sent in place of this
    // body.
    request.httpBodyStream = nullptr;
    return Nothing {};
}

VoidResult setMultipartFile(URLRequest& request, const URL& file, const std::string& name, const std::string& mimeType)
{
    auto fileName = file.lastPathComponent();
    if (auto unsafe = unsafeFormPart(name, fileName, mimeType))
        return *unsafe;
    if (!file.isFileURL())
        return Error::make(CocoaErrorDomain, 262, "Only a local file can be sent in a form: " + file.absoluteString());
    auto frame = multipartFrame(name, fileName, mimeType);
    auto body = std::make_shared<HTTPBodyStream>();
    body->append(bytesOf(frame.head));
    // On failure the error returns before any field is set, and the half-built stream is dropped.
    if (auto added = body->appendFile(file.path()); !added)
        return added.error();
    body->append(bytesOf(frame.tail));
    request.setValue(frame.contentType, "Content-Type");
    // Taken after all three appends, so the frame lines are counted with the file.
    request.setValue(std::to_string(body->length()), "Content-Length");
    // The in-memory body is cleared so only the stream is sent.
    request.httpBody = std::nullopt;
    request.httpBodyStream = std::move(body);
    return Nothing {};
}

std::optional<Data> mainBundleJSONData(const std::string& resource)
{
    // The bundle lookup adds the "json" extension; a missing resource and an unreadable file both
    // give nullopt.
    auto path = Bundle::main().path(resource, "json");
    if (!path)
        return std::nullopt;
    auto data = readFile(*path);
    if (!data)
        return std::nullopt;
    return std::move(data).value();
}

} // namespace Quillscope
