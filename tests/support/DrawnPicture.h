// DrawnPicture: a widget's content as GTK last drew it (the render node of
// its last frame, rendered to pixels by the widget's own renderer), the
// picture that is on screen.
//
// A widget that has a redraw queued has no drawn picture until the frame
// clock has drawn it (GTK drops the old one when the redraw is queued), so
// `of` answers nothing then: a test waits for a picture, never for a time.
// Taken in the frame clock's "after-paint", it is the frame just drawn.
//
// Header-only (GTK), for the tests that run a real window.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace QuillTesting {

struct Pixel {
    int red, green, blue;
    bool operator==(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.red << "," << p.green << "," << p.blue << ")";
}

class DrawnPicture {
public:
    // The widget's last drawn frame, in points (scale 1 under Xvfb); nothing
    // while a redraw is queued or the widget is not shown.
    static std::optional<DrawnPicture> of(GtkWidget* widget)
    {
        int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
        GtkNative* native = gtk_widget_get_native(widget);
        if (width <= 0 || height <= 0 || !native)
            return std::nullopt;
        GdkPaintable* paintable = gtk_widget_paintable_new(widget);
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width, height);
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        g_object_unref(paintable);
        if (!node)
            return std::nullopt;
        DrawnPicture picture;
        picture.m_width = width;
        picture.m_height = height;
        picture.m_bytes.resize(std::size_t(width) * std::size_t(height) * 4);
        graphene_rect_t area;
        graphene_rect_init(&area, 0, 0, float(width), float(height));
        GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(native), node, &area);
        gdk_texture_download(texture, picture.m_bytes.data(), std::size_t(width) * 4);
        g_object_unref(texture);
        gsk_render_node_unref(node);
        return picture;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    Pixel at(int x, int y) const
    {
        const std::uint8_t* p = &m_bytes[(std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 4];
        return { p[2], p[1], p[0] }; // cairo's ARGB32 in memory: B, G, R, A
    }

private:
    DrawnPicture() = default;

    int m_width { 0 }, m_height { 0 };
    std::vector<std::uint8_t> m_bytes;
};

} // namespace QuillTesting
