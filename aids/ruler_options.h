// The values of the ruler property frames: a line ruler's opacity, colour and spacing, and a
// perspective ruler's seven rows (eye level, vanishing points, floor, walls) of visibility,
// opacity and colour. They are loaded from the ruler's committed record and written into its
// working records for the preview; the document's option event commits them. Opacities are shown
// in percent; a percentage becomes the byte trunc(p / 100 x 255), and a byte is shown as the
// percentage that truncates back to it, so a value shown and kept unchanged writes back the byte
// it came from.
#pragma once

#include <array>
#include <cstdint>

class TRulerData;
class TPerspectiveData;

// b / 255 x 100, taken at or just above the exact quotient: the float nearest below it would
// truncate to b - 1.
float DensToPercent(uint8_t b);
// trunc(percent / 100 x 255) of the exact product, limited to 0..255; 0 for a value that is not
// a number.
uint8_t PercentToDens(float percent);
// A picked colour component of 0..1 as a byte: trunc(v x 255) of the exact product, limited to
// 0..255; 0 for a value that is not a number. Every b / 255 a cell shows comes back as b.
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
