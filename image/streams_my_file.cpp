/*
 * Opens a regular file for reading or for writing and moves raw blocks or little-endian integers
 * through its descriptor. The offset kept by the kernel is the only position, so transfers, Seek
 * and Position share it and no copy can drift from it. The typed calls go through ReadLittleEndian
 * and WriteLittleEndian, which drop the transfer count, while Read and Write turn that count into
 * success or failure.
 */
#include "image/streams_my_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "image/streams_posix.h"

bool TMyFile::OpenRead(const std::string& filename)
{
    Close();
    m_handle = PosixOpen(filename.c_str(), O_RDONLY);
    return m_handle >= 0;
}

bool TMyFile::OpenWrite(const std::string& filename)
{
    Close();
    m_handle = PosixOpen(filename.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    return m_handle >= 0;
}

void TMyFile::Close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    // Back to -1, so that a second Close or the destructor does not close a descriptor number that
    // may by then belong to another file.
    m_handle = -1;
}

bool TMyFile::Read(void* buffer, int64_t size)
{
    if (size < 0 || m_handle < 0)
        return false;
    return PosixReadAll(m_handle, buffer, size) == size;
}

bool TMyFile::Write(const void* buffer, int64_t size)
{
    if (size < 0 || m_handle < 0)
        return false;
    return PosixWriteAll(m_handle, buffer, size) == size;
}

uint32_t TMyFile::ReadLittleEndian(int width)
{
    // Zeros stand in for bytes that do not arrive: ReadDWORD with only 34 12 left in the file
    // gives 0x00001234.
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (m_handle >= 0)
        PosixReadAll(m_handle, bytes, width);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void TMyFile::WriteLittleEndian(uint32_t value, int width)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    if (m_handle >= 0)
        PosixWriteAll(m_handle, bytes, width);
}

uint8_t TMyFile::ReadBYTE()
{
    return uint8_t(ReadLittleEndian(1));
}

uint16_t TMyFile::ReadWORD()
{
    return uint16_t(ReadLittleEndian(2));
}

uint32_t TMyFile::ReadDWORD()
{
    return ReadLittleEndian(4);
}

void TMyFile::WriteBYTE(uint8_t data)
{
    WriteLittleEndian(data, 1);
}

void TMyFile::WriteWORD(uint16_t data)
{
    WriteLittleEndian(data, 2);
}

void TMyFile::WriteDWORD(uint32_t data)
{
    WriteLittleEndian(data, 4);
}

bool TMyFile::Seek(int64_t size)
{
    return m_handle >= 0 && ::lseek(m_handle, off_t(size), SEEK_CUR) >= 0;
}

int64_t TMyFile::Position() const
{
    if (m_handle < 0)
        return -1;
    const off_t pos = ::lseek(m_handle, 0, SEEK_CUR);
    return pos < 0 ? -1 : int64_t(pos);
}

int64_t TMyFile::Size() const
{
    return m_handle < 0 ? -1 : PosixFileSize(m_handle);
}
