// DataBaseManagerCacheAPI: a small persistent cache from a text key to bytes,
// kept as "CacheAPI" records in the store of DataBaseManager::shared()'s
// container.
//
// Every operation runs synchronously, in one performAndWait block on a
// private-queue working context whose parent is the container's main-queue
// view context; save and deleteAll then save the working context into the
// view context and the view context into the store file, so a change is on
// disk (durably) when the call returns. Callers may be on any thread, the
// main thread included, at the same time, and from inside a block of either
// context (the view context's too): the two contexts share one lock (see
// NSManagedObjectContext), so no order of calls can deadlock, and a call made
// from inside a completion does not either. Other copies of the app may use
// the same store file at once.
//
// Console lines start with "$%# CORE DATA: ". Keys may hold request bodies
// (see the request cache key), so a line shows a key only up to its first
// "?"; the rest is printed as "?<redacted>".
#pragma once

#include "CoreData/NSManagedObjectContext.h"
#include "Foundation/Value.h"
#include "Services/CoreDataAccess.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quillscope {

class DataBaseManagerCacheAPI {
public:
    // nullptr when the shared manager holds no database. Opens the
    // container's store if nothing has yet.
    static std::shared_ptr<DataBaseManagerCacheAPI> create();
    virtual ~DataBaseManagerCacheAPI() = default;

    // save(data:key:): updates the first record with the key, or inserts one.
    virtual void save(const std::optional<Foundation::Data>& data, const std::string& key);
    // fetch(key:completion:): calls the completion exactly once, before
    // returning, with the stored bytes or nullopt (no such key, no bytes, or
    // a failed lookup).
    virtual void fetch(const std::string& key, const std::function<void(const std::optional<Foundation::Data>&)>& completion);
    virtual void deleteAll();
    // Saves the working context into the view context, then that into the
    // store. Runs on the working context's queue (inside its blocks).
    virtual void sync();

    const std::shared_ptr<CoreData::NSManagedObjectContext>& managedObjectContext() const { return m_managedObjectContext; }
    const std::shared_ptr<CoreDataAccess>& coreDataStack() const { return m_coreDataStack; }
    const std::shared_ptr<CoreData::NSManagedObjectContext>& privateMOC() const { return m_privateMOC; }

    // The key as the console lines show it.
    static std::string redactedKey(const std::string& key);

protected:
    DataBaseManagerCacheAPI() = default;

private:
    CoreData::NSFetchRequest lookupRequest(const std::string& key) const;

    std::shared_ptr<CoreData::NSManagedObjectContext> m_managedObjectContext;
    std::shared_ptr<CoreDataAccess> m_coreDataStack;
    std::shared_ptr<CoreData::NSManagedObjectContext> m_privateMOC;
};

} // namespace Quillscope
