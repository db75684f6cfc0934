// The working copy of the active layer: a flat 32-bit image (fast random access for the brush
// engine) with four reduced copies for the lower merged levels, and an 8-bit plane that gathers
// the coverage of the stroke in progress. While a stroke runs, compositing takes it in place of
// its layer; at stroke end and after commands the document copies between it and the layer.
//
// The layer held is remembered by its unique id, so that a change of the stack order can never
// make a stroke end write into another layer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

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
    // Rebuild levels 1..4 from level 0 inside the held layer's image, a box or a rectangle.
    void updateMipmap();
    void updateMipmap(int32_t AX, int32_t AY, int32_t AW, int32_t AH);
    void updateMipmap(const sRect& ARect);
    int32_t GetMipmapOriginX(int32_t AIndex) const;
    int32_t GetMipmapOriginY(int32_t AIndex) const;
    TMTC* getMipImage(int32_t AIndex) const;

    TPaper* ownerPaper() const { return m_paper; }
    TMTC& Image() const { return *m_mipmapCache[0]; }
    TChannel& Alpha() const { return *m_alpha; }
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

    TPaper* m_paper;
    std::array<std::unique_ptr<TMTC>, kFlowLevels> m_mipmapCache;
    std::unique_ptr<TChannel> m_alpha;
    int32_t m_layerID = -1;
    eFlowImageType m_imageType = fitEmpty;
};
