// The document's side of a free transform: the frame (TSelectTransform) together with what it
// transforms, the copy of the selection taken at the start and, for the older recorded
// transforms, the layer and selection captured for their replay. The compositor reads the
// transformed layers through IFreeTransformPreview while the transform is shown.
#pragma once

#include <cstdint>
#include <memory>

#include "aids/select_transform.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/merged_image.h"

class CLayerMngr;
class CMaskMngr;

class CPaperFreeTransform final : public IFreeTransformPreview {
public:
    CPaperFreeTransform(CLayerMngr& layers, CMaskMngr& masks, int32_t activeLayerIndex);
    ~CPaperFreeTransform() override;
    CPaperFreeTransform(const CPaperFreeTransform&) = delete;
    CPaperFreeTransform& operator=(const CPaperFreeTransform&) = delete;

    TSelectTransform& frame() { return tr_; }
    const TSelectTransform& frame() const { return tr_; }
    // The selection takes part: a copy of md is kept as the source (false, nothing kept, when md
    // selects nothing).
    bool setSrcMask(const CMaskData& md);
    const CMaskData* baseMask() const { return baseMask_.get(); }

    // What the resamplers read of a layer or of the selection at level k.
    static STransformLayerSrc layerSrc(const CLayerData& ld, int32_t k, uint32_t opacity);
    STransformMaskSrc maskSrc(int32_t k) const;

    // ---- IFreeTransformPreview ----
    bool transformsLayers() const override { return tr_.Target() != transTargetSelection; }
    int32_t activeLayerIndex() const override { return tr_.activeLayerIndex(); }
    bool prepare(int32_t k, const sBox& box) override;
    void CopyTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k) override;
    void BltTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k,
                           uint32_t opacity) override;
    void MixTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k,
                           uint32_t opacity, uint32_t mixVersion) override;
    // The marching ants: the selection as it is transformed now, at level k.
    void CopyTransformMask(TChannel& dst, const sBox* box, int32_t k);

    // ---- replay of the older recorded transforms ----
    // Captures the selection (its view position is set to the origin, as the recordings were
    // made) and the layer; setTransImage is false when there is nothing to transform.
    bool setTransMask(CMaskData& md);
    bool setTransImage(CLayerData& ld);
    void setLastUpdateBox();
    // Writes the transformed selection into md and the transformed pixels into ld (either may be
    // nullptr when it takes no part); update receives the changed paper rectangle.
    bool transformApply(CMaskData* md, CLayerData* ld, sRect& update);

private:
    // Level k shows the first look by the nearest sample: above level 0 always, and at level 0
    // while a handle is dragged.
    bool quickAt(int32_t k) const { return k > 0 || tr_.isDragging(); }
    void draw(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k, uint32_t opacity,
              fptrPixelPut4core put);

    TSelectTransform tr_;
    CLayerMngr& layers_;
    CMaskMngr& masks_;
    std::unique_ptr<CMaskData> baseMask_;

    // Replay captures.
    bool transformImage_ = false;
    TChannel trnsChannel_;
    sRect beforeMaskRect_{0, 0, 0, 0};
    std::unique_ptr<CLayerData> delLayer_;
    std::unique_ptr<TMTC> trnsImage_;
    sPos trnsImageViewPos_{0, 0};
    sRect layerBounds_{0, 0, 0, 0};
};

void DeletePaperFreeTransform(CPaperFreeTransform* t);
