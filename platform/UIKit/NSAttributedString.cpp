/*
 * Keeps an attributed string as a list of runs, each with its own text, attributes and optional
 * attachment, and flattens them into plain text on demand.
 */
#include "UIKit/NSAttributedString.h"

namespace UIKit {

CGRect NSTextAttachment::placement() const
{
    // Explicit bounds win; otherwise the image's size at the origin, or an empty rectangle with no
    // image.
    if (m_bounds)
        return *m_bounds;
    CGSize size = m_image ? m_image->size() : CGSize {};
    return CGRect::make(0, 0, size.width, size.height);
}

NSAttributedString::NSAttributedString(std::string text, Attributes attributes)
{
    // Empty text adds no run, so empty() stays true.
    if (!text.empty())
        m_runs.push_back({ std::move(text), std::move(attributes), nullptr });
}

NSAttributedString::NSAttributedString(std::shared_ptr<NSTextAttachment> attachment)
{
    m_runs.push_back({ attachmentCharacter, {}, std::move(attachment) });
}

void NSAttributedString::append(const NSAttributedString& other)
{
    m_runs.insert(m_runs.end(), other.m_runs.begin(), other.m_runs.end());
}

std::string NSAttributedString::string() const
{
    std::string text;
    for (auto& run : m_runs)
        text += run.text;
    return text;
}

} // namespace UIKit
