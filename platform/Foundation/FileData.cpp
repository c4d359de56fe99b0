/*
 * Reads a whole file into memory and writes bytes through AtomicFileWriter, mapping failures to
 * NSCocoaErrorDomain errors that carry the path under NSFilePath.
 */
#include "Foundation/FileData.h"

#include "Foundation/AtomicFileWriter.h"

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
        // A missing file (ENOENT) gets code 260 and any other open failure gets 256; the message
        // adds the system's reason.
        return fileError(error == ENOENT ? 260 : 256, path,
                         "The file “" + path.filename().string() + "” couldn’t be opened: " + std::strerror(error) + ".");
    }
    Data data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Only a stream error (bad) fails here; reaching end of file is the normal way the copy stops.
    if (stream.bad())
        return fileError(256, path, "The file “" + path.filename().string() + "” couldn’t be read.");
    return data;
}

VoidResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code ignored;
    // Errors from creating the parent directories are ignored; only opening, appending and
    // committing report failures.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    auto writer = AtomicFileWriter::open(path);
    if (!writer)
        return writer.error();
    if (auto appended = writer.value()->append(bytes); !appended)
        return appended;
    return writer.value()->commit();
}

} // namespace Foundation
