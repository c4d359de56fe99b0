// Results<T>: a live query over the records of one type in a Database.
//
// A Results value describes a query (its type, equality conditions, sort
// order); it holds no records. Its count and elements are read from the store
// each time they are asked for, so they always reflect the store, also after
// writes made through the records it handed out. Sorting is by one property,
// ascending or descending; records with equal keys keep their insertion order
// in the sort's direction (so descending puts the later one first). Without a
// sort the order is the store's natural order: insertion order.
//
// Conditions compare a property with a value for exact equality (text: byte
// for byte; no case folding, no normalisation). Values are bound as parameters,
// never spliced into the query text.
//
// Thread: that of its Database. An index past the end stops the program.
#pragma once

#include "ObjectStore/ObjectSchema.h"
#include "ObjectStore/Property.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ObjectStore {

class Database;

enum class SortOrder { Ascending, Descending };

struct Query {
    const ObjectSchema* schema { nullptr };
    std::vector<std::pair<std::size_t, StoredValue>> equalities;
    std::optional<std::pair<std::size_t, SortOrder>> sort;
};

class ResultsBase {
public:
    std::size_t count() const;
    bool isEmpty() const;
    // The ids of the records (Object::recordID) in the results' order, now.
    std::vector<std::int64_t> recordIDs() const;

protected:
    ResultsBase(std::shared_ptr<Database> database, Query query)
        : m_database(std::move(database))
        , m_query(std::move(query))
    {
    }

    std::shared_ptr<Object> objectAt(std::size_t index) const;
    std::shared_ptr<Object> firstObject() const;
    Query sortedQuery(const std::string& keyPath, SortOrder) const;
    Query filteredQuery(const std::string& keyPath, PropertyType, StoredValue) const;

    std::shared_ptr<Database> m_database;
    Query m_query;
};

template<typename T>
class Results : public ResultsBase {
public:
    std::shared_ptr<T> operator[](std::size_t index) const { return std::static_pointer_cast<T>(objectAt(index)); }
    std::shared_ptr<T> at(std::size_t index) const { return (*this)[index]; }
    // The first record in the results' order, or nullptr.
    std::shared_ptr<T> first() const { return std::static_pointer_cast<T>(firstObject()); }

    Results sorted(const std::string& keyPath, SortOrder order) const
    {
        return Results(m_database, sortedQuery(keyPath, order));
    }

    // Keeps the records whose property equals the value.
    template<typename V>
    Results where(const std::string& keyPath, const V& value) const
    {
        return Results(m_database, filteredQuery(keyPath, PropertyTraits<V>::type, PropertyTraits<V>::store(value)));
    }
    Results where(const std::string& keyPath, const char* text) const { return where(keyPath, std::string(text)); }

    // Iterates over the records present when the iteration begins.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<T>;
        using difference_type = std::ptrdiff_t;
        Iterator(const Results* results, std::size_t index) : m_results(results), m_index(index) { }
        std::shared_ptr<T> operator*() const { return (*m_results)[m_index]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        const Results* m_results;
        std::size_t m_index;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count()); }

private:
    friend class Database;
    Results(std::shared_ptr<Database> database, Query query) : ResultsBase(std::move(database), std::move(query)) { }
};

} // namespace ObjectStore
