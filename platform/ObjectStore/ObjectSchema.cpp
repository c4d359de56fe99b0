/*
 * Keeps one process-wide registry of record-type factories and the schemas derived from them, all
 * behind one mutex. Registering only stores a factory and its registration order. The schema is
 * built lazily on the first lookup: a prototype record is created and each declared property's
 * name, type, optional and indexed flags are copied, and the result is cached so later lookups
 * return the same object.
 */
#include "ObjectStore/ObjectSchema.h"

#include "Foundation/Check.h"

#include <map>
#include <mutex>

namespace ObjectStore {

namespace {

struct Registry {
    std::mutex mutex;
    // The maps are ordered by name, so this vector alone preserves registration order for all().
    std::vector<std::string> order;
    std::map<std::string, std::function<std::shared_ptr<Object>()>> factories;
    std::map<std::string, std::unique_ptr<ObjectSchema>> schemas;
};

Registry& registry()
{
    // The registry is created on first call and never deleted, so static initialisers and static
    // destructors in other files can still use it whatever their order.
    static auto* instance = new Registry;
    return *instance;
}

// Builds the layout from a prototype; the registry's lock is held.
const ObjectSchema& schemaLocked(Registry& r, const std::string& className)
{
    if (auto it = r.schemas.find(className); it != r.schemas.end())
        return *it->second;
    auto factory = r.factories.find(className);
    QS_CHECK(factory != r.factories.end(), "Unknown stored record type: " + className);
    // The prototype is used only to read its property list and is released on return; only the
    // copied descriptors are kept.
    auto prototype = factory->second();
    auto schema = std::make_unique<ObjectSchema>();
    schema->className = className;
    schema->make = factory->second;
    for (auto* property : prototype->properties())
        schema->properties.push_back({ property->name(), property->type(), property->isOptional(), property->isIndexed() });
    // Schemas are never erased, so the returned reference and the addresses handed out by all()
    // stay valid.
    return *(r.schemas[className] = std::move(schema));
}

} // namespace

bool ObjectSchema::registerFactory(std::string className, std::function<std::shared_ptr<Object>()> make)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // A repeated registration keeps the first factory and its place in the order but still returns
    // true, so every registerType call can initialise a static.
    if (!r.factories.contains(className)) {
        r.order.push_back(className);
        r.factories.emplace(std::move(className), std::move(make));
    }
    return true;
}

std::vector<const ObjectSchema*> ObjectSchema::all()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const ObjectSchema*> result;
    for (auto& name : r.order)
        result.push_back(&schemaLocked(r, name));
    return result;
}

const ObjectSchema& ObjectSchema::named(const std::string& className)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return schemaLocked(r, className);
}

const ObjectSchema* ObjectSchema::find(const std::string& className)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Testing factories first lets an unknown name give nullptr instead of reaching the fatal
    // check in schemaLocked.
    if (!r.factories.contains(className))
        return nullptr;
    return &schemaLocked(r, className);
}

std::size_t ObjectSchema::indexOf(const std::string& propertyName) const
{
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == propertyName)
            return i;
    }
    // The search is linear over the declared properties, and the first property with a matching
    // name wins.
    Foundation::fatalError("Property '" + propertyName + "' does not exist on stored record type '" + className + "'");
}

} // namespace ObjectStore
