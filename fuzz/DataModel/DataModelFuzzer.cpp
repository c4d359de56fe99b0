// The Core Data model resource (<Name>.momd, a JSON document of entities and
// attributes), as the app's Core Data stack loads it from its resources.
//
// Besides crashes it checks that a model that loads names only entities and
// attributes a store table can be made of: non-empty names, each found again
// by name.
#include "CoreData/NSManagedObjectModel.h"
#include "Foundation/Check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto model = CoreData::NSManagedObjectModel::fromJSON(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!model)
        return 0;
    for (auto& entity : model->entities()) {
        QS_CHECK(entity && !entity->name.empty(), "a model entity without a name");
        QS_CHECK(model->entity(entity->name) != nullptr, "a model entity not found by its name");
        for (auto& attribute : entity->attributes)
            QS_CHECK(!attribute.name.empty(), "a model attribute without a name");
    }
    return 0;
}
