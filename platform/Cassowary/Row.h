// Cassowary::Row: one row of the solver's tableau, `constant + Σ coefficient·symbol`.
//
// Internal to the solver. Cells are kept sorted by symbol so that two rows
// merge in one linear pass; a cell whose coefficient falls to (near) zero is
// dropped. The merge reports each symbol that enters or leaves the row, so
// that the solver can keep its column index (which rows hold a symbol) exact.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace Cassowary {

using Symbol = std::uint32_t;

inline constexpr double nearZeroTolerance = 1.0e-8;
inline bool nearZero(double value) { return std::fabs(value) < nearZeroTolerance; }

// Packed to 12 bytes: long rows are most of a large solver's memory.
struct __attribute__((packed, aligned(4))) Cell {
    Symbol symbol;
    double coefficient;
};

class Row {
public:
    explicit Row(double constant = 0) : m_constant(constant) { }

    double constant() const { return m_constant; }
    void addToConstant(double value) { m_constant += value; }
    const std::vector<Cell>& cells() const { return m_cells; }
    bool isConstant() const { return m_cells.empty(); }

    double coefficientFor(Symbol) const;
    // Adds `coefficient` to the symbol's cell; answers +1 when the symbol
    // entered the row, -1 when it left, 0 otherwise.
    int add(Symbol, double coefficient);
    // Removes the symbol's cell, answering its coefficient (0 when absent).
    double remove(Symbol);
    // this += other · factor; `changed(symbol, entered)` hears of each symbol
    // that entered or left this row.
    template<typename Changed>
    void addRow(const Row& other, double factor, std::vector<Cell>& scratch, Changed&& changed);
    void negate();
    // Solves `0 = this` for `symbol` (which must be in the row): the row
    // becomes `symbol = ...` without the symbol's own cell.
    void solveFor(Symbol);

private:
    std::vector<Cell>::iterator find(Symbol);
    std::vector<Cell>::const_iterator find(Symbol) const;

    std::vector<Cell> m_cells;
    double m_constant;
};

template<typename Changed>
void Row::addRow(const Row& other, double factor, std::vector<Cell>& scratch, Changed&& changed)
{
    m_constant += other.m_constant * factor;
    if (other.m_cells.empty())
        return;
    if (other.m_cells.size() * 8 < m_cells.size()) {
        // A few cells into a long row: insert them in place rather than copy the row.
        for (auto& cell : other.m_cells) {
            if (int change = add(cell.symbol, cell.coefficient * factor))
                changed(cell.symbol, change > 0);
        }
        return;
    }
    scratch.clear();
    // A little room left over: a cell or two is often added right after a merge.
    scratch.reserve(m_cells.size() + other.m_cells.size() + 2);
    auto mine = m_cells.begin(), mineEnd = m_cells.end();
    auto theirs = other.m_cells.begin(), theirsEnd = other.m_cells.end();
    while (mine != mineEnd || theirs != theirsEnd) {
        if (theirs == theirsEnd || (mine != mineEnd && mine->symbol < theirs->symbol)) {
            scratch.push_back(*mine++);
        } else if (mine == mineEnd || theirs->symbol < mine->symbol) {
            double coefficient = theirs->coefficient * factor;
            if (!nearZero(coefficient)) {
                scratch.push_back(Cell { theirs->symbol, coefficient });
                changed(theirs->symbol, true);
            }
            ++theirs;
        } else {
            double coefficient = mine->coefficient + theirs->coefficient * factor;
            if (nearZero(coefficient))
                changed(mine->symbol, false);
            else
                scratch.push_back(Cell { mine->symbol, coefficient });
            ++mine;
            ++theirs;
        }
    }
    m_cells.swap(scratch);
}

} // namespace Cassowary
