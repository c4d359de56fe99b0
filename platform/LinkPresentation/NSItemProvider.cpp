/*
 * Keeps registered representations, each a UTType with a loader, in registration order under a
 * mutex. loadDataRepresentation picks the first one that conforms to the requested type and runs
 * its loader on the global queue, wrapping the completion so only its first call gets through.
 */
#include "LinkPresentation/NSItemProvider.h"

#include "Foundation/DispatchQueue.h"

#include <atomic>

namespace LinkPresentation {

std::shared_ptr<NSItemProvider> NSItemProvider::create()
{
    return std::shared_ptr<NSItemProvider>(new NSItemProvider);
}

void NSItemProvider::registerDataRepresentation(const UniformTypeIdentifiers::UTType& type, DataLoader loader)
{
    std::lock_guard lock(m_mutex);
    // Duplicates are kept; in loadDataRepresentation the earlier conforming entry wins.
    m_representations.push_back({ type, std::move(loader) });
}

std::vector<std::string> NSItemProvider::registeredTypeIdentifiers() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> identifiers;
    for (auto& representation : m_representations)
        identifiers.push_back(representation.type.identifier());
    return identifiers;
}

bool NSItemProvider::hasItemConformingTo(const UniformTypeIdentifiers::UTType& type) const
{
    std::lock_guard lock(m_mutex);
    for (auto& representation : m_representations) {
        if (representation.type.conforms(type))
            return true;
    }
    return false;
}

void NSItemProvider::loadDataRepresentation(const UniformTypeIdentifiers::UTType& type, DataCompletion completion)
{
    DataLoader loader;
    {
        std::lock_guard lock(m_mutex);
        for (auto& representation : m_representations) {
            if (representation.type.conforms(type)) {
                // Copied so the lock is released before any loader work starts.
                loader = representation.loader;
                break;
            }
        }
    }
    if (!loader) {
        Foundation::DispatchQueue::global().async([completion = std::move(completion), identifier = type.identifier()] {
            completion(std::nullopt,
                Foundation::Error::make(NSItemProviderErrorDomain, NSItemProviderItemUnavailableError,
                    "Cannot load representation of type " + identifier));
        });
        return;
    }
    // Exactly once, and never on the caller's thread.
    auto once = std::make_shared<std::atomic<bool>>(false);
    DataCompletion guarded = [once, completion = std::move(completion)](std::optional<Foundation::Data> data, std::optional<Foundation::Error> error) {
        // Later calls from the loader are dropped, whatever they carry.
        if (once->exchange(true))
            return;
        completion(std::move(data), std::move(error));
    };
    // Even a loader that completes at once does so on the global queue, never on the caller's
    // thread.
    Foundation::DispatchQueue::global().async([loader = std::move(loader), guarded = std::move(guarded)]() mutable {
        loader(std::move(guarded));
    });
}

} // namespace LinkPresentation
