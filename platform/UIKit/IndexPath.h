// IndexPath: the position of an item in a sectioned list (section, then item).
//
// A value type. `row()` is the table-view name of `item()`. Index paths sort
// by section, then item, as the platform compares them.
#pragma once

#include <compare>
#include <string>

namespace UIKit {

class IndexPath {
public:
    constexpr IndexPath() = default;
    constexpr IndexPath(long item, long section) : m_section(section), m_item(item) { }

    static constexpr IndexPath forRow(long row, long section) { return IndexPath(row, section); }

    constexpr long item() const { return m_item; }
    constexpr long row() const { return m_item; }
    constexpr long section() const { return m_section; }

    constexpr auto operator<=>(const IndexPath&) const = default;

    // "[section, item]", as the platform prints an index path.
    std::string description() const { return "[" + std::to_string(m_section) + ", " + std::to_string(m_item) + "]"; }

private:
    long m_section { 0 };
    long m_item { 0 };
};

} // namespace UIKit
