// Builds older event streams record by record, as the older program wrote them, for the stream,
// player and layered-file tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_fields.h"
#include "events/wpe_packet.h"
#include "image/streams_my_memory.h"

struct WpePoint {
    int16_t x, y, p;  // p in 1/1024
};

class WpeStream {
public:
    std::vector<uint8_t> bytes;

    WpeStream& code(uint16_t c) { return w().u16(c), *this; }
    WpeStream& create(uint16_t width, uint16_t height) { return code(512), w().u16(width), w().u16(height), *this; }
    // The 17-byte stroke header: layer, colour, pressure flags, six values in 1/256.
    WpeStream& strokeHeader(uint8_t layer, uint8_t r, uint8_t g, uint8_t b, uint8_t flags,
                            std::initializer_list<uint16_t> values)
    {
        w().u8(layer), w().u8(r), w().u8(g), w().u8(b), w().u8(flags);
        int n = 0;
        for (uint16_t v : values) w().u16(v), ++n;
        for (; n < 6; ++n) w().u16(0);
        return *this;
    }
    // A stroke of draw mode kind (0..4): header, first point, further points.
    WpeStream& stroke(uint16_t kind, uint8_t layer, uint32_t rgb, uint16_t width, const std::vector<WpePoint>& pts,
                      uint8_t flags = 0)
    {
        code(kind);
        strokeHeader(layer, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), flags,
                     {0, width, 256, 256, 0, 0});
        w().i16(pts[0].x), w().i16(pts[0].y), w().i16(pts[0].p);
        w().u16(uint16_t(pts.size() - 1));
        for (size_t i = 1; i < pts.size(); ++i) w().i16(pts[i].x), w().i16(pts[i].y), w().i16(pts[i].p);
        return *this;
    }
    WpeStream& u8(uint8_t v) { return w().u8(v), *this; }
    WpeStream& i16(int16_t v) { return w().i16(v), *this; }
    WpeStream& u16(uint16_t v) { return w().u16(v), *this; }
    WpeStream& end() { return code(kWpeEndMark); }

    std::string str() const { return std::string(bytes.begin(), bytes.end()); }

private:
    EvWriter w() { return EvWriter(bytes); }
};

inline void FillMemory(TMyMemory& m, const std::vector<uint8_t>& bytes)
{
    m.Clear();
    m.AllocateBuffer(int64_t(bytes.size()));
    m.WriteFromBuffer(bytes.data(), int64_t(bytes.size()));
    m.First();
}

// Loads bytes into a packet; the load's result.
inline bool LoadWpe(TEventPacket& packet, const std::vector<uint8_t>& bytes, bool& protect, TEventChecker* chk = nullptr)
{
    TMyMemory m(1024);
    FillMemory(m, bytes);
    TEventChecker c;
    const bool ok = packet.LoadFromMemory(m, c, protect);
    if (chk) *chk = c;
    return ok;
}
