// One selection mask of a document: an 8-bit coverage image (0 not selected, 255 selected, soft
// edges between) kept as a sparse tiled image with four reduced levels, placed on the paper by
// its view position, with a list preview, a title and an identifier that undo records find it
// by. A mask without an image selects nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/block_vch.h"
#include "image/geometry.h"
#include "image/ttc.h"

class CLayerData;
class TMTC;

inline constexpr int32_t kMaskMipLevels = 5;

class CMaskData;
// The rows of a layer's image that a mask covers, each handed to fn with the mask's values beside
// it: fn(pixels, values, count) answers whether it changed the row, which is then written back.
// r receives the rectangle walked (layer image coordinates); false when the mask misses the layer.
bool ForLayerRowsUnderMask(CLayerData& ld, const CMaskData& md, sRect& r,
                           const std::function<bool(uint32_t* px, const uint8_t* mv, int32_t w)>& fn);

// The largest preview edge of the mask list's layout; the list view sets it, 64 until then.
int32_t GetMaskPreviewMax();
void SetMaskPreviewMax(int32_t edge);

// v / 2^k rounded away from zero: the position of a view origin on reduced level k.
constexpr int32_t MipOrigin(int32_t v, int32_t k)
{
    const int32_t d = 1 << k;
    return v >= 0 ? (v + d - 1) / d : (v - d + 1) / d;
}

class CMaskData {
public:
    // An empty mask: no image, 1 x 1 preview, a new unique id.
    explicit CMaskData(int32_t idx);
    // A zeroed w x h mask with its reduced levels.
    CMaskData(int32_t idx, int32_t w, int32_t h);
    ~CMaskData();
    CMaskData(const CMaskData&) = delete;
    CMaskData& operator=(const CMaskData&) = delete;
    // Deep copy (levels, preview, index, view position, title) with a new unique id; nullptr
    // when memory runs short.
    static std::unique_ptr<CMaskData> CreateCopy(const CMaskData& src);

    // Frees the levels and makes a zeroed w x h mask; shows a warning when that fails.
    bool createMask(int32_t w, int32_t h);
    // From the brightness (inverted with inv) times the alpha of a layer, at the layer's place.
    bool createMaskFromValue(const CLayerData& ld, bool inv);
    // From the alpha of a layer.
    bool createMaskFromLayerMask(const CLayerData& ld);
    // Layer alpha := 0, then the mask value where the mask covers the layer.
    bool copyTo(CLayerData& ld) const;
    // The alpha of tc's pixels (tc at the paper origin) multiplied by the mask value.
    bool effectTo(TMTC& tc) const;

    bool hasMask() const { return maskTC() && maskTC()->isEnable(); }
    uint64_t calcMemSize() const;
    // The document rectangle the image covers.
    sRect& getMaskRect(sRect& r) const;
    // Bounding rectangle of the non-zero values, in document coordinates.
    bool getMaskEnbRect(sRect& r) const;
    bool getMaskEnbBlkRect(sRect& r) const;
    // Level-0 value at a document position; -1 outside the image (never a selection value).
    int32_t getMaskValue(int32_t x, int32_t y) const;
    // Value of level k at a position of that level's document grid; 0 outside.
    int32_t getMaskValue(int32_t x, int32_t y, int32_t k) const;
    // a scaled by the level-0 value at mask position (x, y); 0 outside the image.
    uint32_t effectMask(int32_t x, int32_t y, uint32_t a) const;
    uint32_t effectMaskNC(int32_t x, int32_t y, uint32_t a) const;
    // Rebuilds levels 1..4 by OR of each 2 x 2 block (no selected pixel is lost).
    bool updateMipmap();
    sPos getViewPos(int32_t k) const;
    int32_t getViewX(int32_t k) const { return getViewPos(k).x; }
    int32_t getViewY(int32_t k) const { return getViewPos(k).y; }
    bool makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h);
    bool makePreview(int32_t pw, int32_t ph) { return makePreview(pw, ph, GetMaskPreviewMax(), GetMaskPreviewMax()); }
    void updatePreview(int32_t pw, int32_t ph);

    CBlockVCH* maskTC() const { return FMasks[0].get(); }
    CBlockVCH* Image() const { return maskTC(); }
    CBlockVCH* getMipmapImage(int32_t k) const;
    int32_t levelCount() const;
    TTC& Preview() const { return *previewTC; }
    const std::string& Caption() const { return title; }
    void setCaption(const std::string& s) { title = s; }
    int32_t getIndex() const { return index; }
    int32_t getUniqueID() const { return uniqueID; }
    void __setUniqueID(int32_t id) { uniqueID = id; }
    void __setIndex(int32_t idx) { index = idx; }
    void assignUniqueID();

    // Installs a level-0 image built elsewhere (reduced levels made, not yet filled).
    bool adoptImage(std::unique_ptr<CBlockVCH> img);
    void freeImage();

    int32_t index;
    int32_t uniqueID;
    std::string title;
    sPos viewPos{0, 0};

private:
    std::array<std::unique_ptr<CBlockVCH>, kMaskMipLevels> FMasks;
    std::unique_ptr<TTC> previewTC;
};
