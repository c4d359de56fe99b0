// NSManagedObjectModel: the entities a Core Data store holds, loaded from a
// model resource of this system's own format.
//
// A model resource ("<Name>.momd") is a JSON document:
//
//   { "format": "quillscope-data-model", "version": 1,
//     "entities": [ { "name": "CacheAPI", "class": "CacheAPI",
//                     "attributes": [ { "name": "key", "type": "String", "optional": true, "indexed": true },
//                                     { "name": "data", "type": "Binary", "optional": true } ] } ] }
//
// Types: "String", "Binary", "Integer64", "Double". "optional" defaults to
// true, "indexed" to false, "class" to "NSManagedObject". Entity and
// attribute names are letters, digits and "_", starting with a letter.
//
// Immutable once loaded; any thread.
#pragma once

#include "CoreData/NSEntityDescription.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CoreData {

class NSManagedObjectModel {
public:
    // initWithContentsOfURL: nullptr when the file is missing or not a valid model.
    static std::shared_ptr<const NSManagedObjectModel> make(const std::filesystem::path& url);
    // The same from the document's text (tests, built-in models).
    static std::shared_ptr<const NSManagedObjectModel> fromJSON(std::string_view text);

    const std::vector<std::shared_ptr<const NSEntityDescription>>& entities() const { return m_entities; }
    std::shared_ptr<const NSEntityDescription> entity(const std::string& name) const;

private:
    std::vector<std::shared_ptr<const NSEntityDescription>> m_entities;
    std::map<std::string, std::shared_ptr<const NSEntityDescription>, std::less<>> m_byName;
};

} // namespace CoreData
