// A small model and helpers shared by the Core Data tests.
#pragma once

#include "CoreData/CoreDataErrors.h"
#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSManagedObjectModel.h"
#include "CoreData/NSPersistentContainer.h"
#include "CoreData/NSPersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace CoreDataTesting {

// Entry: a text key (indexed), bytes and a number.
inline const char* EntryModel = R"({"format": "quillscope-data-model", "version": 1, "entities": [
  {"name": "Entry", "attributes": [
    {"name": "key", "type": "String", "indexed": true},
    {"name": "data", "type": "Binary"},
    {"name": "rank", "type": "Integer64"}]}]})";

inline std::shared_ptr<const CoreData::NSManagedObjectModel> entryModel()
{
    static auto model = CoreData::NSManagedObjectModel::fromJSON(EntryModel);
    return model;
}

inline Foundation::Value::Dictionary migrationOptions()
{
    return { { CoreData::NSMigratePersistentStoresAutomaticallyOption, true },
        { CoreData::NSInferMappingModelAutomaticallyOption, true } };
}

// A main-queue context on a coordinator with a store at `path`.
inline std::shared_ptr<CoreData::NSManagedObjectContext> openContext(const std::filesystem::path& path,
    std::shared_ptr<const CoreData::NSManagedObjectModel> model = entryModel())
{
    auto coordinator = CoreData::NSPersistentStoreCoordinator::make(std::move(model));
    auto added = coordinator->addPersistentStore(CoreData::NSSQLiteStoreType, std::nullopt, path, migrationOptions());
    if (!added)
        return nullptr;
    auto context = CoreData::NSManagedObjectContext::make(CoreData::NSManagedObjectContextConcurrencyType::mainQueue);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

inline std::shared_ptr<CoreData::NSManagedObject> insertEntry(const std::shared_ptr<CoreData::NSManagedObjectContext>& context,
    const std::string& key, long long rank = 0)
{
    auto entity = CoreData::NSEntityDescription::entityForName("Entry", *context);
    auto object = CoreData::NSManagedObject::make(entity, context);
    object->setValueForKey(key, "key");
    object->setValueForKey(rank, "rank");
    return object;
}

inline CoreData::NSFetchRequest entriesWithKey(const std::string& key)
{
    CoreData::NSFetchRequest request("Entry");
    request.predicate = Foundation::NSPredicate::make("key = %@", Foundation::Value(key));
    return request;
}

inline std::vector<std::string> keysOf(const std::vector<std::shared_ptr<CoreData::NSManagedObject>>& objects)
{
    std::vector<std::string> keys;
    for (auto& object : objects) {
        auto value = object->valueForKey("key");
        keys.push_back(value.asString() ? *value.asString() : "<none>");
    }
    return keys;
}

// One text answer of an SQL statement run on its own connection.
inline std::string rawQuery(const std::filesystem::path& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string answer = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        auto* text = sqlite3_column_text(statement, 0);
        answer = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

} // namespace CoreDataTesting
