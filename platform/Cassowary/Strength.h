// Cassowary strengths: how much the solver cares about a constraint.
//
// `required` constraints must hold; adding one that cannot is refused. The
// others are optional, and strengths are strictly ordered: the solver first
// minimises the summed errors of the strongest optional constraints, then,
// without giving any of that up, those of the next strength, and so on. So no
// number of weaker constraints outweighs a stronger one; constraints of equal
// strength share a level and their errors add up. A strength is only ever
// compared, never multiplied: any positive number below `required` will do.
#pragma once

#include <algorithm>

namespace Cassowary::Strength {

// A strength from three levels, each ranked above any amount of the next
// (each clamped to 0...1000), times a weight that ranks strengths within a level.
constexpr double create(double strong, double medium, double weak, double weight = 1)
{
    return std::clamp(strong * weight, 0.0, 1000.0) * 1'000'000 + std::clamp(medium * weight, 0.0, 1000.0) * 1000
        + std::clamp(weak * weight, 0.0, 1000.0);
}

inline constexpr double required = create(1000, 1000, 1000);
inline constexpr double strong = create(1, 0, 0);
inline constexpr double medium = create(0, 1, 0);
inline constexpr double weak = create(0, 0, 1);

// Any strength, kept within 0...required.
constexpr double clip(double strength) { return std::clamp(strength, 0.0, required); }

} // namespace Cassowary::Strength
