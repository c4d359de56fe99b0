/*
 * Checks an encoded tree for what JSON cannot hold, then dumps it to compact text, turning library
 * exceptions into the encoder's error.
 */
#include "Foundation/JSONEncoder.h"

#include <cmath>

namespace Foundation {

namespace {

// The first number JSON cannot hold, or nullptr.
const nlohmann::json* nonFiniteNumber(const nlohmann::json& tree)
{
    // The search is depth-first over arrays and objects, so the first non-finite number in
    // document order is the one reported.
    if (tree.is_number_float())
        return std::isfinite(tree.get<double>()) ? nullptr : &tree;
    if (tree.is_structured()) {
        for (auto& element : tree) {
            if (auto* found = nonFiniteNumber(element))
                return found;
        }
    }
    return nullptr;
}

} // namespace

Error JSONEncoder::invalidValue(const std::string& reason)
{
    auto error = Error::make("NSCocoaErrorDomain", InvalidValueErrorCode,
        "The data couldn’t be written because it isn’t in the correct format.");
    error.userInfo["NSDebugDescription"] = reason;
    return error;
}

Result<Data> JSONEncoder::encodeTree(nlohmann::json tree)
{
    // nlohmann-json would write NaN or infinity as null, so these are rejected before dumping.
    if (auto* number = nonFiniteNumber(tree))
        return invalidValue("Unable to encode " + std::to_string(number->get<double>()) + " directly in JSON.");
    std::string text;
    try {
        // A string that is not valid UTF-8 makes dump throw.
        text = tree.dump();
    } catch (const nlohmann::json::exception& exception) {
        return invalidValue(exception.what());
    }
    return Data(text.begin(), text.end());
}

} // namespace Foundation
