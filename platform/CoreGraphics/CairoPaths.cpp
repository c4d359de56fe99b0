#include "CoreGraphics/CairoPaths.h"

#include <algorithm>
#include <cmath>

namespace CoreGraphics {

void addRoundedRectPath(cairo_t* cr, CGRect rect, CGFloat radius)
{
    radius = std::min({ radius, rect.size.width / 2, rect.size.height / 2 });
    if (radius <= 0) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace CoreGraphics
