/*
 * Opens the process's single favourites store and wraps its queries and writes. shared() registers
 * the FavoriteObject schema, installs storeConfiguration() as the default and opens the default
 * file. A NotAStore or Damaged error moves that file and its -wal and -shm companions aside and
 * retries once; any failure left after that is fatal. Queries match urlString exactly. add and
 * delete_ each run one write and pass its result through logged(), which records only failures.
 */
#include "Browser/DatabaseService.h"

#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Foundation/DamagedFile.h"

#include <cstdio>

namespace Quillscope {

namespace {

// Returns the result unchanged so the caller can still test it; only a failure reaches the system
// log, with the action named, as in "could not add a favourite: …".
Foundation::VoidResult logged(Foundation::VoidResult result, const char* action)
{
    if (!result)
        Foundation::systemLog(std::string("DatabaseService: could not ") + action + ": " + result.error().localizedDescription());
    return result;
}

// A file that is no store or a store that is damaged: nothing this app can
// read, so it is kept aside. A store from a newer version is not damaged; it
// stays refused, untouched.
bool isDamagedStore(const Foundation::Error& error)
{
    // Only these two codes in the store's own domain count as damage; every other error, a newer
    // schema included, leaves the file in place and ends in the fatal error in shared().
    return error.domain == ObjectStore::ErrorDomain
        && (error.code == long(ObjectStore::ErrorCode::NotAStore) || error.code == long(ObjectStore::ErrorCode::Damaged));
}

} // namespace

ObjectStore::Configuration DatabaseService::storeConfiguration()
{
    ObjectStore::Configuration configuration;
    configuration.fileURL = ObjectStore::Configuration::defaultFileURL();
    configuration.schemaVersion = 1;
    // Nothing to carry over: version 1 is the first layout.
    configuration.migrationBlock = [](ObjectStore::Migration&, std::uint64_t) { };
    return configuration;
}

DatabaseService& DatabaseService::shared()
{
    // A function-local static: the lambda runs once, on the first call. The instance is never
    // deleted, so the store stays open until the process ends.
    static DatabaseService* instance = [] {
        // Both of these come before open(), which opens with the default configuration set here.
        ObjectStore::ObjectSchema::registerType<FavoriteObject>();
        ObjectStore::Configuration::setDefaultConfiguration(storeConfiguration());
        auto opened = ObjectStore::Database::open();
        if (!opened && isDamagedStore(opened.error())) {
            // Start with no favourites rather than not at all, and keep the old file for its owner.
            auto file = ObjectStore::Configuration::defaultConfiguration().fileURL;
            auto kept = Foundation::moveDamagedFileAside(file, { "-wal", "-shm" });
            // If the move fails, opened keeps the original error and the fatal error below reports
            // it.
            if (kept) {
                std::fprintf(stderr, "DatabaseService: the favourites store could not be opened (%s); kept it as %s and started with no favourites.\n",
                             opened.error().localizedDescription().c_str(), kept.value().c_str());
                // One retry only: if the fresh file fails as well, that error goes to the fatal
                // error below.
                opened = ObjectStore::Database::open();
            }
        }
        if (!opened)
            Foundation::fatalError("Cannot open the favourites store: " + opened.error().localizedDescription());
        return new DatabaseService(std::move(opened).value());
    }();
    return *instance;
}

DatabaseService::DatabaseService(std::shared_ptr<ObjectStore::Database> database)
    : database(std::move(database))
{
    // Tools that construct their own service get the same check as shared().
    QS_CHECK(this->database != nullptr, "DatabaseService needs an open store");
}

ObjectStore::Results<FavoriteObject> DatabaseService::favorites() const
{
    // Sorting by timestamp in descending order puts the newest favourite first.
    return database->objects<FavoriteObject>().sorted("timestamp", ObjectStore::SortOrder::Descending);
}

bool DatabaseService::contains(const std::string& urlString) const
{
    return !database->objects<FavoriteObject>().where("urlString", urlString).isEmpty();
}

std::shared_ptr<FavoriteObject> DatabaseService::favorite(const std::string& urlString) const
{
    return database->objects<FavoriteObject>().where("urlString", urlString).first();
}

Foundation::VoidResult DatabaseService::add(const std::shared_ptr<FavoriteObject>& favorite)
{
    // The lambda captures favorite by reference, which holds because write runs it before add
    // returns.
    return logged(database->write([&] { database->add(favorite, ObjectStore::UpdatePolicy::Never); }), "add a favourite");
}

Foundation::VoidResult DatabaseService::delete_(const std::shared_ptr<FavoriteObject>& favorite)
{
    return logged(database->write([&] { database->deleteObject(favorite); }), "delete a favourite");
}

} // namespace Quillscope
