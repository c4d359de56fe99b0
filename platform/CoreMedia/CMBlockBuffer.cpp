/*
 * Creates block buffers and releases their memory. Creation checks every argument before it
 * allocates or adopts memory, then records the block and who frees it. The destructor acts on that
 * record.
 */
#include "CoreMedia/CMBlockBuffer.h"

#include <cstdlib>

namespace CoreMedia {

OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocator, void* memoryBlock, std::size_t blockLength, CFAllocator blockAllocator,
    const CMBlockBufferCustomBlockSource* customBlockSource, std::size_t offsetToData, std::size_t dataLength, std::uint32_t flags,
    std::shared_ptr<CMBlockBuffer>& blockBufferOut)
{
    // Cleared first, so every failing return leaves the out-parameter empty.
    blockBufferOut.reset();
    if (blockLength == 0 || dataLength == 0)
        return kCMBlockBufferBadLengthParameterErr;
    // Compares against the room left after the offset, so no sum can overflow: block 100, offset
    // 90 and data 20 fail because 20 > 10.
    if (offsetToData > blockLength || dataLength > blockLength - offsetToData)
        return kCMBlockBufferBadOffsetParameterErr;
    if (flags != 0)
        return kCMBlockBufferBadCustomBlockSourceErr;
    if (customBlockSource && customBlockSource->version != 0)
        return kCMBlockBufferBadCustomBlockSourceErr;

    auto buffer = std::shared_ptr<CMBlockBuffer>(new CMBlockBuffer);
    // With no caller memory, a source without an allocate function fails, and so does the null
    // allocator with no source. The dropped buffer holds a null block, which std::free ignores.
    if (!memoryBlock) {
        if (customBlockSource && customBlockSource->AllocateBlock)
            memoryBlock = customBlockSource->AllocateBlock(customBlockSource->refCon, blockLength);
        else if (!customBlockSource && blockAllocator == CFAllocator::Default)
            memoryBlock = std::malloc(blockLength);
        if (!memoryBlock)
            return kCMBlockBufferBlockAllocationFailedErr;
    }
    buffer->m_block = memoryBlock;
    buffer->m_blockLength = blockLength;
    buffer->m_offset = offsetToData;
    buffer->m_dataLength = dataLength;
    buffer->m_blockAllocator = blockAllocator;
    if (customBlockSource)
        buffer->m_source = *customBlockSource;
    blockBufferOut = std::move(buffer);
    return noErr;
}

CMBlockBuffer::~CMBlockBuffer()
{
    // A custom source takes precedence over the block allocator, and a source with no free
    // function frees nothing.
    if (m_source) {
        if (m_source->FreeBlock)
            m_source->FreeBlock(m_source->refCon, m_block, m_blockLength);
    } else if (m_blockAllocator == CFAllocator::Default) {
        std::free(m_block);
    }
}

} // namespace CoreMedia
