// BMP files of every kind a picture may come in, written from a small picture: the fuzz seed
// generator stores them as seeds and the import tests open them against the same picture as PNG.
#pragma once

#include <cstdint>
#include <vector>

// A picture of w x h in a few colours: pixel (x, y) takes colour Pick(x, y) of the palette.
struct SPicture {
    int32_t w, h;
    std::vector<uint32_t> colours;  // BGRA words, opaque
    int Pick(int32_t x, int32_t y) const { return int((x * 3 + y * 5 + x * y) % int(colours.size())); }
    uint32_t At(int32_t x, int32_t y) const { return colours[size_t(Pick(x, y))]; }
};

struct SBmpSpec {
    int bits;             // 1, 4, 8, 16, 24, 32
    uint32_t header;      // 40, 108, 124
    bool bitfields;       // 16 and 32 bits: masks (after a 40-byte header, else in it)
    bool topDown;
    uint32_t clrUsed;     // paletted: the count stored (0: the depth's full count)
    int32_t ppm = 11811;  // 300 dpi
};

inline void BmpPutLe(std::vector<uint8_t>& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const SPicture& pic, const SBmpSpec& s)
{
    const bool paletted = s.bits <= 8;
    const uint32_t colours = paletted ? (s.clrUsed ? s.clrUsed : 1u << s.bits) : 0;
    const bool masksAfter = s.bitfields && s.header == 40;
    const uint32_t off = 14 + s.header + (masksAfter ? 12 : 0) + colours * 4;
    const uint32_t rowBytes = ((uint32_t(pic.w) * uint32_t(s.bits) + 31) / 32) * 4;
    std::vector<uint8_t> b{'B', 'M'};
    BmpPutLe(b, off + rowBytes * uint32_t(pic.h), 4);
    BmpPutLe(b, 0, 4);
    BmpPutLe(b, off, 4);
    BmpPutLe(b, s.header, 4);
    BmpPutLe(b, uint32_t(pic.w), 4);
    BmpPutLe(b, uint32_t(s.topDown ? -pic.h : pic.h), 4);
    BmpPutLe(b, 1, 2);
    BmpPutLe(b, uint32_t(s.bits), 2);
    BmpPutLe(b, s.bitfields ? 3 : 0, 4);
    BmpPutLe(b, rowBytes * uint32_t(pic.h), 4);
    BmpPutLe(b, uint32_t(s.ppm), 4);
    BmpPutLe(b, uint32_t(s.ppm), 4);
    BmpPutLe(b, paletted ? s.clrUsed : 0, 4);
    BmpPutLe(b, 0, 4);
    // 16 bits: 5-6-5; 32 bits: red in the high byte, the alpha byte named only by large headers.
    const uint32_t r = s.bits == 16 ? 0xF800 : 0x00FF0000, g = s.bits == 16 ? 0x07E0 : 0x0000FF00,
                   bl = s.bits == 16 ? 0x001F : 0x000000FF, a = 0;
    if (s.header > 40) {
        for (uint32_t m : {r, g, bl, a}) BmpPutLe(b, s.bitfields ? m : 0, 4);
        BmpPutLe(b, 0x73524742, 4);  // "sRGB"
        b.resize(14 + s.header, 0);
    } else if (masksAfter) {
        for (uint32_t m : {r, g, bl}) BmpPutLe(b, m, 4);
    }
    for (uint32_t i = 0; i < colours; ++i) BmpPutLe(b, i < pic.colours.size() ? pic.colours[i] & 0xFFFFFF : 0, 4);
    for (int32_t i = 0; i < pic.h; ++i) {
        const int32_t y = s.topDown ? i : pic.h - 1 - i;
        std::vector<uint8_t> row(rowBytes, 0);
        for (int32_t x = 0; x < pic.w; ++x) {
            const uint32_t c = pic.At(x, y);
            const uint32_t R = (c >> 16) & 255, G = (c >> 8) & 255, B = c & 255;
            switch (s.bits) {
            case 1: case 4: case 8: {
                const int per = 8 / s.bits;
                row[size_t(x / per)] |= uint8_t(pic.Pick(x, y) << (8 - s.bits * (x % per + 1)));
                break;
            }
            case 16: {
                const uint32_t v = s.bitfields ? (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3)
                                               : (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3);
                row[size_t(2 * x)] = uint8_t(v);
                row[size_t(2 * x + 1)] = uint8_t(v >> 8);
                break;
            }
            default:
                for (int k = 0; k < s.bits / 8; ++k) row[size_t(x * (s.bits / 8) + k)] = uint8_t(k < 3 ? c >> (8 * k) : 0);
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}
