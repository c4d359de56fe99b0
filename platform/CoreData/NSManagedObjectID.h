// NSManagedObjectID: the identity of one stored record: its entity and its
// row in the store. A record gets its identity when it is inserted into a
// context (the coordinator reserves the row then), so the identity never
// changes when the record is saved. A plain value; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace CoreData {

struct NSManagedObjectID {
    std::string entityName;
    std::int64_t rowID = 0; // 0: not inserted anywhere yet

    bool isValid() const { return rowID != 0; }
    auto operator<=>(const NSManagedObjectID&) const = default;
};

} // namespace CoreData
