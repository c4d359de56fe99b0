#include "Browser/FavoriteObject.h"

#include "ObjectStore/ObjectSchema.h"

namespace Quillscope {

namespace {

// Every store opened in this process holds favourites.
const bool s_registered = ObjectStore::ObjectSchema::registerType<FavoriteObject>();

} // namespace

} // namespace Quillscope
