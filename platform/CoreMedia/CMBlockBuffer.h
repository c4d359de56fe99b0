// CMBlockBuffer: a run of bytes that a sample buffer carries, over a memory
// block that it may own.
//
// A block buffer made over caller memory with a custom block source calls
// the source's free function exactly once, with the source's reference value,
// when the block buffer is destroyed; with the default allocator it frees the
// memory with std::free; with the null allocator and no source it frees
// nothing. When creation fails nothing is freed: the memory stays the
// caller's. Immutable once made; any thread may read it.
#pragma once

#include "CoreMedia/CMBase.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace CoreMedia {

constexpr OSStatus kCMBlockBufferStructureAllocationFailedErr = -12700;
constexpr OSStatus kCMBlockBufferBlockAllocationFailedErr = -12701;
constexpr OSStatus kCMBlockBufferBadCustomBlockSourceErr = -12702;
constexpr OSStatus kCMBlockBufferBadOffsetParameterErr = -12703;
constexpr OSStatus kCMBlockBufferBadLengthParameterErr = -12704;

struct CMBlockBufferCustomBlockSource {
    std::uint32_t version { 0 };
    void* (*AllocateBlock)(void* refCon, std::size_t sizeInBytes) { nullptr };
    void (*FreeBlock)(void* refCon, void* doomedMemoryBlock, std::size_t sizeInBytes) { nullptr };
    void* refCon { nullptr };
};

class CMBlockBuffer {
public:
    ~CMBlockBuffer();
    CMBlockBuffer(const CMBlockBuffer&) = delete;
    CMBlockBuffer& operator=(const CMBlockBuffer&) = delete;

    std::size_t dataLength() const { return m_dataLength; }
    // The bytes from offsetToData on.
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(m_block) + m_offset; }

private:
    friend OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocator, void*, std::size_t, CFAllocator,
        const CMBlockBufferCustomBlockSource*, std::size_t, std::size_t, std::uint32_t, std::shared_ptr<CMBlockBuffer>&);
    CMBlockBuffer() = default;

    void* m_block { nullptr };
    std::size_t m_blockLength { 0 };
    std::size_t m_offset { 0 };
    std::size_t m_dataLength { 0 };
    CFAllocator m_blockAllocator { CFAllocator::Default };
    std::optional<CMBlockBufferCustomBlockSource> m_source;
};

// Makes a block buffer over `memoryBlock` (or over a new block of
// `blockLength` bytes when it is null, from the source's allocate function or
// the default allocator). The data is `dataLength` bytes from `offsetToData`.
// The structure allocator is accepted for shape only. flags must be 0.
OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocator structureAllocator, void* memoryBlock, std::size_t blockLength,
    CFAllocator blockAllocator, const CMBlockBufferCustomBlockSource* customBlockSource, std::size_t offsetToData,
    std::size_t dataLength, std::uint32_t flags, std::shared_ptr<CMBlockBuffer>& blockBufferOut);

} // namespace CoreMedia
