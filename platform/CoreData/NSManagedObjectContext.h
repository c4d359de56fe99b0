// NSManagedObjectContext: a scratch pad of records over a store coordinator
// or over a parent context.
//
// A context either sits on a coordinator (save writes its changes to the
// store in one durable transaction) or has a parent context (save hands its
// changes to the parent, which keeps them until it is saved itself). Fetches
// see the store as changed by every context on the way up, this one included.
//
// Queues and threads. Each context has a queue of its own: a main-queue
// context's is the main queue, a private-queue context's a serial background
// queue. perform() runs a block there later. performAndWait() runs the block
// before it returns, on the calling thread, while holding the context's
// queue; a performAndWait() inside another one of the same context runs at
// once (no deadlock). Every operation of a context holds its queue, and
// operations that reach the parent hold the parent's queue after their own
// (child before parent before coordinator, never the other way), so a
// background thread and the main thread may use a child and its main-queue
// parent at the same time without deadlock. The app's records are still read
// and written only inside the context's blocks (or on the main thread for a
// main-queue context), as on the platform.
//
// The end of the process. A block queued with perform() and a save running
// on any thread count as pending writes (Foundation::PendingWrites), so what
// was saved or queued before the app quit is in the store at the next launch.
//
// Errors are returned (Foundation::Result); nothing is thrown.
#pragma once

#include "CoreData/NSFetchRequest.h"
#include "CoreData/NSManagedObject.h"
#include "CoreData/StoredRow.h"
#include "Foundation/Error.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Foundation {
class DispatchQueue;
}

namespace CoreData {

class NSPersistentStoreCoordinator;
struct ChangeSet;

enum class NSManagedObjectContextConcurrencyType { privateQueue, mainQueue };

class NSManagedObjectContext : public std::enable_shared_from_this<NSManagedObjectContext> {
public:
    // initWithConcurrencyType:
    static std::shared_ptr<NSManagedObjectContext> make(NSManagedObjectContextConcurrencyType);
    ~NSManagedObjectContext();

    NSManagedObjectContextConcurrencyType concurrencyType() const { return m_type; }

    // A context has a coordinator or a parent, not both (setting one clears the other).
    void setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator>);
    // Its own coordinator, or the one its parents end at.
    std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator() const;
    void setParentContext(std::shared_ptr<NSManagedObjectContext>);
    std::shared_ptr<NSManagedObjectContext> parentContext() const;

    void perform(std::function<void()> block);
    void performAndWait(const std::function<void()>& block);

    bool hasChanges() const;
    // insertObject: gives the record its identity in this context; inserting
    // it again does nothing. A record of another context is a programmer error.
    void insertObject(const std::shared_ptr<NSManagedObject>&);
    // deleteObject: a record inserted and not saved simply goes; others are
    // deleted from the parent or store at the next save.
    void deleteObject(const std::shared_ptr<NSManagedObject>&);

    // executeFetchRequest:error: records of the request's entity that match
    // its predicate, in its order. An unknown entity or key is a programmer error.
    Foundation::Result<std::vector<std::shared_ptr<NSManagedObject>>> fetch(const NSFetchRequest&);

    // save: hands the changes to the parent, or writes them to the store. On
    // failure the changes stay here, unsaved. Saving without changes does nothing.
    Foundation::VoidResult save();

private:
    friend class NSManagedObject;
    struct PassKey { };

public:
    NSManagedObjectContext(PassKey, NSManagedObjectContextConcurrencyType);

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    Lock lockQueue() const { return Lock(m_queueLock); }

    void noteUpdated(const std::shared_ptr<NSManagedObject>&);
    std::shared_ptr<const NSEntityDescription> entityOrStop(const NSFetchRequest&) const;
    // The rows the request matches as this context sees them.
    Foundation::Result<std::vector<StoredRow>> rowsMatching(const NSFetchRequest&, const NSEntityDescription&);
    std::shared_ptr<NSManagedObject> registeredObject(const StoredRow&, const std::shared_ptr<const NSEntityDescription>&);
    // Takes a child's saved changes.
    void absorb(const ChangeSet&);
    Foundation::VoidResult validate() const;
    void forgetExpiredObjects();

    const NSManagedObjectContextConcurrencyType m_type;
    mutable std::recursive_mutex m_queueLock;
    std::shared_ptr<Foundation::DispatchQueue> m_privateQueue; // made on first perform()
    std::mutex m_privateQueueLock;

    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<NSManagedObjectContext> m_parent;

    std::map<NSManagedObjectID, std::weak_ptr<NSManagedObject>> m_registered;
    std::size_t m_registeredAfterSweep { 0 };
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_inserted;
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_updated;
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_deleted;
};

} // namespace CoreData
