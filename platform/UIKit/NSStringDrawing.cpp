/*
 * Measures and draws plain and attributed text with Pango on Cairo. Each function starts from
 * makeLayout, which builds a layout with unhinted, unrounded metrics and the font's description.
 * Measuring uses a per-thread context that has no destination, while drawing uses a layout tied to
 * the context's cairo surface. The single-line functions report the advance width with the font's
 * line height. The wrapped functions add a wrap width, and the attributed ones layer run colours,
 * fonts and inline attachment shapes on top. Each drawing function that reaches cairo saves its
 * state, clips to the rectangle and restores it afterwards.
 */
#include "UIKit/NSStringDrawing.h"

#include "UIKit/NSAttributedString.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace UIKit {

namespace {

// Layouts are GObjects, so they are released with g_object_unref rather than delete.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// One selects single-paragraph mode, where a newline starts no line; Wrapped lets newlines break
// lines.
enum class Lines { One, Wrapped };

// A layout set up for `text` in `font` on `cr` (or a measuring context when
// none is given), on one line or as paragraphs to wrap.
LayoutPtr makeLayout(cairo_t* cr, const std::string& text, const UIFont& font, Lines lines = Lines::One)
{
    PangoLayout* layout = nullptr;
    if (cr) {
        layout = pango_cairo_create_layout(cr);
    } else {
        // Measuring needs no destination; one context per thread serves every measurement.
        thread_local PangoContext* measuring = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // The thread's measuring context is created on first use and kept for the life of the
        // thread.
        layout = pango_layout_new(measuring);
    }
    // Hinting off and metrics unrounded so that measurements scale evenly
    // with the font size, whatever the destination's resolution.
    PangoContext* context = pango_layout_get_context(layout);
    // The context keeps its own copy of the options, so they are destroyed right after being set.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    // Makes the layout pick up the changed context settings before the font and text are applied.
    pango_layout_context_changed(layout);

    PangoFontDescription* description = font.makePangoDescription();
    pango_layout_set_font_description(layout, description);
    // The layout copies the description, so this one is freed here.
    pango_font_description_free(description);
    pango_layout_set_single_paragraph_mode(layout, lines == Lines::One);
    // The UTF-8 text is passed with its byte length.
    pango_layout_set_text(layout, text.data(), int(text.size()));
    return LayoutPtr(layout);
}

// Sets the wrapping width; infinity (or any width pango cannot hold) leaves lines unbroken.
void setWrapWidth(PangoLayout* layout, CGFloat width)
{
    // Word-then-character wrapping: a word longer than the width is broken between characters.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Pango widths are in units of 1024 per point, so 200 points becomes 204800. A negative,
    // infinite or NaN width, or one too large for an int, leaves the width unset and lines keep
    // their natural length.
    if (std::isfinite(width) && width >= 0 && width * PANGO_SCALE < double(G_MAXINT))
        pango_layout_set_width(layout, int(width * PANGO_SCALE));
}

} // namespace

CGSize sizeOfText(const std::string& text, const UIFont& font)
{
    auto layout = makeLayout(nullptr, text, font);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // The width is the logical extent in points; the height is always the font's line height,
    // whatever glyphs the text holds.
    return { double(logical.width) / PANGO_SCALE, font.lineHeight() };
}

void drawText(CoreGraphics::CGContext& context, const std::string& text, const UIFont& font, CoreGraphics::CGColor color, CGRect rect,
    NSTextAlignment alignment, NSLineBreakMode lineBreak)
{
    // Empty text or an empty or inverted rectangle draws nothing.
    if (text.empty() || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    cairo_t* cr = context.cairo();
    auto layout = makeLayout(cr, text, font);
    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    // Head, middle and tail truncation map to pango's ellipsis positions; the wrapping and
    // clipping modes leave the text whole and rely on the clip.
    switch (lineBreak) {
    case NSLineBreakMode::byTruncatingHead: ellipsize = PANGO_ELLIPSIZE_START; break;
    case NSLineBreakMode::byTruncatingMiddle: ellipsize = PANGO_ELLIPSIZE_MIDDLE; break;
    case NSLineBreakMode::byTruncatingTail: ellipsize = PANGO_ELLIPSIZE_END; break;
    default: break;
    }
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        // Ellipsizing needs a width to fit into; without it pango does not shorten the line.
        pango_layout_set_width(layout.get(), int(rect.size.width * PANGO_SCALE));
        pango_layout_set_ellipsize(layout.get(), ellipsize);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Measured after ellipsizing, so alignment uses the shortened width.
    double width = double(logical.width) / PANGO_SCALE;
    double x = rect.origin.x;
    switch (alignment) {
    // Centre and right shift the start by the spare width: a 100-point rectangle with 60-point
    // text starts at x + 20 when centred. Text wider than the rectangle gets a negative shift.
    // Left, justified and natural start at the left edge.
    case NSTextAlignment::center: x += (rect.size.width - width) / 2; break;
    case NSTextAlignment::right: x += rect.size.width - width; break;
    default: break;
    }
    // Saved before the clip and colour are set, so restore returns the caller's cairo state
    // unchanged.
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Place the line box's top (ascent above the baseline) at the rectangle's top.
    double baseline = double(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
    // Subtracting logical.x cancels the offset of pango's logical box. The vertical term puts the
    // baseline at top + ascender: with top 10, ascender 12 and layout baseline 13, the layout's
    // top goes at 9 and its baseline at 22.
    cairo_move_to(cr, x - double(logical.x) / PANGO_SCALE, rect.origin.y + font.ascender() - baseline);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

CGSize sizeOfWrappedText(const std::string& text, const UIFont& font, CGFloat width)
{
    // Empty text measures zero rather than the height of one empty line.
    if (text.empty())
        return { 0, 0 };
    auto layout = makeLayout(nullptr, text, font, Lines::Wrapped);
    setWrapWidth(layout.get(), width);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // The height is lines times the font's line height rather than pango's logical height,
    // matching where drawWrappedText places each line.
    return { double(logical.width) / PANGO_SCALE, pango_layout_get_line_count(layout.get()) * font.lineHeight() };
}

void drawWrappedText(CoreGraphics::CGContext& context, const std::string& text, const UIFont& font, CoreGraphics::CGColor color, CGRect rect,
    NSTextAlignment alignment)
{
    if (text.empty() || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    cairo_t* cr = context.cairo();
    auto layout = makeLayout(cr, text, font, Lines::Wrapped);
    // Lines are aligned within the full width of the rectangle.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // The width is always set here from the rectangle, which is already known to be positive, so
    // alignment has a box to align in.
    pango_layout_set_width(layout.get(), int(rect.size.width * PANGO_SCALE));
    // Justified and natural both fall back to left.
    pango_layout_set_alignment(layout.get(), alignment == NSTextAlignment::center ? PANGO_ALIGN_CENTER
            : alignment == NSTextAlignment::right                                ? PANGO_ALIGN_RIGHT
                                                                                 : PANGO_ALIGN_LEFT);
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Each line takes the font's line height, as the measurement counts it.
    PangoLayoutIter* lines = pango_layout_get_iter(layout.get());
    // Counts lines from 0, so each line's baseline sits at top + index * lineHeight + ascender.
    int index = 0;
    // A do-while fits because a pango layout always has at least one line.
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(lines);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(lines, nullptr, &logical);
        cairo_move_to(cr, rect.origin.x + double(logical.x) / PANGO_SCALE, rect.origin.y + index * font.lineHeight() + font.ascender());
        pango_cairo_show_layout_line(cr, line);
        ++index;
    } while (pango_layout_iter_next_line(lines));
    // The iterator is freed before the cairo state is restored.
    pango_layout_iter_free(lines);
    cairo_restore(cr);
}

namespace {

// A layout of the attributed text: runs with colours and fonts as pango
// attributes, attachments as inline shapes carrying their attachment.
LayoutPtr makeAttributedLayout(cairo_t* cr, const NSAttributedString& text, const UIFont& font, CGFloat width, long maxLines)
{
    // The string is laid out in the base font first; run attributes then override ranges of it.
    auto layout = makeLayout(cr, text.string(), font, Lines::Wrapped);
    PangoAttrList* attributes = pango_attr_list_new();
    // start and end are byte offsets into the UTF-8 string, which is what pango attributes use.
    // Runs are walked in order, each covering the bytes after the one before, so the run texts
    // together must spell the string.
    guint start = 0;
    for (auto& run : text.runs()) {
        guint end = start + guint(run.text.size());
        // Each attribute gets the run's byte range, then the list takes ownership of it.
        auto add = [&](PangoAttribute* attribute) {
            attribute->start_index = start;
            attribute->end_index = end;
            pango_attr_list_insert(attributes, attribute);
        };
        if (run.attachment) {
            CGRect place = run.attachment->placement();
            // Pango's y grows downwards from the baseline; the attachment's bounds grow upwards.
            PangoRectangle logical { 0, int(-(place.origin.y + place.size.height) * PANGO_SCALE), int(place.size.width * PANGO_SCALE),
                int(place.size.height * PANGO_SCALE) };
            // The ink and logical rectangles are the same. The attachment pointer rides along as
            // shape data with no copy or destroy function. A 20×20 placement at y -4 spans from 16
            // points above the baseline to 4 below it.
            add(pango_attr_shape_new_with_data(&logical, &logical, run.attachment.get(), nullptr, nullptr));
        }
        if (auto& colour = run.attributes.foregroundColor) {
            auto c = colour->cgColor();
            // Colour components in 0–1 scale to pango's 16-bit range, e.g. 0.5 becomes 32767.
            add(pango_attr_foreground_new(guint16(c.red * 65535), guint16(c.green * 65535), guint16(c.blue * 65535)));
            // Alpha is held at 1 or more, so a fully transparent colour still gives the smallest
            // nonzero value instead of 0.
            add(pango_attr_foreground_alpha_new(guint16(std::max(1.0, c.alpha * 65535))));
        }
        if (run.attributes.font) {
            PangoFontDescription* description = run.attributes.font->makePangoDescription();
            // The attribute copies the description, so the original is freed right after.
            add(pango_attr_font_desc_new(description));
            pango_font_description_free(description);
        }
        start = end;
    }
    // The layout takes its own reference to the list, so this reference is dropped.
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    setWrapWidth(layout.get(), width);
    if (maxLines > 0) {
        // A negative height is a line count to pango: -3 keeps at most three lines and ellipsizes
        // the last one.
        pango_layout_set_height(layout.get(), -int(maxLines));
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    return layout;
}

// Shape renderer that pango calls for each inline shape; it skips the path-only pass and paints
// only attachments that have an image.
void drawAttachment(cairo_t* cr, PangoAttrShape* shape, gboolean doPath, gpointer context)
{
    auto* attachment = static_cast<const NSTextAttachment*>(shape->data);
    if (doPath || !attachment || !attachment->image())
        return;
    double x = 0, y = 0;
    // The current point is taken as the shape's origin on the baseline.
    cairo_get_current_point(cr, &x, &y);
    CGRect place = attachment->placement();
    // Bounds grow upwards from the baseline, so the image's top is y minus the placement's top
    // edge: with baseline 100, origin.y -4 and height 20 the top is 84. The CGContext is the one
    // registered with the renderer.
    attachment->image()->drawInRect(*static_cast<CoreGraphics::CGContext*>(context),
        CGRect::make(x + place.origin.x, y - place.origin.y - place.size.height, place.size.width, place.size.height));
}

} // namespace

CGSize sizeOfAttributedText(const NSAttributedString& text, const UIFont& font, CGFloat width, long maxLines)
{
    if (text.empty())
        return { 0, 0 };
    auto layout = makeAttributedLayout(nullptr, text, font, width, maxLines);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    // Both sides come from pango, so attachments and mixed fonts change the height here, unlike in
    // sizeOfWrappedText.
    return { double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE };
}

void drawAttributedText(CoreGraphics::CGContext& context, const NSAttributedString& text, const UIFont& font, CoreGraphics::CGColor color,
    CGRect rect, NSTextAlignment alignment, long maxLines)
{
    if (text.empty() || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    cairo_t* cr = context.cairo();
    auto layout = makeAttributedLayout(cr, text, font, rect.size.width, maxLines);
    // The width is set again from the rectangle, which is already known to be positive, so
    // alignment has a box to align in.
    pango_layout_set_width(layout.get(), int(rect.size.width * PANGO_SCALE));
    pango_layout_set_alignment(layout.get(), alignment == NSTextAlignment::center ? PANGO_ALIGN_CENTER
            : alignment == NSTextAlignment::right                                ? PANGO_ALIGN_RIGHT
                                                                                 : PANGO_ALIGN_LEFT);
    // The renderer receives this CGContext for drawing images, and the context change makes the
    // layout pick up the renderer.
    pango_cairo_context_set_shape_renderer(pango_layout_get_context(layout.get()), drawAttachment, &context, nullptr);
    pango_layout_context_changed(layout.get());
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    // The base colour applies wherever a run sets no foreground of its own.
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // The layout's top-left goes at the rectangle's top-left; there is no baseline correction as
    // in drawText.
    cairo_move_to(cr, rect.origin.x, rect.origin.y);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
    // Unregisters the renderer and its pointer to the caller's context once drawing is done.
    pango_cairo_context_set_shape_renderer(pango_layout_get_context(layout.get()), nullptr, nullptr, nullptr);
}

} // namespace UIKit
