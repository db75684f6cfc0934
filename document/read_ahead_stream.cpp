/*
 * Serves small reads from a buffer filled by larger fetches, keeping a logical position apart from
 * the place where the inner stream stands. Seeking moves only the logical position; readInner
 * repositions the inner stream at the next fetch, and only when the two differ.
 */
#include "document/read_ahead_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

CReadAheadStream::CReadAheadStream(TStream& inner, int64_t window)
    : m_inner(inner), m_size(std::max<int64_t>(inner.Size(), 0)), m_window(size_t(std::max<int64_t>(window, 1)))
{
    m_position = std::max<int64_t>(inner.Position(), 0);
    m_innerPosition = m_position;
}

int64_t CReadAheadStream::readInner(uint8_t* dst, int64_t count)
{
    if (m_innerPosition != m_position) {
        if (!m_inner.SetPosition(m_position)) {
            // No logical position is negative, so -1 makes the next fetch seek again.
            m_innerPosition = -1;
            return 0;
        }
        m_innerPosition = m_position;
    }
    const int64_t got = std::max<int64_t>(m_inner.Read(dst, count), 0);
    m_innerPosition += got;
    return got;
}

int64_t CReadAheadStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (count > 0) {
        const int64_t windowEnd = m_windowStart + m_windowLength;
        if (m_position >= m_windowStart && m_position < windowEnd) {
            const int64_t n = std::min(count, windowEnd - m_position);
            std::memcpy(out + done, m_window.data() + (m_position - m_windowStart), size_t(n));
            m_position += n;
            done += n;
            count -= n;
            continue;
        }
        const int64_t window = int64_t(m_window.size());
        // count is what remains after a partial hit: with a 100-byte window holding the first 30
        // of 150 wanted bytes, the other 120 go straight to out.
        if (count >= window) {
            const int64_t got = readInner(out + done, count);
            m_position += got;
            done += got;
            break;
        }
        m_windowStart = m_position;
        m_windowLength = readInner(m_window.data(), window);
        if (m_windowLength == 0) break;
    }
    return done;
}

int64_t CReadAheadStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? m_position : m_size);
    // base is never negative, so neither bound can overflow.
    if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base) return -1;
    m_position = base + offset;
    return m_position;
}
