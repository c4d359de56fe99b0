/*
 * Turns a JSON model document into entity descriptions and answers lookups by entity name. make
 * reads the file and passes its bytes to fromJSON. fromJSON checks the format marker, then builds
 * each entity and its attributes, and rejects the whole model on the first malformed or duplicate
 * entry. entity() answers from the name map that fromJSON fills as each entity is accepted.
 * entityForName reaches the model through the context's coordinator.
 */
#include "CoreData/NSManagedObjectModel.h"

#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSPersistentStoreCoordinator.h"
#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"

#include <optional>
#include <regex>

namespace CoreData {

namespace {

bool isName(const std::string& text)
{
    // The match must cover the whole string: "Cache_1" passes, "1Cache" and "a-b" fail. The
    // pattern is compiled once, on first use.
    static const std::regex s_name("[A-Za-z][A-Za-z0-9_]*");
    return std::regex_match(text, s_name);
}

std::optional<NSAttributeType> attributeType(const std::string& text)
{
    if (text == "String")
        return NSAttributeType::string;
    if (text == "Binary")
        return NSAttributeType::binaryData;
    if (text == "Integer64")
        return NSAttributeType::integer64;
    if (text == "Double")
        return NSAttributeType::double_;
    return std::nullopt;
}

// There are three outcomes. A missing key gives the fallback, and a bool gives its value. Any
// other value gives nullopt, which fromJSON treats as an invalid model; for example, "optional":
// "yes" rejects the model.
std::optional<bool> flag(const Foundation::Value::Dictionary& object, const char* key, bool fallback)
{
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!found->second.isBool())
        return std::nullopt;
    return *found->second.asBool();
}

const std::string* text(const Foundation::Value::Dictionary& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : found->second.asString();
}

} // namespace

const NSAttributeDescription* NSEntityDescription::attribute(std::string_view attributeName) const
{
    // The scan runs in declaration order. fromJSON calls this before appending, so a second
    // attribute with an existing name is found and rejected.
    for (auto& attribute : attributes) {
        if (attribute.name == attributeName)
            return &attribute;
    }
    return nullptr;
}

std::shared_ptr<const NSEntityDescription> NSEntityDescription::entityForName(const std::string& entityName,
                                                                              const NSManagedObjectContext& context)
{
    auto coordinator = context.persistentStoreCoordinator();
    // A context whose coordinator lookup finds none yields nullptr, not an error.
    if (!coordinator)
        return nullptr;
    return coordinator->managedObjectModel()->entity(entityName);
}

std::shared_ptr<const NSManagedObjectModel> NSManagedObjectModel::make(const std::filesystem::path& url)
{
    auto contents = Foundation::readFile(url);
    // Any read failure becomes nullptr, and the error itself is dropped.
    if (!contents)
        return nullptr;
    auto& bytes = contents.value();
    return fromJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::shared_ptr<const NSManagedObjectModel> NSManagedObjectModel::fromJSON(std::string_view json)
{
    auto document = Foundation::JSONSerialization::jsonObject(json);
    if (!document || !document.value().isDictionary())
        return nullptr;
    auto& root = *document.value().asDictionary();
    auto* format = text(root, "format");
    auto* entities = root.count("entities") ? root.at("entities").asArray() : nullptr;
    // "version" is never read; only the format marker and the entities array gate the load.
    if (!format || *format != "quillscope-data-model" || !entities)
        return nullptr;

    auto model = std::make_shared<NSManagedObjectModel>();
    for (auto& entityValue : *entities) {
        auto* entityObject = entityValue.asDictionary();
        if (!entityObject)
            return nullptr;
        auto entity = std::make_shared<NSEntityDescription>();
        auto* name = text(*entityObject, "name");
        auto* className = text(*entityObject, "class");
        auto* attributes = entityObject->count("attributes") ? entityObject->at("attributes").asArray() : nullptr;
        // m_byName holds only entities already accepted, so a repeated name rejects the model.
        if (!name || !isName(*name) || model->m_byName.count(*name) || !attributes)
            return nullptr;
        entity->name = *name;
        entity->managedObjectClassName = className ? *className : "NSManagedObject";
        for (auto& attributeValue : *attributes) {
            auto* attributeObject = attributeValue.asDictionary();
            if (!attributeObject)
                return nullptr;
            auto* attributeName = text(*attributeObject, "name");
            auto* typeName = text(*attributeObject, "type");
            // A missing or unknown type name gives nullopt, which rejects the model below.
            auto type = typeName ? attributeType(*typeName) : std::nullopt;
            auto optional = flag(*attributeObject, "optional", true);
            auto indexed = flag(*attributeObject, "indexed", false);
            // Every failure returns nullptr and discards the entities built so far, so no partial
            // model escapes.
            if (!attributeName || !isName(*attributeName) || entity->attribute(*attributeName) || !type || !optional || !indexed)
                return nullptr;
            entity->attributes.push_back({ *attributeName, *type, *optional, *indexed });
        }
        // An entity enters the map and the ordered vector only after all its attributes pass, so
        // entities() keeps document order.
        model->m_byName.emplace(entity->name, entity);
        model->m_entities.push_back(std::move(entity));
    }
    return model;
}

std::shared_ptr<const NSEntityDescription> NSManagedObjectModel::entity(const std::string& name) const
{
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

} // namespace CoreData
