/*
 * Keeps the process-wide manager in a lazily made slot guarded by s_sharedLock, apart from each
 * manager's own field lock. shared() and setShared() lock only the slot, the accessors lock only
 * the instance, and saveContext copies the database out under the lock before saving unlocked.
 */
#include "Services/DataBaseManager.h"

#include "Foundation/Check.h"

namespace Quillscope {

namespace {

std::mutex s_sharedLock;

// Built on the first call, always under s_sharedLock, so a setShared before any shared() still
// builds the default stack first and then replaces it, nullptr included.
std::shared_ptr<DataBaseManager>& sharedSlot()
{
    static std::shared_ptr<DataBaseManager> manager = [] {
        auto made = DataBaseManager::create();
        made->setDatabase(CoreDataAccess::create("PocketSparkAPI", false));
        return made;
    }();
    return manager;
}

} // namespace

std::shared_ptr<DataBaseManager> DataBaseManager::shared()
{
    std::lock_guard guard(s_sharedLock);
    return sharedSlot();
}

void DataBaseManager::setShared(std::shared_ptr<DataBaseManager> manager)
{
    std::lock_guard guard(s_sharedLock);
    sharedSlot() = std::move(manager);
}

std::shared_ptr<DataBaseManager> DataBaseManager::create()
{
    return std::shared_ptr<DataBaseManager>(new DataBaseManager);
}

bool DataBaseManager::isLogEnabled() const
{
    std::lock_guard guard(m_lock);
    return m_isLogEnabled;
}

void DataBaseManager::setIsLogEnabled(bool enabled)
{
    std::lock_guard guard(m_lock);
    m_isLogEnabled = enabled;
}

std::shared_ptr<CoreDataAccess> DataBaseManager::database() const
{
    std::lock_guard guard(m_lock);
    return m_database;
}

void DataBaseManager::setDatabase(std::shared_ptr<CoreDataAccess> database)
{
    std::lock_guard guard(m_lock);
    m_database = std::move(database);
}

void DataBaseManager::saveContext()
{
    // Copying the pointer lets a concurrent setDatabase swap the stack without freeing it
    // mid-save.
    auto stack = database();
    QS_CHECK(stack, "DataBaseManager.saveContext: the manager holds no database");
    stack->saveContext();
}

} // namespace Quillscope
