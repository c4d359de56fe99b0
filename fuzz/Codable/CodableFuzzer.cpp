// JSON decoding of the app's Codable shapes (JSONDecoder): the credentials a
// server hands out, alone and in a list, and a record of numbers of several
// sizes with optional members (numbers are read strictly: one that does not
// fit its member fails the decoding, never wraps).
//
// Besides crashes it checks that whatever decodes encodes again and decodes
// to the same value.
#include "Foundation/Check.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Services/Credentials.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using namespace Foundation;

namespace {

struct Reading {
    int count = 0;
    std::uint8_t level = 0;
    double ratio = 0;
    std::optional<std::int64_t> limit;
    std::optional<float> scale;
    bool operator==(const Reading&) const = default;
};
FOUNDATION_CODABLE(Reading, count, level, ratio, limit, scale)

template<typename T>
void checkShape(const Data& bytes)
{
    auto decoded = JSONDecoder().decode<T>(bytes);
    if (!decoded)
        return;
    auto encoded = JSONEncoder().encode(decoded.value());
    QS_CHECK(bool(encoded), "a decoded value does not encode");
    auto again = JSONDecoder().decode<T>(encoded.value());
    QS_CHECK(bool(again) && again.value() == decoded.value(), "a value changes across encoding and decoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Data bytes(data, data + size);
    checkShape<Quillscope::Credentials>(bytes);
    checkShape<std::vector<Quillscope::Credentials>>(bytes);
    checkShape<Reading>(bytes);
    checkShape<std::vector<Reading>>(bytes);
    if (auto credentials = JSONDecoder().decode<Quillscope::Credentials>(bytes))
        (void)credentials.value().authorizationValue();
    return 0;
}
