/*
 * Keeps a row's cells sorted by symbol, so each lookup is a binary search and each insertion lands
 * at its sorted place. add and remove keep the rule that no cell holds a near-zero coefficient,
 * and add reports each entry and exit so the caller can update its column index.
 */
#include "Cassowary/Row.h"

#include <algorithm>

namespace Cassowary {

std::vector<Cell>::iterator Row::find(Symbol symbol)
{
    return std::lower_bound(m_cells.begin(), m_cells.end(), symbol,
        [](const Cell& cell, Symbol wanted) { return cell.symbol < wanted; });
}

std::vector<Cell>::const_iterator Row::find(Symbol symbol) const
{
    return std::lower_bound(m_cells.begin(), m_cells.end(), symbol,
        [](const Cell& cell, Symbol wanted) { return cell.symbol < wanted; });
}

double Row::coefficientFor(Symbol symbol) const
{
    auto it = find(symbol);
    // lower_bound yields the first cell not below the symbol; only an exact match counts, else the
    // coefficient is 0.
    return it != m_cells.end() && it->symbol == symbol ? it->coefficient : 0;
}

int Row::add(Symbol symbol, double coefficient)
{
    auto it = find(symbol);
    if (it != m_cells.end() && it->symbol == symbol) {
        it->coefficient += coefficient;
        if (nearZero(it->coefficient)) {
            m_cells.erase(it);
            return -1;
        }
        return 0;
    }
    // A new near-zero coefficient is never stored: the row is unchanged and 0 is answered.
    if (nearZero(coefficient))
        return 0;
    m_cells.insert(it, Cell { symbol, coefficient });
    return 1;
}

double Row::remove(Symbol symbol)
{
    auto it = find(symbol);
    if (it == m_cells.end() || it->symbol != symbol)
        return 0;
    double coefficient = it->coefficient;
    m_cells.erase(it);
    return coefficient;
}

void Row::negate()
{
    m_constant = -m_constant;
    for (auto& cell : m_cells)
        cell.coefficient = -cell.coefficient;
}

void Row::solveFor(Symbol symbol)
{
    // For `0 = c + a·s + rest`, s = -(c + rest)/a, so every remaining term scales by -1/a: `0 = 4
    // + 2s + x` becomes `s = -2 - 0.5x`.
    double factor = -1.0 / remove(symbol);
    m_constant *= factor;
    for (auto& cell : m_cells)
        cell.coefficient *= factor;
}

} // namespace Cassowary
