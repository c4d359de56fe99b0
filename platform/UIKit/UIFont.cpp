/*
 * Builds UIFont values and turns them into pango font descriptions and metrics. The factories
 * sanitise sizes, and named() checks the family against pango's default cairo font map before
 * creating a font. The stored family, size and weight later become a PangoFontDescription. Metrics
 * are measured once per family and weight at a reference size, cached for the process and scaled
 * to each font's size, and a single mutex serialises the pango font-map queries here.
 */
#include "UIKit/UIFont.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace UIKit {

namespace {

// Any value outside the enum falls back to the normal weight.
PangoWeight pangoWeight(UIFontWeight weight)
{
    switch (weight) {
    case UIFontWeight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case UIFontWeight::thin: return PANGO_WEIGHT_THIN;
    case UIFontWeight::light: return PANGO_WEIGHT_LIGHT;
    case UIFontWeight::regular: return PANGO_WEIGHT_NORMAL;
    case UIFontWeight::medium: return PANGO_WEIGHT_MEDIUM;
    case UIFontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case UIFontWeight::bold: return PANGO_WEIGHT_BOLD;
    case UIFontWeight::heavy: return PANGO_WEIGHT_HEAVY;
    case UIFontWeight::black: return PANGO_WEIGHT_ULTRAHEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

CGFloat sanitizedSize(CGFloat size)
{
    // NaN, infinities, zero and negative sizes become 0, so a size of -12 yields a 0-point font
    // rather than an error.
    return std::isfinite(size) && size > 0 ? size : 0;
}

// pango's font maps are not thread-safe; the font machinery is shared, so
// queries go one at a time.
std::mutex& pangoMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::shared_ptr<UIFont> UIFont::systemFont(CGFloat size, UIFontWeight weight)
{
    // Unlike named(), this does not check that the family is installed.
    return std::shared_ptr<UIFont>(new UIFont(systemFontFamilyName, sanitizedSize(size), weight));
}

std::shared_ptr<UIFont> UIFont::boldSystemFont(CGFloat size)
{
    return systemFont(size, UIFontWeight::bold);
}

std::shared_ptr<UIFont> UIFont::named(const std::string& familyName, CGFloat size)
{
    std::lock_guard lock(pangoMutex());
    PangoFontFamily** families = nullptr;
    int count = 0;
    // The returned array belongs to the caller and is released with g_free; the family objects it
    // points to stay owned by the font map.
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), familyName.c_str()) == 0;
    g_free(families);
    if (!found)
        return nullptr;
    // A named font always has regular weight.
    return std::shared_ptr<UIFont>(new UIFont(familyName, sanitizedSize(size), UIFontWeight::regular));
}

std::shared_ptr<UIFont> UIFont::withSize(CGFloat size) const
{
    return std::shared_ptr<UIFont>(new UIFont(m_family, sanitizedSize(size), m_weight));
}

PangoFontDescription* UIFont::makePangoDescription() const
{
    auto* description = pango_font_description_new();
    pango_font_description_set_family(description, m_family.c_str());
    pango_font_description_set_weight(description, pangoWeight(m_weight));
    // Absolute size is in pango units: 17 points becomes 17 × 1024 = 17408.
    pango_font_description_set_absolute_size(description, m_size * PANGO_SCALE);
    return description;
}

UIFont::Metrics UIFont::metrics() const
{
    // Asking pango for metrics shapes sample text, which is slow; with hinting
    // off, metrics scale with the size, so each family and weight is asked
    // once, at a reference size, and scaled.
    constexpr CGFloat referenceSize = 1000;
    using Key = std::pair<std::string, int>;
    static std::map<Key, Metrics> cache;
    Metrics reference;
    {
        std::lock_guard lock(pangoMutex());
        // The key leaves out size; holding the lock across lookup and fill keeps two threads from
        // measuring the same key at once.
        Key key { m_family, int(m_weight) };
        if (auto it = cache.find(key); it != cache.end()) {
            reference = it->second;
        } else {
            auto* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
            // The temporary description and context are released below, once the metrics are
            // copied out.
            auto* description = withSize(referenceSize)->makePangoDescription();
            auto* metrics = pango_context_get_metrics(context, description, nullptr);
            reference = { CGFloat(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE,
                          -CGFloat(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE };
            pango_font_metrics_unref(metrics);
            pango_font_description_free(description);
            g_object_unref(context);
            cache.emplace(key, reference);
        }
    }
    // Scaling happens outside the lock; at 17 points the scale is 0.017, so a reference ascent of
    // 900 becomes 15.3.
    CGFloat scale = m_size / referenceSize;
    return { reference.ascender * scale, reference.descender * scale };
}

CGFloat UIFont::ascender() const { return metrics().ascender; }
CGFloat UIFont::descender() const { return metrics().descender; }
CGFloat UIFont::lineHeight() const
{
    auto m = metrics();
    // Subtracting the negative descender adds its size: ascender 15.3 and descender -3.6 give
    // 18.9.
    return m.ascender - m.descender;
}

} // namespace UIKit
