/*
 * Implements VStack and Spacer as hosted views. The nodes copy alignment, spacing and minimum
 * length onto the views they make, and the views do the measuring and placing. childSizes decides
 * each child's height. sizeThatFits adds those heights and the gaps, and takes the widest child as
 * the width. layoutSubviews recomputes the sizes from the actual bounds and places the children
 * top down. Spacer answers with the full offered height, so a stack that offers infinity sees it
 * as endlessly flexible.
 */
#include "SwiftUI/VStack.h"

#include "SwiftUI/ViewNodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace SwiftUI {

namespace {

// An infinite proposal asks a child how large it would be with no limit.
constexpr CGFloat unlimited = std::numeric_limits<CGFloat>::infinity();

class VStackView final : public HostedView {
public:
    static std::shared_ptr<VStackView> create() { return std::shared_ptr<VStackView>(new VStackView); }
    HorizontalAlignment alignment { HorizontalAlignment::center };
    CGFloat spacing { VStack::defaultSpacing };

    CGSize sizeThatFits(CGSize proposal) const override
    {
        auto sizes = childSizes(proposal);
        CGSize size;
        for (auto& child : sizes) {
            size.width = std::max(size.width, child.width);
            size.height += child.height;
        }
        // Spacing goes only between children: three children with spacing 8 add 16.
        if (!sizes.empty())
            size.height += spacing * CGFloat(sizes.size() - 1);
        return size;
    }

    void layoutSubviews() override
    {
        auto children = hostedChildren();
        // Heights are recomputed from the current bounds, not remembered from the last
        // sizeThatFits call.
        auto sizes = childSizes(bounds().size);
        CGFloat y = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // For a 40-wide child in a 100-wide stack, leading gives x 0, trailing 60 and centre
            // 30.
            CGFloat x = alignment == HorizontalAlignment::leading ? 0
                : alignment == HorizontalAlignment::trailing      ? bounds().size.width - sizes[i].width
                                                                  : (bounds().size.width - sizes[i].width) / 2;
            place(*this, *children[i], CGRect::make(x, y, sizes[i].width, sizes[i].height));
            y += sizes[i].height + spacing;
        }
    }

private:
    VStackView() : HostedView(CGRect::zero()) { }

    // The size each child takes when the stack is offered `proposal`.
    std::vector<CGSize> childSizes(CGSize proposal) const
    {
        auto children = hostedChildren();
        std::vector<CGSize> sizes(children.size());
        if (children.empty())
            return sizes;
        // The height left for children once the gaps are taken out. It can be negative when the
        // gaps alone exceed the proposal.
        CGFloat available = proposal.height - spacing * CGFloat(children.size() - 1);
        // With unbounded height there is nothing to share out: each child gets its height under an
        // infinite offer.
        if (!std::isfinite(proposal.height)) {
            for (std::size_t i = 0; i < children.size(); ++i)
                sizes[i] = children[i]->sizeThatFits({ proposal.width, unlimited });
            return sizes;
        }
        struct Entry {
            std::size_t index;
            double priority;
            CGFloat minimum, flexibility;
        };
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // The minimum is the height offered 0 and the maximum the height offered infinity. A
            // text 20 high under both has flexibility 0; a spacer with minLength 10 has minimum 10
            // and infinite flexibility.
            CGFloat minimum = children[i]->sizeThatFits({ proposal.width, 0 }).height;
            CGFloat maximum = children[i]->sizeThatFits({ proposal.width, unlimited }).height;
            entries.push_back({ i, children[i]->layoutPriority(), minimum, maximum - minimum });
        }
        // Highest priority first, then least flexible first within a priority. stable_sort keeps
        // source order on full ties.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.priority != b.priority ? a.priority > b.priority : a.flexibility < b.flexibility;
        });
        for (std::size_t start = 0; start < entries.size();) {
            std::size_t end = start;
            // Entries start up to end form one priority group.
            while (end < entries.size() && entries[end].priority == entries[start].priority)
                ++end;
            // Lower priorities keep at least their minimum heights.
            CGFloat reserved = 0;
            for (std::size_t i = end; i < entries.size(); ++i)
                reserved += entries[i].minimum;
            // The group gets what is left after reserving the minimums of all lower-priority
            // entries, and never less than 0.
            CGFloat share = std::max<CGFloat>(0, available - reserved);
            for (std::size_t i = start; i < end; ++i) {
                // Each child is offered an even split of what the group still has. With 100 left
                // and two children, the first is offered 50; if it takes 20, the second is offered
                // 80.
                CGFloat offer = share / CGFloat(end - i);
                auto size = children[entries[i].index]->sizeThatFits({ proposal.width, std::max<CGFloat>(0, offer) });
                sizes[entries[i].index] = size;
                share -= size.height;
                // available also shrinks, so later groups see only what this group left over.
                available -= size.height;
            }
            start = end;
        }
        return sizes;
    }
};

// Holds only layout parameters; the child views go in content.
struct VStackNode final : Detail::ContainerNode<VStackView> {
    HorizontalAlignment alignment { HorizontalAlignment::center };
    CGFloat spacing { VStack::defaultSpacing };
    std::shared_ptr<VStackView> makeShell() const override { return VStackView::create(); }
    void configure(VStackView& view) const override
    {
        view.alignment = alignment;
        view.spacing = spacing;
    }
};

class SpacerView final : public HostedView {
public:
    static std::shared_ptr<SpacerView> create() { return std::shared_ptr<SpacerView>(new SpacerView); }
    // Floors the height the spacer answers; its width is always 0.
    CGFloat minLength { 0 };
    CGSize sizeThatFits(CGSize proposal) const override
    {
        // Offered infinity (a stack measuring how far it may grow), it takes it.
        return { 0, std::max(minLength, proposal.height) };
    }

private:
    SpacerView() : HostedView(CGRect::zero()) { }
};

struct SpacerNode final : Detail::LeafNode<SpacerView> {
    CGFloat minLength { 0 };
    std::shared_ptr<SpacerView> makeLeaf() const override { return SpacerView::create(); }
    void configure(SpacerView& view, const Environment&) const override { view.minLength = minLength; }
};

} // namespace

VStack::VStack(HorizontalAlignment alignment, std::optional<CGFloat> spacing, std::vector<View> content)
    : View([&] {
        auto node = std::make_shared<VStackNode>();
        node->alignment = alignment;
        node->spacing = spacing.value_or(defaultSpacing);
        node->content = std::move(content);
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

Spacer::Spacer(std::optional<CGFloat> minLength)
    : View([&] {
        auto node = std::make_shared<SpacerNode>();
        node->minLength = minLength.value_or(0);
        return std::shared_ptr<const Node>(std::move(node));
    }())
{
}

} // namespace SwiftUI
