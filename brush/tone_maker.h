// Screen tones: a regular lattice of dots or lines of one of ten shapes, at a pitch (pixels per
// cell), a screen angle and a coverage percentage, with an optional soft band. One periodic tile of
// grey values is computed per parameter change; any pixel of the plane is then answered in
// constant time by folding it into that tile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/geometry.h"

class TChannel;

enum eTonePatType : int32_t {
    tptRound = 0,
    tptSimpleDot = 1,
    tptCosDot = 2,
    tptLine = 3,
    tptLineX = 4,
    tptLineY = 5,
    tptSquare = 6,
    tptCross = 7,
    tptDiamond = 8,
    tptRhomboid = 9,
    tptMaxNum = 10,
};

// The stored description of one tone. The pitch handed to the tone maker is dpi / line.
struct SToneAttr {
    int32_t pattern = 0;  // eTonePatType
    float dpi = 0;        // resolution the tone is designed for
    float line = 0;       // lines per inch
    float percent = 0;    // 0..100
    float degree = 0;     // screen angle
    int32_t band = 0;     // edge softness in percent steps
    bool genName = true;  // the name is generated from the values
    std::string name;
};

void InitToneAttr(SToneAttr& attr);
// The shape's name as the user sees it; "???" beyond the shapes.
void GetTonePatTypeName(int32_t type, std::string& name);

class CToneMaker {
public:
    // Pitches the lattice accepts after snapping to whole pixels.
    static constexpr float kMinPitch = 3.0f;
    static constexpr float kMaxPitch = 128.0f;

    CToneMaker();
    ~CToneMaker();
    CToneMaker(const CToneMaker&) = delete;
    CToneMaker& operator=(const CToneMaker&) = delete;

    // Prepares shape pat at pitch d pixels, angle deg, coverage per percent and band ba. False
    // (the previous tile kept) when the lattice cannot be built: a pitch that is not a positive
    // number, one that snaps outside 3..128 pixels, or an angle that gives a negative tile side.
    bool buildTone(int32_t pat, float d, float deg, float per, int32_t ba);
    // The tone value 0..255 at pixel (x, y) of the plane (255 inside a dot); needs a build.
    uint32_t getTone(int32_t x, int32_t y) const;
    // Every pixel (x, y) of ch := getTone(dx + x, dy + y).
    bool fill(TChannel& ch, int32_t dx, int32_t dy) const;

    bool isBuilt() const { return tileCH != nullptr && tileReady; }
    // Counts every build that changed the tile, so a tone sharing this maker can tell whether the
    // lattice it reads is still its own.
    uint32_t buildSerial() const { return serial; }
    float pitch() const { return d; }
    float trueDegree() const { return trueDeg; }
    int32_t superA() const { return A; }
    int32_t superB() const { return B; }
    int32_t cellsPerSide() const { return n; }
    const TChannel* tile() const { return tileCH.get(); }

private:
    struct SMapRow {
        int32_t percent = 0;
        float value = 0;
        int32_t count = 0;  // equal sorted values around the row's position
        int32_t left = 0;   // neighbouring rows of the same value
        int32_t right = 0;
        int32_t sumLeft = 0;
        int32_t sumRight = 0;
    };

    bool buildLattice(float pitch, float deg);
    static int32_t findPeriod(float a, float b);
    void computeValues();
    void normalise();
    void buildMapTable();
    void threshold();

    float d = 0, degree = 0, radian = 0;
    float sn = 0, cn = 0, fa = 0, fb = 0;
    sFPos cp{0, 0};
    float U = 0;
    int32_t A = 0, B = 0, n = 0;
    float k = 0;
    float trueDeg = 0;
    int32_t patType = tptRound;
    float percent = 0;
    int32_t band = 0;
    std::unique_ptr<TChannel> tileCH;
    bool tileReady = false;
    std::vector<float> valAry;  // (A + B) x max(A, B), row by row
    std::array<SMapRow, 101> mapTbl{};
    float limitL = 0, limitR = 0, range = 0;
    uint32_t serial = 0;
};
