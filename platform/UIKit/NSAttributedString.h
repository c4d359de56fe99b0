// NSAttributedString: text in runs, each with its own attributes (colour,
// font), and inline images (NSTextAttachment) that flow with the text.
//
// A value, as NSAttributedString and NSMutableAttributedString are together:
// append() is the mutable one's appendAttributedString. An attachment stands
// in the text as one U+FFFC character (string() shows it so). Text and
// attachments are measured and drawn on pango (NSStringDrawing.h): an
// attachment is an inline shape of its image's size (or its bounds when
// set) sitting on the baseline, and the image is painted into it.
#pragma once

#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGeometry.h"
#include "UIKit/UIImage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UIKit {

class NSTextAttachment {
public:
    static std::shared_ptr<NSTextAttachment> create() { return std::shared_ptr<NSTextAttachment>(new NSTextAttachment); }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }
    // Where the image sits relative to the baseline; none: its natural size on the baseline.
    const std::optional<CGRect>& bounds() const { return m_bounds; }
    void setBounds(std::optional<CGRect> bounds) { m_bounds = bounds; }

    // The rectangle the attachment takes (y up from the baseline, as on the platform).
    CGRect placement() const;

private:
    NSTextAttachment() = default;
    std::shared_ptr<UIImage> m_image;
    std::optional<CGRect> m_bounds;
};

class NSAttributedString {
public:
    // NSForegroundColorAttributeName and NSFontAttributeName; unset ones come from the view.
    struct Attributes {
        std::optional<UIColor> foregroundColor;
        std::shared_ptr<UIFont> font;
    };
    struct Run {
        std::string text;            // U+FFFC for an attachment
        Attributes attributes;
        std::shared_ptr<NSTextAttachment> attachment;
    };
    static constexpr const char* attachmentCharacter = "\xEF\xBF\xBC";

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, Attributes attributes = {});
    // attributedString(with: attachment)
    explicit NSAttributedString(std::shared_ptr<NSTextAttachment> attachment);

    void append(const NSAttributedString& other);
    const std::vector<Run>& runs() const { return m_runs; }
    std::string string() const;
    bool empty() const { return m_runs.empty(); }

private:
    std::vector<Run> m_runs;
};

} // namespace UIKit
