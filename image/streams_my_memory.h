// A growable memory buffer with a read mark and a write mark and typed little-endian access: the
// in-memory image of older event streams and of the older layered file.
//
// Marks always satisfy 0 <= Position() <= WritedSize() <= AllocatedSize(). Reads see only the
// written bytes: a typed read past them gives 0 for the missing bytes and the read mark stops at
// the write mark. Callers still test ReadRemain() before they read; the guard only keeps a damaged
// stream from reaching outside the block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TMyMemory {
public:
    // A zero-filled block of inc bytes, which is also the least the block grows by.
    explicit TMyMemory(int64_t inc);
    TMyMemory(const TMyMemory&) = delete;
    TMyMemory& operator=(const TMyMemory&) = delete;

    void First() { m_position = 0; }
    void Last() { m_position = m_writed; }
    // Both marks to 0; the block stays.
    void Clear() { m_position = m_writed = 0; }

    // Grows the block by max(size, growth step) when fewer than size bytes follow the write mark.
    // Growth keeps the contents; std::bad_alloc leaves the object as it was.
    void AllocateBuffer(int64_t size);
    // Moves the read mark (back for a negative index), within the written bytes.
    void Seek(int64_t index);
    // Moves the write mark, within the block.
    void WritedSeek(int64_t index);
    // A new zero-filled block of size bytes that counts as written; read mark 0.
    void SetStreamSize(int64_t size);
    void SetPosition(int64_t pos);
    void SetWrited(int64_t pos);

    int64_t Position() const { return m_position; }
    int64_t AllocatedSize() const { return m_allocated; }
    int64_t WritedSize() const { return m_writed; }

    // Each makes room for its width beyond the write mark and stores the value at write mark +
    // index; only index 0 advances the write mark. A non-zero index rewrites bytes already written
    // (usually a negative one); a store that would leave the block is dropped.
    void WriteBYTE(uint8_t data, int64_t index = 0) { WriteValue(data, 1, index); }
    void WriteShort(int8_t data, int64_t index = 0) { WriteValue(uint8_t(data), 1, index); }
    void WriteWORD(uint16_t data, int64_t index = 0) { WriteValue(data, 2, index); }
    void WriteSmall(int16_t data, int64_t index = 0) { WriteValue(uint16_t(data), 2, index); }
    void WriteDWORD(uint32_t data, int64_t index = 0) { WriteValue(data, 4, index); }
    void WriteInteger(int32_t data, int64_t index = 0) { WriteValue(uint32_t(data), 4, index); }
    void WriteFromBuffer(const void* buf, int64_t size);

    // The value at read mark + index; only index 0 advances the read mark.
    uint8_t ReadBYTE(int64_t index = 0) { return uint8_t(ReadValue(1, index)); }
    int8_t ReadShort(int64_t index = 0) { return int8_t(ReadValue(1, index)); }
    uint16_t ReadWORD(int64_t index = 0) { return uint16_t(ReadValue(2, index)); }
    int16_t ReadSmall(int64_t index = 0) { return int16_t(ReadValue(2, index)); }
    uint32_t ReadDWORD(int64_t index = 0) { return ReadValue(4, index); }
    int32_t ReadInteger(int64_t index = 0) { return int32_t(ReadValue(4, index)); }
    // Copies size bytes and advances, when that many remain; otherwise changes nothing and
    // returns false.
    bool ReadToBuffer(void* buf, int64_t size);

    // Replaces the contents by the whole file. False, with the contents kept, when the file cannot
    // be opened or read in full.
    bool LoadFromFile(const std::string& filename);
    // Writes the written bytes to a new or truncated file; false when that fails.
    bool SaveToFile(const std::string& filename) const;

    // The read mark in percent of the written bytes; 100 for an empty block or no data.
    float Progress() const;

    uint8_t* BeginBuffer() { return m_buffer.get(); }
    uint8_t* PositionBuffer() { return m_buffer.get() + m_position; }
    uint8_t* WritedBuffer() { return m_buffer.get() + m_writed; }
    int64_t ReadRemain() const { return m_writed - m_position; }

private:
    void WriteValue(uint32_t value, int width, int64_t index);
    uint32_t ReadValue(int width, int64_t index);
    void ReplaceBlock(std::unique_ptr<uint8_t[]> block, int64_t allocated);

    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_position = 0;   // read mark
    int64_t m_allocated = 0;  // bytes in the block
    int64_t m_writed = 0;     // write mark = length of the data
    int64_t m_inc = 0;        // growth step
};
