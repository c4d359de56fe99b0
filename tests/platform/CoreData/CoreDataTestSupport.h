// A small model and helpers shared by the Core Data tests.
#pragma once

#include "SQLiteFile.h"

#include "CoreData/CoreDataErrors.h"
#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSManagedObjectModel.h"
#include "CoreData/NSPersistentContainer.h"
#include "CoreData/NSPersistentStoreCoordinator.h"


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
    // The function-local static parses EntryModel once, on the first call, so every test shares
    // the same model object.
    static auto model = CoreData::NSManagedObjectModel::fromJSON(EntryModel);
    return model;
}

inline Foundation::Value::Dictionary migrationOptions()
{
    // Both options let addPersistentStore upgrade a store written under an older model. Without
    // them such a store is refused, as the migration test in ContextTests shows.
    return { { CoreData::NSMigratePersistentStoresAutomaticallyOption, true },
        { CoreData::NSInferMappingModelAutomaticallyOption, true } };
}

// A main-queue context on a coordinator with a store at `path`.
inline std::shared_ptr<CoreData::NSManagedObjectContext> openContext(const std::filesystem::path& path,
    std::shared_ptr<const CoreData::NSManagedObjectModel> model = entryModel())
{
    auto coordinator = CoreData::NSPersistentStoreCoordinator::make(std::move(model));
    auto added = coordinator->addPersistentStore(CoreData::NSSQLiteStoreType, std::nullopt, path, migrationOptions());
    // If adding the store fails, nullptr is returned and no context is made, so callers check the
    // result before use.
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
    // NSManagedObject::make with a context inserts the object into it, so after this call the
    // context has changes even before any values are set.
    auto object = CoreData::NSManagedObject::make(entity, context);
    object->setValueForKey(key, "key");
    object->setValueForKey(rank, "rank");
    return object;
}

inline CoreData::NSFetchRequest entriesWithKey(const std::string& key)
{
    CoreData::NSFetchRequest request("Entry");
    // The key goes in as an argument for %@ rather than into the format text. Quotes inside it
    // therefore cannot change the predicate.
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

using QuillTesting::rawExec;
using QuillTesting::rawQuery;

} // namespace CoreDataTesting
