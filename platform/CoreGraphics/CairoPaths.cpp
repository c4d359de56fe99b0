/*
 * Builds rounded-rectangle paths on a caller's cairo context, and fills a hard-edged shadow by
 * reusing that path on a moved rectangle.
 */
#include "CoreGraphics/CairoPaths.h"

#include <algorithm>
#include <cmath>

namespace CoreGraphics {

void addRoundedRectPath(cairo_t* cr, CGRect rect, CGFloat radius, unsigned corners)
{
    // Caps the radius so that opposite arcs never overlap: a 100 × 40 rectangle with radius 30
    // uses 20.
    radius = std::min({ radius, rect.size.width / 2, rect.size.height / 2 });
    if (radius <= 0 || (corners & allCorners) == 0) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // Each corner is an arc when it is rounded, else the square corner point.
    auto corner = [&](unsigned bit, double cx, double cy, double squareX, double squareY, double from) {
        if (corners & bit)
            cairo_arc(cr, cx, cy, radius, from, from + M_PI / 2);
        else
            cairo_line_to(cr, squareX, squareY);
    };
    // Angles grow clockwise on screen because y grows down, so the path runs clockwise from the
    // top edge. With no current point, a square top right corner's line_to starts the sub-path.
    cairo_new_sub_path(cr);
    corner(2, x + w - radius, y + radius, x + w, y, -M_PI / 2);      // top right
    corner(8, x + w - radius, y + h - radius, x + w, y + h, 0);      // bottom right
    corner(4, x + radius, y + h - radius, x, y + h, M_PI / 2);       // bottom left
    corner(1, x + radius, y + radius, x, y, M_PI);                   // top left
    cairo_close_path(cr);
}

void fillRoundedRectShadow(cairo_t* cr, CGRect rect, CGFloat radius, unsigned corners, CGColor color, double opacity, CGSize offset)
{
    // Save and restore keep the shadow colour from staying as the caller's source.
    cairo_save(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * opacity);
    rect.origin.x += offset.width;
    rect.origin.y += offset.height;
    addRoundedRectPath(cr, rect, radius, corners);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace CoreGraphics
