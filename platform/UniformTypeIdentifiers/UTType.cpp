/*
 * Keeps a fixed table of known types, each with its parent's identifier, an optional preferred
 * MIME type and up to two other MIME types, and answers every query by walking that table in
 * order. The named constructors build values straight from table identifiers, while withIdentifier
 * and withMIMEType yield a value only when the table has a match. preferredMIMEType and conforms
 * look the identifier up again on each call, and conforms climbs the parent links towards the
 * root.
 */
#include "UniformTypeIdentifiers/UTType.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace UniformTypeIdentifiers {

namespace {

struct Known {
    const char* identifier;
    const char* parent; // nullptr for the root
    const char* mimeType; // preferred, or nullptr
    // Entries with fewer alternatives leave the spare slots as null pointers (empty braces
    // value-initialise them), which withMIMEType skips.
    const char* otherMIMETypes[2];
};

// Each parent should itself be an entry, or the climb in conforms stops there; if two entries ever
// claimed one MIME type, the earlier entry would win, since withMIMEType returns on its first
// match.
constexpr std::array<Known, 15> s_types { {
    { "public.item", nullptr, nullptr, {} },
    { "public.data", "public.item", "application/octet-stream", {} },
    { "public.image", "public.data", nullptr, {} },
    { "public.png", "public.image", "image/png", {} },
    { "public.jpeg", "public.image", "image/jpeg", { "image/jpg", "image/pjpeg" } },
    { "com.compuserve.gif", "public.image", "image/gif", {} },
    { "com.microsoft.ico", "public.image", "image/vnd.microsoft.icon", { "image/x-icon", "image/ico" } },
    { "public.svg-image", "public.image", "image/svg+xml", {} },
    { "org.webmproject.webp", "public.image", "image/webp", {} },
    { "com.microsoft.bmp", "public.image", "image/bmp", { "image/x-bmp" } },
    { "public.tiff", "public.image", "image/tiff", {} },
    { "public.heic", "public.image", "image/heic", {} },
    { "public.text", "public.data", nullptr, {} },
    { "public.html", "public.text", "text/html", {} },
    { "public.plain-text", "public.text", "text/plain", {} },
} };

// A linear search by exact, case-sensitive comparison; an unlisted identifier such as "public.foo"
// gives nullptr.
const Known* find(std::string_view identifier)
{
    for (auto& known : s_types) {
        if (identifier == known.identifier)
            return &known;
    }
    return nullptr;
}

} // namespace

UTType UTType::item() { return UTType("public.item"); }
UTType UTType::data() { return UTType("public.data"); }
UTType UTType::image() { return UTType("public.image"); }
UTType UTType::png() { return UTType("public.png"); }
UTType UTType::jpeg() { return UTType("public.jpeg"); }
UTType UTType::gif() { return UTType("com.compuserve.gif"); }
UTType UTType::ico() { return UTType("com.microsoft.ico"); }
UTType UTType::svg() { return UTType("public.svg-image"); }
UTType UTType::webP() { return UTType("org.webmproject.webp"); }
UTType UTType::bmp() { return UTType("com.microsoft.bmp"); }
UTType UTType::tiff() { return UTType("public.tiff"); }
UTType UTType::heic() { return UTType("public.heic"); }
UTType UTType::html() { return UTType("public.html"); }
UTType UTType::plainText() { return UTType("public.plain-text"); }

std::optional<UTType> UTType::withIdentifier(std::string_view identifier)
{
    if (auto* known = find(identifier))
        return UTType(known->identifier);
    return std::nullopt;
}

std::optional<UTType> UTType::withMIMEType(std::string_view mimeType)
{
    // With no ';', find gives npos and substr keeps the whole string. For "Image/PNG ; charset=x":
    // cut to "Image/PNG ", strip all whitespace to "Image/PNG", lower-case to "image/png", which
    // matches public.png.
    auto end = mimeType.find(';');
    std::string normalised(mimeType.substr(0, end));
    normalised.erase(std::remove_if(normalised.begin(), normalised.end(), [](unsigned char c) { return std::isspace(c); }), normalised.end());
    std::transform(normalised.begin(), normalised.end(), normalised.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Each entry's preferred type is checked before its alternatives, so "image/jpg" reaches
    // public.jpeg through the second slot.
    for (auto& known : s_types) {
        if (known.mimeType && normalised == known.mimeType)
            return UTType(known.identifier);
        for (auto* other : known.otherMIMETypes) {
            if (other && normalised == other)
                return UTType(known.identifier);
        }
    }
    return std::nullopt;
}

std::optional<std::string> UTType::preferredMIMEType() const
{
    auto* known = find(m_identifier);
    // Abstract entries such as item, image and text have no MIME type of their own, so they answer
    // nullopt.
    if (!known || !known->mimeType)
        return std::nullopt;
    return known->mimeType;
}

bool UTType::conforms(const UTType& other) const
{
    // For png.conforms(data) the walk visits public.png, then public.image, then public.data and
    // returns true; it ends after public.item, whose parent is nullptr.
    for (auto* known = find(m_identifier); known; known = known->parent ? find(known->parent) : nullptr) {
        if (other.m_identifier == known->identifier)
            return true;
    }
    // Reached when no ancestor matched; for an identifier missing from the table the loop never
    // runs, so only plain equality decides.
    return m_identifier == other.m_identifier;
}

} // namespace UniformTypeIdentifiers
