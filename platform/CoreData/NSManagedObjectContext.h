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
// once (no deadlock). Every operation of a context holds its queue.
//
// The lock order. A child's save goes into its parent from inside the
// child's block, and the parent's save follows from inside it too; a caller
// may equally use the child from inside a block of its parent (the main
// thread using a private child inside its main-queue parent's
// performAndWait). Both
// orders happen at once in real use, so a context and every context below it
// hold one lock between them: the queue of a context is held through the
// lock of the top context of its tree (the one on a coordinator), which a
// thread takes once and may then take again for any context of the tree.
// With one lock per tree no order of them can deadlock; the price is that
// the blocks of one tree run one at a time, whichever queue they are on, so
// a block must not wait for another thread's work on the same tree (a
// private child's block that waits holds up its main-queue parent too).
// Trees on one coordinator run side by side; the coordinator's lock is always
// taken after a tree's, never the other way. The app's records are still
// read and written only inside the context's blocks (or on the main thread
// for a main-queue context), as on the platform.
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
    // The lock of the context's tree (its top context's), and that context kept alive.
    struct QueueLock {
        std::shared_ptr<const NSManagedObjectContext> top;
        std::unique_lock<std::recursive_mutex> lock;
    };
    QueueLock lockQueue() const;
    std::shared_ptr<const NSManagedObjectContext> topContext() const;
    std::shared_ptr<NSManagedObjectContext> linkedParent() const;
    void link(std::shared_ptr<NSManagedObjectContext> parent, std::shared_ptr<NSPersistentStoreCoordinator>);
    // After a save reached the store: this context and those below it know
    // the new records by their permanent identities.
    void adoptPermanentIDs(const PermanentIDs&);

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
    // Taken only as the top context of a tree (see lockQueue).
    mutable std::recursive_mutex m_queueLock;
    // Guards m_parent and m_coordinator for finding the top context; they
    // change only under the tree's lock too.
    mutable std::mutex m_linkLock;
    std::shared_ptr<Foundation::DispatchQueue> m_privateQueue; // made on first perform()
    std::mutex m_privateQueueLock;

    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<NSManagedObjectContext> m_parent;
    std::vector<std::weak_ptr<NSManagedObjectContext>> m_children; // under the tree's lock

    std::map<NSManagedObjectID, std::weak_ptr<NSManagedObject>> m_registered;
    std::size_t m_registeredAfterSweep { 0 };
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_inserted;
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_updated;
    std::map<NSManagedObjectID, std::shared_ptr<NSManagedObject>> m_deleted;
};

} // namespace CoreData
