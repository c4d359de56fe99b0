// DataBaseManager: the owner of the app's one Core Data stack, named
// "PocketSparkAPI" (model PocketSparkAPI.momd; stores PocketSparkAPI.sqlite).
//
// shared() is made once, on first use, from any thread, and may be replaced
// (setShared). Its fields are guarded, so any thread may read them.
#pragma once

#include "Services/CoreDataAccess.h"

#include <memory>
#include <mutex>

namespace Quillscope {

class DataBaseManager {
public:
    static std::shared_ptr<DataBaseManager> shared();
    static void setShared(std::shared_ptr<DataBaseManager>);

    static std::shared_ptr<DataBaseManager> create();
    virtual ~DataBaseManager() = default;

    // Nothing in the app reads it.
    bool isLogEnabled() const;
    void setIsLogEnabled(bool);
    std::shared_ptr<CoreDataAccess> database() const;
    void setDatabase(std::shared_ptr<CoreDataAccess>);

    // Saves the database's main-queue context (main thread). The manager must hold a database.
    virtual void saveContext();

protected:
    DataBaseManager() = default;

private:
    mutable std::mutex m_lock;
    bool m_isLogEnabled { false };
    std::shared_ptr<CoreDataAccess> m_database;
};

} // namespace Quillscope
