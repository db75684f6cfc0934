// Seamless fractal noise by midpoint displacement (diamond and square steps) on a grid whose
// sides are powers of two and which wraps at both edges. TPlasma fills one 8-bit channel, TPlasma3
// three from one random sequence. The result depends only on the size, the seed and the
// roughness, which playback relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/utils_random.h"

// An 8-bit grid, rows top-down.
struct SPlasmaChannel {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

class TPlasma {
public:
    TPlasma() = default;
    virtual ~TPlasma() = default;
    TPlasma(const TPlasma&) = delete;
    TPlasma& operator=(const TPlasma&) = delete;

    // Runs the whole generation; the first channel (the grid, at least AWidth x AHeight) stays
    // owned by the generator. False when the grid cannot be had.
    bool Generate(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue);
    const SPlasmaChannel& Channel1() const { return FChannel1; }

protected:
    virtual void DiamondStep();
    virtual void SquareStep();
    virtual bool Init(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue);

    // The grid's size, masks and first spacing for a request; false for a size of nothing.
    bool InitGrid(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue);
    // v of four neighbours: the rounded mean plus the next draw, clamped.
    uint8_t Displace(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    bool SizeChannel(SPlasmaChannel& ch);
    void Reseed(int32_t amplitude);
    int32_t Cells(int32_t side) const { return FSkip > 0 ? side / FSkip : 0; }

    SPlasmaChannel FChannel1;
    SRand FRand{};
    int32_t FSeed = 0;
    int32_t FSkip = 0;
    int32_t FHalf = 0;
    int32_t FMaskX = 0, FMaskY = 0;
    int32_t FSizeX = 0, FSizeY = 0;
    int32_t FRandValue = 0;
};

class TPlasma3 : public TPlasma {
public:
    const SPlasmaChannel& Channel2() const { return FChannel2; }
    const SPlasmaChannel& Channel3() const { return FChannel3; }

protected:
    void DiamondStep() override;
    void SquareStep() override;
    bool Init(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue) override;

    SPlasmaChannel FChannel2, FChannel3;
};
