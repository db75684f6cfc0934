// Gradients. A gradient is an ordered list of colour stops (CColorSlotGroup) and the attributes
// that map a pixel's position onto it (SGradAttr); CGradObj bundles the two as one preset, and
// CGradation evaluates a gradient between a start and an end point: linear, rotational or
// elliptic, plain or out-and-back, repeated a number of times or endlessly.
//
// Positions along a gradient are 16.16 fractions, 0 at the first stop and 65536 at the last.
// Colour words are sRGBA (red in the low byte); a stop's fourth colour byte is a link tag (it
// follows the foreground or background colour, or is a colour of its own) and its opacity is a
// field of its own. The colour word a stop gives is opacity << 24 | its three colour bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/pixel.h"
#include "image/geometry.h"

class TMTC;

// Link tags of a stop's colour.
inline constexpr uint8_t kGradTagFore = 0;
inline constexpr uint8_t kGradTagBack = 1;
inline constexpr uint8_t kGradTagOwn = 255;

// One colour stop; stored as 24 bytes in gradient set files and recorded gradient groups.
struct sCRSlot {
    bool enable = false;   // takes part in the gradient
    bool used = false;     // the slot holds a stop
    uint8_t unionFlag = 1;  // 1 when the group initialised the slot; not otherwise read
    uint8_t opaque = 255;
    int32_t id = 0;        // the slot's index when the group initialised it; not otherwise read
    sRGBA col{};           // red, green, blue and the link tag
    int32_t width = 0;     // relative share of the stretch to the next stop (only ratios count)
    int32_t left = 0;      // position, 16.16 (derived)
    int32_t rate = 0;      // length of the stretch to the next stop, 16.16 (derived)
};
inline constexpr uint32_t kCRSlotBytes = 24;
// Field by field, little-endian; Booleans as 0 or 1 (any non-zero byte reads as true).
void EncodeCRSlot(const sCRSlot& s, uint8_t out[kCRSlotBytes]);
sCRSlot DecodeCRSlot(const uint8_t in[kCRSlotBytes]);

enum eGradType : uint8_t { gtLinear = 0, gtRot = 1, gtGrade = 2, gtMaxNum = 3 };
enum eGradMap : uint8_t { gmNormal = 0, gmReturn = 1, gmMaxNum = 2 };
enum eGradRep : uint8_t { grTimes = 0, grEndless = 1, grMaxNum = 2 };

struct SGradAttr {
    bool enbAttr = false;  // the gradient carries attributes of its own rather than the common ones
    eGradType gradType = gtLinear;
    eGradMap gradMap = gmNormal;
    eGradRep gradRep = grTimes;
    int32_t gradRepCnt = 1;
};
void InitGradAttr(SGradAttr& a);

class CColorSlotGroup {
public:
    // Capacity requests of this many slots or more fail.
    static constexpr int32_t kSlotLimit = 2730;

    // Growth step max(gr, 4); growNum slots allocated and initialised; named "untitled".
    explicit CColorSlotGroup(int32_t gr = 4);
    CColorSlotGroup(const CColorSlotGroup&) = delete;
    CColorSlotGroup& operator=(const CColorSlotGroup&) = delete;

    // Empties the group and starts again with step gr (gr <= 0 keeps the step).
    void reset(int32_t gr);

    // Stores slot at idx, growing the array in steps of growNum; false at the capacity limit or
    // for a negative width (a stretch cannot have a negative share).
    bool setColor(int32_t idx, const sCRSlot& slot);
    // A slot from colour c (its fourth byte becomes the tag), width w and opacity a.
    bool setColor(int32_t idx, sRGBA c, int32_t w, uint32_t a);
    // The slot for 0 <= idx <= slotMaxIdx, else nullptr.
    const sCRSlot* getSlot(int32_t idx) const;
    // The slots 0..slotMaxIdx as 24-byte records; false when the group is empty.
    bool getSlotImage(std::vector<uint8_t>& out) const;
    // Stops tagged foreground take f's colour bytes, those tagged background b's; then refresh.
    // False with fewer than two slots.
    bool setColors(sRGBA f, sRGBA b);
    // The next or previous enabled slot; -1 when none or idx is out of range.
    int32_t findNext(int32_t idx) const;
    int32_t findPrev(int32_t idx) const;

    // Recomputes the stops' positions from their widths; false when no stop is enabled, a width
    // is negative or the widths sum to nothing.
    bool refresh();
    // A refreshed copy of the enabled stops from index 0 on; nullptr on any failure.
    std::unique_ptr<CColorSlotGroup> makePacked();
    // Both refreshed, the same number of slots and byte-equal slots.
    bool compare(const CColorSlotGroup& o) const;
    bool isRefreshed() const;
    bool isPacked() const;
    // The colour word at 16.16 position n of a packed group.
    uint32_t getColor(int32_t n) const;
    // Copies the stops of this packed group into dst (its inner stops are deleted first).
    bool CopyAll(CColorSlotGroup* dst) const;

    // ---- stop editing, restricted to the indexes from topIdx to endIdx ----
    int32_t getWidth(int32_t idx) const;
    void setWidth(int32_t idx, int32_t w);
    int32_t getLeft(int32_t idx) const;
    void setLeft(int32_t idx, int32_t fx);
    uint32_t getSlotColor(int32_t idx) const;
    // Colour c with its own tag; opacity c's fourth byte when trans, else 255.
    void setSlotColor(int32_t idx, sRGBA c, bool trans);
    // Moves a stop that has neighbours on both sides to position fx.
    void changeLeft(int32_t idx, int32_t fx);
    bool InsertSlot(int32_t idx, int32_t fx, sRGBA c, bool trans);
    // Only inner stops: the first and the last stay.
    bool DeleteSlot(int32_t idx);
    int32_t getPrevIdx_Pos(int32_t fx) const;
    int32_t getNextIdx_Pos(int32_t fx) const;
    int32_t getNearIdx_Pos(int32_t fx) const;
    bool getIdxRange(int32_t from_fx, int32_t to_fx, int32_t& from_idx, int32_t& to_idx) const;

    // Fills box (clipped to tc) with the gradient from left to right.
    void drawPreview(TMTC& tc, const sBox& box) const;

    int32_t TopIndex() const { return topIdx; }
    int32_t EndIndex() const { return endIdx; }
    int32_t SlotMaxIndex() const { return slotMaxIdx; }
    int32_t EnabledCount() const { return enbNum; }
    int64_t WidthSum() const { return widthSum; }
    int32_t GrowStep() const { return growNum; }
    const std::string& getName() const { return name; }
    void setName(const std::string& n) { name = n; }

private:
    bool isStop(int32_t idx) const;
    bool inEditRange(int32_t idx) const;
    bool ensureCapacity(int32_t idx);
    void initSlot(int32_t idx);
    void recomputeEnd();

    int32_t growNum = 4;
    int32_t slotMaxIdx = -1;
    std::vector<sCRSlot> slotList;
    int64_t widthSum = 0;
    int32_t topIdx = -1;
    int32_t endIdx = -1;
    int32_t enbNum = 0;
    std::string name;
};

// One gradient preset: its stops and attributes, with an id from a process-wide counter.
class CGradObj {
public:
    CGradObj();
    explicit CGradObj(const CGradObj& src);
    // Two stops, c0 then c1, both opaque with width 65536.
    CGradObj(sRGBA c0, sRGBA c1, const std::string& name);
    CGradObj& operator=(const CGradObj&) = delete;

    int32_t ID() const { return Fid; }
    CColorSlotGroup& getColorSlotGroup() { return *crsg; }
    const CColorSlotGroup& getColorSlotGroup() const { return *crsg; }
    const SGradAttr& getGradAttr() const { return attr; }
    bool isEnbGradAttr() const { return attr.enbAttr; }

    // "untitled" followed by idx.
    void setDefaultName(int32_t idx);
    bool refresh() { return crsg->refresh(); }
    // A repetition count of 0 or below becomes 1.
    void copyGradAttr(const SGradAttr& a);
    bool copy(const CGradObj& src);
    // A fresh id; returns the old one.
    int32_t setNewID();
    bool switchEnbGradAttr(bool sw);

private:
    int32_t Fid;
    std::unique_ptr<CColorSlotGroup> crsg;
    SGradAttr attr;
};

// The evaluator: the colour of a gradient at a pixel between a start and an end point.
class CGradation {
public:
    explicit CGradation(const CColorSlotGroup* crsg = nullptr);
    CGradation(const sPos& fxp0, const sPos& fxp1, const CColorSlotGroup* crsg);

    // Start (0, 0), end (100, 0) pixels.
    void init(eGradType gt, const CColorSlotGroup* crsg);
    void init(eGradType gt, const sPos& fxp0, const sPos& fxp1, const CColorSlotGroup* crsg);

    void setGradGroup(const CColorSlotGroup* crsg) { crsGroup = crsg; }
    const CColorSlotGroup* getGradGroup() const { return crsGroup; }
    // Points in 16.16. The unit size follows the gradient type stored when this is called.
    void setPos(const sPos& fxp0, const sPos& fxp1);
    void getPosFX(sPos& fxp0, sPos& fxp1) const;
    // False (nothing changes) for a type, map or repeat kind out of range or rep <= 0.
    bool setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep);

    // sRGBA word at an integer pixel (no half-pixel offset) or a float position.
    uint32_t getColor(const sPos& pos) const;
    uint32_t getColor(const sFPos& pos) const;
    // Writes every pixel of box (clipped to tc) without blending.
    void drawGradation(TMTC& tc, const sBox& box) const;

    const SGradAttr& getGradAttr() const { return gradAttr; }
    eGradType getGradType() const { return gradAttr.gradType; }
    eGradMap getGradMap() const { return gradAttr.gradMap; }
    eGradRep getGradRep() const { return gradAttr.gradRep; }
    int32_t getGradRepCnt() const { return gradAttr.gradRepCnt; }

    // The position along the gradient (after repetition and mapping) of a pixel offset d from
    // the start point, as a 16.16 value; the first stop's position when the gradient has no
    // length.
    int32_t positionAt(float dx, float dy) const;

private:
    friend class CGradationLookup;
    float direction(float x, float y) const;

    SGradAttr gradAttr;
    float rotUnit = 1.0f;
    const CColorSlotGroup* crsGroup = nullptr;
    sPos fxpos0{0, 0}, fxpos1{0, 0};
    sFPos fpos0{0, 0}, fpos1{0, 0};
    sFSize unitSz{0, 0};
    sPos V{0, 0};
    sFPos FV{0, 0};
    float R2 = 0;
    float angle = 0;
};

// The colours of a gradient looked up by position instead of mixed again for every pixel: a
// large fill pays once for the 65537 positions. It gives exactly CGradation::getColor's colours
// and holds on to the gradient and its stops, which must not change while it is in use.
class CGradationLookup {
public:
    explicit CGradationLookup(const CGradation& g);
    uint32_t getColor(const sPos& pos) const;
    // Whether a fill of this many pixels gains from the table.
    static bool Pays(int64_t pixels) { return pixels >= 4 * (int64_t(1) << 16); }

private:
    const CGradation& grad;
    std::vector<uint32_t> table;  // positions 0 to 65536; empty without stops
};

// sRGBA (red low) to sBGRA (blue low), the fourth byte kept.
inline uint32_t GradColorToBGRA(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }
