/*
 * Keeps one process-wide registry of factories keyed by class name. instantiate uses it to build a
 * record of the entity's class, falling back to a plain NSManagedObject when no factory is found.
 * Keyed reads and writes check every key against the entity's attributes. Each write is reported
 * to the owning context so save() carries it.
 */
#include "CoreData/NSManagedObject.h"

#include "CoreData/NSManagedObjectContext.h"
#include "Foundation/Check.h"

#include <map>
#include <mutex>

namespace CoreData {

namespace {

struct ClassRegistry {
    std::mutex lock;
    std::map<std::string, std::function<std::shared_ptr<NSManagedObject>()>> factories;
};

ClassRegistry& classRegistry()
{
    // Built on first use, so registerClass may run from static initializers in any file.
    static ClassRegistry registry;
    return registry;
}

} // namespace

void NSManagedObject::registerFactory(const std::string& className, Factory factory)
{
    auto& registry = classRegistry();
    std::lock_guard guard(registry.lock);
    // Registering a name again replaces its factory.
    registry.factories[className] = std::move(factory);
}

std::shared_ptr<NSManagedObject> NSManagedObject::instantiate(std::shared_ptr<const NSEntityDescription> entity)
{
    QS_CHECK(entity, "NSManagedObject made without an entity");
    std::shared_ptr<NSManagedObject> object;
    {
        auto& registry = classRegistry();
        std::lock_guard guard(registry.lock);
        // The factory runs while the registry lock is held, so a factory must not register classes
        // itself.
        if (auto found = registry.factories.find(entity->managedObjectClassName); found != registry.factories.end())
            object = found->second();
    }
    if (!object)
        object = std::shared_ptr<NSManagedObject>(new NSManagedObject);
    // Factories take no arguments, so the entity and the ID's entity name are filled in after
    // construction.
    object->m_entity = std::move(entity);
    object->m_objectID.entityName = object->m_entity->name;
    return object;
}

std::shared_ptr<NSManagedObject> NSManagedObject::make(std::shared_ptr<const NSEntityDescription> entity,
                                                       const std::shared_ptr<NSManagedObjectContext>& context)
{
    auto object = instantiate(std::move(entity));
    // Without a context the record stays unattached until insertObject gives it a temporary ID.
    if (context)
        context->insertObject(object);
    return object;
}

Foundation::Value NSManagedObject::valueForKey(const std::string& key) const
{
    QS_CHECK(m_entity->attribute(key), "NSManagedObject: the entity " + m_entity->name + " has no attribute " + key);
    auto found = m_values.find(key);
    // An attribute never set reads the same as one set to null.
    return found == m_values.end() ? Foundation::Value() : found->second;
}

void NSManagedObject::setValueForKey(Foundation::Value value, const std::string& key)
{
    QS_CHECK(m_entity->attribute(key), "NSManagedObject: the entity " + m_entity->name + " has no attribute " + key);
    m_values[key] = std::move(value);
    // Reported only while the context still exists; noteUpdated itself skips inserted or deleted
    // records.
    if (auto context = m_context.lock())
        context->noteUpdated(shared_from_this());
}

} // namespace CoreData
