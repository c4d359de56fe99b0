// HTTPBodyStream: a request body sent in pieces, from memory and from files,
// so that uploading a large file never holds the file in memory
// (URLRequest::httpBodyStream).
//
// The stream describes the body; it holds no open file. Each load reads it
// through a Reader of its own, so a request can be copied, sent again, or
// re-sent after a redirect. A file is measured when it is appended, and the
// body's length is fixed from then on: a file whose length differs when it
// is read fails the load (NSURLErrorRequestBodyStreamExhausted) instead of
// sending a body other than the one announced.
//
// Built on one thread, then immutable: readers on any thread.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

namespace Foundation {

class HTTPBodyStream {
public:
    void append(Data bytes);
    // Fails (NSCocoaErrorDomain, naming the file) when it is not a regular
    // file that can be opened for reading; the stream is then unchanged.
    VoidResult appendFile(const std::filesystem::path&);

    std::uint64_t length() const { return m_length; }

    // One pass over the body, from the start.
    class Reader {
    public:
        explicit Reader(std::shared_ptr<const HTTPBodyStream>);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // Fills up to `capacity` bytes; 0 at the end of the body.
        Result<std::size_t> read(char* buffer, std::size_t capacity);
        // Back to the start (a redirect that sends the body again).
        void rewind();

    private:
        Error exhausted(const std::string& why) const;
        void closeFile();

        std::shared_ptr<const HTTPBodyStream> m_stream;
        std::size_t m_piece { 0 };
        std::uint64_t m_offset { 0 }; // within the current piece
        int m_fd { -1 };
    };

private:
    struct FilePiece {
        std::filesystem::path path;
        std::uint64_t length;
    };
    using Piece = std::variant<Data, FilePiece>;

    std::vector<Piece> m_pieces;
    std::uint64_t m_length { 0 };
};

} // namespace Foundation
