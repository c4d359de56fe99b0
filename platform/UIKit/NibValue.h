// NibValue: one property value written in a nib file, with the place it came
// from, and the parsers for the value kinds nibs use.
//
// A value that does not parse is a fault in the app's own resources, so the
// parsers stop the app (QS_CHECK) naming the nib, the line and the property.
//
// Kinds: text (as written), booleans ("true"/"false"/"YES"/"NO"), numbers,
// integers, points and sizes ("x y"), rectangles ("x y width height"),
// edge insets ("top left bottom right").
#pragma once

#include "CoreGraphics/Geometry.h"

#include <string>
#include <vector>

namespace UIKit {

struct NibEdgeInsets {
    double top { 0 }, left { 0 }, bottom { 0 }, right { 0 };
    bool operator==(const NibEdgeInsets&) const = default;
};

class NibValue {
public:
    NibValue() = default;
    NibValue(std::string name, std::string text, std::string origin = {})
        : m_name(std::move(name)), m_text(std::move(text)), m_origin(std::move(origin)) { }

    const std::string& name() const { return m_name; }
    const std::string& text() const { return m_text; }
    // "<nib name>:<line>", for messages.
    const std::string& origin() const { return m_origin; }

    bool toBool() const;
    double toDouble() const;
    long toInteger() const;
    CoreGraphics::CGPoint toPoint() const;
    CoreGraphics::CGSize toSize() const;
    CoreGraphics::CGRect toRect() const;
    NibEdgeInsets toInsets() const;
    // One of `choices` (exact match); stops the app listing them otherwise.
    std::size_t toChoice(const std::vector<std::string>& choices) const;

    [[noreturn]] void fail(const std::string& expected) const;

private:
    std::vector<double> numbers(std::size_t count, const char* what) const;

    std::string m_name;
    std::string m_text;
    std::string m_origin;
};

} // namespace UIKit
