/*
 * Builds a container with one coordinator for the given model and a main-queue view context on
 * that coordinator. Its store description points at "<name>.sqlite" in the data directory, with
 * automatic migration and inferred mapping. loadPersistentStores adds that store and reports the
 * result through the handler.
 */
#include "CoreData/NSPersistentContainer.h"

#include "Foundation/Paths.h"

namespace CoreData {

std::shared_ptr<NSPersistentContainer> NSPersistentContainer::make(std::string name, std::shared_ptr<const NSManagedObjectModel> model)
{
    return std::shared_ptr<NSPersistentContainer>(new NSPersistentContainer(std::move(name), std::move(model)));
}

NSPersistentContainer::NSPersistentContainer(std::string name, std::shared_ptr<const NSManagedObjectModel> model)
    : m_name(std::move(name))
    , m_coordinator(NSPersistentStoreCoordinator::make(std::move(model)))
    , m_viewContext(NSManagedObjectContext::make(NSManagedObjectContextConcurrencyType::mainQueue))
{
    m_viewContext->setPersistentStoreCoordinator(m_coordinator);
    m_description.url = defaultDirectoryURL() / (m_name + ".sqlite");
    m_description.options = {
        { NSMigratePersistentStoresAutomaticallyOption, true },
        { NSInferMappingModelAutomaticallyOption, true },
    };
}

std::filesystem::path NSPersistentContainer::defaultDirectoryURL()
{
    return Foundation::Paths::dataDirectory();
}

void NSPersistentContainer::loadPersistentStores(
    const std::function<void(const NSPersistentStoreDescription&, const std::optional<Foundation::Error>&)>& handler)
{
    // The store is added before this returns. The handler then runs once, on the calling thread.
    auto added = m_coordinator->addPersistentStore(m_description.type, std::nullopt, m_description.url, m_description.options);
    // The handler gets nullopt on success; otherwise it gets the coordinator's error, along with
    // the description that was used.
    handler(m_description, added ? std::nullopt : std::optional(added.error()));
}

} // namespace CoreData
