// NSManagedObject: one record of an entity, living in one context.
//
// Its values are read and written on its context's queue (inside perform /
// performAndWait, or on the main thread for a main-queue context), as on the
// platform. Changing a value marks the record updated in its context;
// save() carries the change on.
//
// Subclasses (the app's record classes) register under their class name, so
// fetches make records of the entity's class:
//
//   const bool registered = NSManagedObject::registerClass<CacheAPI>("CacheAPI");
//
// Records are made through make(entity, context); keep them in std::shared_ptr.
#pragma once

#include "CoreData/NSEntityDescription.h"
#include "CoreData/NSManagedObjectID.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace CoreData {

class NSManagedObjectContext;

class NSManagedObject : public std::enable_shared_from_this<NSManagedObject> {
public:
    // initWithEntity:insertIntoManagedObjectContext: a record of the entity's
    // class, inserted into the context when one is given.
    static std::shared_ptr<NSManagedObject> make(std::shared_ptr<const NSEntityDescription> entity,
                                                 const std::shared_ptr<NSManagedObjectContext>& context);
    template<typename T>
    static std::shared_ptr<T> make(std::shared_ptr<const NSEntityDescription> entity,
                                   const std::shared_ptr<NSManagedObjectContext>& context)
    {
        return std::dynamic_pointer_cast<T>(make(std::move(entity), context));
    }

    template<typename T>
    static bool registerClass(const std::string& className)
    {
        registerFactory(className, [] { return std::shared_ptr<NSManagedObject>(new T); });
        return true;
    }

    virtual ~NSManagedObject() = default;

    const NSEntityDescription& entity() const { return *m_entity; }
    const NSManagedObjectID& objectID() const { return m_objectID; }
    std::shared_ptr<NSManagedObjectContext> managedObjectContext() const { return m_context.lock(); }
    bool isDeleted() const { return m_deleted; }

    // The value of an attribute; a null Value when it has none. An unknown
    // key is a programmer error.
    Foundation::Value valueForKey(const std::string& key) const;
    void setValueForKey(Foundation::Value value, const std::string& key);

protected:
    NSManagedObject() = default;

private:
    friend class NSManagedObjectContext;
    using Factory = std::function<std::shared_ptr<NSManagedObject>()>;
    static void registerFactory(const std::string& className, Factory);
    static std::shared_ptr<NSManagedObject> instantiate(std::shared_ptr<const NSEntityDescription>);

    std::shared_ptr<const NSEntityDescription> m_entity;
    NSManagedObjectID m_objectID;
    std::weak_ptr<NSManagedObjectContext> m_context;
    Foundation::Value::Dictionary m_values;
    bool m_deleted { false };
};

} // namespace CoreData
