// NSManagedObjectID: the identity of one stored record: its entity and its
// row in the store. A record inserted into a context has a temporary identity
// (a negative row, unique in its coordinator) until the save that writes it
// to the store gives it its permanent row, inside that save's transaction, so
// that several coordinators and processes may share one store file. Every
// context of the saving context's tree then knows the record by its permanent
// identity. A plain value; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace CoreData {

struct NSManagedObjectID {
    std::string entityName;
    std::int64_t rowID = 0; // 0: not inserted anywhere yet

    bool isValid() const { return rowID != 0; }
    bool isTemporaryID() const { return rowID < 0; }
    auto operator<=>(const NSManagedObjectID&) const = default;
};

// Temporary identities and the permanent ones a save gave them.
using PermanentIDs = std::map<NSManagedObjectID, NSManagedObjectID>;

} // namespace CoreData
