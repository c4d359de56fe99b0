// Where the app's files live: the XDG base directories, all under one root
// that tests override with QUILLSCOPE_HOME.
//
// With QUILLSCOPE_HOME set, everything goes below it: config/, data/,
// data/Documents/, cache/, tmp/. Otherwise $XDG_CONFIG_HOME/quillscope,
// $XDG_DATA_HOME/quillscope, ... with the usual fall-backs under $HOME.
// Directories are created on first use.
//
// The temporary directory is the app's own, as on the platform: a folder
// only this user may enter (0700), "quillscope-<uid>" in $TMPDIR (or /tmp),
// never the shared folder itself, so no other user can read, replace or
// plant a file there. When that name is taken by something else, a fresh
// private folder beside it serves for the life of the process.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace Foundation::Paths {

std::filesystem::path configDirectory();
std::filesystem::path dataDirectory();
std::filesystem::path documentsDirectory();
std::filesystem::path cacheDirectory();
std::filesystem::path temporaryDirectory();
// The folder shared by an app group (the platform's security application
// group container): data/AppGroups/<identifier>. nullopt for an identifier
// that cannot name one folder there (empty, ".", "..", or with "/" or NUL).
std::optional<std::filesystem::path> appGroupContainer(std::string_view identifier);

} // namespace Foundation::Paths
