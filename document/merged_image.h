// Compositing of a document's layers into its merged images. Each of the five levels is composed
// from the layers' own reduced levels of the same index, inside a box: the canvas base, then the
// layers bottom-up with blend mode and effective opacity, clipping groups, layer sets composed as
// a unit or passed through, the older group model, the flow image in place of (or over) its layer
// during a stroke, and the free-transform preview.
//
// Effective opacities are computed per composition and handed to the blits; no layer record is
// written while composing, so the merge thread only reads the stack. Scratch images and the
// images of composed sets belong to the compositor's cache, never to the layers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/geometry.h"
#include "image/tmtc.h"

class CDibCore;
class CLayerData;

// Nested sets and clipping groups deeper than this are not composed.
inline constexpr int32_t kMaxComposeDepth = 64;

// The free transform of layers, as far as compositing draws its preview. dst pixel (x, y) is
// level-k position (x + dstOrg.x, y + dstOrg.y); box is in level coordinates. Level 0 is drawn
// with the transform's own sampling, the levels above it by the nearest sample: their finer
// picture is made by halving level 0 (TPaper::halveMerged).
class IFreeTransformPreview {
public:
    virtual ~IFreeTransformPreview() = default;
    // Whether the layers are transformed (not the selection alone).
    virtual bool transformsLayers() const = 0;
    virtual int32_t activeLayerIndex() const = 0;
    // Makes ready all that drawing box of level k reads (the layers' pixels, the source
    // positions), after which parts of the box may be drawn on several threads at once, each only
    // reading. False when that could not be made (the box is then drawn on one thread).
    virtual bool prepare(int32_t k, const sBox& box) = 0;
    // The transformed image of ld, copied exactly (pixels and alpha).
    virtual void CopyTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k) = 0;
    // Blended onto an opaque image with ld's mode at the given opacity.
    virtual void BltTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k,
                                   uint32_t opacity) = 0;
    // Composed onto an image with alpha.
    virtual void MixTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k,
                                   uint32_t opacity, uint32_t mixVersion) = 0;
};

// One entry of the older group model's table: the layer that opened a group level, its level and
// opacity.
struct SGroupLevelEntry {
    int32_t index = -1;
    int32_t level = 0;
    uint32_t opacity = 0;
};

// The colour a scratch image holds where nothing was composed: transparent white.
inline constexpr uint32_t kScratchClear = 0x00FFFFFF;

// Scratch images of the compositor, one per nesting depth and use, sized to the largest box
// composed so far (they only grow, so steady composition allocates nothing). Row bands composed
// at the same time each borrow a cache of their own from the spares this one keeps.
class CComposeCache {
public:
    // A scratch image and where it may hold anything but kScratchClear: a scratch is cleared
    // only where something wrote it before, never whole.
    struct SScratch {
        TMTC img;
        sRect dirty{0, 0, 0, 0};
    };

    // The scratch of at least w x h for depth d and slot s (0: set, 1: clip), its pixels as the
    // last user left them. nullptr when memory runs short.
    SScratch* scratch(int32_t d, int32_t s, int32_t w, int32_t h);
    // Bytes of the scratch images, the spares' included.
    uint64_t memSize() const;

    std::unique_ptr<CComposeCache> takeSpare();
    void giveBack(std::unique_ptr<CComposeCache> spare);

private:
    // Each scratch stays where it is while deeper ones are added.
    std::vector<std::unique_ptr<SScratch>> images_;
    mutable std::mutex spareLock_;
    std::vector<std::unique_ptr<CComposeCache>> spares_;
};

// A spare cache borrowed for one band and given back when the lease ends.
class CComposeLease {
public:
    explicit CComposeLease(CComposeCache& owner) : owner_(owner), cache_(owner.takeSpare()) {}
    ~CComposeLease() { owner_.giveBack(std::move(cache_)); }
    CComposeLease(const CComposeLease&) = delete;
    CComposeLease& operator=(const CComposeLease&) = delete;
    CComposeCache& cache() { return *cache_; }

private:
    CComposeCache& owner_;
    std::unique_ptr<CComposeCache> cache_;
};
