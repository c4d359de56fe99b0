// UTType: a uniform type identifier ("public.png") with the types it conforms
// to and its preferred MIME type.
//
// Only the types the app meets are known: data and item, images (PNG, JPEG,
// GIF, ICO, SVG, WebP, BMP, TIFF, HEIC) and HTML/text. A value type; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace UniformTypeIdentifiers {

class UTType {
public:
    static UTType item();
    static UTType data();
    static UTType image();
    static UTType png();
    static UTType jpeg();
    static UTType gif();
    static UTType ico();
    static UTType svg();
    static UTType webP();
    static UTType bmp();
    static UTType tiff();
    static UTType heic();
    static UTType html();
    static UTType plainText();

    // A known type by identifier, or none.
    static std::optional<UTType> withIdentifier(std::string_view identifier);
    // A known type for a MIME type ("image/png; charset=x" and case are tolerated), or none.
    static std::optional<UTType> withMIMEType(std::string_view mimeType);

    const std::string& identifier() const { return m_identifier; }
    std::optional<std::string> preferredMIMEType() const;
    // Whether this type is the other or descends from it (every known type conforms to item).
    bool conforms(const UTType& other) const;

    bool operator==(const UTType&) const = default;

private:
    explicit UTType(std::string identifier) : m_identifier(std::move(identifier)) { }
    std::string m_identifier;
};

} // namespace UniformTypeIdentifiers
