// NSFetchRequest: which records of one entity to fetch, and in which order.
//
// With no sort descriptors records come in the store's order (the order they
// were first saved), then records inserted and not yet saved. A plain value;
// any thread.
#pragma once

#include "Foundation/NSPredicate.h"
#include "Foundation/NSSortDescriptor.h"

#include <memory>
#include <string>
#include <vector>

namespace CoreData {

struct NSFetchRequest {
    // initWithEntityName:
    explicit NSFetchRequest(std::string name) : entityName(std::move(name)) { }

    std::string entityName;
    // A "key = %@" comparison on one of the entity's attributes, or none (every record).
    std::shared_ptr<const Foundation::NSPredicate> predicate;
    std::vector<Foundation::NSSortDescriptor> sortDescriptors;
};

} // namespace CoreData
