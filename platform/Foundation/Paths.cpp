#include "Foundation/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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

// A folder only this user can enter: made 0700, or, when it is there
// already, a real folder of this user's (its mode narrowed to 0700). A name
// taken by anything else (another user's folder, a link, a file) is not used:
// the process makes a fresh folder of its own beside it instead, once.
fs::path privateFolder(const fs::path& path)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    ::mkdir(path.c_str(), 0700);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()) {
        if ((status.st_mode & 0077) != 0)
            ::chmod(path.c_str(), 0700);
        return path;
    }
    static std::mutex lock;
    static std::map<fs::path, fs::path> replacements;
    std::lock_guard guard(lock);
    if (auto found = replacements.find(path); found != replacements.end())
        return found->second;
    std::string pattern = path.string() + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return path; // nothing better: the caller's own file operations then fail or succeed on their own terms
    return replacements[path] = fs::path(pattern);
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
        return privateFolder(*root / "tmp");
    const char* tmp = std::getenv("TMPDIR");
    return privateFolder(fs::path(tmp && *tmp ? tmp : "/tmp") / ("quillscope-" + std::to_string(::geteuid())));
}

std::optional<fs::path> appGroupContainer(std::string_view identifier)
{
    if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return ensured(dataDirectory() / "AppGroups" / fs::path(identifier));
}

} // namespace Foundation::Paths
