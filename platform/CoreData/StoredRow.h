// StoredRow: one record's identity and attribute values, as contexts, the
// coordinator and the store pass records between them.
#pragma once

#include "CoreData/NSManagedObjectID.h"
#include "Foundation/Value.h"

namespace CoreData {

struct StoredRow {
    NSManagedObjectID objectID;
    Foundation::Value::Dictionary values;
};

} // namespace CoreData
