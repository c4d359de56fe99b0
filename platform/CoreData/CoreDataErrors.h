// The errors Core Data reports, in the platform's domains and codes.
#pragma once

#include "Foundation/Error.h"

#include <filesystem>
#include <string>

namespace CoreData {

inline constexpr const char* SQLiteErrorDomain = "NSSQLiteErrorDomain";

enum CoreDataErrorCode : long {
    NSFileReadCorruptFileError = 259,
    NSValidationMissingMandatoryPropertyError = 1570,
    NSValidationErrorMaximum = 2047,
    NSManagedObjectValidationError = 1550,
    NSCoreDataError = 134060,
    NSPersistentStoreIncompatibleVersionHashError = 134100,
    NSPersistentStoreInvalidTypeError = 134000,
};

Foundation::Error storeNotAStoreError(const std::filesystem::path&);
Foundation::Error incompatibleModelError(const std::filesystem::path&);
Foundation::Error sqliteError(int code, const std::filesystem::path&, const std::string& action, const std::string& message);
Foundation::Error noStoreError();

} // namespace CoreData
