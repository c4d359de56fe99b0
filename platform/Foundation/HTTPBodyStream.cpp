/*
 * Keeps a request body as a list of in-memory pieces and measured file pieces, and reads it back
 * through a Reader that walks the pieces in order with at most one file open at a time. appendFile
 * opens a file only to measure it; the Reader reopens it on reaching its piece and fails if the
 * length no longer matches.
 */
#include "Foundation/HTTPBodyStream.h"

#include "Foundation/FileData.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Foundation {

namespace {

Error fileError(const std::filesystem::path& path, const std::string& why)
{
    auto error = Error::make(CocoaErrorDomain, 256, "The file “" + path.filename().string() + "” couldn’t be sent: " + why + ".");
    error.userInfo["NSFilePath"] = path.string();
    return error;
}

// Opens a regular file for reading and gives its length.
Result<int> openRegularFile(const std::filesystem::path& path, std::uint64_t& length)
{
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileError(path, std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fileError(path, "it is not a regular file");
    }
    length = std::uint64_t(status.st_size);
    return fd;
}

} // namespace

void HTTPBodyStream::append(Data bytes)
{
    m_length += bytes.size();
    m_pieces.emplace_back(std::move(bytes));
}

VoidResult HTTPBodyStream::appendFile(const std::filesystem::path& path)
{
    std::uint64_t length = 0;
    auto fd = openRegularFile(path, length);
    if (!fd)
        return fd.error();
    ::close(fd.value());
    m_length += length;
    m_pieces.emplace_back(FilePiece { path, length });
    return Nothing {};
}

HTTPBodyStream::Reader::Reader(std::shared_ptr<const HTTPBodyStream> stream)
    : m_stream(std::move(stream))
{
}

HTTPBodyStream::Reader::~Reader()
{
    closeFile();
}

void HTTPBodyStream::Reader::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void HTTPBodyStream::Reader::rewind()
{
    closeFile();
    m_piece = 0;
    m_offset = 0;
}

Error HTTPBodyStream::Reader::exhausted(const std::string& why) const
{
    return fileError(std::get<FilePiece>(m_stream->m_pieces[m_piece]).path, why);
}

Result<std::size_t> HTTPBodyStream::Reader::read(char* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    // Walks the pieces until the buffer is full or the body ends. With capacity 10 and memory
    // pieces of 4 and 8 bytes, one call copies 4, then 6, and returns 10 with m_offset at 6 in the
    // second piece; the next call returns the last 2.
    while (filled < capacity && m_piece < m_stream->m_pieces.size()) {
        auto& piece = m_stream->m_pieces[m_piece];
        if (auto* bytes = std::get_if<Data>(&piece)) {
            auto count = std::min<std::uint64_t>(capacity - filled, bytes->size() - m_offset);
            std::memcpy(buffer + filled, bytes->data() + m_offset, count);
            filled += count;
            m_offset += count;
            if (m_offset < bytes->size())
                continue;
        } else {
            auto& file = std::get<FilePiece>(piece);
            // A file is opened only when the reader reaches its piece, and its current length is
            // compared with the one recorded by appendFile.
            if (m_fd < 0) {
                std::uint64_t length = 0;
                auto fd = openRegularFile(file.path, length);
                if (!fd)
                    return fd.error();
                m_fd = fd.value();
                // On this failure the descriptor stays in m_fd and is closed by rewind or the
                // destructor.
                if (length != file.length)
                    return exhausted("its length changed after the request was made");
            }
            if (m_offset < file.length) {
                auto wanted = std::min<std::uint64_t>(capacity - filled, file.length - m_offset);
                ssize_t count = ::read(m_fd, buffer + filled, wanted);
                // A read interrupted by a signal is retried without moving.
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0)
                    return exhausted(std::strerror(errno));
                // Zero bytes before the recorded length means the file got shorter after it was
                // measured.
                if (count == 0)
                    return exhausted("it ended before its length");
                filled += std::size_t(count);
                m_offset += std::uint64_t(count);
                continue;
            }
            // The file is done (an empty file gets here right after opening), so its descriptor is
            // closed before the next piece.
            closeFile();
        }
        ++m_piece;
        m_offset = 0;
    }
    return filled;
}

} // namespace Foundation
