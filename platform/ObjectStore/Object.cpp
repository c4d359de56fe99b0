/*
 * Implements the live read and write paths of stored properties. Each PropertyBase adds itself to
 * its owner's list when constructed, and its position in that list is the index used for store
 * writes. A read first calls refreshIfNeeded, which reloads the record whenever the database's
 * version differs from the record's read version. A write to an attached record goes through
 * Database::updateProperty.
 */
#include "ObjectStore/Object.h"

#include "Foundation/Check.h"
#include "ObjectStore/Database.h"

namespace ObjectStore {

// m_index is read before the push_back below, so the first declared property gets 0, the second 1,
// and so on in declaration order.
PropertyBase::PropertyBase(Object* owner, std::string name, PropertyType type, bool optional, Indexed indexed)
    : m_owner(*owner)
    , m_index(owner->m_properties.size())
    , m_name(std::move(name))
    , m_type(type)
    , m_optional(optional)
    , m_indexed(indexed)
{
    owner->m_properties.push_back(this);
}

void PropertyBase::willRead() const
{
    // Refreshing before the check means the invalidation test sees the record as of the database's
    // latest version rather than a stale read.
    m_owner.refreshIfNeeded();
    QS_CHECK(!m_owner.m_invalidated, "Cannot read a stored record that has been deleted");
}

bool PropertyBase::writeThrough(const StoredValue& value)
{
    // An unattached record keeps the value only in the Property itself; false tells the caller
    // nothing reached a store.
    if (!m_owner.isManaged())
        return false;
    QS_CHECK(!m_owner.isInvalidated(), "Cannot modify a stored record that has been deleted");
    m_owner.m_database->updateProperty(m_owner, m_index, value);
    return true;
}

Object::~Object() = default;

bool Object::isInvalidated() const
{
    if (!m_database)
        return false;
    // Once known to be invalidated the answer cannot change, so the version query and reload are
    // skipped.
    if (!m_invalidated) {
        m_database->currentVersion();
        refreshIfNeeded();
    }
    return m_invalidated;
}

void Object::refreshIfNeeded() const
{
    if (!m_database || m_invalidated)
        return;
    // Compared with the version the store has seen; Results reads and
    // refresh() bring in other connections' changes.
    m_database->checkThread();
    // Matching versions mean the cached values are current and no reload is needed.
    if (m_database->m_version == m_readVersion)
        return;
    m_database->reload(*this);
}

} // namespace ObjectStore
