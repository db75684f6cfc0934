// Builds small PSD files field by field (big-endian), for the codec and import tests: a header,
// optional resources, optional layer records with raw, PackBits or deflated channels, and the
// composite.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sablewick_psd.h"

struct PsdBytes {
    std::vector<uint8_t> b;
    PsdBytes& u8(uint8_t v) { return b.push_back(v), *this; }
    PsdBytes& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    PsdBytes& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    PsdBytes& key(const char* k) { return b.insert(b.end(), k, k + 4), *this; }
    PsdBytes& raw(const std::vector<uint8_t>& v) { return b.insert(b.end(), v.begin(), v.end()), *this; }
    PsdBytes& sized(const std::vector<uint8_t>& v) { return u32(uint32_t(v.size())).raw(v); }
};

// Compression words of channel data.
enum PsdTestCompression : uint16_t { kPsdRaw = 0, kPsdPackBits = 1, kPsdZip = 2, kPsdZipPredicted = 3 };

struct PsdTestChannel {
    int16_t id;
    std::vector<uint8_t> plane;  // width x height of the layer
    uint16_t compression = kPsdPackBits;
    // When not empty, stored as the channel's data after the compression word in place of the
    // plane's own encoding: damaged data for the reader's tests.
    std::vector<uint8_t> stored = {};
};

// rows x rowBytes bytes deflated, each row first turned into differences when predicted.
inline std::vector<uint8_t> PsdDeflate(std::vector<uint8_t> plane, int32_t rowBytes, bool predicted)
{
    // A plane that is not whole rows (damaged data for the tests) ends in a short row.
    if (predicted && rowBytes > 0)
        for (size_t row = 0; row < plane.size(); row += size_t(rowBytes))
            for (size_t x = std::min(size_t(rowBytes), plane.size() - row) - 1; x > 0; --x)
                plane[row + x] = uint8_t(plane[row + x] - plane[row + x - 1]);
    uLongf n = compressBound(uLong(plane.size()));
    std::vector<uint8_t> out(n);
    compress2(out.data(), &n, plane.data(), uLong(plane.size()), 6);
    out.resize(n);
    return out;
}

struct PsdTestLayer {
    int32_t left, top, right, bottom;
    std::vector<PsdTestChannel> channels;
    const char* blend = "norm";
    uint8_t opacity = 255, clipping = 0, flags = 0;
    std::string name = "L";
    int32_t section = -1;  // lsct type, -1 none
};

// A channel's stored bytes: compression word, then raw rows, row counts and PackBits rows, or a
// deflated plane.
inline std::vector<uint8_t> PsdChannelBytes(const std::vector<uint8_t>& plane, int32_t w, int32_t h, uint16_t compression)
{
    PsdBytes o;
    // A rectangle of no or negative size, or a plane of another size (a user mask), stays raw.
    if (w <= 0 || h <= 0 || plane.size() != size_t(w) * size_t(h)) compression = kPsdRaw;
    o.u16(compression);
    if (compression == kPsdRaw) return o.raw(plane).b;
    if (compression != kPsdPackBits) return o.raw(PsdDeflate(plane, w, compression == kPsdZipPredicted)).b;
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < h; ++y) {
        const size_t before = rows.size();
        sablewick::PackBitsEncode(plane.data() + size_t(y) * size_t(w), size_t(w), rows);
        o.u16(uint16_t(rows.size() - before));
    }
    return o.raw(rows).b;
}

struct PsdTestFile {
    int32_t width = 4, height = 3, depth = 8, mode = 3, channels = 3;
    std::vector<uint8_t> resources;  // whole resource blocks
    std::vector<PsdTestLayer> layers;
    bool mergedAlpha = false;        // negative layer count
    std::vector<std::vector<uint8_t>> composite;  // one plane per channel, raw rows
    uint16_t compositeCompression = kPsdPackBits;

    void resource(uint16_t id, const std::vector<uint8_t>& data)
    {
        PsdBytes r;
        r.key("8BIM").u16(id).u16(0).sized(data);
        if (data.size() & 1) r.u8(0);
        resources.insert(resources.end(), r.b.begin(), r.b.end());
    }

    std::vector<uint8_t> bytes() const
    {
        PsdBytes o;
        o.key("8BPS").u16(1).u32(0).u16(0).u16(uint16_t(channels)).u32(uint32_t(height)).u32(uint32_t(width));
        o.u16(uint16_t(depth)).u16(uint16_t(mode)).u32(0).sized(resources);
        PsdBytes info;
        if (!layers.empty()) {
            info.u16(uint16_t(mergedAlpha ? -int(layers.size()) : int(layers.size())));
            std::vector<uint8_t> data;
            for (const PsdTestLayer& l : layers) {
                info.u32(uint32_t(l.top)).u32(uint32_t(l.left)).u32(uint32_t(l.bottom)).u32(uint32_t(l.right));
                info.u16(uint16_t(l.channels.size()));
                const int32_t w = l.right - l.left, h = l.bottom - l.top;
                for (const PsdTestChannel& c : l.channels) {
                    auto cb = PsdChannelBytes(c.plane, w, h, c.compression);
                    if (!c.stored.empty()) {
                        cb = {uint8_t(c.compression >> 8), uint8_t(c.compression)};
                        cb.insert(cb.end(), c.stored.begin(), c.stored.end());
                    }
                    info.u16(uint16_t(c.id)).u32(uint32_t(cb.size()));
                    data.insert(data.end(), cb.begin(), cb.end());
                }
                info.key("8BIM").key(l.blend).u8(l.opacity).u8(l.clipping).u8(l.flags).u8(0);
                PsdBytes extra;
                extra.u32(0).u32(0).u8(uint8_t(l.name.size()));
                extra.raw(std::vector<uint8_t>(l.name.begin(), l.name.end()));
                while (extra.b.size() % 4) extra.u8(0);
                if (l.section >= 0) extra.key("8BIM").key("lsct").u32(4).u32(uint32_t(l.section));
                info.sized(extra.b);
            }
            info.raw(data);
            if (info.b.size() & 1) info.u8(0);
        }
        PsdBytes lm;
        if (!layers.empty()) lm.sized(info.b).u32(0);
        o.sized(lm.b);
        o.u16(compositeCompression);
        const int32_t rowBytes = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
        if (compositeCompression == kPsdPackBits) {
            std::vector<uint8_t> rows;
            for (const auto& p : composite)
                for (int32_t y = 0; y < height; ++y) {
                    const size_t before = rows.size();
                    sablewick::PackBitsEncode(p.data() + size_t(y) * size_t(rowBytes), size_t(rowBytes), rows);
                    o.u16(uint16_t(rows.size() - before));
                }
            o.raw(rows);
        } else if (compositeCompression == kPsdRaw) {
            for (const auto& p : composite) o.raw(p);
        } else {
            // One stream for all channels, one after the other.
            std::vector<uint8_t> all;
            for (const auto& p : composite) all.insert(all.end(), p.begin(), p.end());
            o.raw(PsdDeflate(all, rowBytes, compositeCompression == kPsdZipPredicted));
        }
        return o.b;
    }
};
