#include "Foundation/Error.h"

#include <cstdio>
#include <cstdlib>

namespace Foundation {

std::string Error::localizedDescription() const
{
    if (auto it = userInfo.find(LocalizedDescriptionKey); it != userInfo.end())
        return it->second;
    return "The operation couldn’t be completed. (" + domain + " error " + std::to_string(code) + ".)";
}

void fatalError(std::string_view message, const char* file, int line)
{
    std::fprintf(stderr, "Fatal error: %.*s (%s:%d)\n", int(message.size()), message.data(), file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace Foundation
