// Property lists (XML and binary) through the project's reader: the
// preferences file, the backend options file and the bundle's lists.
//
// Besides crashes it checks that what was read can be written in both
// formats, and that writing what was read back gives the same bytes.
#include "AppBackend/AppOptions.h"
#include "Foundation/Check.h"
#include "Foundation/PropertyListSerialization.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Foundation;

namespace {

void checkRoundTrip(const Value& value, PropertyListFormat format)
{
    auto written = PropertyListSerialization::data(value, format);
    QS_CHECK(bool(written), "a value read from a property list cannot be written");
    PropertyListFormat found;
    auto again = PropertyListSerialization::propertyList(written.value(), &found);
    QS_CHECK(bool(again), "a written property list does not read back");
    QS_CHECK(found == format, "a written property list reads back in another format");
    auto rewritten = PropertyListSerialization::data(again.value(), format);
    QS_CHECK(bool(rewritten) && rewritten.value() == written.value(), "a property list changes across a round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = PropertyListSerialization::propertyList(bytes);
    if (!value)
        return 0;
    checkRoundTrip(value.value(), PropertyListFormat::XML);
    checkRoundTrip(value.value(), PropertyListFormat::Binary);
    if (auto* dictionary = value.value().asDictionary())
        (void)AppBackend::AppOptions::fromDictionary(*dictionary);
    return 0;
}
