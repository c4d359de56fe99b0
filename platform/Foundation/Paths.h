// Where the app's files live: the XDG base directories, all under one root
// that tests override with QUILLSCOPE_HOME.
//
// With QUILLSCOPE_HOME set, everything goes below it: config/, data/,
// data/Documents/, cache/, tmp/. Otherwise $XDG_CONFIG_HOME/quillscope,
// $XDG_DATA_HOME/quillscope, ... with the usual fall-backs under $HOME.
// Directories are created on first use.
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
