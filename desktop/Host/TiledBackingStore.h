// TiledBackingStore: the window's picture, kept between frames and handed
// to GTK as tiles.
//
// The host paints only the damaged parts of the view tree into one cairo
// image at the display's pixel scale. GTK's renderer compares the render
// nodes of consecutive frames, so the picture goes to it as tiles of
// `tileSize` pixels, each a GdkTexture that is made again only when a paint
// touched that tile: a tap on a button repaints and re-uploads the button's
// tiles and leaves the rest of the frame alone.
//
// Main thread only (GTK's).
#pragma once

#include "WebKitGTK/GRefPtr.h"

#include "CoreGraphics/CGContext.h"
#include "UIKit/UIGeometry.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

namespace Desktop {

// The pixels of a rectangle of a cairo image surface (ARGB32, in pixels) as
// a texture of their own.
GRefPtr<GdkTexture> textureOfPixels(cairo_surface_t*, int x, int y, int width, int height);

class TiledBackingStore {
public:
    static constexpr int tileSize = 256;

    TiledBackingStore() = default;
    ~TiledBackingStore();
    TiledBackingStore(const TiledBackingStore&) = delete;
    TiledBackingStore& operator=(const TiledBackingStore&) = delete;

    // Resizes to `width` x `height` points at `scale` pixels per point; a
    // change of either drops the picture (everything must be painted again).
    // Answers whether it changed.
    bool resize(int width, int height, int scale);
    int scale() const { return m_scale; }

    // Paints the region (in points) through `paint`, which gets a context in
    // points, cleared and clipped to the region. Answers the pixels painted.
    using Painter = std::function<void(CoreGraphics::CGContext&)>;
    long paint(const cairo_region_t* region, const Painter& paint);

    // Appends the tiles to the snapshot, in points.
    void snapshot(GtkSnapshot*);
    // A copy of the picture inside `area` (points, clipped to the store), or
    // nothing when the area is empty.
    GRefPtr<GdkTexture> pictureOf(const UIKit::CGRect& area) const;

private:
    struct Tile {
        GRefPtr<GdkTexture> texture;
        bool dirty { true };
    };
    void freeSurface();
    GdkTexture* textureOf(int column, int row);

    cairo_surface_t* surface() const;

    std::shared_ptr<CoreGraphics::CGContext> m_context;
    int m_width { 0 }, m_height { 0 }, m_scale { 1 };
    int m_columns { 0 }, m_rows { 0 };
    std::vector<Tile> m_tiles;
};

} // namespace Desktop
