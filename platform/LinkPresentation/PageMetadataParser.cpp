/*
 * Reads the head of an HTML page into a title and an ordered list of icon URLs. parsedPart first
 * bounds the input. gumbo parses it, and an explicit stack walks the tree in document order,
 * taking the first title, the first usable base, the first og:title and every link element. Links
 * are resolved only after the walk, against the base if one was found. Icons are then ranked,
 * touch icons first and larger sizes first, duplicates are dropped, and the page's /favicon.ico is
 * appended last.
 */
#include "LinkPresentation/PageMetadataParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace LinkPresentation {

namespace {

// HTML's ASCII whitespace set; vertical tab is not in it.
bool isASCIIWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isASCIIWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isASCIIWhitespace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits on whitespace and lowercases each piece: " Apple-Touch-Icon  icon" gives
// ["apple-touch-icon", "icon"].
std::vector<std::string> tokens(std::string_view text)
{
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isASCIIWhitespace(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !isASCIIWhitespace(text[i]))
            ++i;
        if (i > start)
            result.push_back(lowercased(text.substr(start, i - start)));
    }
    return result;
}

// Hrefs in the wild carry spaces and raw non-ASCII; escape what a URL cannot hold.
std::string escapedHref(std::string_view href)
{
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    // Works byte by byte, so "a b" becomes "a%20b" and UTF-8 é (C3 A9) becomes "%C3%A9". '%'
    // passes through, so escapes already present are kept.
    for (unsigned char c : href) {
        if (std::isalnum(c) && c < 0x80) {
            result += char(c);
        } else if (allowed.find(char(c)) != std::string_view::npos) {
            result += char(c);
        } else {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 15];
        }
    }
    return result;
}

std::optional<Foundation::URL> resolvedWebURL(const Foundation::URL& base, std::string_view href)
{
    // Only a result with an http or https scheme and a host is returned, so other schemes are
    // dropped.
    auto text = escapedHref(trimmed(href));
    if (text.empty())
        return std::nullopt;
    auto resolved = base.resolving(text);
    if (!resolved || !PageMetadataParser::isWebURL(*resolved))
        return std::nullopt;
    return resolved;
}

const char* attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? found->value : nullptr;
}

std::string textOf(const GumboNode& node)
{
    std::string text;
    // Only direct text and whitespace children are read; text nested inside child elements is left
    // out.
    const GumboVector& children = node.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
            text += child->v.text.text;
    }
    // Collapse runs of whitespace, as a title is shown.
    std::string collapsed;
    bool space = false;
    // After trimming, inner whitespace runs become one space: "  My \n  Page " gives "My Page".
    for (char c : trimmed(text)) {
        if (isASCIIWhitespace(c)) {
            space = true;
            continue;
        }
        if (space)
            collapsed += ' ';
        space = false;
        collapsed += c;
    }
    return collapsed;
}

// The largest edge among "16x16 32x32"; "any" (a scalable icon) counts as small.
int largestSize(const char* sizes)
{
    if (!sizes)
        return 0;
    int largest = 0;
    for (auto& token : tokens(sizes)) {
        auto x = token.find('x');
        if (x == std::string::npos)
            continue;
        // atoi reads only the digits before the 'x', so "48x32" counts as 48. A token with no 'x',
        // such as "any", is skipped, and a missing attribute gives 0.
        largest = std::max(largest, std::atoi(token.c_str()));
    }
    return largest;
}

struct IconLink {
    Foundation::URL url;
    bool touchIcon;
    int size;
    std::size_t order;
};

} // namespace

std::string_view PageMetadataParser::parsedPart(std::string_view html)
{
    // Cut before the body: everything wanted lives in the head.
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        // Matches "<body" in any case, followed by whitespace, '>' or '/', so "<bodyfoo" is not a
        // match; the at + 5 bound makes sure that next character exists.
        if (at + 5 < html.size() && lowercased(html.substr(at + 1, 4)) == "body") {
            char next = html[at + 5];
            if (isASCIIWhitespace(next) || next == '>' || next == '/') {
                html = html.substr(0, at);
                break;
            }
        }
    }
    html = html.substr(0, std::min(html.size(), MaximumParsedBytes));
    std::size_t tags = 0;
    // Every '<' counts as a tag, closing tags included; the text is cut just before the one that
    // would exceed MaximumParsedTags.
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (++tags > MaximumParsedTags)
            return html.substr(0, at);
    }
    return html;
}

std::optional<Foundation::URL> PageMetadataParser::faviconURL(const Foundation::URL& pageURL)
{
    if (!PageMetadataParser::isWebURL(pageURL))
        return std::nullopt;
    return pageURL.resolving("/favicon.ico");
}

PageMetadata PageMetadataParser::parse(std::string_view html, const Foundation::URL& pageURL)
{
    PageMetadata metadata;
    auto part = parsedPart(html);
    GumboOptions options = kGumboDefaultOptions;
    // Recorded errors copy the stack of open elements: memory would grow with
    // the square of the nesting depth. Nothing here reads them.
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, part.data(), part.size());

    std::optional<Foundation::URL> base;
    std::optional<std::string> ogTitle;
    std::vector<IconLink> icons;
    // An explicit stack rather than recursion, so nesting depth does not grow the call stack.
    std::vector<const GumboNode*> pending { output->root };
    std::size_t order = 0;
    std::vector<const GumboNode*> links;
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        // Text and comment nodes have no element data, so only elements and templates are
        // inspected.
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        switch (element.tag) {
        case GUMBO_TAG_TITLE:
            if (!metadata.title)
                metadata.title = textOf(*node);
            break;
        case GUMBO_TAG_BASE:
            // A base whose href does not resolve to a web URL leaves base unset, so a later base
            // element can still supply one.
            if (!base) {
                if (auto* href = attribute(element, "href"))
                    base = resolvedWebURL(pageURL, href);
            }
            break;
        case GUMBO_TAG_LINK:
            // Links are kept for later because a base can come after them in document order, and
            // it still applies to every link.
            links.push_back(node);
            break;
        case GUMBO_TAG_META: {
            auto* property = attribute(element, "property");
            auto* content = attribute(element, "content");
            // The property is matched case-insensitively; only the first og:title is kept.
            if (!ogTitle && property && content && lowercased(property) == "og:title")
                ogTitle = std::string(trimmed(content));
            break;
        }
        default:
            break;
        }
        // Children in reverse, so that the walk is in document order.
        for (unsigned i = element.children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i - 1]));
    }

    const Foundation::URL& resolveAgainst = base ? *base : pageURL;
    for (auto* node : links) {
        const GumboElement& element = node->v.element;
        auto* rel = attribute(element, "rel");
        auto* href = attribute(element, "href");
        if (!rel || !href)
            continue;
        auto relations = tokens(rel);
        auto has = [&](const char* name) { return std::find(relations.begin(), relations.end(), name) != relations.end(); };
        // "shortcut icon" qualifies through its "icon" token.
        bool touch = has("apple-touch-icon") || has("apple-touch-icon-precomposed");
        if (!touch && !has("icon"))
            continue;
        if (auto url = resolvedWebURL(resolveAgainst, href))
            icons.push_back({ *url, touch, largestSize(attribute(element, "sizes")), order++ });
    }
    // Destroyed only now, because the collected link nodes point into this output.
    gumbo_destroy_output(&options, output);

    // Stable, so ties keep document order. A missing sizes attribute gives 0 and sorts last within
    // its group: icon 32, touch 180, icon with no sizes and touch 120 become touch 180, touch 120,
    // icon 32, icon.
    std::stable_sort(icons.begin(), icons.end(), [](const IconLink& a, const IconLink& b) {
        if (a.touchIcon != b.touchIcon)
            return a.touchIcon;
        return a.size > b.size;
    });
    for (auto& icon : icons) {
        // Keeps the first, best-ranked occurrence of each URL.
        if (std::find(metadata.iconURLs.begin(), metadata.iconURLs.end(), icon.url) == metadata.iconURLs.end())
            metadata.iconURLs.push_back(icon.url);
    }
    // Built from the page URL, not the base, and appended last unless it is already listed, which
    // is where LPMetadataProvider's trimming expects it.
    if (auto favicon = faviconURL(pageURL); favicon
        && std::find(metadata.iconURLs.begin(), metadata.iconURLs.end(), *favicon) == metadata.iconURLs.end())
        metadata.iconURLs.push_back(*favicon);
    // An empty title also falls back to og:title, which may itself be absent.
    if (!metadata.title || metadata.title->empty())
        metadata.title = ogTitle;
    return metadata;
}

bool PageMetadataParser::isWebURL(const Foundation::URL& url)
{
    // The scheme is compared in lowercase, and a host must be present and non-empty.
    auto scheme = url.lowercasedScheme();
    return (scheme == "http" || scheme == "https") && url.host() && !url.host()->empty();
}

} // namespace LinkPresentation
