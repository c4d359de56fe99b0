// FavoriteObject: one stored favourite site, a record of the object store.
//
// Properties in declaration order, which is also the stored layout:
// _imageData (the site's icon bytes, if fetched), imageName (an icon among the
// app's images; nothing writes it), title, urlString (the page's absolute
// address as the web view reported it) and timestamp (creation time, the sort
// key of the favourites list). No primary key: two favourites may share an
// address.
//
// A new favourite is unattached until DatabaseService::add; afterwards it is
// live and changed only inside a write transaction on the store's database.
// Thread: main, like the store; loadIconData is the exception (see there).
#pragma once

#include "Foundation/Value.h"
#include "ObjectStore/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace LinkPresentation {
class LPLinkMetadata;
}

namespace Quillscope {

class FavoriteObject final : public ObjectStore::Object {
public:
    static constexpr std::string_view className = "FavoriteObject";

    // A new, unattached favourite: no icon, empty title and address, created now.
    static std::shared_ptr<FavoriteObject> create() { return std::make_shared<FavoriteObject>(); }
    FavoriteObject() = default;

    ObjectStore::Property<std::optional<Foundation::Data>> _imageData { this, "_imageData" };
    ObjectStore::Property<std::optional<std::string>> imageName { this, "imageName" };
    ObjectStore::Property<std::string> title { this, "title" };
    // Indexed: the browser asks whether each address it shows is a favourite.
    ObjectStore::Property<std::string> urlString { this, "urlString", std::string(), ObjectStore::Indexed::Yes };
    ObjectStore::Property<Foundation::Date> timestamp { this, "timestamp", Foundation::Date::now() };

    using IconCompletion = std::function<void(bool success, std::optional<Foundation::Data> data)>;
    // Turns a site's link metadata into icon bytes. Reports failure at once on
    // systems older than 16.0; never answers when the metadata or its icon
    // provider is absent, or when the provider answers with neither bytes nor
    // an error. The completion runs on whatever thread delivers the answer;
    // the caller hops to the main queue itself. Touches no stored record.
    static void loadIconData(const std::shared_ptr<LinkPresentation::LPLinkMetadata>& metadata, IconCompletion completion);
};

} // namespace Quillscope
