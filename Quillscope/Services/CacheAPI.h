// CacheAPI: one record of the key/data cache (entity "CacheAPI": an optional
// text `key` and optional bytes `data`). Read and written on its context's queue.
#pragma once

#include "CoreData/NSFetchRequest.h"
#include "CoreData/NSManagedObject.h"

#include <optional>
#include <string>

namespace Quillscope {

class CacheAPI : public CoreData::NSManagedObject {
public:
    static constexpr const char* EntityName = "CacheAPI";
    // CacheAPI.fetchRequest: every record of the entity.
    static CoreData::NSFetchRequest fetchRequest() { return CoreData::NSFetchRequest(EntityName); }

    std::optional<std::string> key() const;
    void setKey(std::optional<std::string>);
    std::optional<Foundation::Data> data() const;
    void setData(std::optional<Foundation::Data>);
};

} // namespace Quillscope
