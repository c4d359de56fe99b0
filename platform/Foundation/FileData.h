// Reading a whole file and writing one atomically.
//
// writeFileAtomically puts the bytes in a temporary file beside the
// destination, flushes it to disk and renames it over the destination, so a
// reader (or the next launch after a crash) sees the old file or the new one,
// never half of one. Errors are NSCocoaErrorDomain errors naming the path.
// Any thread.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <filesystem>
#include <string_view>

namespace Foundation {

inline constexpr const char* CocoaErrorDomain = "NSCocoaErrorDomain";

VoidResult writeFileAtomically(const std::filesystem::path&, std::string_view bytes);
Result<Data> readFile(const std::filesystem::path&);

} // namespace Foundation
