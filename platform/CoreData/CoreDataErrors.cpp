/*
 * Builds Core Data's errors as Foundation::Error values in the Cocoa or SQLite domain. The
 * store-related errors also carry the full store path under the NSFilePath user-info key. Their
 * messages name only the file.
 */
#include "CoreData/CoreDataErrors.h"

namespace CoreData {

namespace {

// Takes the error by value and returns the amended copy, so callers wrap Error::make directly.
Foundation::Error withPath(Foundation::Error error, const std::filesystem::path& path)
{
    error.userInfo["NSFilePath"] = path.string();
    return error;
}

} // namespace

Foundation::Error storeNotAStoreError(const std::filesystem::path& path)
{
    // For /data/App.sqlite the message names "App.sqlite", while NSFilePath holds the whole path.
    return withPath(Foundation::Error::make("NSCocoaErrorDomain", NSFileReadCorruptFileError,
                        "The file “" + path.filename().string() + "” couldn’t be opened because it isn’t in the correct format."),
        path);
}

Foundation::Error incompatibleModelError(const std::filesystem::path& path)
{
    return withPath(Foundation::Error::make("NSCocoaErrorDomain", NSPersistentStoreIncompatibleVersionHashError,
                        "The model used to open the store is incompatible with the one used to create the store."),
        path);
}

Foundation::Error newerStoreError(const std::filesystem::path& path, std::int64_t fileVersion, std::int64_t readableVersion)
{
    // Same code as incompatibleModelError; only the message differs. With fileVersion 3 and
    // readableVersion 2 it reads "written in store format 3, newer than this app reads (2)".
    return withPath(Foundation::Error::make("NSCocoaErrorDomain", NSPersistentStoreIncompatibleVersionHashError,
                        "The store “" + path.filename().string() + "” was written in store format " + std::to_string(fileVersion)
                            + ", newer than this app reads (" + std::to_string(readableVersion) + "). It has been left as it is."),
        path);
}

Foundation::Error mergeConflictError(const std::string& conflicts)
{
    // No path here; the conflict text is stored under conflictList exactly as given.
    auto error = Foundation::Error::make("NSCocoaErrorDomain", NSManagedObjectMergeError, "Could not merge changes.");
    error.userInfo["conflictList"] = conflicts;
    return error;
}

Foundation::Error sqliteError(int code, const std::filesystem::path& path, const std::string& action, const std::string& message)
{
    // The SQLite result code becomes the error code. action reads as a verb phrase, e.g. "be
    // opened" gives "could not be opened: <message>.".
    return withPath(Foundation::Error::make(SQLiteErrorDomain, code,
                        "The store “" + path.filename().string() + "” could not " + action + ": " + message + "."),
        path);
}

Foundation::Error noStoreError()
{
    // Carries no path; the message says the coordinator has no stores.
    return Foundation::Error::make("NSCocoaErrorDomain", NSCoreDataError,
        "This persistent store coordinator has no persistent stores, so it cannot fetch or save.");
}

} // namespace CoreData
