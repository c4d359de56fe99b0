// AtomicFileWriter: a file written piece by piece in a temporary file beside
// its destination and renamed over it only when complete.
//
// commit() flushes the file to disk and renames it into place, so a reader
// (or the next launch after a crash, a kill or a power cut) sees the old file
// or the whole new one, never part of one. A writer dropped without commit,
// or whose write failed, removes its temporary file; one killed with the
// process leaves only that temporary file ("<name>.tmp-XXXXXX", the name cut
// short when the whole would pass the folder's limit on names, so a file of
// any name can be written), never a file under the destination's name.
// A writer holds a lock on its temporary file while it lives, so that
// removeLeftovers() takes away the ones whose writer is gone, never one at
// work (in this process or another). Written pieces are handed to the disk as
// they go (every few megabytes), so committing a large file does not wait for
// all of it at the end. Errors are NSCocoaErrorDomain errors naming the
// destination. One thread at a time.
#pragma once

#include "Foundation/Error.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace Foundation {

class AtomicFileWriter {
public:
    // Makes the temporary file beside `destination` (its folder must exist).
    static Result<std::shared_ptr<AtomicFileWriter>> open(const std::filesystem::path& destination);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Removes the temporary files that writers which died left in `folder`;
    // answers how many went.
    static std::size_t removeLeftovers(const std::filesystem::path& folder);

    VoidResult append(std::string_view bytes);
    VoidResult commit();

    const std::filesystem::path& destination() const { return m_destination; }

private:
    AtomicFileWriter(std::filesystem::path destination, std::string temporary, int fd);
    Error failure(const char* step, int error) const;
    void discard();

    std::filesystem::path m_destination;
    std::string m_temporary;
    int m_fd { -1 };
    std::uint64_t m_written { 0 };
    std::uint64_t m_handedToDisk { 0 };
};

} // namespace Foundation
