// The values of the ruler property frames: a line ruler's opacity, colour and spacing, and a
// perspective ruler's seven rows (eye level, vanishing points, floor, walls) of visibility,
// opacity and colour. They are loaded from the ruler's committed record and written into its
// working records for the preview; the document's option event commits them. Opacities are shown
// in percent and convert both ways with rounding, so a value shown and kept unchanged writes
// back the byte it came from.
#pragma once

#include <array>
#include <cstdint>

class TRulerData;
class TPerspectiveData;

float DensToPercent(uint8_t b);
uint8_t PercentToDens(float percent);
// A colour component of 0..1 as a byte, rounded.
uint8_t UnitToByte(float v);

struct SLineRulerOptions {
    float opacity = 50;      // percent
    uint8_t r = 0, g = 0, b = 0;
    float space = 50;
};
// From the committed record; false for a ruler of another kind.
bool InitLineRulerOptions(const TRulerData& obj, SLineRulerOptions& v);
// modify: something differs from the committed record; only then do the working opacity and the
// working record take the values. False for a ruler of another kind.
bool GetLineRulerOption(const SLineRulerOptions& v, TRulerData& obj, bool& modify);

enum EPersRow : int { prEyeLevel, prVanish1, prVanish2, prVanish3, prFloor, prWall1, prWall2, kPersRowCount };
struct SPersRowOptions {
    bool visible = true;
    float opacity = 80;  // percent
    uint8_t r = 0, g = 0, b = 0;
};
struct SPersRulerOptions {
    int32_t kind = 0;  // 1..3
    std::array<SPersRowOptions, kPersRowCount> rows{};
    bool rowUsed(int row) const;
};
void InitPersRulerOptions(const TPerspectiveData& p, SPersRulerOptions& v);
// Writes every row in use into the working copies (also when nothing changed); modify tells
// whether any colour or visibility differs from the committed data.
bool GetPersRulerOption(const SPersRulerOptions& v, TPerspectiveData& p, bool& modify);

// The working records and opacity made equal to the committed ones again: what a closed dialog
// leaves, so that nothing it previewed shows in the next edit.
void ResetRulerWorkingCopy(TRulerData& obj);
