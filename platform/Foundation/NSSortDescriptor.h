// NSSortDescriptor: the order of a list of objects by one key's values.
// Texts compare byte for byte, numbers by value; an absent value sorts first.
// A plain value; any thread.
#pragma once

#include <string>

namespace Foundation {

struct NSSortDescriptor {
    std::string key;
    bool ascending = true;
};

} // namespace Foundation
