// JSON into Foundation values: the remote-configuration document (a local
// file or a server's answer) and the values read from it, and any JSON text
// the app takes in (script-message bodies, automation requests).
//
// Besides crashes it checks that what was read writes back out and reads
// again as the same value.
#include "AppBackend/RemoteConfigDocument.h"
#include "AppBackend/RemoteConfigValue.h"
#include "Foundation/Check.h"
#include "Foundation/JSONSerialization.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto value = JSONSerialization::jsonObject(text);
    if (value) {
        (void)value.value().asInteger();
        (void)value.value().asBool();
        auto written = JSONSerialization::string(value.value());
        QS_CHECK(bool(written), "a value read from JSON cannot be written as JSON");
        auto again = JSONSerialization::jsonObject(written.value());
        QS_CHECK(bool(again), "written JSON does not read back");
        QS_CHECK(again.value() == value.value(), "JSON changes across a round trip");
        (void)JSONSerialization::string(value.value(), JSONWritingOptions::PrettyPrinted);
    }
    (void)JSONSerialization::jsonObject(text, JSONReadingOptions::TopLevelContainersOnly);

    auto document = AppBackend::parseRemoteConfigDocument(text, "fuzz");
    if (document) {
        for (auto& [key, entry] : document.value()) {
            AppBackend::RemoteConfigValue remote(entry, AppBackend::RemoteConfigSource::Remote);
            (void)remote.boolValue();
            (void)remote.numberValue().asInteger();
            (void)remote.numberValue().asDouble();
            (void)remote.stringValue();
            (void)remote.dataValue();
        }
    }
    return 0;
}
