/*
 * Keeps a byte block with a read mark and a write mark, and turns integers into little-endian
 * bytes and back. Writes first secure room through AllocateBuffer and then store relative to the
 * write mark; reads are cut off at it. Operations that swap the block allocate the new one before
 * ReplaceBlock drops the old, so a failed allocation leaves block and marks unchanged. Pointers
 * into the block go stale with such a swap.
 */
#include "image/streams_my_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "image/streams_my_file.h"
#include "image/streams_posix.h"

namespace {

std::unique_ptr<uint8_t[]> NewBlock(int64_t size)
{
    // Tested before the conversion to size_t, which would turn a negative size into a huge one.
    if (size < 0 || uint64_t(size) > uint64_t(std::numeric_limits<ptrdiff_t>::max()))
        throw std::bad_alloc();
    return std::unique_ptr<uint8_t[]>(new uint8_t[size_t(size)]());
}

}  // namespace

TMyMemory::TMyMemory(int64_t inc)
    : m_inc(std::max<int64_t>(inc, 0))
{
    m_buffer = NewBlock(m_inc);
    m_allocated = m_inc;
}

void TMyMemory::ReplaceBlock(std::unique_ptr<uint8_t[]> block, int64_t allocated)
{
    m_buffer = std::move(block);
    m_allocated = allocated;
}

void TMyMemory::AllocateBuffer(int64_t size)
{
    if (size <= 0 || m_allocated - m_writed >= size)
        return;
    // The step is added to the whole block, not to the shortfall: with 100 bytes allocated, 90
    // written and a step of 64, a request for 20 gives a block of 164.
    const int64_t grow = std::max(size, m_inc);
    if (grow > std::numeric_limits<int64_t>::max() - m_allocated)
        throw std::bad_alloc();
    std::unique_ptr<uint8_t[]> block = NewBlock(m_allocated + grow);
    // Only written bytes are carried over; whatever lay past the write mark becomes zero.
    if (m_writed > 0)
        std::memcpy(block.get(), m_buffer.get(), size_t(m_writed));
    ReplaceBlock(std::move(block), m_allocated + grow);
}

// The read mark never leaves the written bytes, so moving it needs no room in the block.
void TMyMemory::Seek(int64_t index)
{
    SetPosition(index >= 0 ? (index > m_writed - m_position ? m_writed : m_position + index)
                           : (-index > m_position ? 0 : m_position + index));
}

void TMyMemory::SetPosition(int64_t pos)
{
    m_position = std::clamp<int64_t>(pos, 0, m_writed);
}

void TMyMemory::WritedSeek(int64_t index)
{
    SetWrited(index >= 0 ? (index > m_allocated - m_writed ? m_allocated : m_writed + index)
                         : (-index > m_writed ? 0 : m_writed + index));
}

void TMyMemory::SetWrited(int64_t pos)
{
    m_writed = std::clamp<int64_t>(pos, 0, m_allocated);
    // A write mark that moves back takes the read mark with it, which keeps the read mark within
    // the data.
    m_position = std::min(m_position, m_writed);
}

void TMyMemory::SetStreamSize(int64_t size)
{
    size = std::max<int64_t>(size, 0);
    ReplaceBlock(NewBlock(size), size);
    m_position = 0;
    m_writed = size;
}

void TMyMemory::WriteValue(uint32_t value, int width, int64_t index)
{
    AllocateBuffer(width);
    // The target range is tested without forming it first: index comes from the caller and may
    // be anything.
    if (index < -m_writed || index > m_allocated - m_writed - width)
        return;
    uint8_t* p = m_buffer.get() + m_writed + index;
    for (int i = 0; i < width; ++i)
        p[i] = uint8_t(value >> (8 * i));
    if (index == 0)
        m_writed += width;
}

void TMyMemory::WriteFromBuffer(const void* buf, int64_t size)
{
    if (size <= 0)
        return;
    // This may free the old block, so buf must not point into it.
    AllocateBuffer(size);
    std::memcpy(m_buffer.get() + m_writed, buf, size_t(size));
    m_writed += size;
}

uint32_t TMyMemory::ReadValue(int width, int64_t index)
{
    uint32_t value = 0;
    if (index >= -m_position && index <= m_writed - m_position) {
        const int64_t at = m_position + index;
        // Missing bytes stay 0: with the read mark at 4, 6 bytes written and a width of 4, two
        // bytes are read and the mark stops at 6.
        const int64_t avail = std::min<int64_t>(width, m_writed - at);
        for (int64_t i = 0; i < avail; ++i)
            value |= uint32_t(m_buffer[size_t(at + i)]) << (8 * i);
    }
    if (index == 0)
        m_position = std::min<int64_t>(m_position + width, m_writed);
    return value;
}

bool TMyMemory::ReadToBuffer(void* buf, int64_t size)
{
    if (size < 0 || ReadRemain() < size)
        return false;
    if (size > 0)
        std::memcpy(buf, m_buffer.get() + m_position, size_t(size));
    m_position += size;
    return true;
}

bool TMyMemory::LoadFromFile(const std::string& filename)
{
    const int fd = PosixOpen(filename.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const int64_t size = PosixFileSize(fd);
    bool ok = false;
    if (size >= 0) {
        // Allocated before the old block goes, so a failure leaves the contents as they were.
        std::unique_ptr<uint8_t[]> block;
        try {
            block = NewBlock(size);
        } catch (...) {
            ::close(fd);
            // Nothing else owns the descriptor, so it is closed before the exception goes on to
            // the caller.
            throw;
        }
        // A file that shrinks after its size was taken gives a short read; the new block is then
        // dropped and the old contents stay.
        if (PosixReadAll(fd, block.get(), size) == size) {
            ReplaceBlock(std::move(block), size);
            m_position = 0;
            m_writed = size;
            ok = true;
        }
    }
    ::close(fd);
    return ok;
}

bool TMyMemory::SaveToFile(const std::string& filename) const
{
    TMyFile file;
    return file.OpenWrite(filename) && file.Write(m_buffer.get(), m_writed);
}

float TMyMemory::Progress() const
{
    // Also keeps the division below from dividing by zero.
    if (m_allocated == 0 || m_writed == 0)
        return 100.0f;
    return float(m_position) / float(m_writed) * 100.0f;
}
