#include "Foundation/AtomicFileWriter.h"

#include "Foundation/FileData.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Foundation {

namespace {

// How much written data may wait in the page cache before it is handed to the disk.
constexpr std::uint64_t writeBehindBytes = 8u << 20;

} // namespace

Result<std::shared_ptr<AtomicFileWriter>> AtomicFileWriter::open(const std::filesystem::path& destination)
{
    std::string temporary = destination.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return AtomicFileWriter(destination, {}, -1).failure("create", error);
    }
    ::fchmod(fd, 0600);
    return std::shared_ptr<AtomicFileWriter>(new AtomicFileWriter(destination, std::move(temporary), fd));
}

AtomicFileWriter::AtomicFileWriter(std::filesystem::path destination, std::string temporary, int fd)
    : m_destination(std::move(destination))
    , m_temporary(std::move(temporary))
    , m_fd(fd)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

void AtomicFileWriter::discard()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temporary.c_str());
}

Error AtomicFileWriter::failure(const char* step, int error) const
{
    auto result = Error::make(CocoaErrorDomain, 512,
                              "The file “" + m_destination.filename().string() + "” couldn’t be saved (" + step + ": " + std::strerror(error) + ").");
    result.userInfo["NSFilePath"] = m_destination.string();
    return result;
}

VoidResult AtomicFileWriter::append(std::string_view bytes)
{
    if (m_fd < 0)
        return failure("write", EBADF);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            auto error = failure("write", n < 0 ? errno : ENOSPC);
            discard();
            return error;
        }
        written += std::size_t(n);
    }
    m_written += written;
    // Start writing back what has piled up, without waiting for it, so that
    // commit() has little left to flush.
    if (m_written - m_handedToDisk >= writeBehindBytes) {
        ::sync_file_range(m_fd, off64_t(m_handedToDisk), off64_t(m_written - m_handedToDisk), SYNC_FILE_RANGE_WRITE);
        m_handedToDisk = m_written;
    }
    return Nothing {};
}

VoidResult AtomicFileWriter::commit()
{
    if (m_fd < 0)
        return failure("flush", EBADF);
    if (::fsync(m_fd) != 0) {
        auto error = failure("flush", errno);
        discard();
        return error;
    }
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        auto error = failure("flush", errno);
        ::unlink(m_temporary.c_str());
        return error;
    }
    if (::rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
        auto error = failure("rename", errno);
        ::unlink(m_temporary.c_str());
        return error;
    }
    return Nothing {};
}

} // namespace Foundation
