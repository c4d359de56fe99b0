/*
 * Registers FavoriteObject with the object store during static initialisation. It also fetches a
 * site's icon bytes from link metadata by asking the icon provider for an image representation and
 * passing the bytes, or the failure, to the completion.
 */
#include "Browser/FavoriteObject.h"

#include "LinkPresentation/LPLinkMetadata.h"
#include "ObjectStore/ObjectSchema.h"
#include "UIKit/SystemVersion.h"
#include "UniformTypeIdentifiers/UTType.h"

namespace Quillscope {

namespace {

// Every store opened in this process holds favourites.
const bool s_registered = ObjectStore::ObjectSchema::registerType<FavoriteObject>();

} // namespace

void FavoriteObject::loadIconData(const std::shared_ptr<LinkPresentation::LPLinkMetadata>& metadata, IconCompletion completion)
{
    (void)s_registered;
    if (!UIKit::isSystemVersionAtLeast({ 16, 0, 0 })) {
        completion(false, std::nullopt);
        return;
    }
    if (!metadata || !metadata->iconProvider())
        return;
    metadata->iconProvider()->loadDataRepresentation(UniformTypeIdentifiers::UTType::image(),
        [completion = std::move(completion)](std::optional<Foundation::Data> data, std::optional<Foundation::Error> error) {
            // When the provider supplies bytes they go on even if an error came with them; a bare
            // error reports failure.
            if (data)
                completion(true, std::move(data));
            else if (error)
                completion(false, std::nullopt);
        });
}

} // namespace Quillscope
