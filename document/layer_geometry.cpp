/*
 * Builds new images for a layer that is moved, grown or trimmed, and finds the rectangle its
 * content covers. A move starts with calcLayerMoveState, whose flags say which axes must grow, and
 * goes through MakeMovedLayer to CopyLayerToNewImage, which may trim the result through
 * ReplaceByNormalizedLayer. These build a separate layer and return null on failure, so the caller
 * still holds the old one, whereas GrowLayerOverPaper swaps the image inside the layer.
 * Throughout, a paper coordinate is an image coordinate minus viewPos.
 */
#include "document/layer_geometry.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "base/warning.h"
#include "document/chunk_layer.h"
#include "document/layer_mngr.h"

namespace {

// Takes 64 bits so that a sum made by MoveAxis is tested before it is narrowed.
bool EdgeAllowed(int64_t n) { return n > 0 && n <= kMaxStoredLayerEdge; }

int64_t BlockCount(int64_t n, int32_t unit) { return (n + unit - 1) / unit; }

// One axis of a move: the image's new extent, the new view position and where the old image goes.
struct SMoveAxis {
    int64_t size, view, at;
};

// For size 100 and view 10, growing by d = -30 gives size 130, view 40 and offset 0; d = 30 gives
// size 130, view 10 and offset 30. Either way image pixel 0 moves from paper -10 by exactly d.
// Without growth only the view changes.
SMoveAxis MoveAxis(int32_t size, int32_t view, int32_t d, bool grow)
{
    if (!grow) return {size, int64_t(view) - d, 0};
    const int64_t dist = std::llabs(int64_t(d));
    // Moving towards negative coordinates keeps the image where it is and shifts the view; moving
    // the other way puts the old image further in.
    if (d < 0) return {size + dist, int64_t(view) + dist, 0};
    return {size + dist, view, d};
}

}  // namespace

CLayerDataPtr CopyLayerToNewImage(CLayerData& layer, const sSize& size, const sSize& previewSize,
                                  const sSize& paperSize, const sPos& viewPos, const sPos& dpos, int32_t attrMode)
{
    if (!layer.Image() || !layer.isDrawable() || !EdgeAllowed(size.x) || !EdgeAllowed(size.y)) return nullptr;
    try {
        auto ld = std::make_unique<CLayerData>(layer.getIndex(), layer.hasUndoMngr());
        if (!ld->createLayer(size.x, size.y, layer.Mode(), ltRaster)) return nullptr;
        // Any nonzero attrMode copies all that copyAttr covers, and 0 just the three settings
        // below. Only a positive one also trims the result further down.
        if (attrMode != 0) {
            ld->copyAttr(layer, true);
        } else {
            ld->setTrans(layer.Trans());
            ld->setVisible(layer.Visible());
            ld->setCaption(layer.Caption());
        }
        ld->viewPos = viewPos;
        ld->viewSize = layer.viewSize;
        ld->resizePreview(previewSize.x, previewSize.y);
        layer.Image()->shrinkMemory(false);
        {
            // A block that cannot be had is reported through the warning box; the copy is then
            // incomplete and must not replace the layer.
            CWarningBatch lostBlocks;
            ld->Image()->copyArea(*layer.Image(), dpos, SizeToBox(*layer.Image()->PSZ()));
            if (lostBlocks.raised()) return nullptr;
        }
        ld->updateMipmapCaches();
        // This can put another layer into ld, so the preview is made afterwards.
        if (attrMode > 0) ReplaceByNormalizedLayer(paperSize, ld);
        ld->updatePreview();
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLayerDataPtr NormalizeLayerImage(const sSize& paperSize, CLayerData& layer)
{
    CBlockVMTC* img = layer.Image();
    if (!img || !layer.isDrawable()) return nullptr;
    img->shrinkMemory(true);
    sRect v = SizeToRect(paperSize);
    sRect vis;
    if (img->findVisibleRect(&vis) && RectClipToSize(vis, *img->PSZ())) {
        RectOffset(vis, -layer.viewPos.x, -layer.viewPos.y);
        // v becomes the paper joined with the visible content in paper coordinates, so content
        // lying off the paper survives the trim.
        RectUnion(v, vis);
    }
    const int32_t unit = img->BlockUnitSize();
    const sSize vs = RectToSize(v);
    // Sizes are compared in blocks, since a trim within the same count frees none: with a unit of
    // 64, widths 130 and 190 both take 3.
    if (BlockCount(vs.x, unit) == BlockCount(img->Width(), unit) &&
        BlockCount(vs.y, unit) == BlockCount(img->Height(), unit))
        return nullptr;
    if (!EdgeAllowed(vs.x) || !EdgeAllowed(vs.y)) return nullptr;
    try {
        auto ld = std::make_unique<CLayerData>(layer.getIndex(), layer.hasUndoMngr());
        if (!ld->createLayer(vs.x, vs.y, layer.Mode(), ltRaster)) return nullptr;
        {
            CWarningBatch lostBlocks;
            const sBox part{v.x0 + layer.viewPos.x, v.y0 + layer.viewPos.y, vs.x, vs.y};
            ld->Image()->copyArea(*img, {0, 0}, part);
            if (lostBlocks.raised()) return nullptr;
        }
        ld->Image()->shrinkMemory(true);
        ld->updateMipmapCaches();
        ld->copyAttr(layer, true);
        // The new image starts at v's corner, so for v.x0 = -20 the paper's origin lies at pixel
        // 20.
        ld->viewPos = {-v.x0, -v.y0};
        ld->viewSize = paperSize;
        ld->resizePreview();
        ld->updatePreview();
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ReplaceByNormalizedLayer(const sSize& paperSize, CLayerDataPtr& layer)
{
    if (!layer) return false;
    CLayerDataPtr n = NormalizeLayerImage(paperSize, *layer);
    if (!n) return false;
    layer = std::move(n);
    return true;
}

bool GrowLayerOverPaper(CLayerData& layer, const sSize& paperSize)
{
    const CBlockVMTC* img = layer.Image();
    if (!img || !layer.isDrawable()) return false;
    sRect r;
    layer.getLayerRect(r);
    sRect u = r;
    RectUnite(u, SizeToRect(paperSize));
    // The layer covers the paper already; false here means no change, not an error.
    if (u == r) return false;
    const sSize size = RectToSize(u);
    if (!EdgeAllowed(size.x) || !EdgeAllowed(size.y)) return false;
    try {
        auto grown = std::make_unique<CBlockVMTC>(size.x, size.y);
        if (!grown->isEnable()) return false;
        grown->setBgCol(img->BgCol());
        grown->PixelFill(img->BgCol());
        // Never negative, as u contains r. The old image goes in at this offset and viewPos moves
        // by the same amount, which keeps the content in place on the paper.
        const sPos at{r.x0 - u.x0, r.y0 - u.y0};
        {
            CWarningBatch lostBlocks;
            grown->copyArea(*img, at, SizeToBox(*img->PSZ()));
            if (lostBlocks.raised()) return false;
        }
        grown->shrinkMemory(false);
        layer.replaceImage(std::move(grown));
        layer.viewPos = {layer.viewPos.x + at.x, layer.viewPos.y + at.y};
        layer.updateMipmapCaches();
        layer.updatePreview();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int32_t calcLayerMoveState(const CLayerData& ld, const sSize& paperSize, int32_t dx, int32_t dy)
{
    sRect r;
    ld.getLayerRect(r);
    int32_t t = 0;
    // An axis must grow when the move would uncover paper. On a paper 100 wide, a layer from 0 to
    // 100 moved by 5 starts at 5, so X grows; one from -10 to 120 does not.
    if (int64_t(r.x0) + dx > 0 || int64_t(r.x1) + dx < paperSize.x) t |= kMoveGrowX;
    if (int64_t(r.y0) + dy > 0 || int64_t(r.y1) + dy < paperSize.y) t |= kMoveGrowY;
    return t;
}

CLayerDataPtr MakeMovedLayer(CLayerData& ld, const sSize& paperSize, const sSize& previewSize, int32_t t,
                             int32_t dx, int32_t dy)
{
    if (!ld.Image()) return nullptr;
    const SMoveAxis x = MoveAxis(ld.Image()->Width(), ld.viewPos.x, dx, (t & kMoveGrowX) != 0);
    const SMoveAxis y = MoveAxis(ld.Image()->Height(), ld.viewPos.y, dy, (t & kMoveGrowY) != 0);
    // The view position of a plain axis may travel as far as the image allows; anything beyond
    // 32-bit range comes from a damaged recording.
    if (!EdgeAllowed(x.size) || !EdgeAllowed(y.size) || std::llabs(x.view) > INT32_MAX || std::llabs(y.view) > INT32_MAX)
        return nullptr;
    return CopyLayerToNewImage(ld, {int32_t(x.size), int32_t(y.size)}, previewSize, paperSize,
                               {int32_t(x.view), int32_t(y.view)}, {int32_t(x.at), int32_t(y.at)}, 1);
}

void SRectUnion::add(const sRect& x)
{
    // An empty rectangle has no content, yet its corner would stretch the union. The first real
    // one replaces r instead of joining it.
    if (x.x0 >= x.x1 || x.y0 >= x.y1) return;
    if (!any) r = x;
    else RectUnion(r, x);
    any = true;
}

bool LayerContentRect(const CLayerMngr& layers, int32_t idx, sRect& r)
{
    r = {0, 0, 0, 0};
    const CLayerData* ld = layers.getLayer(idx);
    if (!ld) return false;
    switch (ld->LayerType()) {
    case ltRaster: {
        if (!ld->findRect(&r)) {
            r = {0, 0, 0, 0};
            return false;
        }
        RectOffset(r, -ld->viewPos.x, -ld->viewPos.y);
        return true;
    }
    case ltText:
        r = BoxToRect(ld->textBox());
        if (r.x0 < r.x1 && r.y0 < r.y1) return true;
        r = {0, 0, 0, 0};
        return false;
    case ltSetEnd: {
        const int32_t b = layers.findSetBegin(idx);
        SRectUnion u;
        for (int32_t i = b + 1; b >= 0 && i < idx; ++i) {
            const CLayerData* m = layers.getLayer(i);
            // Members of a nested set lie in the same index range and are visited themselves, so
            // markers add nothing. A negative b, when no beginning is found, ends the loop at
            // once.
            if (m->isSetMarker()) continue;
            sRect c;
            if (LayerContentRect(layers, i, c)) u.add(c);
        }
        r = u.r;
        return u.any;
    }
    default:
        return false;
    }
}
