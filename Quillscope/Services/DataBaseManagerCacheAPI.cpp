/*
 * Implements the key-to-bytes cache over a private-queue context whose parent is the stack's view
 * context. create() wires the two contexts once; save, fetch and deleteAll each do their lookup
 * inside one performAndWait block on the private context. save and deleteAll end with sync(),
 * which pushes the private changes to the parent and then saves the parent on its own queue.
 */
#include "Services/DataBaseManagerCacheAPI.h"

#include "CoreData/NSEntityDescription.h"
#include "Foundation/Check.h"
#include "Foundation/Console.h"
#include "Services/CacheAPI.h"
#include "Services/DataBaseManager.h"

namespace Quillscope {

namespace {

constexpr const char* LogPrefix = "$%# CORE DATA: ";

void logCoreDataLine(const std::string& text)
{
    Foundation::print(LogPrefix + text);
}

} // namespace

// Cuts at the first '?': "a/b?x=1" gives "a/b?<redacted>", and a key with no '?' comes back whole.
std::string DataBaseManagerCacheAPI::redactedKey(const std::string& key)
{
    auto query = key.find('?');
    if (query == std::string::npos)
        return key;
    return key.substr(0, query) + "?<redacted>";
}

std::shared_ptr<DataBaseManagerCacheAPI> DataBaseManagerCacheAPI::create()
{
    auto manager = DataBaseManager::shared();
    auto privateMOC = CoreData::NSManagedObjectContext::make(CoreData::NSManagedObjectContextConcurrencyType::privateQueue);
    // Without a manager or a database no cache is made and the context made above is dropped.
    auto database = manager ? manager->database() : nullptr;
    if (!database)
        return nullptr;
    std::shared_ptr<DataBaseManagerCacheAPI> cache(new DataBaseManagerCacheAPI);
    cache->m_coreDataStack = database;
    cache->m_managedObjectContext = database->persistentContainer()->viewContext();
    cache->m_privateMOC = privateMOC;
    // This parent link is what makes the private save in sync() land in the view context, not the
    // store.
    privateMOC->setParentContext(cache->m_managedObjectContext);
    return cache;
}

CoreData::NSFetchRequest DataBaseManagerCacheAPI::lookupRequest(const std::string& key) const
{
    auto request = CacheAPI::fetchRequest();
    request.predicate = Foundation::NSPredicate::make("key = %@", Foundation::Value(key));
    return request;
}

void DataBaseManagerCacheAPI::save(const std::optional<Foundation::Data>& data, const std::string& key)
{
    // Capturing by reference holds because performAndWait returns only after the block has run.
    m_privateMOC->performAndWait([&] {
        auto found = m_privateMOC->fetch(lookupRequest(key));
        if (!found) {
            logCoreDataLine(found.error().localizedDescription());
            return;
        }
        // An existing record is updated in place; with duplicate keys only the first fetched
        // record changes.
        if (!found.value().empty()) {
            auto record = std::dynamic_pointer_cast<CacheAPI>(found.value().front());
            QS_CHECK(record, "A CacheAPI fetch returned a record of another class");
            record->setData(data);
            sync();
            return;
        }
        auto entity = CoreData::NSEntityDescription::entityForName(CacheAPI::EntityName, *m_managedObjectContext);
        QS_CHECK(entity, "The data model has no CacheAPI entity");
        auto record = CoreData::NSManagedObject::make<CacheAPI>(entity, m_privateMOC);
        QS_CHECK(record, "CacheAPI records are not made of the CacheAPI class");
        record->setKey(key);
        record->setData(data);
        m_privateMOC->insertObject(record);
        logCoreDataLine("Insert [" + redactedKey(key) + "] succeeded");
        sync();
    });
}

void DataBaseManagerCacheAPI::fetch(const std::string& key, const std::function<void(const std::optional<Foundation::Data>&)>& completion)
{
    m_privateMOC->performAndWait([&] {
        auto found = m_privateMOC->fetch(lookupRequest(key));
        if (!found) {
            logCoreDataLine(found.error().localizedDescription());
            // Every path calls the completion exactly once, still inside the block on the private
            // queue.
            completion(std::nullopt);
            return;
        }
        if (found.value().empty()) {
            completion(std::nullopt);
            return;
        }
        auto record = std::dynamic_pointer_cast<CacheAPI>(found.value().front());
        QS_CHECK(record, "A CacheAPI fetch returned a record of another class");
        logCoreDataLine("Fetch [" + redactedKey(key) + "] succeeded");
        // A record that stores no bytes answers nullopt, just as a missing key does.
        completion(record->data());
    });
}

void DataBaseManagerCacheAPI::deleteAll()
{
    m_privateMOC->performAndWait([&] {
        auto found = m_privateMOC->fetch(CacheAPI::fetchRequest());
        if (!found) {
            logCoreDataLine(found.error().localizedDescription());
            return;
        }
        // Every object is cast before any is deleted, so one object of another class abandons the
        // whole deletion with nothing removed.
        std::vector<std::shared_ptr<CacheAPI>> records;
        for (auto& object : found.value()) {
            auto record = std::dynamic_pointer_cast<CacheAPI>(object);
            if (!record) {
                logCoreDataLine("Didn't get any models to perform deletion.");
                return;
            }
            records.push_back(std::move(record));
        }
        for (auto& record : records) {
            m_privateMOC->deleteObject(record);
            // A record without a key is logged with an empty key.
            logCoreDataLine("Delete [" + redactedKey(record->key().value_or("")) + "] succeeded");
        }
        sync();
    });
}

void DataBaseManagerCacheAPI::sync()
{
    auto report = [](const Foundation::Error& error) {
        Foundation::print("Could not synchonize data. " + error.description() + ", " + error.localizedDescription());
    };
    // When the private save fails the parent is not saved, so the view context and the store keep
    // their earlier state.
    if (auto saved = m_privateMOC->save(); !saved) {
        report(saved.error());
        return;
    }
    // Saving the view context on its own queue writes the changes the private save pushed up into
    // the store.
    m_managedObjectContext->performAndWait([&] {
        if (auto saved = m_managedObjectContext->save(); !saved)
            report(saved.error());
    });
}

} // namespace Quillscope
