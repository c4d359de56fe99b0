#include "Services/APIClientCombine.h"

namespace Quillscope {

using namespace Foundation;

namespace {

// The messages of a GraphQL-style {"errors": [...]} without data, or nullopt.
std::optional<std::string> envelopeErrors(const Data& body)
{
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_object() || !json.contains("errors"))
        return std::nullopt;
    if (json.contains("data") && !json["data"].is_null())
        return std::nullopt;
    std::string messages;
    auto& errors = json["errors"];
    for (auto& error : errors.is_array() ? errors : nlohmann::json::array({ errors })) {
        std::string message = error.is_object() && error.contains("message") && error["message"].is_string()
            ? error["message"].get<std::string>()
            : error.dump();
        messages += (messages.empty() ? "" : "; ") + message;
    }
    return messages.empty() ? std::string("The server answered with errors and no data.") : messages;
}

} // namespace

std::optional<Error> APIClientFailure(const HTTPURLResponse& response, const Data& body)
{
    if (response.statusCode < 200 || response.statusCode > 299) {
        auto error = (response.statusCode == 401 ? RequestError::unauthorized() : RequestError::generic()).error();
        error.userInfo[Error::LocalizedDescriptionKey] = "The server answered with HTTP status " + std::to_string(response.statusCode) + " (" +
            HTTPURLResponse::localizedStringForStatusCode(response.statusCode) + ").";
        error.userInfo["HTTPStatusCode"] = std::to_string(response.statusCode);
        error.userInfo["HTTPResponseBody"] = std::string(body.begin(), body.end());
        return error;
    }
    if (auto messages = envelopeErrors(body)) {
        auto error = RequestError::generic(*messages).error();
        error.userInfo[Error::LocalizedDescriptionKey] = *messages;
        return error;
    }
    return std::nullopt;
}

} // namespace Quillscope
