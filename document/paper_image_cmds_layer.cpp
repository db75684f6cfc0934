// One layer turned or scaled as a whole: the builders and the document commands that exchange the
// result with the layer and keep the old one for undo.
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "base/warning.h"
#include "document/chunk_layer.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_image_cmds.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/scale_image.h"
#include "image/utils_cursor.h"

namespace {

// Takes 64 bits so that a computed edge is judged before it is narrowed to int32_t; zero and
// negative edges fail as well.
bool EdgeAllowed(int64_t n) { return n > 0 && n <= kMaxStoredLayerEdge; }

// A raster record like layer (mode, all attributes) of w x h at viewPos, for the paper.
CLayerDataPtr NewLike(const CLayerData& layer, int64_t w, int64_t h, const sPos& viewPos, const sSize& paperSize)
{
    // Both edges are checked before the casts below. Every failure comes back as nullptr, and no
    // half-made record leaves this function.
    if (!EdgeAllowed(w) || !EdgeAllowed(h)) return nullptr;
    auto ld = std::make_unique<CLayerData>(layer.getIndex(), layer.hasUndoMngr());
    if (!ld->createLayer(int32_t(w), int32_t(h), layer.Mode(), ltRaster)) return nullptr;
    ld->copyAttr(layer, true);
    // Set after copyAttr, so that nothing taken over from the old layer can replace the new view.
    ld->viewPos = viewPos;
    ld->viewSize = paperSize;
    return ld;
}

// Called once the pixels are final, since the reduced copies and the preview are made from them.
// The preview gets its size before its content.
void Finish(CLayerData& ld)
{
    ld.Image()->shrinkMemory(true);
    ld.updateMipmapCaches();
    ld.resizePreview();
    ld.updatePreview();
}

// 16.16 of a float, rounded to nearest.
int32_t Fix(float v) { return int32_t(std::nearbyint(double(v) * kFixOne)); }

// The 16.16 products of the rotation: 8.8 times 8.8 (arithmetic shifts).
int64_t Mul88(int64_t a, int64_t b) { return (a >> 8) * (b >> 8); }

// Turns the layer about the paper centre in two passes. The corners are rotated forward to find
// how large the result must be; then each target pixel is rotated back and mixed from the four
// source pixels around it, which leaves no holes. With weighted set, colours count by their alpha.
CLayerDataPtr MakeRotated(const sSize& paper, CLayerData& layer, float deg, bool weighted)
{
    const CBlockVMTC* src = layer.Image();
    // An infinite or undefined angle is refused here, before it reaches sine, cosine and the
    // integer conversion.
    if (!src || !layer.isDrawable() || !std::isfinite(deg)) return nullptr;
    const int64_t pw = paper.x, ph = paper.y;
    // The centre is held in 16.16, so an odd edge keeps its half: 101 pixels give 50.5, stored as
    // 3309568.
    const int64_t cx = (pw << 16) / 2, cy = (ph << 16) / 2;
    const float th = float(deg * 3.14159265358979 / 180.0);
    const int64_t s = Fix(std::sin(th)), c = Fix(std::cos(th));
    sRect L;
    layer.getLayerRect(L);
    int64_t xmin = INT64_MAX, xmax = INT64_MIN, ymin = INT64_MAX, ymax = INT64_MIN;
    for (const sPos p : {L.p0(), sPos{L.x1, L.y0}, L.p1(), sPos{L.x0, L.y1}}) {
        const int64_t x = (int64_t(p.x) << 16) - cx, y = (int64_t(p.y) << 16) - cy;
        // With y pointing down a positive angle turns clockwise on the screen.
        const int64_t xr = Mul88(x, c) - Mul88(y, s), yr = Mul88(x, s) + Mul88(y, c);
        xmin = std::min(xmin, xr), xmax = std::max(xmax, xr);
        ymin = std::min(ymin, yr), ymax = std::max(ymax, yr);
    }
    // Finds the size of one axis and where the paper starts in it. lo and hi are measured from the
    // centre. If the content does not pass the paper's leading edge, the view stays 0. Otherwise
    // the overhang becomes the view: paper 100, centre 50, lo -70 and hi 70 give view 20 and size
    // 140.
    auto axis = [](int64_t centre, int64_t lo, int64_t hi, int64_t paperEdge, int64_t& view) {
        int64_t size;
        if (centre - std::llabs(lo) > 0) {
            view = 0;
            size = std::max(paperEdge, (hi + centre) / kFixOne);
        } else {
            view = (-lo - centre) / kFixOne;
            size = std::max(paperEdge, (hi - lo) / kFixOne);
        }
        // The result has to reach at least to the far edge of the paper, which now begins at view.
        return std::max(size, paperEdge + view);
    };
    int64_t vx = 0, vy = 0;
    const int64_t W = axis(cx, xmin, xmax, pw, vx), H = axis(cy, ymin, ymax, ph, vy);
    CLayerDataPtr ld = NewLike(layer, W, H, sPos{int32_t(vx), int32_t(vy)}, paper);
    if (!ld) return nullptr;
    CBlockVMTC& dst = *ld->Image();
    // The paper centre as seen in the source image and in the new one. The two differ when the
    // views do, and the back rotation goes from one to the other.
    const int64_t Sx = (int64_t(layer.viewPos.x) << 16) + cx, Sy = (int64_t(layer.viewPos.y) << 16) + cy;
    const int64_t Dx = (vx << 16) + cx, Dy = (vy << 16) + cy;
    // The back rotation uses the negated sine. It is negated before Mul88 because the shift rounds
    // down: 300 >> 8 is 1 but -300 >> 8 is -2.
    const int64_t ns = -s;
    std::vector<uint32_t> row(static_cast<size_t>(W));
    for (int64_t j = 0; j < H; ++j) {
        for (int64_t i = 0; i < W; ++i) {
            // Half a pixel is added so that pixel centres are rotated, not corners; it is taken
            // off again below before the source column and row are found.
            const int64_t x = (i << 16) - Dx + 0x8000, y = (j << 16) - Dy + 0x8000;
            const int64_t X = Sx + Mul88(x, c) - Mul88(y, ns), Y = Sy + Mul88(x, ns) + Mul88(y, c);
            // Left column and top row by floor, with the weights their ceilings give: left of the
            // origin a truncated column would be one pixel off.
            const int64_t rx = X - 0x8000, ry = Y - 0x8000;
            const int32_t left = int32_t(rx >> 16), top = int32_t(ry >> 16);
            const int64_t fx = rx & kFixFracMask, fy = ry & kFixFracMask;
            // tx and ty are the shares of the left column and the top row. A position exactly on a
            // source pixel gives that pixel the full weight.
            const int64_t tx = fx ? kFixOne - fx : kFixOne, ty = fy ? kFixOne - fy : kFixOne;
            const int64_t w00 = (tx * ty) >> 16, w10 = ((kFixOne - tx) * ty) >> 16, w01 = (tx * (kFixOne - ty)) >> 16;
            // Taken as the remainder, so the four weights always add up to exactly one in spite of
            // the shifts. With fractions 0.25 and 0.5 they are 24576, 8192, 24576 and 8192,
            // together 65536.
            const int64_t w11 = kFixOne - w00 - w10 - w01;
            sBGRA p[4];
            // The column and row may lie outside the source, for instance in the corners a turned
            // image leaves open, and are handed over unclamped.
            p[0].all = src->getColor2(left, top);
            p[1].all = src->getColor2(left + 1, top);
            p[2].all = src->getColor2(left, top + 1);
            p[3].all = src->getColor2(left + 1, top + 1);
            const int64_t w[4] = {w00, w10, w01, w11};
            sBGRA out;
            // The plain form averages the four channels independently, so the colour of a
            // transparent neighbour counts as much as that of an opaque one.
            if (!weighted) {
                int64_t b = 0, g = 0, r = 0, a = 0;
                for (int k = 0; k < 4; ++k) {
                    b += p[k].B * w[k], g += p[k].G * w[k], r += p[k].R * w[k], a += p[k].A * w[k];
                }
                auto ch = [](int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 0xFF0000) >> 16); };
                out.B = ch(b), out.G = ch(g), out.R = ch(r), out.A = ch(a);
            } else {
                // Each colour is scaled by its alpha before the mix and divided by the mixed alpha
                // afterwards, so transparent neighbours add no tint. Opaque red next to a
                // transparent pixel, half each, stays at red 255 with alpha 127.
                int64_t b = 0, g = 0, r = 0, a = 0;
                for (int k = 0; k < 4; ++k) {
                    const float af = float(p[k].A) / 255.0f;
                    b += int64_t(float(p[k].B) * af) * w[k];
                    g += int64_t(float(p[k].G) * af) * w[k];
                    r += int64_t(float(p[k].R) * af) * w[k];
                    a += p[k].A * w[k];
                }
                // Also keeps the division by a below from meeting zero.
                if (a == 0) {
                    // Nothing covers the pixel: transparent white, as a new layer's pixels are.
                    out.all = kBlockVMTCInitColor;
                } else {
                    auto ch = [a](int64_t v) {
                        return uint8_t(std::clamp<int64_t>(int64_t(double(v) / double(a) * 255.0), 0, 255));
                    };
                    out.B = ch(b), out.G = ch(g), out.R = ch(r);
                    out.A = uint8_t(std::clamp<int64_t>(a, 0, 0xFF0000) >> 16);
                }
            }
            row[size_t(i)] = out.all;
        }
        dst.writeRow(0, int32_t(j), row.data(), int32_t(W));
    }
    Finish(*ld);
    return ld;
}

// Scales the image to w x h in a picture of its own and places that at the origin of a new layer,
// which may have to be larger so that it still covers the paper.
CLayerDataPtr MakeZoomed(const sSize& paper, CLayerData& layer, int32_t w, int32_t h, bool weighted)
{
    const CBlockVMTC* src = layer.Image();
    if (!src || !layer.isDrawable() || !EdgeAllowed(w) || !EdgeAllowed(h)) return nullptr;
    // The paper's origin stays where it is in the scaled image.
    const int64_t vx = int64_t(w) * layer.viewPos.x / src->Width(), vy = int64_t(h) * layer.viewPos.y / src->Height();
    // From the view position on there must be room for the rest of the scaled image and for the
    // whole paper. A 200 wide layer viewed at 20 and scaled to 100 has vx = 10; on a 160 wide
    // paper the layer becomes 10 + 160 = 170 wide.
    const int64_t W = vx + std::max<int64_t>(w - vx, paper.x), H = vy + std::max<int64_t>(h - vy, paper.y);
    CLayerDataPtr ld = NewLike(layer, W, H, sPos{int32_t(vx), int32_t(vy)}, paper);
    if (!ld) return nullptr;
    CBlockVMTC scaled(w, h);
    if (!scaled.isEnable()) return nullptr;
    if (!(weighted ? ScaleLayerImageHQ2(*src, scaled) : ScaleLayerImageHQ(*src, scaled))) return nullptr;
    ld->Image()->copyArea(scaled, {0, 0}, SizeToBox(*scaled.PSZ()));
    Finish(*ld);
    return ld;
}

// Returns false on an empty edge or on missing memory. dst may then hold only some of its bands,
// and MakeZoomed throws it away.
bool ScaleBlocks(const CBlockVMTC& src, CBlockVMTC& dst, bool weighted)
{
    // Rows are resampled in bands of flat images, each source band holding every row its
    // destination band reads: the positions are those of the whole boxes, so a band gives the
    // same pixels as one pass over the whole image would.
    constexpr int32_t kBand = 256;
    const int32_t w = src.Width(), h = src.Height(), W = dst.Width(), H = dst.Height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return false;
    try {
        TMTC band, out;
        std::vector<uint32_t> row;
        for (int32_t y0 = 0; y0 < H; y0 += kBand) {
            const int32_t y1 = std::min(H, y0 + kBand);
            // The source band is the target band scaled back, rounded outward and widened by two
            // rows on either side, then cut to the image. Going from 1000 rows to 500, target rows
            // 0 to 255 read source rows 0 to 513, and the band starting at 256 begins at 510.
            const int32_t sy0 = int32_t(std::max<int64_t>(0, int64_t(y0) * h / H - 2));
            const int32_t sy1 = int32_t(std::min<int64_t>(h, (int64_t(y1) * h + H - 1) / H + 2));
            if (!band.Resize(w, sy1 - sy0) || !out.Resize(W, y1 - y0)) return false;
            // The two flat images are reused from band to band, so the pixels of the last one are
            // wiped first.
            band.fillAll(kBlockVMTCInitColor);
            out.fillAll(kBlockVMTCInitColor);
            src.CopyToEx(band, {0, 0}, sBox{0, sy0, w, sy1 - sy0});
            CScaleImageTMTC scaler(&band, &out);
            // Both boxes keep the full image size and are only shifted up by the start of their
            // band. That keeps the scale and the sampling positions equal in every band.
            const sBox sb{0, -sy0, w, h}, db{0, -y0, W, H};
            if (weighted) scaler.scale2(&sb, &db);
            else scaler.scale(&sb, &db);
            for (int32_t y = y0; y < y1; ++y)
                dst.writeRow(0, y, reinterpret_cast<const uint32_t*>(out.pixelAt(0, y - y0)), W);
        }
        dst.shrinkMemory(true);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool ScaleLayerImageHQ(const CBlockVMTC& src, CBlockVMTC& dst) { return ScaleBlocks(src, dst, false); }

bool ScaleLayerImageHQ2(const CBlockVMTC& src, CBlockVMTC& dst) { return ScaleBlocks(src, dst, true); }

// A quarter turn about the paper centre while the paper keeps its shape. The pixels are moved by
// rot90 with no resampling; what takes work is the position of the turned image and the size of
// the layer around it.
CLayerDataPtr MakeRotatedLayer90(const sSize& paperSize, CLayerData& layer, bool right)
{
    const CBlockVMTC* src = layer.Image();
    if (!src || !layer.isDrawable()) return nullptr;
    sRect L;
    layer.getLayerRect(L);
    const int64_t pw = paperSize.x, ph = paperSize.y, w = src->Width(), h = src->Height();
    // For now b and a are the horizontal and vertical view position as if the paper turned too.
    int64_t b = right ? int64_t(L.y1) - ph : layer.viewPos.y;
    int64_t a = right ? layer.viewPos.x : int64_t(L.x1) - pw;
    // The paper does not turn, so the view shifts by half the difference of its edges. On a 200 x
    // 100 paper a layer of the same size gets b = -50 and a = 50.
    b += ph / 2 - pw / 2;
    a += pw / 2 - ph / 2;
    // Negative view positions become offsets of the turned image, so that it covers the paper.
    int64_t ox = 0, oy = 0;
    if (b < 0) ox = -b, b = 0;
    if (a < 0) oy = -a, a = 0;
    // Room for the turned image at its offset and for the paper at its view. In the example ox is
    // 50 and b is 0, so W = max(100 + 50, 200 + 0) = 200 and H = max(200 + 0, 100 + 50) = 200.
    const int64_t W = std::max(h + ox, pw + b), H = std::max(w + oy, ph + a);
    try {
        CLayerDataPtr ld = NewLike(layer, W, H, sPos{int32_t(b), int32_t(a)}, paperSize);
        if (!ld) return nullptr;
        CWarningBatch lostBlocks;
        src->rot90(sPos{int32_t(ox), int32_t(oy)}, *ld->Image(), right);
        // A warning during the turn means that blocks are missing; the incomplete layer is dropped
        // and the caller keeps the old one.
        if (lostBlocks.raised()) return nullptr;
        Finish(*ld);
        return ld;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// This and the three builders below turn a failed allocation into nullptr, the same answer as for
// a refused size, so replaceLayerBy has one failure to handle.
CLayerDataPtr MakeRotatedLayer(const sSize& paperSize, CLayerData& layer, float deg)
{
    try {
        return MakeRotated(paperSize, layer, deg, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLayerDataPtr MakeRotatedLayer2(const sSize& paperSize, CLayerData& layer, float deg)
{
    try {
        return MakeRotated(paperSize, layer, deg, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLayerDataPtr MakeZoomedLayer(const sSize& paperSize, CLayerData& layer, int32_t w, int32_t h)
{
    try {
        return MakeZoomed(paperSize, layer, w, h, false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLayerDataPtr MakeZoomedLayer2(const sSize& paperSize, CLayerData& layer, int32_t w, int32_t h)
{
    try {
        return MakeZoomed(paperSize, layer, w, h, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- the commands

namespace {

enum : uint8_t { kEvRotate90Right = 36, kEvRotate90Left = 37, kEvRotate = 38, kEvZoom = 39, kEvRotate2 = 40, kEvZoom2 = 41 };

}  // namespace

// The common path of the rotate and zoom commands. build makes the new record from the old layer
// without exchanging anything, so a failure there leaves the document as it was. event is called
// only when there is an event manager, which is why the callers' lambdas use eventMngr unchecked.
bool TPaper::replaceLayerBy(TFlowImage& flow, int32_t idx, bool undo,
                            const std::function<CLayerDataPtr(CLayerData&)>& build, const std::function<void()>& event)
{
    CLayerData* ld = getLayerData(idx);
    if (!ld || !ld->isDrawable()) return false;
    CWaitCursorScope cursor;
    SRectUnion u;
    sRect r;
    if (calcLayerRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    CLayerDataPtr made = build(*ld);
    if (!made) return false;
    // Comes before the identifier is read and the record handed over, so both belong to the
    // normalized layer.
    ReplaceByNormalizedLayer(m_paperSize, made);
    SLayerUndoValues v;
    v.p0 = idx;
    // Read while made still owns the record; the next line moves it away.
    v.p1 = made->getUniqueID();
    // The replaced record comes back and is kept in v, from which the undo step is built.
    v.obj = layerMngr->replaceLayerData(idx, std::move(made));
    if (undo) {
        if (eventMngr) event();
        if (!pushLayerUndo(udcnComplexReplaceLayer, v)) disposeUndoAll();
    }
    // Every form leaves the old and the new content to compose again.
    if (calcLayerRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    reloadActiveFlow(flow);
    return true;
}

bool TPaper::eventLayerRotate90(TFlowImage& flow, int32_t idx, bool right, bool undo)
{
    return replaceLayerBy(
        flow, idx, undo, [&](CLayerData& ld) { return MakeRotatedLayer90(m_paperSize, ld, right); },
        [&] { eventMngr->pushEventLayerCmd(int16_t(idx), 0, right ? kEvRotate90Right : kEvRotate90Left); });
}

// The angle travels in an integer field of the event as its bit pattern, so it arrives without
// rounding: 90 degrees is stored as 0x42B40000.
bool TPaper::eventLayerRotate(TFlowImage& flow, int32_t idx, float deg, bool undo)
{
    return replaceLayerBy(
        flow, idx, undo, [&](CLayerData& ld) { return MakeRotatedLayer(m_paperSize, ld, deg); },
        [&] { eventMngr->pushEventLayerCmdEx(int16_t(idx), 0, std::bit_cast<int32_t>(deg), 0, kEvRotate); });
}

// Like eventLayerRotate, but mixing colours by alpha, and recorded under a code of its own since
// the pixels differ.
bool TPaper::eventLayerRotate2(TFlowImage& flow, int32_t idx, float deg, bool undo)
{
    return replaceLayerBy(
        flow, idx, undo, [&](CLayerData& ld) { return MakeRotatedLayer2(m_paperSize, ld, deg); },
        [&] { eventMngr->pushEventLayerCmdEx(int16_t(idx), 0, std::bit_cast<int32_t>(deg), 0, kEvRotate2); });
}

// w and h are the edges the old image is scaled to. The new layer can be larger, and the event
// holds the requested edges, not the final ones.
bool TPaper::eventLayerZoom(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, bool undo)
{
    return replaceLayerBy(
        flow, idx, undo, [&](CLayerData& ld) { return MakeZoomedLayer(m_paperSize, ld, w, h); },
        [&] { eventMngr->pushEventLayerCmdEx(int16_t(idx), 0, w, h, kEvZoom); });
}

bool TPaper::eventLayerZoom2(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, bool undo)
{
    return replaceLayerBy(
        flow, idx, undo, [&](CLayerData& ld) { return MakeZoomedLayer2(m_paperSize, ld, w, h); },
        [&] { eventMngr->pushEventLayerCmdEx(int16_t(idx), 0, w, h, kEvZoom2); });
}
