// NSItemProvider: hands out data of a kind (a UTType) on request, loading it
// only when asked, as the platform's item providers do.
//
// Representations are registered with a loader. loadDataRepresentation picks
// the first registered representation that conforms to the requested type and
// runs its loader on a background queue; the completion runs exactly once, on
// a background queue, with data, or with an error (NSItemProviderErrorDomain
// -1000 when no representation conforms). Nothing cancels or times out a load
// here; each loader bounds its own work. Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"
#include "UniformTypeIdentifiers/UTType.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace LinkPresentation {

inline constexpr const char* NSItemProviderErrorDomain = "NSItemProviderErrorDomain";
inline constexpr long NSItemProviderItemUnavailableError = -1000;

class NSItemProvider {
public:
    using DataCompletion = std::function<void(std::optional<Foundation::Data>, std::optional<Foundation::Error>)>;
    using DataLoader = std::function<void(DataCompletion)>;

    static std::shared_ptr<NSItemProvider> create();

    void registerDataRepresentation(const UniformTypeIdentifiers::UTType&, DataLoader);
    std::vector<std::string> registeredTypeIdentifiers() const;
    bool hasItemConformingTo(const UniformTypeIdentifiers::UTType&) const;

    void loadDataRepresentation(const UniformTypeIdentifiers::UTType&, DataCompletion);

private:
    NSItemProvider() = default;

    struct Representation {
        UniformTypeIdentifiers::UTType type;
        DataLoader loader;
    };
    mutable std::mutex m_mutex;
    std::vector<Representation> m_representations;
};

} // namespace LinkPresentation
