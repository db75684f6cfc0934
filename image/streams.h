// Byte streams in the manner of the class library the program was written against: an abstract
// TStream with positioned reads and writes, memory streams (growable, or fixed over a caller's
// block) and POSIX file streams. Positions and sizes are 64-bit; byte order is little-endian
// wherever a value is composed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Up to count bytes; returns how many were transferred (0 at the end, on error or for a
    // count below 1).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position, or -1 without moving when the target lies before the start.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Cuts or extends the stream to size bytes; false when the stream cannot.
    virtual bool SetSize(int64_t size) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, soCurrent); }
    bool SetPosition(int64_t pos) { return pos >= 0 && Seek(pos, soBeginning) == pos; }
    // Bytes between the position and the end (0 when the position is past the end).
    int64_t BytesLeft();

    // Exactly count bytes, or false. A short read leaves the position after what did arrive.
    bool ReadBuffer(void* buffer, int64_t count);
    bool WriteBuffer(const void* buffer, int64_t count);

protected:
    TStream() = default;
};

// Reading and seeking over one contiguous block; the subclasses decide how writes and size
// changes treat the block.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return m_size; }

    void* Memory() const { return m_memory; }

protected:
    void SetPointer(void* memory, int64_t size);

    uint8_t* m_memory = nullptr;
    int64_t m_size = 0;
    int64_t m_position = 0;  // may lie past the end after a seek
};

// An owned block that grows as it is written. A write after a seek past the end fills the gap
// with zeros. Running out of memory throws std::bad_alloc.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;

    int64_t Write(const void* buffer, int64_t count) override;
    bool SetSize(int64_t size) override;

private:
    std::vector<uint8_t> m_block;
};

// A stream over a block that the caller owns: reading, and rewriting bytes in place. It never
// allocates, moves or frees memory; writes stop at the end of the block. Over a const block
// (pictures built into the program) it only reads.
class CFixedMemStream : public TCustomMemoryStream {
public:
    CFixedMemStream(void* ptr, int64_t len);
    CFixedMemStream(const void* ptr, int64_t len);

    int64_t Write(const void* buffer, int64_t count) override;
    // The size is the caller's: only a request for the current size succeeds.
    bool SetSize(int64_t size) override;
    // Hands the block back; the stream is left empty. The caller owns the block in every case.
    void* Detach();

private:
    bool m_readOnly = false;
};

// How TryCreateFileStream opens a file. fmCreate creates or truncates and opens for reading and
// writing. The sharing flags of the original system are accepted and have no effect: Linux does
// not lock files against other processes.
using TFileMode = uint32_t;
inline constexpr TFileMode fmOpenRead = 0x0;
inline constexpr TFileMode fmOpenWrite = 0x1;
inline constexpr TFileMode fmOpenReadWrite = 0x2;
inline constexpr TFileMode fmCreate = 0x4;
inline constexpr TFileMode fmShareExclusive = 0x10;
inline constexpr TFileMode fmShareDenyWrite = 0x20;
inline constexpr TFileMode fmShareDenyNone = 0x40;

class TFileStream : public TStream {
public:
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    bool SetSize(int64_t size) override;
    int64_t Size() override;

private:
    explicit TFileStream(int fd) : m_fd(fd) {}
    friend std::unique_ptr<TFileStream> TryCreateFileStream(const std::string& path, TFileMode mode);

    int m_fd;
};

// A file stream on path, or nullptr when the file cannot be opened or created (or is a folder).
std::unique_ptr<TFileStream> TryCreateFileStream(const std::string& path, TFileMode mode);

// The bytes of s without its terminator; true when all were written.
bool StreamWriteStrA(TStream& stream, const char* s);

// The size of a file in bytes, or -1 when it cannot be opened for reading or is not a file.
int64_t FileSizeOf(const std::string& filename);
