// Programmer-error checks that stay on in release builds.
//
// A failed check prints its message to standard error and aborts; death tests
// match the message. Recoverable failures never go through here: they return a
// Result (see Error.h).
#pragma once

#include <string_view>

namespace Foundation {

[[noreturn]] void fatalError(std::string_view message, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());

} // namespace Foundation

#define QS_CHECK(condition, message)                                                         \
    do {                                                                                     \
        if (!(condition)) [[unlikely]]                                                       \
            ::Foundation::fatalError(message);                                               \
    } while (0)
