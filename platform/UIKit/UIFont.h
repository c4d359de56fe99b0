// UIFont: a typeface at a size, held by std::shared_ptr<UIFont>; immutable.
//
// The system font is one font the project installs everywhere (DejaVu Sans,
// from Debian's fonts-dejavu-core), so text measures and draws the same on
// every machine. Sizes are in points; text drawing lays fonts out with pango
// at one unit per point. Any thread may read a font.
#pragma once

#include "CoreGraphics/Geometry.h"

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace UIKit {

using CoreGraphics::CGFloat;

enum class UIFontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

class UIFont {
public:
    static constexpr const char* systemFontFamilyName = "DejaVu Sans";

    static std::shared_ptr<UIFont> systemFont(CGFloat size, UIFontWeight = UIFontWeight::regular);
    static std::shared_ptr<UIFont> boldSystemFont(CGFloat size);
    // A font by family name ("DejaVu Sans Mono"); nullptr when it is not installed.
    static std::shared_ptr<UIFont> named(const std::string& familyName, CGFloat size);

    const std::string& familyName() const { return m_family; }
    CGFloat pointSize() const { return m_size; }
    UIFontWeight weight() const { return m_weight; }
    std::shared_ptr<UIFont> withSize(CGFloat size) const;

    // Metrics in points.
    CGFloat ascender() const;
    CGFloat descender() const; // negative, as the platform reports it
    CGFloat lineHeight() const;

    // A new pango description of this font (caller frees it with
    // pango_font_description_free), sized in absolute units (points).
    PangoFontDescription* makePangoDescription() const;

    bool operator==(const UIFont& other) const { return m_family == other.m_family && m_size == other.m_size && m_weight == other.m_weight; }

private:
    UIFont(std::string family, CGFloat size, UIFontWeight weight) : m_family(std::move(family)), m_size(size), m_weight(weight) { }
    struct Metrics {
        CGFloat ascender { 0 }, descender { 0 };
    };
    Metrics metrics() const;

    std::string m_family;
    CGFloat m_size { 17 };
    UIFontWeight m_weight { UIFontWeight::regular };
};

} // namespace UIKit
