// NSPersistentContainer: a model, a coordinator with one SQLite store, and a
// main-queue view context on it.
//
// The store of a container named N is "N.sqlite" in the default directory
// (the app's data directory), opened with automatic migration by an
// inferred mapping model, as the platform's store descriptions default to.
// Made on any thread; the view context belongs to the main queue.
#pragma once

#include "CoreData/NSManagedObjectContext.h"
#include "CoreData/NSPersistentStoreCoordinator.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace CoreData {

struct NSPersistentStoreDescription {
    std::string type { NSSQLiteStoreType };
    std::filesystem::path url;
    Foundation::Value::Dictionary options;
};

class NSPersistentContainer {
public:
    // initWithName:managedObjectModel:
    static std::shared_ptr<NSPersistentContainer> make(std::string name, std::shared_ptr<const NSManagedObjectModel>);

    static std::filesystem::path defaultDirectoryURL();

    const std::string& name() const { return m_name; }
    const std::shared_ptr<const NSManagedObjectModel>& managedObjectModel() const { return m_coordinator->managedObjectModel(); }
    const std::shared_ptr<NSPersistentStoreCoordinator>& persistentStoreCoordinator() const { return m_coordinator; }
    const std::shared_ptr<NSManagedObjectContext>& viewContext() const { return m_viewContext; }
    const NSPersistentStoreDescription& persistentStoreDescription() const { return m_description; }

    // loadPersistentStoresWithCompletionHandler: opens the store now and
    // calls the handler once, before returning, with the error if it failed.
    void loadPersistentStores(const std::function<void(const NSPersistentStoreDescription&, const std::optional<Foundation::Error>&)>&);

private:
    NSPersistentContainer(std::string name, std::shared_ptr<const NSManagedObjectModel>);

    std::string m_name;
    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::shared_ptr<NSManagedObjectContext> m_viewContext;
    NSPersistentStoreDescription m_description;
};

} // namespace CoreData
