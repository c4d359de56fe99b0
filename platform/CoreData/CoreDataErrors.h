// The errors Core Data reports, in the platform's domains and codes.
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace CoreData {

inline constexpr const char* SQLiteErrorDomain = "NSSQLiteErrorDomain";

enum CoreDataErrorCode : long {
    NSFileReadCorruptFileError = 259,
    NSValidationMissingMandatoryPropertyError = 1570,
    NSValidationErrorMaximum = 2047,
    NSManagedObjectValidationError = 1550,
    // A save found a record changed under it: deleted from the store since
    // this context last read it (an optimistic-locking failure).
    NSManagedObjectMergeError = 133020,
    NSCoreDataError = 134060,
    NSPersistentStoreIncompatibleVersionHashError = 134100,
    NSPersistentStoreInvalidTypeError = 134000,
};

Foundation::Error storeNotAStoreError(const std::filesystem::path&);
Foundation::Error incompatibleModelError(const std::filesystem::path&);
// A store whose file format is newer than this system reads.
Foundation::Error newerStoreError(const std::filesystem::path&, std::int64_t fileVersion, std::int64_t readableVersion);
// A save that would update records no longer in the store (entity and row of each).
Foundation::Error mergeConflictError(const std::string& conflicts);
Foundation::Error sqliteError(int code, const std::filesystem::path&, const std::string& action, const std::string& message);
Foundation::Error noStoreError();

} // namespace CoreData
