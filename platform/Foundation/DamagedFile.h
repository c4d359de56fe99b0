// Keeping a file the app cannot read instead of losing it.
//
// When a file the app keeps (preferences, the activated remote configuration,
// the favourites store) turns out damaged, the app starts afresh without it,
// as a desktop browser does with a damaged bookmarks file: the file is renamed
// beside itself as "<name>.damaged-<UTC time>" (with "-2", "-3", ... when that
// name is taken), never deleted, so its owner can still look into it.
// Companion files (an SQLite store's "-wal" and "-shm") move with it under the
// same new name. The caller says so on standard error, naming both paths.
//
// Any thread; no state.
#pragma once

#include "Foundation/Error.h"

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace Foundation {

// The path the damaged file now has, or the error that kept it in place.
Result<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file,
                                                   std::initializer_list<std::string_view> companionSuffixes = {});

} // namespace Foundation
