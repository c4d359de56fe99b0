// LPLinkMetadata: what was found out about a link: its original and final
// addresses, its title and a provider of its icon.
//
// Made by LPMetadataProvider; a plain reference type that any thread may read
// once it has been handed over (nothing changes it afterwards).
#pragma once

#include "Foundation/URL.h"
#include "LinkPresentation/NSItemProvider.h"

#include <memory>
#include <optional>
#include <string>

namespace LinkPresentation {

class LPLinkMetadata {
public:
    static std::shared_ptr<LPLinkMetadata> create() { return std::shared_ptr<LPLinkMetadata>(new LPLinkMetadata); }

    const std::optional<Foundation::URL>& originalURL() const { return m_originalURL; }
    void setOriginalURL(std::optional<Foundation::URL> url) { m_originalURL = std::move(url); }
    // The address the page was finally loaded from, after redirects.
    const std::optional<Foundation::URL>& url() const { return m_url; }
    void setURL(std::optional<Foundation::URL> url) { m_url = std::move(url); }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    // Loads the site's icon on request (UTType.image); none when the page gave no way to one.
    const std::shared_ptr<NSItemProvider>& iconProvider() const { return m_iconProvider; }
    void setIconProvider(std::shared_ptr<NSItemProvider> provider) { m_iconProvider = std::move(provider); }

private:
    LPLinkMetadata() = default;

    std::optional<Foundation::URL> m_originalURL;
    std::optional<Foundation::URL> m_url;
    std::optional<std::string> m_title;
    std::shared_ptr<NSItemProvider> m_iconProvider;
};

} // namespace LinkPresentation
