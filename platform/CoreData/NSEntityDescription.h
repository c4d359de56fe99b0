// NSEntityDescription and NSAttributeDescription: one kind of stored record
// of a data model (see NSManagedObjectModel.h) and its attributes.
//
// Immutable once the model is loaded; shared by every context and store of
// the model; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CoreData {

class NSManagedObjectContext;

enum class NSAttributeType { string, binaryData, integer64, double_ };

struct NSAttributeDescription {
    std::string name;
    NSAttributeType attributeType = NSAttributeType::string;
    bool isOptional = true;
    // The store keeps an index on it, for lookups by this attribute.
    bool isIndexed = false;
};

class NSEntityDescription {
public:
    std::string name;
    // The class its records are made of (registered with NSManagedObject::registerClass).
    std::string managedObjectClassName;
    std::vector<NSAttributeDescription> attributes;

    const NSAttributeDescription* attribute(std::string_view attributeName) const;

    // entityForName:inManagedObjectContext: from the model of the context's
    // coordinator (or its parent's); nullptr when the model has no such entity.
    static std::shared_ptr<const NSEntityDescription> entityForName(const std::string& entityName,
                                                                    const NSManagedObjectContext& context);
};

} // namespace CoreData
