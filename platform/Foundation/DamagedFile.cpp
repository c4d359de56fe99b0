/*
 * Renames a damaged file to a name stamped with the current UTC time, then moves each existing
 * companion file to that name plus its suffix. A candidate counts as taken when it or any of its
 * companion names already exists, so neither the file nor a companion is renamed onto an existing
 * file.
 */
#include "Foundation/DamagedFile.h"

#include "Foundation/FileData.h"

#include <ctime>
#include <string>

namespace Foundation {

namespace fs = std::filesystem;

Result<fs::path> moveDamagedFileAside(const fs::path& file, std::initializer_list<std::string_view> companionSuffixes)
{
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);

    // A name that neither the file nor any of its companions has yet.
    auto taken = [&](const fs::path& candidate) {
        std::error_code error;
        if (fs::exists(candidate, error))
            return true;
        for (auto suffix : companionSuffixes) {
            if (fs::exists(candidate.string() + std::string(suffix), error))
                return true;
        }
        return false;
    };
    fs::path kept = file.string() + ".damaged-" + stamp;
    // The first clash appends -2 to the stamped name, then -3 and so on, until neither the file
    // nor any companion name is in use.
    for (int n = 2; taken(kept); ++n)
        kept = file.string() + ".damaged-" + stamp + "-" + std::to_string(n);

    std::error_code error;
    fs::rename(file, kept, error);
    if (error) {
        auto failure = Error::make(CocoaErrorDomain, 512, "The file " + file.string() + " could not be moved aside: " + error.message() + ".");
        failure.userInfo["NSFilePath"] = file.string();
        return failure;
    }
    // Reached only after the main file has moved, so a failed main rename leaves every file where
    // it was.
    for (auto suffix : companionSuffixes) {
        fs::path companion = file.string() + std::string(suffix);
        if (fs::exists(companion, error))
            fs::rename(companion, kept.string() + std::string(suffix), error);
    }
    return kept;
}

} // namespace Foundation
