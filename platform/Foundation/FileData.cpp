#include "Foundation/FileData.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Foundation {

namespace {

Error fileError(long code, const std::filesystem::path& path, const std::string& what)
{
    auto error = Error::make(CocoaErrorDomain, code, what);
    error.userInfo["NSFilePath"] = path.string();
    return error;
}

} // namespace

Result<Data> readFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        int error = errno;
        return fileError(error == ENOENT ? 260 : 256, path,
                         "The file “" + path.filename().string() + "” couldn’t be opened: " + std::strerror(error) + ".");
    }
    Data data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        return fileError(256, path, "The file “" + path.filename().string() + "” couldn’t be read.");
    return data;
}

VoidResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    std::string temporary = path.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    auto failed = [&](const char* step) {
        int error = errno;
        return fileError(512, path, "The file “" + path.filename().string() + "” couldn’t be saved (" + step + ": " + std::strerror(error) + ").");
    };
    if (fd < 0)
        return failed("create");
    ::fchmod(fd, 0600);
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            auto error = failed("write");
            ::close(fd);
            ::unlink(temporary.c_str());
            return error;
        }
        written += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        auto error = failed("flush");
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto error = failed("rename");
        ::unlink(temporary.c_str());
        return error;
    }
    return Nothing {};
}

} // namespace Foundation
