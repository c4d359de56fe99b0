// Cassowary strengths: how much the solver cares about a constraint.
//
// `required` constraints must hold; adding one that cannot is refused. The
// others are optional: the solver minimises the sum of their errors weighted
// by strength, so with the preset levels, any error of a stronger constraint
// outweighs a thousandfold error of a weaker one (they are broken in order).
#pragma once

#include <algorithm>

namespace Cassowary::Strength {

// A strength from three levels, each worth a thousand of the next (each
// clamped to 0...1000), times a weight.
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
