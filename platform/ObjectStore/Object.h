// Object: the base of every stored record type.
//
// A record type derives from Object, declares its persisted properties as
// Property members (see Property.h), names itself with a static `className`,
// offers a static create() factory, and registers once with
// ObjectSchema::registerType<T>() so that every Database discovers it.
//
// A record starts unattached: a plain value holder. Database::add attaches it;
// from then on it is live (reads follow the store as its Database has last seen
// it: every change made through this Database at once, other connections'
// changes from the next Results read, beginWrite, isInvalidated or refresh;
// writes need a write transaction). After the record is deleted, from this object or through any
// other object for the same stored record, it is invalidated: reading or
// writing it stops the program, isInvalidated() tells callers beforehand.
//
// Thread: the thread of the Database it belongs to. Records are reference
// types (std::shared_ptr) and are never copied.
#pragma once

#include "ObjectStore/Property.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ObjectStore {

class Database;
struct ObjectSchema;

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Whether the record belongs to a database (was added, or was read from one).
    bool isManaged() const { return m_database != nullptr; }
    // Whether the record belonged to a database and is gone from it.
    bool isInvalidated() const;
    const std::shared_ptr<Database>& database() const { return m_database; }
    // The record's id in its store: never reused within a file, even after the
    // record is deleted, so it names this record and no other. 0 while unattached.
    std::int64_t recordID() const { return m_objectID; }

    const std::vector<PropertyBase*>& properties() const { return m_properties; }

protected:
    Object() = default;

private:
    friend class PropertyBase;
    friend class Database;

    void refreshIfNeeded() const;

    std::vector<PropertyBase*> m_properties;
    std::shared_ptr<Database> m_database;
    const ObjectSchema* m_schema { nullptr };
    std::int64_t m_objectID { 0 };
    mutable std::uint64_t m_readVersion { 0 };
    mutable bool m_invalidated { false };
};

} // namespace ObjectStore
