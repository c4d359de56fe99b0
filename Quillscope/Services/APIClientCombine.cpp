/*
 * Turns a finished HTTP exchange into the client's failures. A status outside 200–299 becomes a
 * RequestError that carries the status and the body. An "errors" member that qualifies under the
 * given APIClientErrors case becomes a generic RequestError whose description is the joined
 * messages.
 */
#include "Services/APIClientCombine.h"

namespace Quillscope {

using namespace Foundation;

namespace {

// The messages of a GraphQL-style {"errors": [...]} that counts as an error
// envelope in the given case, or nullopt.
std::optional<std::string> envelopeErrors(const Data& body, APIClientErrors when)
{
    // Parses without exceptions: malformed JSON yields a discarded value, which is not an object,
    // so it counts as no envelope.
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_object() || !json.contains("errors"))
        return std::nullopt;
    auto& errors = json["errors"];
    // null, [], {} and "" all mean there are no errors.
    if (errors.is_null() || (errors.is_structured() && errors.empty()) || (errors.is_string() && errors.get_ref<const std::string&>().empty()))
        return std::nullopt;
    if (when == APIClientErrors::Alone) {
        bool hasData = json.contains("data") && !json["data"].is_null();
        // In the Alone case a null data member counts as absent, so {"errors":[…],"data":null}
        // still fails.
        if (!errors.is_array() || hasData)
            return std::nullopt;
    }
    std::string messages;
    // A single non-list value is treated as a one-item list. For example, [{"message":"a"},"b",3]
    // gives "a; b; 3".
    for (auto& error : errors.is_array() ? errors : nlohmann::json::array({ errors })) {
        std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
            ? error["message"].get<std::string>()
            : error.is_string() ? error.get<std::string>() : error.dump();
        messages += (messages.empty() ? "" : "; ") + message;
    }
    return messages;
}

} // namespace

std::optional<Error> APIClientStatusFailure(const HTTPURLResponse& response, const Data& body)
{
    if (response.statusCode >= 200 && response.statusCode <= 299)
        return std::nullopt;
    // Only 401 maps to unauthorized; 404 and 500, for example, both become generic.
    auto error = (response.statusCode == 401 ? RequestError::unauthorized() : RequestError::generic()).error();
    error.userInfo[Error::LocalizedDescriptionKey] = "The server answered with HTTP status " + std::to_string(response.statusCode) + " (" +
        HTTPURLResponse::localizedStringForStatusCode(response.statusCode) + ").";
    error.userInfo["HTTPStatusCode"] = std::to_string(response.statusCode);
    error.userInfo["HTTPResponseBody"] = std::string(body.begin(), body.end());
    return error;
}

std::optional<Error> APIClientErrorsFailure(const Data& body, APIClientErrors when)
{
    auto messages = envelopeErrors(body, when);
    if (!messages)
        return std::nullopt;
    auto error = RequestError::generic(*messages).error();
    error.userInfo[Error::LocalizedDescriptionKey] = *messages;
    return error;
}

} // namespace Quillscope
