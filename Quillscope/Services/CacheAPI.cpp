/*
 * Maps the record's two attributes to typed accessors through key-value access. A stored value of
 * another kind reads back as nullopt, and setting nullopt stores an empty value.
 */
#include "Services/CacheAPI.h"

namespace Quillscope {

namespace {

// Runs during static initialisation so that the entity name resolves to this class.
const bool s_registered = CoreData::NSManagedObject::registerClass<CacheAPI>("CacheAPI");

} // namespace

std::optional<std::string> CacheAPI::key() const
{
    auto value = valueForKey("key");
    if (auto* text = value.asString())
        return *text;
    return std::nullopt;
}

void CacheAPI::setKey(std::optional<std::string> key)
{
    setValueForKey(key ? Foundation::Value(std::move(*key)) : Foundation::Value(), "key");
}

std::optional<Foundation::Data> CacheAPI::data() const
{
    auto value = valueForKey("data");
    if (auto* bytes = value.asData())
        return *bytes;
    return std::nullopt;
}

void CacheAPI::setData(std::optional<Foundation::Data> data)
{
    setValueForKey(data ? Foundation::Value(std::move(*data)) : Foundation::Value(), "data");
}

} // namespace Quillscope
