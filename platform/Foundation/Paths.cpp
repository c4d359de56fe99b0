#include "Foundation/Paths.h"

#include <cstdlib>
#include <optional>

namespace Foundation::Paths {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> overrideRoot()
{
    if (const char* root = std::getenv("QUILLSCOPE_HOME"); root && *root)
        return fs::path(root);
    return std::nullopt;
}

fs::path xdg(const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv(variable); value && *value && fs::path(value).is_absolute())
        return fs::path(value) / "quillscope";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / fallbackBelowHome / "quillscope";
}

fs::path ensured(fs::path path)
{
    std::error_code ignored;
    fs::create_directories(path, ignored);
    return path;
}

} // namespace

fs::path configDirectory()
{
    if (auto root = overrideRoot())
        return ensured(*root / "config");
    return ensured(xdg("XDG_CONFIG_HOME", ".config"));
}

fs::path dataDirectory()
{
    if (auto root = overrideRoot())
        return ensured(*root / "data");
    return ensured(xdg("XDG_DATA_HOME", ".local/share"));
}

fs::path documentsDirectory()
{
    return ensured(dataDirectory() / "Documents");
}

fs::path cacheDirectory()
{
    if (auto root = overrideRoot())
        return ensured(*root / "cache");
    return ensured(xdg("XDG_CACHE_HOME", ".cache"));
}

fs::path temporaryDirectory()
{
    if (auto root = overrideRoot())
        return ensured(*root / "tmp");
    const char* tmp = std::getenv("TMPDIR");
    return ensured(fs::path(tmp && *tmp ? tmp : "/tmp"));
}

std::optional<fs::path> appGroupContainer(std::string_view identifier)
{
    if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return ensured(dataDirectory() / "AppGroups" / fs::path(identifier));
}

} // namespace Foundation::Paths
