/*
 * Replays recorded fills on a document: one entry runs a command from its parameters, the other a
 * region whose alpha bytes were stored with the recording. Both make the caller's stroke the
 * active one and work in the document's shared flow image. That image is bound to the target layer
 * before a fill paints, while the commands of groups 4 and 10 just get the layer number. A layer,
 * code or mode that is not known ends in false.
 */
#include "playback/play_fill.h"

#include <algorithm>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/channel.h"

namespace {

bool ValidMat(uint32_t v) { return v <= matAnd; }

}  // namespace

bool PlayFillCommand(TPaper& p, const SEvFillCmd& c, TStroke& stroke)
{
    p.setActiveStroke(&stroke);
    TFlowImage& flow = p.getActiveFlow();
    const int32_t idx = c.layer;
    // The group is looked at before the code because numbers repeat: 24 is a mask fill in group 4
    // and a split in group 10.
    if (c.group == 4) {
        switch (c.code) {
        case 9: return p.eventEditCutLayer(flow, idx, c.mask, false);
        case 24: return p.eventLayerMaskFill(flow, idx, uint8_t(c.color), false);
        case 25: return p.eventLayerMaskNega(flow, idx, false);
        default: return false;
        }
    }
    if (c.group == 10) {
        switch (c.code) {
        // Code 11 has no version or copy flag of its own, so 0 and false stand in for what code 24
        // reads from the record.
        case 11: return p.eventSelectSplitLayer(flow, idx, c.mask, 0, false, false);
        case 21: return p.eventSelectCopyLayerMask(flow, idx, c.mask, false);
        case 24: return p.eventSelectSplitLayer(flow, idx, c.mask, c.version, c.copy, false);
        default: return false;
        }
    }
    // A fill names its layer before anything is bound to it.
    if (p.getLayerData(idx) == nullptr) return false;
    p.SetFlow(flow, idx, false);
    switch (c.code) {
    case 0: return p.eventFillAll(flow, idx, c.color, false, false);
    case 1: return p.eventFillRect(flow, idx, c.p0, c.p1, false, false);
    case 2: return p.eventLayerGradation(flow, idx, c.p0, c.p1, false, false);
    case 3:
    case 6: return p.eventFillEllipse(flow, idx, c.version, c.p0, c.p1, false);
    case 4: return p.eventFillPolygon(flow, idx, c.points.data(), int32_t(c.points.size()), false);
    case 5: return p.eventLayerDeleteWithMask(idx, c.color, false, false);
    case 7:
    case 8: return p.eventFloodFill(flow, idx, c.seed, c.anti, c.code == 8, false, c.target, c.limit);
    case 9:
        return ValidMat(c.mat) &&
               p.eventMagicWand2(flow, idx, c.seed, eMaskAddType(c.mat), c.anti, false, c.target, c.limit);
    default: return false;
    }
}

bool PlayFillImage(TPaper& p, const SEvFillImage& img, TStroke& stroke)
{
    p.setActiveStroke(&stroke);
    TFlowImage& flow = p.getActiveFlow();
    const int32_t idx = img.layer;
    if (p.getLayerData(idx) == nullptr || !ValidMat(img.mat)) return false;
    p.SetFlow(flow, idx, false);
    // If the flow image did not end up on this layer, the stored bytes below would go into another
    // layer's channel.
    if (flow.LayerIndex() != idx) return false;
    flow.clearAlpha();
    p.SetupStrokePixelFuncs(stroke);
    // The stored bytes go where they were cut from; whatever lies outside the channel is dropped.
    TChannel& ch = flow.Alpha();
    if (img.plane != nullptr && img.rect.x1 > img.rect.x0 && img.rect.y1 > img.rect.y0) {
        sRect r = img.rect;
        // Only the copy r is clipped; img.rect stays whole because its width is the row length of
        // the stored bytes. With x from -3 to 5 a row has 8 bytes, and copying starts 3 bytes in
        // and takes 5.
        if (RectIntersect(r, SizeToRect(*ch.PSZ()))) {
            const int32_t w = img.rect.x1 - img.rect.x0;
            for (int32_t y = r.y0; y < r.y1; ++y)
                std::copy_n(img.plane + size_t(y - img.rect.y0) * size_t(w) + size_t(r.x0 - img.rect.x0), r.x1 - r.x0,
                            ch.seek(r.x0, y));
        }
    }
    const eMaskAddType mat = eMaskAddType(img.mat);
    switch (img.code) {
    case 0:
    case 4: return p.__eventSeedFill_Old(flow, idx, img.pos, img.anti, img.code == 4, false);
    case 1: return p.__eventMagicWand_Old(flow, idx, img.pos, mat, img.anti, false);
    case 2:
    case 5: return p.__eventSeedFillEx(flow, idx, img.pos, img.ofs, img.size, img.anti, img.code == 5, false);
    case 3: return p.__eventMagicWandEx(flow, idx, img.pos, img.ofs, img.size, mat, img.anti, false);
    default: return false;
    }
}
