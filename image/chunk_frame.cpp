/*
 * Moves 8-byte chunk headers between a stream and SChunkHeader, and handles alignment, seeking and
 * rollback around them. Reading and checking are separate steps: ReadChunkHeader accepts whatever
 * tag and size it finds, and the check functions compare them afterwards. The compression level is
 * one process-wide atomic that no function here reads on its own.
 */
#include "image/chunk_frame.h"

#include <atomic>
#include <vector>

#include "base/byte_fields.h"

namespace {

std::atomic<int> g_compressLevel{int(sablewick::CompressLevel::Default)};

}  // namespace

std::string ChunkTagText(uint32_t tag)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char((tag >> (8 * i)) & 0xFF);
        s[size_t(i)] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

int ReadChunkHeader(TStream& s, SChunkHeader& h)
{
    uint8_t b[8];
    if (!s.ReadBuffer(b, 8)) return kKviShortRead;
    EvReader r(b, 8);
    h.tag = r.u32();
    h.size = r.u32();
    return kKviOk;
}

int WriteChunkHeader(TStream& s, uint32_t tag, uint32_t size)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(tag);
    w.u32(size);
    return s.WriteBuffer(b.data(), 8) ? kKviOk : kKviShortWrite;
}

int CheckChunkTag(const SChunkHeader& h, uint32_t tag)
{
    return h.tag == tag ? kKviOk : kKviWrongTag;
}

int CheckChunkHeader(const SChunkHeader& h, uint32_t tag, uint32_t size)
{
    if (h.tag != tag) return kKviWrongTag;
    return h.size == size ? kKviOk : kKviWrongSize;
}

bool PadToFour(TStream& s)
{
    const int64_t pos = s.Position();
    // The outer mask turns a full 4 into 0, so an aligned position gets no padding: position 10
    // gives 2, position 8 gives 0.
    const int64_t pad = (4 - (pos & 3)) & 3;
    static const uint8_t zeros[4] = {0, 0, 0, 0};
    return pad == 0 || s.WriteBuffer(zeros, pad);
}

int SkipTo(TStream& s, int64_t pos)
{
    if (pos > s.Size()) return kKviBeyondEnd;
    return s.SetPosition(pos) ? kKviOk : kKviSeekFailed;
}

int WriteCutBack(TStream& s, const std::function<int()>& writer)
{
    const int64_t start = s.Position();
    const int rc = RunChunkStep(writer);
    // A negative start means there is no known position to return to, so the stream is left alone.
    // The writer's own code is returned even if the cut fails.
    if (rc != kKviOk && start >= 0) {
        s.SetPosition(start);
        s.SetSize(start);
    }
    return rc;
}

void SetKviCompressLevel(sablewick::CompressLevel level)
{
    g_compressLevel.store(int(level), std::memory_order_relaxed);
}

sablewick::CompressLevel KviCompressLevel()
{
    return sablewick::CompressLevel(g_compressLevel.load(std::memory_order_relaxed));
}
