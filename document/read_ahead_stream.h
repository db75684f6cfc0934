// A reading stream over another that fetches its bytes a large window at a time. The native
// file is read as many small pieces (a 40-byte block header, a few kilobytes of packed pixels,
// a seek past the padding), and each of them as a system call of its own costs more than the
// bytes it moves. Seeks inside the window and the size cost nothing; the size is the inner
// stream's when the reader was made.
#pragma once

#include <cstdint>
#include <vector>

#include "image/streams.h"

class CReadAheadStream final : public TStream {
public:
    // Reads at least window bytes from inner at a time; inner is not owned and must outlive the
    // reader. A request of a window or more goes to inner directly.
    explicit CReadAheadStream(TStream& inner, int64_t window = kDefaultWindow);

    int64_t Read(void* buffer, int64_t count) override;
    // Never writes: the reader is for loading.
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    bool SetSize(int64_t) override { return false; }
    int64_t Size() override { return m_size; }

    static constexpr int64_t kDefaultWindow = 256 * 1024;

private:
    // Reads count bytes at the position from inner into dst; returns how many arrived.
    int64_t readInner(uint8_t* dst, int64_t count);

    TStream& m_inner;
    int64_t m_size;
    int64_t m_position = 0;
    int64_t m_innerPosition = -1;  // where inner stands, -1 when unknown
    std::vector<uint8_t> m_window;
    int64_t m_windowStart = 0;  // stream offset of m_window[0]
    int64_t m_windowLength = 0;
};
