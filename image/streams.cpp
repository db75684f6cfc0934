/*
 * Byte streams over memory and over POSIX file descriptors, sharing one contract: reads and writes
 * move a common position and return the bytes transferred, while Seek returns the new position or
 * -1. The base class builds size, remaining-byte and all-or-nothing helpers from those primitives.
 * The memory streams share a pointer, size and position; one grows its own block, the other stays
 * within a caller's buffer. The file stream leaves its position to the kernel and closes its
 * descriptor on destruction.
 */
#include "image/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "image/streams_posix.h"

int64_t TStream::Size()
{
    // Measuring by seeking moves the position, so it is saved first and put back afterwards.
    const int64_t pos = Position();
    const int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

int64_t TStream::BytesLeft()
{
    const int64_t pos = Position();
    const int64_t size = Size();
    // A position past the end, or a failed one below zero, counts as nothing left.
    return pos >= 0 && size > pos ? size - pos : 0;
}

bool TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A short read gives false, yet the bytes it did get are already consumed.
    return count <= 0 || Read(buffer, count) == count;
}

bool TStream::WriteBuffer(const void* buffer, int64_t count)
{
    return count <= 0 || Write(buffer, count) == count;
}

// ---------------------------------------------------------------------------------------------

void TCustomMemoryStream::SetPointer(void* memory, int64_t size)
{
    m_memory = static_cast<uint8_t*>(memory);
    m_size = size;
}

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || m_position >= m_size)
        return 0;
    // With size 10 and position 8, a request for 5 copies 2 bytes and leaves the position at 10.
    const int64_t n = std::min(count, m_size - m_position);
    std::memcpy(buffer, m_memory + m_position, size_t(n));
    m_position += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? m_position : m_size);
    // Rejects a target below zero or past the int64 range before adding; a target beyond the end
    // is allowed.
    if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base)
        return -1;
    m_position = base + offset;
    return m_position;
}

// ---------------------------------------------------------------------------------------------

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || count > std::numeric_limits<int64_t>::max() - m_position)
        return 0;
    const int64_t end = m_position + count;
    // Growing from a position beyond the old end leaves the gap zero-filled, since SetSize zeroes
    // new bytes.
    if (end > m_size)
        SetSize(end);
    std::memcpy(m_memory + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

bool TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        return false;
    if (uint64_t(size) > m_block.max_size())
        throw std::bad_alloc();
    m_block.resize(size_t(size));  // new bytes are zero; std::bad_alloc when memory is short
    // The resize may move the block, so the shared pointer must be refreshed with the size; the
    // position stays, even past a shrunken end.
    SetPointer(m_block.data(), size);
    return true;
}

// ---------------------------------------------------------------------------------------------

CFixedMemStream::CFixedMemStream(void* ptr, int64_t len)
{
    SetPointer(ptr, ptr != nullptr && len > 0 ? len : 0);
}

// The pointer loses its const only to sit in the shared field; Write refuses to use it.
CFixedMemStream::CFixedMemStream(const void* ptr, int64_t len)
    : CFixedMemStream(const_cast<void*>(ptr), len)
{
    m_readOnly = true;
}

int64_t CFixedMemStream::Write(const void* buffer, int64_t count)
{
    if (m_readOnly || count <= 0 || m_position >= m_size)
        return 0;
    const int64_t n = std::min(count, m_size - m_position);
    std::memcpy(m_memory + m_position, buffer, size_t(n));
    m_position += n;
    return n;
}

bool CFixedMemStream::SetSize(int64_t size)
{
    // The buffer cannot be resized, so only its present size succeeds.
    return size == m_size;
}

void* CFixedMemStream::Detach()
{
    // Hands the pointer back and empties the stream, so later reads and writes transfer nothing.
    void* block = m_memory;
    SetPointer(nullptr, 0);
    m_position = 0;
    return block;
}

// ---------------------------------------------------------------------------------------------

TFileStream::~TFileStream()
{
    ::close(m_fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    return count <= 0 ? 0 : PosixReadAll(m_fd, buffer, count);
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    return count <= 0 ? 0 : PosixWriteAll(m_fd, buffer, count);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
    const off_t pos = ::lseek(m_fd, off_t(offset), whence);
    return pos < 0 ? -1 : int64_t(pos);
}

bool TFileStream::SetSize(int64_t size)
{
    return size >= 0 && ::ftruncate(m_fd, off_t(size)) == 0;
}

int64_t TFileStream::Size()
{
    return PosixFileSize(m_fd);
}

std::unique_ptr<TFileStream> TryCreateFileStream(const std::string& path, TFileMode mode)
{
    int flags;
    // fmCreate outranks the access bits and truncates an existing file; without it, unmatched low
    // bits mean read-only.
    if (mode & fmCreate)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 0x3) == fmOpenWrite)
        flags = O_WRONLY;
    else if ((mode & 0x3) == fmOpenReadWrite)
        flags = O_RDWR;
    else
        flags = O_RDONLY;
    const int fd = PosixOpen(path.c_str(), flags);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<TFileStream>(new TFileStream(fd));
}

bool StreamWriteStrA(TStream& stream, const char* s)
{
    // The terminating zero is not written, and an empty string succeeds without a write.
    return stream.WriteBuffer(s, int64_t(std::strlen(s)));
}

int64_t FileSizeOf(const std::string& filename)
{
    const int fd = PosixOpen(filename.c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    const int64_t size = PosixFileSize(fd);
    ::close(fd);
    return size;
}
