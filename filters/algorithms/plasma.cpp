/*
 * Builds wrapping noise by filling a grid at ever smaller spacing. Generate has Init size the grid
 * and draw four start points; each pass then runs the diamond step for cell centres and the square
 * step for edge midpoints. Both steps read FSkip and FHalf and draw from FRand, so the order of
 * passes, cells and channels is part of the result. TPlasma3 overrides Init and the two steps to
 * carry three channels through the same passes.
 */
#include "filters/algorithms/plasma.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

int32_t PowerOfTwoAtLeast(int32_t n)
{
    int32_t bits = 0;
    // Counts the bits of n - 1: 5 gives 4, three bits, so 8; 8 gives 7, also three bits, so it
    // stays 8.
    for (uint32_t v = uint32_t(std::max(n, 1) - 1); v != 0; v >>= 1) ++bits;
    return int32_t(1) << bits;
}

constexpr double kSqrt2 = 1.4142135623730950488;

}  // namespace

bool TPlasma::SizeChannel(SPlasmaChannel& ch)
{
    try {
        ch.w = FSizeX;
        ch.h = FSizeY;
        // Points that no step reaches before they are read count as mid-grey. On an 8 x 2 grid the
        // pass at spacing 4 has no rows of cells, so (2, 0) is still 128 when spacing 2 reads it.
        ch.px.assign(size_t(FSizeX) * size_t(FSizeY), 128);
    } catch (const std::bad_alloc&) {
        ch = SPlasmaChannel{};
        return false;
    }
    return true;
}

void TPlasma::Reseed(int32_t amplitude)
{
    FRandValue = amplitude;
    // The seed is the same at every call; passes differ by their amplitude. FRandValue keeps the
    // amplitude because Generate derives the square step's from it.
    RandInit(FRand, uint32_t(FSeed), -amplitude, amplitude);
}

uint8_t TPlasma::Displace(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const int32_t v = RandNext(FRand) + ((int32_t(a) + b + c + d + 2) >> 2);
    return uint8_t(std::clamp(v, 0, 255));
}

bool TPlasma::InitGrid(int32_t AWidth, int32_t AHeight, int32_t Seed, float)
{
    if (AWidth <= 0 || AHeight <= 0 || AWidth > (1 << 20) || AHeight > (1 << 20)) return false;
    FSizeX = PowerOfTwoAtLeast(AWidth);
    FSizeY = PowerOfTwoAtLeast(AHeight);
    // With a power of two as side, the mask wraps in both directions: on side 8, 8 & 7 is 0 and -1
    // & 7 is 7.
    FMaskX = FSizeX - 1;
    FMaskY = FSizeY - 1;
    FSkip = std::max(FSizeX, FSizeY);
    FHalf = FSkip / 2;
    FSeed = Seed;
    return true;
}

bool TPlasma::Init(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue)
{
    if (!InitGrid(AWidth, AHeight, Seed, RandValue) || !SizeChannel(FChannel1)) return false;
    Reseed(int32_t(std::trunc(double(RandValue) + 0.5)));
    // Start values are clamped: a roughness above 127.5 would otherwise wrap them around.
    const int32_t pts[4][2] = {{0, 0}, {FSizeX / 2, 0}, {0, FSizeY / 2}, {FSizeX / 2, FSizeY / 2}};
    for (const auto& p : pts) FChannel1.at(p[0], p[1]) = uint8_t(std::clamp(128 + RandNext(FRand), 0, 255));
    return true;
}

bool TPlasma::Generate(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue)
{
    if (!Init(AWidth, AHeight, Seed, RandValue)) return false;
    for (;;) {
        // Init has already set points half the longer side apart, so the first pass starts there:
        // a longer side of 8 runs spacings 4 and 2.
        FSkip /= 2;
        FHalf /= 2;
        // A grid of one pixel has nothing to displace; no pass runs with spacing 0.
        if (FSkip == 0) break;
        // The amplitude shrinks with the spacing. Roughness 1 at spacing 128 gives 91 for the
        // diamond step, and 91 / sqrt 2 rounds to 64 for the square step.
        Reseed(int32_t(std::trunc(double(RandValue) * FSkip / kSqrt2 + 0.5)));
        DiamondStep();
        Reseed(int32_t(std::trunc(FRandValue / kSqrt2 + 0.5)));
        SquareStep();
        // At spacing 2 the half is 1, so the odd pixels are filled; another pass would have a half
        // of 0 and overwrite finished points.
        if (FSkip <= 2) break;
    }
    return true;
}

void TPlasma::DiamondStep()
{
    const int32_t S = FSkip, H = FHalf, C = Cells(FSizeX), R = Cells(FSizeY);
    SPlasmaChannel& c = FChannel1;
    for (int32_t j = 0; j < R; ++j)
        for (int32_t i = 0; i < C; ++i) {
            const int32_t x = i * S, y = j * S;
            const int32_t xs = (x + S) & FMaskX, ys = (y + S) & FMaskY;
            c.at((x + H) & FMaskX, (y + H) & FMaskY) = Displace(c.at(x, y), c.at(x, ys), c.at(xs, y), c.at(xs, ys));
        }
}

void TPlasma::SquareStep()
{
    const int32_t S = FSkip, H = FHalf, C = Cells(FSizeX), R = Cells(FSizeY);
    SPlasmaChannel& c = FChannel1;
    for (int32_t j = 0; j < R; ++j)
        for (int32_t i = 0; i < C; ++i) {
            const int32_t x = i * S, y = j * S;
            const int32_t xs = (x + S) & FMaskX, ys = (y + S) & FMaskY;
            const int32_t xh = (x + H) & FMaskX, yh = (y + H) & FMaskY;
            const int32_t xm = (x - H) & FMaskX, ym = (y - H) & FMaskY;
            // Two of the neighbours, (xh, ym) and (xh, yh), are cell centres, so the diamond step
            // of this spacing must have run first. In row 0, ym wraps to the bottom of the grid.
            c.at(xh, y) = Displace(c.at(x, y), c.at(xs, y), c.at(xh, ym), c.at(xh, yh));
            c.at(x, yh) = Displace(c.at(x, y), c.at(x, ys), c.at(xm, yh), c.at(xh, yh));
        }
}

bool TPlasma3::Init(int32_t AWidth, int32_t AHeight, int32_t Seed, float RandValue)
{
    if (!InitGrid(AWidth, AHeight, Seed, RandValue)) return false;
    if (!SizeChannel(FChannel1) || !SizeChannel(FChannel2) || !SizeChannel(FChannel3)) return false;
    Reseed(int32_t(std::trunc(double(RandValue) + 0.5)));
    const int32_t pts[4][2] = {{0, 0}, {FSizeX / 2, 0}, {0, FSizeY / 2}, {FSizeX / 2, FSizeY / 2}};
    // Draws go point by point with the channels inside; swapping the loops would give other noise
    // for the same seed.
    for (const auto& p : pts)
        for (SPlasmaChannel* ch : {&FChannel1, &FChannel2, &FChannel3})
            ch->at(p[0], p[1]) = uint8_t(std::clamp(128 + RandNext(FRand), 0, 255));
    return true;
}

void TPlasma3::DiamondStep()
{
    const int32_t S = FSkip, H = FHalf, C = Cells(FSizeX), R = Cells(FSizeY);
    SPlasmaChannel* chs[3] = {&FChannel1, &FChannel2, &FChannel3};
    for (int32_t j = 0; j < R; ++j)
        for (int32_t i = 0; i < C; ++i) {
            const int32_t x = i * S, y = j * S;
            const int32_t xs = (x + S) & FMaskX, ys = (y + S) & FMaskY;
            for (SPlasmaChannel* c : chs)
                c->at((x + H) & FMaskX, (y + H) & FMaskY) =
                    Displace(c->at(x, y), c->at(x, ys), c->at(xs, y), c->at(xs, ys));
        }
}

void TPlasma3::SquareStep()
{
    const int32_t S = FSkip, H = FHalf, C = Cells(FSizeX), R = Cells(FSizeY);
    SPlasmaChannel* chs[3] = {&FChannel1, &FChannel2, &FChannel3};
    for (int32_t j = 0; j < R; ++j)
        for (int32_t i = 0; i < C; ++i) {
            const int32_t x = i * S, y = j * S;
            const int32_t xs = (x + S) & FMaskX, ys = (y + S) & FMaskY;
            const int32_t xh = (x + H) & FMaskX, yh = (y + H) & FMaskY;
            const int32_t xm = (x - H) & FMaskX, ym = (y - H) & FMaskY;
            // All three channels take the midpoint of the top edge before one takes that of the
            // left edge. Joining the two loops would hand the draws to other points.
            for (SPlasmaChannel* c : chs)
                c->at(xh, y) = Displace(c->at(x, y), c->at(xs, y), c->at(xh, ym), c->at(xh, yh));
            for (SPlasmaChannel* c : chs)
                c->at(x, yh) = Displace(c->at(x, y), c->at(x, ys), c->at(xm, yh), c->at(xh, yh));
        }
}
