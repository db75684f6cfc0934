// Colour-range selection: every pixel of a source image gets a selection value from how close its
// colour lies to each picked colour, each colour adding to or taking from the value in list
// order. The picked colours and the settings travel in drawing events as one record block (the
// settings, then the colours), read and written here field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/pixel.h"
#include "image/geometry.h"

class CBlockVCH;
class CBlockVMTC;
class TChannel;

inline constexpr int32_t kMaxPicCol = 256;
inline constexpr uint32_t kPicColBytes = 8;
inline constexpr uint32_t kColorMaskBytes = 20;

// One picked colour.
struct SPicCol {
    sBGRA col{};        // as read from the image (alpha kept, not compared)
    bool sign = true;   // true adds to the selection, false takes from it
    uint8_t range = 0;  // tolerance
    uint16_t resv2 = 0;
};

// The settings of one colour-range selection.
struct SColorMask {
    int32_t cnt = 0;      // picked colours, at most kMaxPicCol
    bool isVRAM = false;  // the visible image (else the active layer)
    uint8_t resv0 = 0;
    uint16_t resv1 = 0;
    int32_t mode = 0;
    uint32_t resv2 = 0, resv3 = 0;
};

// The block as recorded: the settings, then cnt colours.
void WriteColorRangeRecord(const SColorMask& param, const SPicCol* cols, std::vector<uint8_t>& out);
// False for a block shorter than its settings, a count outside 0..kMaxPicCol or colours beyond
// the block's end.
bool ReadColorRangeRecord(const uint8_t* data, size_t len, SColorMask& param, std::vector<SPicCol>& cols);

// Selection value 0..255 of a squared colour distance d against the limit L = 2 range^2:
// distances up to L select fully, up to 1.5 L fade out, farther ones give 0.
uint32_t ColorRangeRamp(int32_t d, int32_t L);

class CColorMask {
public:
    // src: the source image; dest: the result, at least src's size, pixel (x, y) for source
    // pixel (x, y); mask: the selection that limits the work (nullptr: none), read at source
    // position + ofsPos. None of them is owned.
    void setParam(const SColorMask& param, const CBlockVMTC* src, TChannel* dest, const CBlockVCH* mask,
                  const sPos& ofsPos);
    // Applies cnt colours from p to the result and counts the pixels. Always true.
    bool Rendering(const SPicCol* p, int32_t cnt);
    // The same, every colour tried on every pixel: the definition Rendering must equal.
    bool RenderingReference(const SPicCol* p, int32_t cnt);
    // Softens the result's edge: the selection made full, the pixels next to it given the
    // brightness of the source over white. False when nothing was selected.
    bool effectAntiAlias();

    uint32_t SelectCount() const { return m_selectCnt; }
    uint32_t LowCount() const { return m_lowCnt; }
    uint32_t HighCount() const { return m_highCnt; }

private:
    int32_t m_mode = 0;
    int32_t m_range = 0;
    const CBlockVMTC* m_src = nullptr;
    TChannel* m_dest = nullptr;
    const CBlockVCH* m_mask = nullptr;
    sPos m_mofs{0, 0};
    uint32_t m_selectCnt = 0, m_lowCnt = 0, m_highCnt = 0;
};
