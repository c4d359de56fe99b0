/*
 * Keeps the window's picture in one CGContext bitmap of width×scale by height×scale pixels, cut
 * into a grid of tileSize-pixel tiles with cached textures. paint clears and redraws a region
 * through the painter and marks every tile it touches dirty. snapshot appends all tiles, and
 * textureOf rebuilds only the dirty ones. pictureOf copies any area out of the bitmap. resize must
 * run first; until then, paint, snapshot and pictureOf return without output.
 */
#include "Host/TiledBackingStore.h"

#include <algorithm>
#include <cmath>

namespace Desktop {

TiledBackingStore::~TiledBackingStore()
{
    freeSurface();
}

void TiledBackingStore::freeSurface()
{
    m_context.reset();
    m_tiles.clear();
}

cairo_surface_t* TiledBackingStore::surface() const
{
    return m_context ? cairo_get_target(m_context->cairo()) : nullptr;
}

bool TiledBackingStore::resize(int width, int height, int scale)
{
    // A zero or negative size still yields a 1×1 bitmap with one tile; the call answers false only
    // when a context exists at the same size and scale.
    width = std::max(width, 1);
    height = std::max(height, 1);
    scale = std::max(scale, 1);
    if (m_context && width == m_width && height == m_height && scale == m_scale)
        return false;
    freeSurface();
    m_width = width;
    m_height = height;
    m_scale = scale;
    m_context = CoreGraphics::CGContext::createBitmap(std::size_t(width * scale), std::size_t(height * scale), CoreGraphics::Opaque::No);
    // Ceiling division: 600 points at scale 2 is 1200 pixels, which gives (1200+255)/256 = 5
    // columns, the last one 176 pixels wide.
    m_columns = (width * scale + tileSize - 1) / tileSize;
    m_rows = (height * scale + tileSize - 1) / tileSize;
    // Every tile starts dirty and without a texture, so the first snapshot uploads them all.
    m_tiles.assign(std::size_t(m_columns) * std::size_t(m_rows), Tile {});
    return true;
}

long TiledBackingStore::paint(const cairo_region_t* region, const Painter& painter)
{
    if (!m_context || cairo_region_is_empty(region))
        return 0;
    cairo_t* cr = m_context->cairo();
    m_context->saveGState();
    long painted = 0;
    int count = cairo_region_num_rectangles(region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(region, i, &rect);
        // All rectangles go into one path in pixel coordinates, which the single clip below uses
        // before the scale is applied.
        cairo_rectangle(cr, rect.x * m_scale, rect.y * m_scale, rect.width * m_scale, rect.height * m_scale);
        // Counts device pixels: a 10×10-point rectangle at scale 2 adds 400.
        painted += long(rect.width) * rect.height * m_scale * m_scale;
        // Every tile the rectangle touches is uploaded again.
        int firstColumn = std::max(0, rect.x * m_scale / tileSize);
        // The right edge is exclusive, hence the -1: x 0 and width 128 at scale 2 covers pixels 0
        // to 255, column 0 only. The min keeps rectangles past the store's edge inside the grid.
        int lastColumn = std::min(m_columns - 1, ((rect.x + rect.width) * m_scale - 1) / tileSize);
        int firstRow = std::max(0, rect.y * m_scale / tileSize);
        int lastRow = std::min(m_rows - 1, ((rect.y + rect.height) * m_scale - 1) / tileSize);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                m_tiles[std::size_t(row) * std::size_t(m_columns) + std::size_t(column)].dirty = true;
        }
    }
    cairo_clip(cr);
    cairo_scale(cr, m_scale, m_scale);
    // CLEAR makes the clipped area transparent first, so the painter draws on empty pixels rather
    // than over the previous picture.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    painter(*m_context);
    m_context->restoreGState();
    // Flushing lets the direct reads of the surface's data in textureOfPixels see cairo's drawing.
    cairo_surface_flush(surface());
    return painted;
}

GRefPtr<GdkTexture> textureOfPixels(cairo_surface_t* surface, int x, int y, int width, int height)
{
    cairo_surface_flush(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::size_t rowBytes = std::size_t(width) * 4;
    auto* bytes = static_cast<unsigned char*>(g_malloc(rowBytes * std::size_t(height)));
    // The copy goes row by row because the surface's stride can exceed width×4. The texture then
    // gets tightly packed rows of its own.
    for (int line = 0; line < height; ++line)
        std::copy_n(data + std::size_t(y + line) * std::size_t(stride) + std::size_t(x) * 4, rowBytes, bytes + rowBytes * std::size_t(line));
    auto* gbytes = g_bytes_new_take(bytes, rowBytes * std::size_t(height));
    // Cairo's ARGB32 is premultiplied, in native byte order: GDK's default memory format.
    auto texture = adoptGRef(gdk_memory_texture_new(width, height, GDK_MEMORY_DEFAULT, gbytes, rowBytes));
    // g_bytes_new_take took ownership of the buffer and the texture holds its own reference to the
    // bytes, so this drops only the local one.
    g_bytes_unref(gbytes);
    return texture;
}

GdkTexture* TiledBackingStore::textureOf(int column, int row)
{
    auto& tile = m_tiles[std::size_t(row) * std::size_t(m_columns) + std::size_t(column)];
    if (!tile.dirty && tile.texture)
        return tile.texture.get();
    int pixelWidth = m_width * m_scale, pixelHeight = m_height * m_scale;
    int x = column * tileSize, y = row * tileSize;
    // Tiles on the right and bottom edges are cut to the pixels that remain.
    tile.texture = textureOfPixels(surface(), x, y, std::min(tileSize, pixelWidth - x), std::min(tileSize, pixelHeight - y));
    tile.dirty = false;
    return tile.texture.get();
}

GRefPtr<GdkTexture> TiledBackingStore::pictureOf(const UIKit::CGRect& area) const
{
    if (!m_context)
        return {};
    // Floor and ceil widen the area to whole pixels: 10.3 to 20.6 points at scale 2 becomes pixels
    // 20 to 42, then clamped to the bitmap.
    int x0 = std::clamp(int(std::floor(area.minX() * m_scale)), 0, m_width * m_scale);
    int y0 = std::clamp(int(std::floor(area.minY() * m_scale)), 0, m_height * m_scale);
    int x1 = std::clamp(int(std::ceil(area.maxX() * m_scale)), 0, m_width * m_scale);
    int y1 = std::clamp(int(std::ceil(area.maxY() * m_scale)), 0, m_height * m_scale);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return textureOfPixels(surface(), x0, y0, x1 - x0, y1 - y0);
}

void TiledBackingStore::snapshot(GtkSnapshot* snapshot)
{
    if (!m_context)
        return;
    int pixelWidth = m_width * m_scale, pixelHeight = m_height * m_scale;
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            int x = column * tileSize, y = row * tileSize;
            int width = std::min(tileSize, pixelWidth - x), height = std::min(tileSize, pixelHeight - y);
            graphene_rect_t bounds;
            // Pixel bounds are divided back into points, so at scale 2 each full tile spans 128
            // points.
            graphene_rect_init(&bounds, float(x) / float(m_scale), float(y) / float(m_scale),
                float(width) / float(m_scale), float(height) / float(m_scale));
            gtk_snapshot_append_texture(snapshot, textureOf(column, row), &bounds);
        }
    }
}

} // namespace Desktop
