/*
 * Replays recorded selection work on a TPaper. PlaySelectCommand turns the code of one command
 * into the matching event call on the paper, unpacking the record's data words on the way, and
 * returns what that call answers. PlaySelectImage handles codes that carry stored bytes: it lays
 * them into an alpha plane with PutPlane and then runs the event that reads that plane. Values
 * that become enums are range-checked before the cast, and an unknown code answers false, so the
 * playback step fails.
 */
#include "playback/play_select.h"

#include <algorithm>

#include "aids/color_mask.h"
#include "aids/text_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/channel.h"

namespace {

// Unsigned on purpose: a value above matAnd is refused before it is cast to eMaskAddType, which
// would accept it silently.
bool ValidMat(uint32_t v) { return v <= matAnd; }

// The stored bytes laid into ch at their rectangle; the part outside ch is dropped.
void PutPlane(TChannel& ch, const sRect& rect, const uint8_t* plane)
{
    // Without bytes or with an empty rectangle ch stays as the caller prepared it; this is no
    // error.
    if (plane == nullptr || rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
        return;
    sRect r = rect;
    if (!RectIntersect(r, SizeToRect(*ch.PSZ())))
        return;
    // The row width comes from the unclipped rect, as the stored rows keep it. With x0 = -4 and x1
    // = 6 a row has 10 bytes, and the copy starts at byte 4 for column 0.
    const int32_t w = rect.x1 - rect.x0;
    for (int32_t y = r.y0; y < r.y1; ++y)
        std::copy_n(plane + size_t(y - rect.y0) * size_t(w) + size_t(r.x0 - rect.x0), r.x1 - r.x0, ch.seek(r.x0, y));
}

}  // namespace

bool PlaySelectCommand(TPaper& p, const SEvSelectCmd& c)
{
    TFlowImage& flow = p.getActiveFlow();
    const int32_t idx = c.layer, midx = c.mask;
    switch (c.code) {
    case 0: return p.eventSelectInsert(flow, idx, midx, false);
    case 1: return p.eventSelectDelete(flow, idx, false);
    case 2:
        // The mask to remove must be the active one, so it is activated first unless it already
        // is.
        if (midx != p.getActiveMaskIndex() && !p.eventSelectActivate(flow, idx, midx, false))
            return false;
        return p.eventSelectRemove(flow, idx, midx, false);
    case 3: return p.eventSelectInvert(flow, idx, false);
    case 4: return p.eventSelectDuplicate(flow, idx, midx, false);
    case 5: return p.eventSelectActivate(flow, idx, midx, false);
    case 6: return p.eventSelectCutOutside(flow, idx, midx, false);
    case 20: return p.eventSelectAll(flow, idx, false);
    case 7: return p.eventSelectMove(flow, idx, c.d1, midx, false);
    case 8: return p.eventMoveActiveMask({c.d1, c.d2}, false);
    case 9:
        return ValidMat(uint32_t(c.d2) & 0xFF) &&
               p.eventSelectBind(flow, idx, c.d1, midx, eMaskAddType(c.d2 & 0xFF), false);
    case 10:
        return c.d2 != 0 ? p.eventSelectInflate2(flow, idx, midx, c.d1 != 0, false)
                         : p.eventSelectInflate(flow, idx, midx, c.d1 != 0, false);
    case 13: p.eventMaskVisible((c.d2 & 0xFFFF) != 0, false); return true;
    // Codes 13 and 14 share d2: the low half is visibility, the high half enabling. 0x00010000
    // enables here, but would hide under code 13.
    case 14: p.eventMaskEnable(((uint32_t(c.d2) >> 16) & 0xFFFF) != 0, false); return true;
    case 22: {
        const uint32_t mlc = uint32_t(c.d1) & 0xFF, mad = uint32_t(c.d2) & 0xFF;
        return mlc <= mlcMask && ValidMat(mad) &&
               p.eventSelectFromLayer(flow, idx, midx, eMaskLayerConv(mlc), eMaskAddType(mad), false);
    }
    case 25:
    case 26: {
        // 0x00020005 gives count 5 and shape 2.
        const int32_t count = c.d1 & 0xFFFF, shape = int32_t((uint32_t(c.d1) >> 16) & 0xFFFF);
        return c.code == 25 ? p.eventSelectExpand(midx, count, shape, false)
                            : p.eventSelectContract(midx, count, shape, false);
    }
    case 34: return p.eventSelectFromLayerset(flow, idx, midx, false);
    case 16: return ValidMat(c.mat) && p.eventSelectRect(flow, idx, c.p0, c.p1, eMaskAddType(c.mat), false);
    case 17:
    case 19:
        return ValidMat(c.mat) && p.eventSelectEllipse(flow, idx, c.version, c.p0, c.p1, eMaskAddType(c.mat), false);
    case 18:
        return ValidMat(c.mat) && p.eventSelectPolygon(flow, idx, c.points.data(), int32_t(c.points.size()),
                                                       eMaskAddType(c.mat), false);
    case 12:
    case 15: return p.eventSelectName(flow, p.ActiveLayer(), midx, Utf16ToUtf8(c.name), false);
    default: return false;
    }
}

bool PlaySelectImage(TPaper& p, const SEvSelectImage& img)
{
    TFlowImage& flow = p.getActiveFlow();
    if (img.code == 17) {
        const int32_t idx = img.layer;
        if (p.getLayerData(idx) == nullptr || !ValidMat(img.mat))
            return false;
        // SetFlow's success is read back from the flow's layer index before its alpha is touched.
        p.SetFlow(flow, idx, false);
        if (flow.LayerIndex() != idx)
            return false;
        // PutPlane writes inside the rectangle only, so older alpha outside it must go first.
        flow.clearAlpha();
        PutPlane(flow.Alpha(), img.rect, img.plane);
        return p.eventSelectText(flow, idx, RectToBox(img.rect), eMaskAddType(img.mat), false);
    }
    if (img.code == 16 && img.stroke != nullptr) {
        const int32_t idx = img.layer;
        if (p.getLayerData(idx) == nullptr)
            return false;
        p.SetFlow(flow, idx, false);
        if (flow.LayerIndex() != idx)
            return false;
        flow.clearAlpha();
        PutPlane(flow.Alpha(), img.rect, img.plane);
        return p.eventDrawTextOld(idx, *img.stroke, RectToBox(img.rect), false);
    }
    if (img.code == 32 && img.param != nullptr) {
        sSize size;
        // The plane must match the size of the colour range's source, which the paper reports; the
        // stored rectangle may cover just a part of it.
        if (!p.getColorRangeSourceSize(img.layer, img.param->isVRAM, size))
            return false;
        TChannel ch;
        if (!ch.Resize(size.x, size.y))
            return false;
        PutPlane(ch, img.rect, img.plane);
        return p.ApplyColorRangeMask(ch, img.layer, false, img.cols, *img.param, img.mask);
    }
    return false;
}
