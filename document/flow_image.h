// The working copy of the active layer: a flat 32-bit image (fast random access for the brush
// engine) with four reduced copies for the lower merged levels, and an 8-bit plane that gathers
// the coverage of the stroke in progress. While a stroke runs, compositing takes it in place of
// its layer; at stroke end and after commands the document copies between it and the layer.
//
// The layer held is remembered by its unique id, so that a change of the stack order can never
// make a stroke end write into another layer.
//
// Nothing is laid before it is used: a level loaded from a layer only notes the layer (or, for a
// layer of one colour, the colour) and is copied when first read, and the reduced levels that the
// document's own stroke path leaves stale are rebuilt when compositing reads them. Every accessor
// of the pixels makes them current first, so no reader can see a level that is not. Opening a
// large picture thus costs no second copy of it until it is painted on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "document/dirty_tiles.h"
#include "image/channel.h"
#include "image/geometry.h"
#include "image/tmtc.h"

class TPaper;
class CLayerData;

enum eFlowImageType : uint8_t { fitEmpty, fitActiveLayer, fitVramCache };

inline constexpr int32_t kFlowLevels = 5;
inline constexpr uint32_t kFlowClearColor = 0x00FFFFFF;

class TFlowImage {
public:
    explicit TFlowImage(TPaper* paper);
    ~TFlowImage();
    TFlowImage(const TFlowImage&) = delete;
    TFlowImage& operator=(const TFlowImage&) = delete;

    // Loads layer idx of the document. True when the images were (re)loaded; false when the
    // layer was already held (unless forced), is missing, or the images could not be enlarged
    // (they are then left as they were).
    bool SetFlow(int32_t idx, bool force);
    // Fits the images to the largest layer (never smaller unless shrink); the layer must then be
    // loaded again.
    bool changeSize(bool shrink);
    void clearAlpha();
    // A stroke paints past the held layer's edge into level 0, where the layer keeps nothing of
    // it: the part of box (level-0 pixels) beyond the layer goes back to the clear colour a load
    // leaves there, so that no later stroke picks that paint up again (the finger and the water
    // colour read what lies under them) where a replay, whose working image is loaded at other
    // moments, finds none.
    void clearBeyondLayer(const sBox& box);
    // Rebuild levels 1..4 from level 0 inside the held layer's image, a box or a rectangle.
    void updateMipmap();
    void updateMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH);
    void updateMipmap(const sRect& ARect);
    // The same rebuild left until levels 1..4 are read. Only for a writer of level 0 that reaches
    // it through strokeImage: anyone else writes through Image(), which first rebuilds what is
    // pending, so that a pending part is always made from the pixels it was marked for.
    void invalidateMipmap(const sRect& ARect);
    // invalidateMipmap only marks (never rebuilds at once): level 0 lies on whole tiles.
    bool rebuildsReducedLevelsWhenRead() const;
    int32_t GetMipmapOriginX(int32_t AIndex) const;
    int32_t GetMipmapOriginY(int32_t AIndex) const;
    // Level AIndex, current.
    TMTC* getMipImage(int32_t AIndex) const;

    TPaper* ownerPaper() const { return m_paper; }
    // Level 0, current, the reduced levels rebuilt from it wherever they were pending.
    TMTC& Image() const;
    // Level 0 for the document's stroke path, the reduced levels left pending: a stroke step
    // marks what it painted with invalidateMipmap.
    TMTC& strokeImage() const;
    // Level 0 is only noted so far, and the first stroke would lay it. strokeImage lays it and
    // may be called for that from any thread: laying takes the same lock as every reader.
    bool strokeImagePending() const { return (m_pendingLevels.load(std::memory_order_acquire) & 1u) != 0; }
    // The width and height of level 0 without laying any pixel.
    const sSize& imageSize() const { return *m_mipmapCache[0]->PSZ(); }
    TChannel& Alpha() const
    {
        m_alphaFresh = false;
        return *m_alpha;
    }
    // Index of the layer held in the current stack, -1 when it is gone or none is held.
    int32_t LayerIndex() const;
    int32_t LayerID() const { return m_layerID; }
    // The layer held, found by its id; nullptr when it left the stack.
    CLayerData* Layer() const;
    eFlowImageType ImageType() const { return m_imageType; }
    void setImageType(eFlowImageType t) { m_imageType = t; }

    sPos viewPos{0, 0};
    sSize viewSize{0, 0};

private:
    // Copies levels 0..4 of ld and clears what lies beyond the layer's images.
    void loadLayer(const CLayerData& ld);
    void tellStroke(int32_t idx) const;
    // New images of level-0 size w x h, all to be cleared, and a new alpha plane.
    bool makeImages(int32_t w, int32_t h);
    // Lays the pixels of level k if they are still only noted.
    void settleLevel(int32_t k) const;
    // Rebuilds every pending part of levels 1..4.
    void rebuildPending() const;
    void rebuildPendingLocked() const;
    void fillLevelLocked(int32_t k) const;
    void rebuildLocked(sRect r) const;

    // A level not laid yet: (0, 0, inner) holds colour, or the same level of the layer held when
    // fromLayer; everything else kFlowClearColor.
    struct SPendingFill {
        uint32_t colour = kFlowClearColor;
        sSize inner{0, 0};
        bool fromLayer = false;
    };

    TPaper* m_paper;
    std::array<std::unique_ptr<TMTC>, kFlowLevels> m_mipmapCache;
    std::unique_ptr<TChannel> m_alpha;
    int32_t m_layerID = -1;
    eFlowImageType m_imageType = fitEmpty;

    // Compositing reads the levels from several threads at once: the first reader lays them.
    mutable std::mutex m_lock;
    mutable std::array<SPendingFill, kFlowLevels> m_fill;
    mutable std::atomic<uint32_t> m_pendingLevels{0};  // bit k: level k is only noted
    // Parts of levels 1..4 to rebuild, in tiles of level 0.
    mutable CDirtyTiles m_staleMips;
    mutable std::atomic<bool> m_mipsStale{false};
    // The alpha plane is as new (all zero) and nobody has been handed it since.
    mutable bool m_alphaFresh = true;
};
