// ObjectSchema: the stored layout of one record type, and the process-wide
// list of record types that databases discover on their own.
//
// The layout is read from a prototype record: its class name and its declared
// properties in declaration order. Registration happens once per type, usually
// from a static initialiser in the type's own source file; the prototype is
// made lazily, on first use, never during static initialisation.
//
// Thread-safe.
#pragma once

#include "ObjectStore/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ObjectStore {

struct PropertyDescriptor {
    std::string name;
    PropertyType type;
    bool optional;
    // Looked up by value often enough to keep an index on it in the file.
    bool indexed { false };
    bool operator==(const PropertyDescriptor&) const = default;
};

struct ObjectSchema {
    std::string className;
    std::vector<PropertyDescriptor> properties;
    std::function<std::shared_ptr<Object>()> make;

    // The index of a property by name; stops the program for an unknown name.
    std::size_t indexOf(const std::string& propertyName) const;

    template<typename T>
    static bool registerType()
    {
        return registerFactory(std::string(T::className), [] { return std::shared_ptr<Object>(T::create()); });
    }
    template<typename T>
    static const ObjectSchema& of()
    {
        static const ObjectSchema& schema = (registerType<T>(), named(std::string(T::className)));
        return schema;
    }

    // Every registered record type, in order of registration.
    static std::vector<const ObjectSchema*> all();
    // A registered record type; stops the program for an unknown name.
    static const ObjectSchema& named(const std::string& className);
    static const ObjectSchema* find(const std::string& className);

private:
    static bool registerFactory(std::string className, std::function<std::shared_ptr<Object>()> make);
};

} // namespace ObjectStore
