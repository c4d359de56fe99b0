#include "Foundation/AtomicFileWriter.h"

#include "Foundation/FileData.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Foundation {

namespace {

// How much written data may wait in the page cache before it is handed to the disk.
constexpr std::uint64_t writeBehindBytes = 8u << 20;

constexpr std::string_view temporarySuffix = ".tmp-XXXXXX";

// The longest file name the folder takes.
std::size_t longestName(const std::filesystem::path& folder)
{
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? std::size_t(longest) : 255;
}

// "<name>.tmp-XXXXXX", the name cut (at a character's start) so that the
// whole fits the folder's limit whatever the length of the name.
std::string temporaryName(const std::filesystem::path& destination)
{
    std::string name = destination.filename().string();
    std::size_t longest = longestName(destination.parent_path());
    std::size_t room = longest > temporarySuffix.size() ? longest - temporarySuffix.size() : 0;
    if (name.size() > room) {
        name.resize(room);
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back(); // a continuation byte: the character started earlier
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back(); // the lead byte of the character that was cut
    }
    return (destination.parent_path() / (name + std::string(temporarySuffix))).string();
}

// Whether a file name is one of ours: anything, then ".tmp-" and six letters or digits.
bool isTemporaryName(const std::string& name)
{
    constexpr std::size_t tail = temporarySuffix.size();
    if (name.size() < tail || name.compare(name.size() - tail, 5, ".tmp-") != 0)
        return false;
    return std::all_of(name.end() - 6, name.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace

Result<std::shared_ptr<AtomicFileWriter>> AtomicFileWriter::open(const std::filesystem::path& destination)
{
    for (;;) {
        std::string temporary = temporaryName(destination);
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            int error = errno;
            return AtomicFileWriter(destination, {}, -1).failure("create", error);
        }
        // Held while the file is written, so that removeLeftovers() tells it
        // from one whose writer died. One that a cleaner took between its
        // making and the lock is gone: make another.
        struct stat status {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &status) == 0 && status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, 0600);
        return std::shared_ptr<AtomicFileWriter>(new AtomicFileWriter(destination, std::move(temporary), fd));
    }
}

std::size_t AtomicFileWriter::removeLeftovers(const std::filesystem::path& folder)
{
    std::size_t removed = 0;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error)) {
        auto name = entry.path().filename().string();
        if (!isTemporaryName(name) || !entry.is_regular_file(error) || entry.is_symlink(error))
            continue;
        int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A writer at work holds the lock; a file nobody holds was left behind.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry.path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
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
    // Renamed while the lock is still held: an unlocked temporary file is a
    // leftover to removeLeftovers(), even for the moment before its rename.
    if (::rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
        auto error = failure("rename", errno);
        discard();
        return error;
    }
    // The bytes are on disk already (fsync above), so closing can lose nothing.
    ::close(std::exchange(m_fd, -1));
    return Nothing {};
}

} // namespace Foundation
