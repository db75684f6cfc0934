// A thin wrapper of a file descriptor with whole-block and typed transfers, little-endian.
#pragma once

#include <cstdint>
#include <string>

class TMyFile {
public:
    TMyFile() = default;
    ~TMyFile() { Close(); }
    TMyFile(const TMyFile&) = delete;
    TMyFile& operator=(const TMyFile&) = delete;

    // Each open first closes a file still open. False when the file cannot be opened.
    bool OpenRead(const std::string& filename);
    // Creates or truncates the file.
    bool OpenWrite(const std::string& filename);
    void Close();
    bool IsOpen() const { return m_handle >= 0; }

    // True only when exactly size bytes were transferred.
    bool Read(void* buffer, int64_t size);
    bool Write(const void* buffer, int64_t size);

    // Typed transfers report nothing: check Size() - Position() before reading. Bytes beyond the
    // end of the file read as 0.
    uint8_t ReadBYTE();
    uint16_t ReadWORD();
    uint32_t ReadDWORD();
    void WriteBYTE(uint8_t data);
    void WriteWORD(uint16_t data);
    void WriteDWORD(uint32_t data);

    // Moves size bytes from the current position; false when that would land before the start.
    bool Seek(int64_t size);
    int64_t Position() const;
    int64_t Size() const;

private:
    uint32_t ReadLittleEndian(int width);
    void WriteLittleEndian(uint32_t value, int width);

    int m_handle = -1;  // -1: no file open
};
