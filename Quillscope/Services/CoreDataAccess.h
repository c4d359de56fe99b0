// CoreDataAccess: a Core Data stack over one data model from the main bundle
// ("<databaseName>.momd"), with two independent routes to storage:
//
//  - persistentContainer(): a container named databaseName, whose store is
//    "<databaseName>.sqlite" in the data directory (the container's default);
//  - persistentStoreCoordinator() with its own main-queue context
//    managedObjectContext(), whose store "<databaseName>.sqlite" lies in the
//    temporary directory when useTempDirectory is set, else in the app group's
//    folder when groupName is set, else in the documents directory.
//
// The two routes open different files: what one saves, the other does not see.
// Members are built on first read, once, and kept until replaced by a setter.
// The stack may be made and first read on any thread (its lazily built
// members are built under a lock); managedObjectContext() and saveContext()
// belong to the main thread.
//
// Failures are logged with the prefix "## CoreData ERROR - " (store creation,
// the model and saves to the system log; the container's store load to
// standard output). A missing or damaged model stops the app: it has no path
// without one.
#pragma once

#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSManagedObjectModel.h"
#include "CoreData/NSPersistentContainer.h"
#include "CoreData/NSPersistentStoreCoordinator.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quillscope {

class CoreDataAccess {
public:
    // init: no name yet; configure() must come before any member is read.
    static std::shared_ptr<CoreDataAccess> create();
    // init(databaseName:useTempDirectory:): touches no file and no model.
    static std::shared_ptr<CoreDataAccess> create(std::string databaseName, bool useTempDirectory);
    virtual ~CoreDataAccess() = default;

    std::optional<std::string> databaseName() const;
    void setDatabaseName(std::optional<std::string>);
    std::optional<std::string> groupName() const;
    void setGroupName(std::optional<std::string>);
    std::optional<std::string> databaseNameSqlite() const;
    void setDatabaseNameSqlite(std::optional<std::string>);
    bool useTempDirectory() const;
    void setUseTempDirectory(bool);
    Foundation::Value::Dictionary databaseOptions() const;
    void setDatabaseOptions(Foundation::Value::Dictionary);

    // configure(databaseName:groupName:useTempDirectory:): members already built stay as they are.
    virtual void configure(std::string databaseName, std::optional<std::string> groupName, bool useTempDirectory);

    virtual std::shared_ptr<CoreData::NSPersistentContainer> persistentContainer();
    void setPersistentContainer(std::shared_ptr<CoreData::NSPersistentContainer>);
    virtual std::shared_ptr<CoreData::NSPersistentStoreCoordinator> persistentStoreCoordinator();
    void setPersistentStoreCoordinator(std::shared_ptr<CoreData::NSPersistentStoreCoordinator>);
    virtual std::filesystem::path applicationDocumentsDirectory();
    void setApplicationDocumentsDirectory(std::filesystem::path);
    virtual std::shared_ptr<const CoreData::NSManagedObjectModel> managedObjectModel();
    void setManagedObjectModel(std::shared_ptr<const CoreData::NSManagedObjectModel>);
    virtual std::shared_ptr<CoreData::NSManagedObjectContext> managedObjectContext();
    void setManagedObjectContext(std::shared_ptr<CoreData::NSManagedObjectContext>);

    // Saves managedObjectContext() when it has changes; a failure is logged
    // and the changes stay unsaved.
    virtual void saveContext();

protected:
    CoreDataAccess();

private:
    // Guards every field; recursive because building one member reads others.
    mutable std::recursive_mutex m_lock;
    std::optional<std::string> m_databaseName;
    std::optional<std::string> m_groupName;
    std::optional<std::string> m_databaseNameSqlite;
    bool m_useTempDirectory { false };
    Foundation::Value::Dictionary m_databaseOptions;
    std::shared_ptr<CoreData::NSPersistentContainer> m_persistentContainer;
    std::shared_ptr<CoreData::NSPersistentStoreCoordinator> m_persistentStoreCoordinator;
    std::optional<std::filesystem::path> m_applicationDocumentsDirectory;
    std::shared_ptr<const CoreData::NSManagedObjectModel> m_managedObjectModel;
    std::shared_ptr<CoreData::NSManagedObjectContext> m_managedObjectContext;
};

} // namespace Quillscope
