// Property<T>: one declared, persisted property of a stored record type.
//
// A record class (a subclass of ObjectStore::Object) declares its persisted
// properties as Property members; their declaration order is the order of the
// stored schema. While the record is unattached the property is a plain value.
// Once the record has been added to a Database, reads return the stored value
// (re-read when the store has changed since the last read) and writes go
// straight to the store, which is allowed only inside a write transaction of
// that database (anything else stops the program).
//
// Supported value types: std::string, std::optional<std::string>,
// Foundation::Data, std::optional<Foundation::Data>, Foundation::Date,
// std::optional<Foundation::Date>. Thread: that of the owning record.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace ObjectStore {

class Object;

enum class PropertyType { Text, Bytes, Date };

// A property value as the store holds it: absent, text, bytes, or a date as
// seconds since the reference date.
using StoredValue = std::variant<std::monostate, std::string, Foundation::Data, double>;

template<typename T>
struct PropertyTraits;

template<>
struct PropertyTraits<std::string> {
    static constexpr PropertyType type = PropertyType::Text;
    static constexpr bool optional = false;
    static StoredValue store(const std::string& v) { return v; }
    static std::string load(StoredValue&& v) { return std::holds_alternative<std::string>(v) ? std::get<std::string>(std::move(v)) : std::string(); }
};

template<>
struct PropertyTraits<Foundation::Data> {
    static constexpr PropertyType type = PropertyType::Bytes;
    static constexpr bool optional = false;
    static StoredValue store(const Foundation::Data& v) { return v; }
    static Foundation::Data load(StoredValue&& v) { return std::holds_alternative<Foundation::Data>(v) ? std::get<Foundation::Data>(std::move(v)) : Foundation::Data(); }
};

template<>
struct PropertyTraits<Foundation::Date> {
    static constexpr PropertyType type = PropertyType::Date;
    static constexpr bool optional = false;
    static StoredValue store(const Foundation::Date& v) { return v.timeIntervalSinceReferenceDate; }
    static Foundation::Date load(StoredValue&& v) { return { std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0 }; }
};

template<typename U>
struct PropertyTraits<std::optional<U>> {
    static constexpr PropertyType type = PropertyTraits<U>::type;
    static constexpr bool optional = true;
    static StoredValue store(const std::optional<U>& v) { return v ? PropertyTraits<U>::store(*v) : StoredValue(); }
    static std::optional<U> load(StoredValue&& v)
    {
        if (std::holds_alternative<std::monostate>(v))
            return std::nullopt;
        return PropertyTraits<U>::load(std::move(v));
    }
};

enum class Indexed { No, Yes };

class PropertyBase {
public:
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    const std::string& name() const { return m_name; }
    PropertyType type() const { return m_type; }
    bool isOptional() const { return m_optional; }
    bool isIndexed() const { return m_indexed == Indexed::Yes; }

protected:
    PropertyBase(Object* owner, std::string name, PropertyType, bool optional, Indexed = Indexed::No);
    ~PropertyBase() = default;

    // Brings the owner's values up to date with the store (managed records).
    void willRead() const;
    // Whether the owner is attached; if so the new value is written to the store.
    bool writeThrough(const StoredValue&);

private:
    friend class Object;
    friend class Database;
    virtual StoredValue storedValue() const = 0;
    virtual void loadStoredValue(StoredValue&&) = 0;

    Object& m_owner;
    std::size_t m_index;
    std::string m_name;
    PropertyType m_type;
    bool m_optional;
    Indexed m_indexed;
};

template<typename T>
class Property final : public PropertyBase {
    using Traits = PropertyTraits<T>;

public:
    // Indexed::Yes keeps an index on the property's column, so that lookups
    // by its value (where()) do not read every record.
    Property(Object* owner, std::string name, T initial = T {}, Indexed indexed = Indexed::No)
        : PropertyBase(owner, std::move(name), Traits::type, Traits::optional, indexed)
        , m_value(std::move(initial))
    {
    }

    T get() const
    {
        willRead();
        return m_value;
    }
    T operator()() const { return get(); }

    void set(T value)
    {
        writeThrough(Traits::store(value));
        m_value = std::move(value);
    }
    Property& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

private:
    StoredValue storedValue() const override { return Traits::store(m_value); }
    void loadStoredValue(StoredValue&& v) override { m_value = Traits::load(std::move(v)); }

    T m_value;
};

} // namespace ObjectStore
