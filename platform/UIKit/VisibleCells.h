// The cells a list view (collection or table) shows, by index path, and the
// lookups both views answer from them. Main thread only, like the views.
#pragma once

#include "UIKit/IndexPath.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace UIKit {

template<typename Cell>
using VisibleCells = std::map<IndexPath, std::shared_ptr<Cell>>;

template<typename Cell>
std::vector<std::shared_ptr<Cell>> cellsOf(const VisibleCells<Cell>& visible)
{
    std::vector<std::shared_ptr<Cell>> cells;
    for (auto& [indexPath, cell] : visible)
        cells.push_back(cell);
    return cells;
}

template<typename Cell>
std::vector<IndexPath> indexPathsOf(const VisibleCells<Cell>& visible)
{
    std::vector<IndexPath> result;
    for (auto& [indexPath, cell] : visible)
        result.push_back(indexPath);
    return result;
}

template<typename Cell>
std::shared_ptr<Cell> cellAt(const VisibleCells<Cell>& visible, const IndexPath& indexPath)
{
    auto found = visible.find(indexPath);
    return found == visible.end() ? nullptr : found->second;
}

template<typename Cell>
std::optional<IndexPath> indexPathOf(const VisibleCells<Cell>& visible, const Cell& cell)
{
    for (auto& [indexPath, shown] : visible) {
        if (shown.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

} // namespace UIKit
