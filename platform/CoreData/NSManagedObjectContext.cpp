/*
 * Runs a tree of contexts in which each context has either a parent or a coordinator. Every
 * context of one tree serializes on the top context's queue mutex, taken through lockQueue();
 * nested calls such as fetch then rowsMatching take it again on the same thread. Unsaved changes
 * live in inserted, updated and deleted tables keyed by object ID, beside a weak table of
 * registered records. A fetch asks the parent (recursively) or the coordinator for rows and
 * overlays this context's changes. save() hands its changes to the parent through absorb(), or
 * writes them through the coordinator and renames temporary IDs to permanent ones down through
 * every child.
 */
#include "CoreData/NSManagedObjectContext.h"

#include "CoreData/CoreDataErrors.h"
#include "CoreData/NSPersistentStoreCoordinator.h"
#include "CoreData/StoredRow.h"
#include "Foundation/Check.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/PendingWrites.h"

#include <algorithm>
#include <utility>
#include <set>

namespace CoreData {

namespace {

// Absent values first; numbers by value; texts and bytes byte by byte.
int compareValues(const Foundation::Value& a, const Foundation::Value& b)
{
    // Nulls sort first: null against 5 gives 0 - 1 = -1, 5 against null gives 1, two nulls give 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (a.isNumber() && b.isNumber()) {
        // Integers and doubles compare through asDouble, so 2 and 2.0 are equal.
        double x = *a.asDouble(), y = *b.asDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isString() && b.isString())
        return a.asString()->compare(*b.asString()) < 0 ? -1 : (*a.asString() == *b.asString() ? 0 : 1);
    if (a.isData() && b.isData())
        return *a.asData() < *b.asData() ? -1 : (*a.asData() == *b.asData() ? 0 : 1);
    // Values of different kinds compare equal, so the stable sort keeps them in their incoming
    // order.
    return 0;
}

const Foundation::Value& valueOf(const StoredRow& row, const std::string& key)
{
    // A static null, so the reference returned for a missing key stays valid.
    static const Foundation::Value none;
    auto found = row.values.find(key);
    return found == row.values.end() ? none : found->second;
}

bool matches(const NSFetchRequest& request, const Foundation::Value::Dictionary& values)
{
    // No predicate selects every record.
    return !request.predicate || request.predicate->evaluate(values);
}

} // namespace

std::shared_ptr<NSManagedObjectContext> NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType type)
{
    // Contexts are created inside shared_ptr, which shared_from_this and weak_from_this in this
    // file require.
    return std::make_shared<NSManagedObjectContext>(PassKey {}, type);
}

NSManagedObjectContext::NSManagedObjectContext(PassKey, NSManagedObjectContextConcurrencyType type)
    : m_type(type)
{
}

NSManagedObjectContext::~NSManagedObjectContext() = default;

std::shared_ptr<NSManagedObjectContext> NSManagedObjectContext::linkedParent() const
{
    std::lock_guard guard(m_linkLock);
    return m_parent;
}

std::shared_ptr<const NSManagedObjectContext> NSManagedObjectContext::topContext() const
{
    std::shared_ptr<const NSManagedObjectContext> context = shared_from_this();
    // Each step takes only that context's link lock, briefly.
    while (auto parent = context->linkedParent())
        context = parent;
    return context;
}

NSManagedObjectContext::QueueLock NSManagedObjectContext::lockQueue() const
{
    // The top seen before waiting may stop being the top if link() re-parents the tree. The lock
    // just taken is then released and the walk starts over.
    for (;;) {
        auto top = topContext();
        std::unique_lock lock(top->m_queueLock);
        // The tree may have changed while this thread waited.
        if (topContext() == top)
            return { std::move(top), std::move(lock) };
    }
}

void NSManagedObjectContext::link(std::shared_ptr<NSManagedObjectContext> parent, std::shared_ptr<NSPersistentStoreCoordinator> coordinator)
{
    // Walking up from the new parent must never reach this context, or the tree would become a
    // cycle.
    for (auto above = parent; above; above = above->linkedParent())
        QS_CHECK(above.get() != this, "A context cannot be its own parent or ancestor");
    for (;;) {
        // Both trees' locks: the one this context leaves and the one it joins.
        auto ownTop = topContext();
        // Detaching (no parent) involves only the tree this context is in now.
        auto newTop = parent ? parent->topContext() : ownTop;
        std::unique_lock own(ownTop->m_queueLock, std::defer_lock);
        std::unique_lock joined(newTop->m_queueLock, std::defer_lock);
        // std::lock takes both mutexes without deadlocking against another link locking them in
        // the opposite order; one tree has only one mutex.
        if (newTop != ownTop)
            std::lock(own, joined);
        else
            own.lock();
        // If either top moved while waiting, both locks are released at the end of this pass and
        // it retries.
        if (topContext() != ownTop || (parent && parent->topContext() != newTop))
            continue;
        std::shared_ptr<NSManagedObjectContext> oldParent;
        {
            std::lock_guard guard(m_linkLock);
            // setParentContext passes no coordinator and setPersistentStoreCoordinator passes no
            // parent, so each link replaces the other source.
            oldParent = std::exchange(m_parent, parent);
            m_coordinator = std::move(coordinator);
        }
        if (oldParent) {
            // The old parent is in the tree ownTop locks, so its child list is edited under that
            // lock. Expired children are dropped too.
            std::erase_if(oldParent->m_children, [&](auto& child) {
                auto context = child.lock();
                return !context || context.get() == this;
            });
        }
        // The new parent is in newTop's tree, whose lock is held.
        if (parent)
            parent->m_children.push_back(weak_from_this());
        return;
    }
}

void NSManagedObjectContext::setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator)
{
    link(nullptr, std::move(coordinator));
}

std::shared_ptr<NSPersistentStoreCoordinator> NSManagedObjectContext::persistentStoreCoordinator() const
{
    // Climbs parents until one has a coordinator; nullptr when none does.
    auto lock = lockQueue();
    if (m_coordinator)
        return m_coordinator;
    return m_parent ? m_parent->persistentStoreCoordinator() : nullptr;
}

void NSManagedObjectContext::setParentContext(std::shared_ptr<NSManagedObjectContext> parent)
{
    QS_CHECK(parent, "setParentContext: with no context");
    link(std::move(parent), nullptr);
}

std::shared_ptr<NSManagedObjectContext> NSManagedObjectContext::parentContext() const
{
    return linkedParent();
}

// Blocks may save, and a save that was queued or running when the app quit
// must reach the store first: each block counts as a pending write from the
// moment it is queued (Foundation::PendingWrites), and one queued on the main
// queue runs at the end of the process even if the main loop has stopped.
void NSManagedObjectContext::perform(std::function<void()> block)
{
    // The block runs under the tree's queue lock, so blocks of related contexts never overlap even
    // on different queues. self keeps the context alive until the block has run.
    auto run = [self = shared_from_this(), block = std::move(block)] {
        auto lock = self->lockQueue();
        block();
    };
    if (m_type == NSManagedObjectContextConcurrencyType::mainQueue) {
        Foundation::PendingWrites::dispatchToMain(std::move(run));
        return;
    }
    std::shared_ptr<Foundation::DispatchQueue> queue;
    {
        std::lock_guard guard(m_privateQueueLock);
        // Made on first use, under its own lock, so two first calls share one queue.
        if (!m_privateQueue)
            m_privateQueue = Foundation::DispatchQueue::makeSerial("NSManagedObjectContext private queue");
        queue = m_privateQueue;
    }
    // The pending-write token is taken at queueing and held by the closure, so the write counts
    // until the closure is gone.
    queue->async([run = std::move(run), pending = Foundation::PendingWrites::begin()] { run(); });
}

void NSManagedObjectContext::performAndWait(const std::function<void()>& block)
{
    auto pending = Foundation::PendingWrites::begin();
    // Runs on the calling thread; the tree lock stands in for the context's queue.
    auto lock = lockQueue();
    block();
}

bool NSManagedObjectContext::hasChanges() const
{
    auto lock = lockQueue();
    return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty();
}

void NSManagedObjectContext::insertObject(const std::shared_ptr<NSManagedObject>& object)
{
    QS_CHECK(object, "insertObject: with no object");
    auto lock = lockQueue();
    auto owner = object->m_context.lock();
    QS_CHECK(!owner || owner.get() == this, "insertObject: the object belongs to another context");
    // A record of this context that is still inserted or registered is left as it is. A new
    // record, or one dropped after its deletion was saved, gets a fresh temporary ID.
    if (owner && (m_inserted.count(object->m_objectID) || m_registered.count(object->m_objectID)))
        return;
    auto coordinator = persistentStoreCoordinator();
    QS_CHECK(coordinator, "insertObject: the context has no persistent store coordinator");
    object->m_objectID = coordinator->temporaryObjectID(*object->m_entity);
    object->m_context = weak_from_this();
    // Re-inserting a deleted record clears its deleted mark.
    object->m_deleted = false;
    m_inserted[object->m_objectID] = object;
    m_registered[object->m_objectID] = object;
}

void NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object)
{
    QS_CHECK(object, "deleteObject: with no object");
    auto lock = lockQueue();
    QS_CHECK(object->m_context.lock().get() == this, "deleteObject: the object belongs to another context");
    auto& objectID = object->m_objectID;
    object->m_deleted = true;
    // Deleting an unsaved insert just forgets it, so no save ever sees it.
    if (m_inserted.erase(objectID)) {
        m_registered.erase(objectID);
        return;
    }
    m_updated.erase(objectID);
    // A stored record leaves updated, so its changes are not written as well as its deletion.
    m_deleted[objectID] = object;
}

void NSManagedObjectContext::noteUpdated(const std::shared_ptr<NSManagedObject>& object)
{
    auto lock = lockQueue();
    auto& objectID = object->m_objectID;
    // Inserted records are saved with all their values anyway, and deleted ones are not written,
    // so only the rest are marked updated.
    if (!m_inserted.count(objectID) && !m_deleted.count(objectID))
        m_updated[objectID] = object;
}

std::shared_ptr<const NSEntityDescription> NSManagedObjectContext::entityOrStop(const NSFetchRequest& request) const
{
    // Bad requests stop through QS_CHECK rather than returning an error. The checks cover an
    // unknown entity, a predicate that is not a single key comparison, and unknown keys.
    auto entity = NSEntityDescription::entityForName(request.entityName, *this);
    QS_CHECK(entity, "executeFetchRequest: the model has no entity named '" + request.entityName + "'");
    if (request.predicate) {
        QS_CHECK(request.predicate->comparison(), "executeFetchRequest: only \"key = %@\" predicates select records");
        QS_CHECK(entity->attribute(request.predicate->comparison()->key),
            "executeFetchRequest: keypath " + request.predicate->comparison()->key + " not found in entity " + entity->name);
    }
    for (auto& sort : request.sortDescriptors)
        QS_CHECK(entity->attribute(sort.key), "executeFetchRequest: keypath " + sort.key + " not found in entity " + entity->name);
    return entity;
}

Foundation::Result<std::vector<StoredRow>> NSManagedObjectContext::rowsMatching(const NSFetchRequest& request, const NSEntityDescription& entity)
{
    auto lock = lockQueue();
    // Each level lays its own changes over its parent's result, so the asking context sees every
    // unsaved change above it.
    auto base = m_parent ? m_parent->rowsMatching(request, entity)
        : m_coordinator  ? m_coordinator->fetchRows(entity, request)
                         : Foundation::Result<std::vector<StoredRow>>(noStoreError());
    // Errors, and levels with nothing unsaved, pass through untouched.
    if (!base || (m_inserted.empty() && m_updated.empty() && m_deleted.empty()))
        return base;

    // This context's unsaved changes, over what its parent (or the store) holds.
    auto& rows = base.value();
    std::set<NSManagedObjectID> present;
    // Deleted rows go before present is filled, so they are not added back below.
    std::erase_if(rows, [&](const StoredRow& row) { return m_deleted.count(row.objectID) > 0; });
    for (auto& row : rows) {
        present.insert(row.objectID);
        // Updated rows take this context's values and are tested again, since a change can make a
        // row stop matching.
        if (auto found = m_updated.find(row.objectID); found != m_updated.end())
            row.values = found->second->m_values;
    }
    std::erase_if(rows, [&](const StoredRow& row) { return m_updated.count(row.objectID) && !matches(request, row.values); });
    // Next come updated records missing from the base result (a change made them match) and
    // inserted records of this entity. Updated ones are appended before inserted ones.
    for (auto* changed : { &m_updated, &m_inserted }) {
        for (auto& [objectID, object] : *changed) {
            if (objectID.entityName == entity.name && !present.count(objectID) && matches(request, object->m_values))
                rows.push_back({ objectID, object->m_values });
        }
    }
    if (!request.sortDescriptors.empty()) {
        // Stable, so ties keep the base order. With [name ascending, age descending], rows with
        // equal names put the larger age first.
        std::stable_sort(rows.begin(), rows.end(), [&](const StoredRow& a, const StoredRow& b) {
            for (auto& sort : request.sortDescriptors) {
                int order = compareValues(valueOf(a, sort.key), valueOf(b, sort.key));
                if (order != 0)
                    return sort.ascending ? order < 0 : order > 0;
            }
            // Equal on every descriptor: neither comes first.
            return false;
        });
    }
    return base;
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::registeredObject(const StoredRow& row,
                                                                         const std::shared_ptr<const NSEntityDescription>& entity)
{
    // One object per ID in a context: a live registered record is reused, so repeated fetches
    // return the same shared_ptr.
    if (auto found = m_registered.find(row.objectID); found != m_registered.end()) {
        if (auto object = found->second.lock()) {
            // An unchanged record shows what the store (or the parent) holds now.
            if (!m_updated.count(row.objectID) && !m_inserted.count(row.objectID))
                object->m_values = row.values;
            return object;
        }
    }
    // Otherwise a new record of the entity's class. m_registered holds it weakly, so the caller
    // owns it.
    auto object = NSManagedObject::instantiate(entity);
    object->m_objectID = row.objectID;
    object->m_values = row.values;
    object->m_context = weak_from_this();
    m_registered[row.objectID] = object;
    forgetExpiredObjects();
    return object;
}

void NSManagedObjectContext::forgetExpiredObjects()
{
    // Sweeps expired entries only past twice the size left by the last sweep plus 256. After a
    // sweep leaving 100, the next one comes at 456, so sweeping stays cheap on average.
    if (m_registered.size() < 2 * m_registeredAfterSweep + 256)
        return;
    std::erase_if(m_registered, [](auto& entry) { return entry.second.expired(); });
    m_registeredAfterSweep = m_registered.size();
}

Foundation::Result<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::fetch(const NSFetchRequest& request)
{
    auto lock = lockQueue();
    auto entity = entityOrStop(request);
    auto rows = rowsMatching(request, *entity);
    // A store or coordinator failure comes back as the error; no objects are made.
    if (!rows)
        return rows.error();
    std::vector<std::shared_ptr<NSManagedObject>> objects;
    objects.reserve(rows.value().size());
    for (auto& row : rows.value())
        objects.push_back(registeredObject(row, entity));
    return objects;
}

Foundation::VoidResult NSManagedObjectContext::validate() const
{
    // Checks only inserted and updated records. Every non-optional attribute must have a value,
    // and every value must fit its attribute's type. The first failure is returned, naming the
    // attribute under NSValidationErrorKey.
    for (auto* changed : { &m_inserted, &m_updated }) {
        for (auto& [objectID, object] : *changed) {
            for (auto& attribute : object->m_entity->attributes) {
                auto found = object->m_values.find(attribute.name);
                const Foundation::Value none;
                const Foundation::Value& value = found == object->m_values.end() ? none : found->second;
                if (value.isNull()) {
                    if (attribute.isOptional)
                        continue;
                    auto error = Foundation::Error::make("NSCocoaErrorDomain", NSValidationMissingMandatoryPropertyError,
                        attribute.name + " is a required value.");
                    error.userInfo["NSValidationErrorKey"] = attribute.name;
                    return error;
                }
                bool fits = false;
                switch (attribute.attributeType) {
                case NSAttributeType::string:
                    fits = value.isString();
                    break;
                case NSAttributeType::binaryData:
                    fits = value.isData();
                    break;
                case NSAttributeType::integer64:
                    // Booleans count as integer64 values.
                    fits = value.isInteger() || value.isBool();
                    break;
                case NSAttributeType::double_:
                    // Any number fits a double attribute, integers included.
                    fits = value.isNumber();
                    break;
                }
                if (!fits) {
                    auto error = Foundation::Error::make("NSCocoaErrorDomain", NSManagedObjectValidationError,
                        attribute.name + " holds a value of the wrong type.");
                    error.userInfo["NSValidationErrorKey"] = attribute.name;
                    return error;
                }
            }
        }
    }
    return Foundation::Nothing {};
}

Foundation::VoidResult NSManagedObjectContext::save()
{
    // A save from any thread finishes before the process ends (see perform).
    auto pending = Foundation::PendingWrites::begin();
    auto lock = lockQueue();
    // Nothing unsaved: succeeds without reaching the parent or the store.
    if (!hasChanges())
        return Foundation::Nothing {};
    // Validation comes before anything is copied, so a failing save leaves every table as it was.
    if (auto valid = validate(); !valid)
        return valid;

    ChangeSet changes;
    for (auto& [objectID, object] : m_inserted)
        changes.inserted.push_back({ objectID, object->m_values });
    for (auto& [objectID, object] : m_updated)
        changes.updated.push_back({ objectID, object->m_values });
    for (auto& [objectID, object] : m_deleted)
        changes.deleted.push_back(objectID);

    PermanentIDs permanentIDs;
    // A child's save only moves its changes into the parent, where they stay unsaved. No permanent
    // IDs come back, so records keep temporary IDs until a top-level save renames them.
    if (m_parent) {
        m_parent->absorb(changes);
    } else {
        auto saved = m_coordinator ? m_coordinator->saveChanges(changes) : Foundation::Result<PermanentIDs>(noStoreError());
        // A failed store write returns before the tables are cleared, so the changes stay for
        // another save.
        if (!saved)
            return saved.error();
        permanentIDs = std::move(saved.value());
    }
    // Saved deletions leave the registry; the records themselves stay marked deleted.
    for (auto& [objectID, object] : m_deleted)
        m_registered.erase(objectID);
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    if (!permanentIDs.empty())
        adoptPermanentIDs(permanentIDs);
    return Foundation::Nothing {};
}

void NSManagedObjectContext::adoptPermanentIDs(const PermanentIDs& permanentIDs)
{
    auto renumber = [&](auto& table) {
        for (auto& [temporary, permanent] : permanentIDs) {
            // Moves each map node to its permanent key without copying the stored value.
            if (auto entry = table.extract(temporary)) {
                entry.key() = permanent;
                table.insert(std::move(entry));
            }
        }
    };
    renumber(m_registered);
    renumber(m_inserted);
    renumber(m_updated);
    renumber(m_deleted);
    // The tables are renamed first, then each live record learns its new ID.
    for (auto& [temporary, permanent] : permanentIDs) {
        if (auto found = m_registered.find(permanent); found != m_registered.end()) {
            if (auto object = found->second.lock())
                object->m_objectID = permanent;
        }
    }
    // Children may hold records with the same temporary IDs, absorbed from them earlier, so the
    // renaming continues down the tree.
    std::erase_if(m_children, [](auto& child) { return child.expired(); });
    for (auto& child : m_children) {
        if (auto context = child.lock())
            context->adoptPermanentIDs(permanentIDs);
    }
}

// Replays a child's change set as this context's own unsaved changes, under the tree's lock.
void NSManagedObjectContext::absorb(const ChangeSet& changes)
{
    auto lock = lockQueue();
    // The model comes from the coordinator found up the tree; entities are looked up by the entity
    // name in each ID.
    auto model = persistentStoreCoordinator()->managedObjectModel();
    // Reuses the live registered record for an ID, or makes and registers a new one.
    auto objectFor = [&](const NSManagedObjectID& objectID) {
        if (auto found = m_registered.find(objectID); found != m_registered.end()) {
            if (auto object = found->second.lock())
                return object;
        }
        auto object = NSManagedObject::instantiate(model->entity(objectID.entityName));
        object->m_objectID = objectID;
        object->m_context = weak_from_this();
        m_registered[objectID] = object;
        return object;
    };
    for (auto& row : changes.inserted) {
        auto object = objectFor(row.objectID);
        object->m_values = row.values;
        m_inserted[row.objectID] = object;
    }
    for (auto& row : changes.updated) {
        auto object = objectFor(row.objectID);
        object->m_values = row.values;
        // An update to a record still inserted here stays an insert, with the new values.
        if (!m_inserted.count(row.objectID))
            m_updated[row.objectID] = object;
    }
    for (auto& objectID : changes.deleted) {
        // Deleting a record inserted but unsaved here cancels both, as deleteObject does.
        if (m_inserted.erase(objectID)) {
            m_registered.erase(objectID);
            continue;
        }
        m_updated.erase(objectID);
        auto object = objectFor(objectID);
        object->m_deleted = true;
        m_deleted[objectID] = object;
    }
    // absorb can register many records, so it may sweep as registeredObject does.
    forgetExpiredObjects();
}

} // namespace CoreData
