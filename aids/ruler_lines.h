// The two line rulers: TParallelData (a family of parallel lines at one angle) and TRadiantData
// (rays from one centre at a fixed angular step). Each keeps a committed record and a working
// (tmp) record that an edit changes until the document's event commits it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "aids/ruler_data.h"
#include "image/geometry.h"

class TMTC;

struct SParallelData {
    float angle = 0.0f;            // radians, canvas coordinates, kept in (-pi, pi]
    uint32_t color = 0xFFFF8080u;  // BGRA word
    uint16_t space = 50;           // overlay pixels between neighbouring lines

    bool operator==(const SParallelData&) const = default;
};

struct SRadiantData {
    sFPos pos{0.0f, 0.0f};         // centre, paper coordinates
    uint32_t color = 0xFFFF8080u;
    uint16_t space = 10;           // whole degrees between neighbouring rays

    bool operator==(const SRadiantData&) const = default;
};

// Stored forms (first 10 and 14 bytes of the records, little-endian). The readers refuse a zero
// spacing or step, which only a damaged file carries and no drawing can use.
inline constexpr size_t kParallelRecordSize = 10;
inline constexpr size_t kRadiantRecordSize = 14;
void WriteParallelRecord(const SParallelData& d, uint8_t* out);
bool ReadParallelRecord(const uint8_t* in, size_t n, SParallelData& d);
void WriteRadiantRecord(const SRadiantData& d, uint8_t* out);
bool ReadRadiantRecord(const uint8_t* in, size_t n, SRadiantData& d);

// Direction of a drag in the view turned into a canvas direction, in (-pi, pi].
float ViewDragToCanvasAngle(const sFPos& sp, const sFPos& ep, float viewRad, bool viewFlip);

class TParallelData : public TRulerData {
public:
    explicit TParallelData(bool initialRuler);
    TParallelData(const TParallelData& obj) = default;

    const SParallelData& rulerData() const { return FRulerData; }
    const SParallelData& tmpRulerData() const { return FTmpRulerData; }

    // The working record starts an edit as the committed one.
    void prepareEdit() { FTmpRulerData = FRulerData; }
    void setAngle(float angle, bool isEditing) { rec(isEditing).angle = angle; }
    void setColor(uint32_t color, bool isEditing) { rec(isEditing).color = color; }
    void setSpace(int32_t space, bool isEditing) { rec(isEditing).space = uint16_t(space); }
    // Sets the tmp angle from a drag in view coordinates; correct rounds to whole degrees.
    void rotRuler(const sPos& sp, const sPos& ep, float viewRad, bool viewFlip, bool correct);
    void rotRuler(const sFPos& sp, const sFPos& ep, float viewRad, bool viewFlip, bool correct);
    // Fills dst with transparent white and draws the lines (nothing more when invisible).
    // viewScale does not change the drawing.
    void drawRuler(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool isEditing) const;
    void copyData(const TParallelData& obj);
    void copyDataTmpToOrg();
    // Perpendicular projection of pos2 onto the guide line through pos1 (paper coordinates).
    void snapPaint(const sFPos* pos1, sFPos* pos2) const;

private:
    SParallelData& rec(bool isEditing) { return isEditing ? FTmpRulerData : FRulerData; }

    SParallelData FRulerData;
    SParallelData FTmpRulerData;
};

class TRadiantData : public TRulerData {
public:
    TRadiantData(const sRect& r, bool initialRuler);
    TRadiantData(const TRadiantData& obj) = default;

    const SRadiantData& rulerData() const { return FRulerData; }
    const SRadiantData& tmpRulerData() const { return FTmpRulerData; }

    void prepareMove() { FTmpRulerData = FRulerData; }
    void move(const sFPos& pos) { FTmpRulerData.pos = pos; }
    void setRulerPos(const sFPos& pos) { FRulerData.pos = pos; }
    void setColor(uint32_t color, bool isEditing) { rec(isEditing).color = color; }
    void setSpace(uint16_t space, bool isEditing) { rec(isEditing).space = space; }
    // pos is the centre already in overlay coordinates.
    void drawRuler(TMTC& dst, const sFPos& pos, float viewRad, float viewScale, bool viewFlip,
                   bool isEditing) const;
    // Projection of pos2 onto the ray line from the centre through pos1 (paper coordinates).
    void snapPaint(const sFPos* pos1, sFPos* pos2) const;
    // Both records from obj; the densities stay.
    void copyData(const TRadiantData& obj);
    void copyData(const SRadiantData& data);

private:
    SRadiantData& rec(bool isEditing) { return isEditing ? FTmpRulerData : FRulerData; }

    SRadiantData FRulerData;
    SRadiantData FTmpRulerData;
};

// Limit of every ruler intersection: coordinates are held within +-2^31.
inline constexpr float kRulerLimit = 2147483648.0f;

// Shared by all rulers: a one-pixel line storing col, skipped when its bounding box misses dst
// or a coordinate is not a finite number.
void DrawRulerLine(TMTC& dst, const sFPos& p, const sFPos& q, uint32_t col);
