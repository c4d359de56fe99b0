/*
 * Converts a Value between its three numeric kinds and looks up dictionary keys. Each conversion
 * tries bool, then integer, then real, and gives nullopt for any other kind, so a text such as "1"
 * never reads as a number.
 */
#include "Foundation/Value.h"

#include <cmath>
#include <limits>

namespace Foundation {

std::optional<bool> Value::asBool() const
{
    if (auto* b = std::get_if<bool>(&m_storage))
        return *b;
    if (auto* i = std::get_if<std::int64_t>(&m_storage))
        return *i != 0;
    if (auto* d = std::get_if<double>(&m_storage))
        return *d != 0;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const
{
    if (auto* b = std::get_if<bool>(&m_storage))
        return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(&m_storage))
        return *i;
    if (auto* d = std::get_if<double>(&m_storage)) {
        // Numbers come from outside (JSON, property lists): a real beyond the
        // 64-bit range saturates, and NaN reads as 0, instead of being undefined.
        if (std::isnan(*d))
            return 0;
        // 9223372036854775808.0 is 2^63, exactly representable as a double, and the largest int64
        // rounds up to it, so >= catches every real that would overflow: 1e19 gives the maximum.
        if (*d >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();
        // -2^63 converts exactly, so only reals strictly below it saturate.
        if (*d < -9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::min();
        // The cast truncates toward zero: -2.7 gives -2.
        return std::int64_t(*d);
    }
    return std::nullopt;
}

std::optional<double> Value::asDouble() const
{
    if (auto* b = std::get_if<bool>(&m_storage))
        return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<std::int64_t>(&m_storage))
        return double(*i);
    if (auto* d = std::get_if<double>(&m_storage))
        return *d;
    return std::nullopt;
}

const Value* Value::find(const std::string& key) const
{
    auto* dictionary = asDictionary();
    if (!dictionary)
        return nullptr;
    auto it = dictionary->find(key);
    // A missing key and a non-dictionary value both give nullptr.
    return it == dictionary->end() ? nullptr : &it->second;
}

} // namespace Foundation
