#include "document/merged_image.h"

#include <algorithm>
#include <new>

#include "base/worker_pool.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_stroke.h"
#include "brush/stroke_mngr5.h"
#include "image/blend_kernels.h"
#include "image/opaque_run.h"
#include "image/pixel_put.h"
#include "image/pixel_tables.h"
#include "image/scale_helpers.h"
#include "image/utils_random.h"

// ---------------------------------------------------------------- scratch cache

CComposeCache::SScratch* CComposeCache::scratch(int32_t d, int32_t s, int32_t w, int32_t h)
{
    const size_t i = size_t(d) * 2 + size_t(s);
    if (images_.size() <= i) images_.resize(i + 1);
    if (!images_[i]) images_[i] = std::make_unique<SScratch>();
    SScratch& sc = *images_[i];
    if (sc.img.Width() < w || sc.img.Height() < h) {
        if (!sc.img.Resize(std::max(sc.img.Width(), w), std::max(sc.img.Height(), h))) return nullptr;
        // New memory holds anything.
        sc.dirty = SizeToRect(*sc.img.PSZ());
    }
    return &sc;
}

uint64_t CComposeCache::memSize() const
{
    uint64_t n = 0;
    for (const auto& i : images_)
        if (i) n += i->img.getImageDataBytes();
    std::lock_guard<std::mutex> l(spareLock_);
    for (const auto& c : spares_) n += c->memSize();
    return n;
}

std::unique_ptr<CComposeCache> CComposeCache::takeSpare()
{
    {
        std::lock_guard<std::mutex> l(spareLock_);
        if (!spares_.empty()) {
            std::unique_ptr<CComposeCache> c = std::move(spares_.back());
            spares_.pop_back();
            return c;
        }
    }
    return std::make_unique<CComposeCache>();
}

void CComposeCache::giveBack(std::unique_ptr<CComposeCache> spare)
{
    if (!spare) return;
    std::lock_guard<std::mutex> l(spareLock_);
    spares_.push_back(std::move(spare));
}

// ---------------------------------------------------------------- flat blits with layer settings

namespace {

// A set's scratch while the set is composed into it. Its box starts out as the last use left it
// and is cleared at the first write, only where an earlier use wrote and the first write does
// not lay every pixel itself; what the set's layers write is gathered, and the set is laid only
// there: a transparent pixel, laid with any mode at any opacity, leaves what lies below as it is.
struct SScratchUse {
    CComposeCache::SScratch& s;
    sBox box;  // level coordinates; scratch pixel (0, 0) is level position box.pos()
    bool unset = true;
    sRect written{0, 0, 0, 0};  // level coordinates
};

// An image composed into: pixel (x, y) of img is level position (x + org.x, y + org.y). opaque
// images take the blending forms (destination alpha kept), the others the compositing forms.
// use is set where img is a set's scratch.
struct STarget {
    TMTC* img;
    sPos org;
    bool opaque;
    SScratchUse* use = nullptr;
};

// Fills the parts of r (level coordinates) that lie outside covered.
void FillOutside(const STarget& t, const sRect& r, const sRect& covered, uint32_t colour)
{
    if (RectIsEmpty(r)) return;
    sRect bands[4];
    sRect in = covered;
    const int n = RectIntersect(in, r) ? RectSubtract(in, r, bands) : (bands[0] = r, 1);
    for (int i = 0; i < n; ++i) {
        sBox c = RectToBox(bands[i]);
        if (c.w <= 0 || c.h <= 0) continue;
        BoxOffset(c, -t.org.x, -t.org.y);
        t.img->fillBox(&c, colour);
    }
}

// Called before anything writes w (level coordinates) into t. covered is the part of w that the
// write lays pixel by pixel without reading what lies there (empty when it blends onto it).
void BeforeWrite(const STarget& t, const sRect& w, const sRect& covered)
{
    SScratchUse* u = t.use;
    if (!u) return;
    if (u->unset) {
        u->unset = false;
        sRect stale = u->s.dirty;
        RectOffset(stale, t.org.x, t.org.y);
        const sRect box = BoxToRect(u->box);
        if (RectIntersect(stale, box)) FillOutside(t, stale, covered, kScratchClear);
        // What lay outside the box stays as it was.
        sRect dirty = u->s.dirty;
        RectOffset(dirty, t.org.x, t.org.y);
        if (dirty.x0 >= box.x0 && dirty.y0 >= box.y0 && dirty.x1 <= box.x1 && dirty.y1 <= box.y1)
            RectClear(u->s.dirty);
    }
    sRect in = w;
    if (!RectIntersect(in, BoxToRect(u->box))) return;
    RectUnite(u->written, in);
    RectOffset(in, -t.org.x, -t.org.y);
    RectUnite(u->s.dirty, in);
}

// The whole box of t made ready for a write that may touch any of it.
void BeforeAnyWrite(const STarget& t)
{
    if (t.use) BeforeWrite(t, BoxToRect(t.use->box), sRect{0, 0, 0, 0});
}

// Blends box of the flat image src (whose pixel (0, 0) is level position srcOrg) onto t with the
// mode and dither of ld at opacity op. The dither draws from ld's own generator at level
// positions, so a flat source (flow image, text image, a set or clipping group composed in a
// scratch) gives the same pattern whatever box is composed and however often: a clock-seeded
// draw made every recomposition a new picture, with seams along the edges of partial updates and
// render-mode output that changed from run to run.
void BlendFlat(const STarget& t, const TMTC& src, sPos srcOrg, const CLayerData& ld, const sBox& box, uint32_t op,
               bool opaque, uint32_t version)
{
    if (op == 0 || !src.isEnable()) return;
    sPos dpos{box.x - t.org.x, box.y - t.org.y};
    sBox sb{box.x - srcOrg.x, box.y - srcOrg.y, box.w, box.h};
    if (!ClipBltBox(t.img->PSZ(), src.PSZ(), &dpos, &sb)) return;
    const sRect written{dpos.x + t.org.x, dpos.y + t.org.y, dpos.x + t.org.x + sb.w, dpos.y + t.org.y + sb.h};
    const SLayerParam& row = LayerParamOf(ld.Mode());
    if (IsMixVersionBefore55(version)) {
        BeforeAnyWrite(t);
        if (opaque) {
            src.bltPartEx2(*t.img, &dpos, &sb, op, row.fnPutA);
        } else if (fptrPixelPut4core pair = FindLegacyMixPair(LM_STD, ld.Mode(), version)) {
            src.bltPartEx2(*t.img, &dpos, &sb, op, pair);
        } else {
            const sTCMixParam mix = MakeLegacyMixParam(LM_STD, ld.Mode(), version, false);
            t.img->mixWithEx(src, &dpos, &sb, 255, op, &mix);
        }
        return;
    }
    const SBlendKernels* k = GetBlendKernels(ld.Mode());
    if (!k) return;
    if (ld.ditherEnable) {
        BeforeWrite(t, written, sRect{0, 0, 0, 0});
        SRandomPut st;
        SetupRandomPut(st, opaque ? k->fnBlt : k->fnMix, ld.DitherState(), ld.dither);
        for (int32_t y = 0; y < sb.h; ++y)
            PutRandomRow(st, t.img->pixelAt(dpos.x, dpos.y + y), src.pixelAt(sb.x, sb.y + y), dpos.x + t.org.x,
                         dpos.y + y + t.org.y, sb.w, op);
        return;
    }
    // The first layer of a set mixed onto its unset scratch is laid as every mode mixes onto a
    // clear pixel, without the clear or a read of the scratch.
    if (!opaque && t.use && t.use->unset) {
        BeforeWrite(t, written, written);
        for (int32_t y = 0; y < sb.h; ++y)
            MixRowOntoClear(t.img->pixelAt(dpos.x, dpos.y + y), src.pixelAt(sb.x, sb.y + y), sb.w, op, kScratchClear);
        return;
    }
    BeforeWrite(t, written, sRect{0, 0, 0, 0});
    const fptrBlendRow fn = opaque ? k->bltRow : k->mixRow;
    for (int32_t y = 0; y < sb.h; ++y) fn(t.img->pixelAt(dpos.x, dpos.y + y), src.pixelAt(sb.x, sb.y + y), sb.w, op);
}

// Lays a set composed into its scratch onto t at opacity op.
void LaySet(const STarget& t, const STarget& set, const CLayerData& ld, uint32_t op, bool opaque, uint32_t version)
{
    const SScratchUse& u = *set.use;
    // A dither draws at transparent pixels too, and the older mixes are not known to leave what
    // lies below as it is: those lay the whole box.
    if (ld.ditherEnable || IsMixVersionBefore55(version)) {
        BeforeAnyWrite(set);
        BlendFlat(t, *set.img, set.org, ld, u.box, op, opaque, version);
        return;
    }
    if (u.unset) return;
    BlendFlat(t, *set.img, set.org, ld, RectToBox(u.written), op, opaque, version);
}

// Clears the parts of box (level coordinates) that lie outside covered.
void ClearOutside(const STarget& t, const sBox& box, sRect covered)
{
    FillOutside(t, BoxToRect(box), covered, kScratchClear);
}

// Exact copy (pixels and alpha) of box of src onto t; what src does not cover is cleared.
void CopyFlat(const STarget& t, const TMTC& src, sPos srcOrg, const sBox& box)
{
    ClearOutside(t, box, MakeRect(srcOrg, *src.PSZ()));
    const sPos dpos{box.x - t.org.x, box.y - t.org.y};
    const sBox sb{box.x - srcOrg.x, box.y - srcOrg.y, box.w, box.h};
    t.img->copyArea(src, &dpos, &sb);
}

}  // namespace

// ---------------------------------------------------------------- the compositor of one level

class CPaperCompositor {
public:
    CPaperCompositor(TPaper& p, int32_t k, CComposeCache& cache)
        : P(p), L(*p.layerMngr), cache_(cache), k_(k), version(p.FVramMixVersion)
    {
    }

    // False when the stack's set markers do not pair up; nothing is composed then.
    bool prepare();
    // The canvas and the layers into box of dst.
    void composeTop(TTC& dst, const sBox& box);
    bool composeSet(int32_t begin, const STarget& t, const sBox& box, int32_t depth);

private:
    bool stopped() const { return P.StopMergeFlag(); }
    // Lays the canvas into box, or the bottom layer in its place; returns the index the layer
    // loop goes on from.
    int32_t layBottom(TTC& dst, const sBox& box);
    // layBottom for the flow image standing in for a plain bottom layer: false (nothing laid)
    // when box reaches past it.
    bool layFlowBottom(TTC& dst, const sBox& box, const TMTC& flow, const CLayerData& ld);
    void runLoop(const STarget& t, const sBox& box, int32_t from, int32_t to, bool inSet, int32_t depth);
    bool flowInPlace(const CLayerData& ld) const
    {
        return P.FUseFlowImage && !P.FMergeFlowImageLast && P.FFlowImage->ImageType() == fitActiveLayer &&
               P.FFlowImage->LayerID() == ld.getUniqueID();
    }
    bool transformPreview(int32_t i) const
    {
        IFreeTransformPreview* tr = P.FFreeTransformer;
        return tr && tr->transformsLayers() && L.canMoveTogether(tr->activeLayerIndex(), i);
    }
    sPos flowOrg() const { return {-P.FFlowImage->GetMipmapOriginX(k_), -P.FFlowImage->GetMipmapOriginY(k_)}; }
    static sPos layerOrg(const CLayerData& ld, int32_t k) { return {-ld.GetMipmapOriginX(k), -ld.GetMipmapOriginY(k)}; }
    // Draws a raster or text layer (not a set) onto t at opacity op.
    void drawLayer(const STarget& t, const CLayerData& ld, int32_t i, const sBox& box, uint32_t op, bool opaque);
    // The base of a clipping group copied exactly onto t.
    void copyBase(const STarget& t, const CLayerData& ld, int32_t i, const sBox& box, int32_t depth);
    CComposeCache::SScratch* scratch(int32_t depth, int32_t slot, const sBox& box)
    {
        return depth <= kMaxComposeDepth ? cache_.scratch(depth, slot, box.w, box.h) : nullptr;
    }

    TPaper& P;
    CLayerMngr& L;
    CComposeCache& cache_;
    int32_t k_;
    uint32_t version;
    std::vector<int32_t> partner;
    std::vector<uint32_t> groupAlpha;
};

bool CPaperCompositor::prepare()
{
    const int32_t n = L.getLayerCount();
    partner.assign(size_t(n), -1);
    std::vector<int32_t> open;
    int32_t maxGroup = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CLayerData& ld = *L.getLayer(i);
        maxGroup = std::max(maxGroup, ld.getGroupLevel());
        if (ld.isSetBegin()) {
            open.push_back(i);
        } else if (ld.isSetEnd()) {
            if (open.empty()) return false;
            partner[size_t(open.back())] = i;
            partner[size_t(i)] = open.back();
            open.pop_back();
        }
    }
    // One entry for every group level that occurs, however deep a file says it is.
    groupAlpha.assign(size_t(maxGroup) + 1, 0);
    return open.empty();
}

void CPaperCompositor::drawLayer(const STarget& t, const CLayerData& ld, int32_t i, const sBox& box, uint32_t op,
                                 bool opaque)
{
    if (op == 0) return;
    if (flowInPlace(ld)) {
        if (const TMTC* f = P.FFlowImage->getMipImage(k_)) BlendFlat(t, *f, flowOrg(), ld, box, op, opaque, version);
        return;
    }
    if (ld.isTextLayer()) {
        if (const TMTC* ti = ld.textImage(k_)) BlendFlat(t, *ti, layerOrg(ld, k_), ld, box, op, opaque, version);
        return;
    }
    if (transformPreview(i)) {
        BeforeAnyWrite(t);
        if (opaque) P.FFreeTransformer->BltTransformImage(*t.img, t.org, ld, box, k_, op);
        else P.FFreeTransformer->MixTransformImage(*t.img, t.org, ld, box, k_, op, version);
        return;
    }
    const sPos org = layerOrg(ld, k_);
    const sPos dpos{box.x - t.org.x, box.y - t.org.y};
    const sBox sb{box.x - org.x, box.y - org.y, box.w, box.h};
    if (t.use) {
        const CBlockVMTC* img = ld.mipImage(k_);
        if (!img) return;
        BeforeWrite(t, MakeRect(org, *img->PSZ()), sRect{0, 0, 0, 0});
    }
    if (opaque) ld.bltToEx(*t.img, k_, dpos, sb, version, int32_t(op));
    else ld.mixToEx(*t.img, k_, dpos, sb, version, int32_t(op));
}

void CPaperCompositor::copyBase(const STarget& t, const CLayerData& ld, int32_t i, const sBox& box, int32_t depth)
{
    // The scratch comes uncleared: every path writes or clears the whole box.
    const TMTC* flat = flowInPlace(ld) ? P.FFlowImage->getMipImage(k_) : ld.isTextLayer() ? ld.textImage(k_) : nullptr;
    if (flat) {
        CopyFlat(t, *flat, flowInPlace(ld) ? flowOrg() : layerOrg(ld, k_), box);
        return;
    }
    const CBlockVMTC* img = ld.isSetBegin() || ld.isTextLayer() || flowInPlace(ld) ? nullptr : ld.mipImage(k_);
    if (!img || transformPreview(i)) {
        ClearOutside(t, box, sRect{0, 0, 0, 0});
        if (ld.isSetBegin()) composeSet(i, STarget{t.img, t.org, false}, box, depth);
        else if (img) P.FFreeTransformer->CopyTransformImage(*t.img, t.org, ld, box, k_);
        return;
    }
    const sPos org = layerOrg(ld, k_);
    ClearOutside(t, box, MakeRect(org, *img->PSZ()));
    img->bltTo(*t.img, sPos{box.x - t.org.x, box.y - t.org.y}, sBox{box.x - org.x, box.y - org.y, box.w, box.h}, 255,
               false);
}

bool CPaperCompositor::composeSet(int32_t begin, const STarget& t, const sBox& box, int32_t depth)
{
    const CLayerData* ld = L.getLayer(begin);
    if (!ld || !ld->isSetBegin() || partner[size_t(begin)] < 0) return false;
    if (ld->Mode() == LM_PASSTHROUGH) return true;
    if (depth > kMaxComposeDepth) return false;
    runLoop(t, box, begin + 1, partner[size_t(begin)], true, depth);
    return true;
}

void CPaperCompositor::runLoop(const STarget& t, const sBox& box, int32_t from, int32_t to, bool inSet,
                               int32_t depth)
{
    // Opacity of the pass-through sets open at each nesting depth.
    std::vector<uint32_t> setAlpha(1, 255);
    size_t d = 0;
    int32_t i = from;
    while (i < to && !stopped()) {
        const CLayerData& ld = *L.getLayer(i);
        if (ld.isSetEnd()) {
            if (d > 0) --d;
            ++i;
            continue;
        }
        const int32_t n = L.countClipMember(i);
        const int32_t e = ld.isSetBegin() ? partner[size_t(i)] : i;
        if (!ld.Visible() || ld.Trans() == 0) {
            i = e + n + 1;
            continue;
        }
        uint32_t w = ld.Trans();
        if (!inSet) {
            const size_t g = size_t(ld.getGroupLevel());
            groupAlpha[g] = g == 0 ? w : Mul255(groupAlpha[g - 1], w);
            w = groupAlpha[g];
        }
        if (n == 0) {
            const uint32_t eff = inSet ? setAlpha[d] * ld.Trans() / 255 : Mul255(setAlpha[d], w);
            if (!ld.isSetBegin()) {
                drawLayer(t, ld, i, box, eff, t.opaque);
            } else if (ld.Mode() == LM_PASSTHROUGH) {
                if (setAlpha.size() <= d + 1) setAlpha.resize(d + 2);
                setAlpha[++d] = eff;
                ++i;
                continue;
            } else if (CComposeCache::SScratch* s = scratch(depth + 1, 0, box)) {
                SScratchUse use{*s, box};
                const STarget st{&s->img, box.pos(), false, &use};
                if (composeSet(i, st, box, depth + 1) && eff != 0) LaySet(t, st, ld, eff, t.opaque, version);
            }
            i = e + 1;
            continue;
        }
        // A clipping group: the base copied into a scratch, the members painted onto it keeping
        // its alpha, the result laid on with the base's mode.
        const uint32_t baseEff = inSet ? ld.Trans() : setAlpha[d] * w / 255;
        if (CComposeCache::SScratch* cs = scratch(depth + 1, 1, box)) {
            TMTC* c = &cs->img;
            const STarget ct{c, box.pos(), true};
            copyBase(ct, ld, i, box, depth + 2);
            for (int32_t j = e + 1; j <= e + n && !stopped();) {
                const CLayerData& m = *L.getLayer(j);
                const int32_t je = m.isSetBegin() ? partner[size_t(j)] : j;
                if (!m.Visible() || m.Trans() == 0) {
                    j = je + 1;
                    continue;
                }
                const uint32_t mEff = inSet ? m.Trans() : setAlpha[d] * m.Trans() / 255;
                if (m.isSetBegin()) {
                    if (CComposeCache::SScratch* s = scratch(depth + 2, 0, box)) {
                        SScratchUse use{*s, box};
                        const STarget st{&s->img, box.pos(), false, &use};
                        if (composeSet(j, st, box, depth + 2)) LaySet(ct, st, m, mEff, true, version);
                    }
                } else {
                    drawLayer(ct, m, j, box, mEff, true);
                }
                j = je + 1;
            }
            if (baseEff != 0) BlendFlat(t, *c, box.pos(), ld, box, baseEff, t.opaque, version);
        }
        i = e + n + 1;
    }
}

int32_t CPaperCompositor::layBottom(TTC& dst, const sBox& box)
{
    // The first layer the loop would draw: hidden layers, sets and groups before it draw nothing.
    const int32_t n = L.getLayerCount();
    int32_t i = 0;
    while (i < n) {
        const CLayerData& ld = *L.getLayer(i);
        if (ld.isSetEnd() || (ld.Visible() && ld.Trans() != 0)) break;
        i = (ld.isSetBegin() ? partner[size_t(i)] : i) + L.countClipMember(i) + 1;
    }
    // Under an opaque normal layer at full opacity the canvas never shows: the normal blend of a
    // fully covering colour is that colour, whatever lay below, so the layer's colours are copied
    // in the canvas's place.
    if (i < n) {
        const CLayerData& ld = *L.getLayer(i);
        const bool plain = !ld.isSetBegin() && !ld.isSetEnd() && !ld.isTextLayer() && ld.Trans() == 255 &&
                           ld.Mode() == LM_STD && !ld.ditherEnable && ld.getGroupLevel() == 0 &&
                           L.countClipMember(i) == 0 && !IsMixVersionBefore55(version) && !transformPreview(i);
        if (plain && flowInPlace(ld)) {
            if (const TMTC* f = P.FFlowImage->getMipImage(k_); f && layFlowBottom(dst, box, *f, ld)) {
                groupAlpha[0] = 255;
                return i + 1;
            }
        } else if (plain) {
            const CBlockVMTC* img = ld.mipImage(k_);
            const sPos org = layerOrg(ld, k_);
            const sBox sb{box.x - org.x, box.y - org.y, box.w, box.h};
            if (img && sb.x >= 0 && sb.y >= 0 && sb.x + sb.w <= img->Width() && sb.y + sb.h <= img->Height() &&
                img->isSolidOpaque(sb)) {
                img->CopyToEx(dst, box.pos(), sb);
                groupAlpha[0] = 255;
                return i + 1;
            }
        }
    }
    P.fillCanvasColor(dst, box);
    return 0;
}

bool CPaperCompositor::layFlowBottom(TTC& dst, const sBox& box, const TMTC& flow, const CLayerData& ld)
{
    const sPos org = flowOrg();
    const sBox sb{box.x - org.x, box.y - org.y, box.w, box.h};
    if (sb.x < 0 || sb.y < 0 || sb.x + sb.w > flow.Width() || sb.y + sb.h > flow.Height()) return false;
    // A stroke mostly lays opaque paint on an opaque layer: each row's opaque start is copied, and
    // only from the first pixel that lets the canvas through is the row laid as the loop would
    // lay it, the canvas under the flow image's blend.
    const STarget t{&dst, {0, 0}, P.bVisCanvasCol};
    for (int32_t y = 0; y < box.h; ++y) {
        const int32_t done = CopyOpaqueRun(dst.pixelAt(box.x, box.y + y), flow.pixelAt(sb.x, sb.y + y), box.w);
        if (done == box.w) continue;
        const sBox rest{box.x + done, box.y + y, box.w - done, 1};
        P.fillCanvasColor(dst, rest);
        BlendFlat(t, flow, org, ld, rest, 255, t.opaque, version);
    }
    return true;
}

void CPaperCompositor::composeTop(TTC& dst, const sBox& box)
{
    const STarget t{&dst, {0, 0}, P.bVisCanvasCol};
    runLoop(t, box, layBottom(dst, box), L.getLayerCount(), false, 0);
    if (P.FMergeFlowImageLast && !stopped()) {
        if (const TMTC* f = P.FFlowImage->getMipImage(k_)) {
            const sPos o = flowOrg();
            const sPos dpos = box.pos();
            const sBox sb{box.x - o.x, box.y - o.y, box.w, box.h};
            dst.mixWith(*f, &dpos, &sb, 255, 255, PixelPutBySrcAlpha);
        }
    }
}

// ---------------------------------------------------------------- TPaper's compositing

void TPaper::fillCanvasColor(TMTC& tc, const sBox& box) const
{
    sBox b = box;
    const uint32_t c = bVisCanvasCol ? (m_canvascolor & 0x00FFFFFFu) | 0xFF000000u : 0x00FFFFFFu;
    tc.fillBox(&b, c);
}

void TPaper::composeMerged(int32_t k, const sBox& box)
{
    TTC* dst = FMergedImageList[size_t(k)].get();
    sBox b = box;
    if (!dst || !dst->isEnable() || !dst->clipping(&b) || StopMergeFlag()) return;
    // The flow image's levels are made current here, once, before the bands read them, with the
    // dabs an unwatched stroke still holds laid first.
    if (FUseFlowImage && strokeState().unwatched) strokeState().strokeMngr5->layHeldDabs();
    if (FUseFlowImage || FMergeFlowImageLast) FFlowImage->getMipImage(k);
    auto compose = [&](CComposeCache& cache, const sBox& band) {
        CPaperCompositor c(*this, k, cache);
        if (c.prepare()) c.composeTop(*dst, band);
        else fillCanvasColor(*dst, band);  // a stack whose set markers do not pair is not walked
    };
    const bool transform = FFreeTransformer && FFreeTransformer->transformsLayers();
    // The free transform's preview makes ready for the whole box what its bands read, so that they
    // only read it; where that cannot be made the box is composed in one piece on this thread.
    if (transform && !FFreeTransformer->prepare(k, b)) {
        compose(*FComposeCache, b);
    } else {
        // Every pixel's result depends on its own stack of layers alone, so row bands compose
        // apart, each with scratch images of its own; a band small enough to stay in the cache
        // while every layer is laid onto it.
        constexpr int64_t kBandBytes = int64_t{128} * 1024;
        constexpr int32_t kMinBandRows = 4;
        const int32_t rows = std::max(kMinBandRows, worker_pool::BandRows(int64_t(b.w) * 4, kBandBytes));
        worker_pool::ParallelBands(b.y, b.y + b.h, rows, [&](int32_t y0, int32_t y1) {
            CComposeLease lease(*FComposeCache);
            compose(lease.cache(), sBox{b.x, y0, b.w, y1 - y0});
        });
    }
    if (transform && k > 0) {
        std::lock_guard lk(FMergedStaleLock);
        FMergedRough[size_t(k)].mark(BoxToRect(b));
        addTransformPreview(k, BoxToRect(b));
    }
}

void TPaper::UpdateMergedImage(int32_t k, const sBox* box)
{
    if (k < 0 || k >= kMergedLevels) return;
    const TTC* dst = FMergedImageList[size_t(k)].get();
    if (!dst) return;
    const sBox b = box ? *box : SizeToBox(*dst->PSZ());
    CDirtyTiles& stale = FMergedStale[size_t(k)];
    uint64_t marks = 0;
    {
        std::lock_guard lk(FMergedStaleLock);
        marks = stale.markCount();
    }
    composeMerged(k, b);
    // A composition the stop flag cut short, or one that a change marked while it ran, leaves its
    // tiles to the next reader.
    std::lock_guard lk(FMergedStaleLock);
    if (!StopMergeFlag() && stale.markCount() == marks) stale.settle(BoxToRect(b));
}

void TPaper::UpdateMergedImages(const sBox* box)
{
    sRect r = box ? BoxToRect(*box) : SizeToRect(m_paperSize);
    if (!RectClipToSize(r, m_paperSize)) return;
    // Each level grows the rectangle by one source pixel before halving, as its pixels are made
    // from the layers' own reduced levels whose edges round outward.
    std::lock_guard lk(FMergedStaleLock);
    for (int32_t k = 0; k < kMergedLevels; ++k) {
        FMergedStale[size_t(k)].mark(r);
        r = {std::max(r.x0 - 1, 0) >> 1, std::max(r.y0 - 1, 0) >> 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
    }
}

void TPaper::addTransformPreview(int32_t i, const sRect& r)
{
    const sRect at0{r.x0 << i, r.y0 << i, r.x1 << i, r.y1 << i};
    if (RectIsEmpty(FTransformPreviewRect)) FTransformPreviewRect = at0;
    else RectUnion(FTransformPreviewRect, at0);
}

bool TPaper::halveMerged(int32_t i, const sRect& r)
{
    if (i < 1 || i >= kMergedLevels) return true;
    TTC* dst = FMergedImageList[size_t(i)].get();
    const TTC* src = FMergedImageList[size_t(i - 1)].get();
    if (!dst || !src || !dst->isEnable() || !src->isEnable()) return true;
    // Whole tiles: a tile left half done would be composed whole by its next reader, by the
    // nearest sample again.
    std::vector<sRect> tiles;
    {
        std::lock_guard lk(FMergedStaleLock);
        CDirtyTiles& rough = FMergedRough[size_t(i)];
        for (const sRect& t : FMergedStale[size_t(i)].take(r)) rough.mark(t);
        tiles = rough.take(r);
    }
    const sSize below = *src->PSZ();
    for (size_t n = 0; n < tiles.size(); ++n) {
        const sRect& t = tiles[n];
        sRect from{2 * t.x0, 2 * t.y0, 2 * t.x1, 2 * t.y1};
        if (!RectClipToSize(from, below)) continue;
        // A level above 0 made current here gets the first look itself (a change came while the
        // levels were halved): what is halved from it is only a first look too.
        bool firstLook = false;
        if (i > 1) {
            std::lock_guard lk(FMergedStaleLock);
            firstLook = FMergedStale[size_t(i - 1)].touches(from) || FMergedRough[size_t(i - 1)].touches(from);
        }
        composeStaleMerged(i - 1, &from);
        std::lock_guard lk(FMergedStaleLock);
        if (StopMergeFlag()) {
            for (size_t m = n; m < tiles.size(); ++m) FMergedStale[size_t(i)].mark(tiles[m]);
            return false;
        }
        // Every level composed with the canvas colour shown is opaque: its colours alone are averaged.
        HalveTC(*dst, *src, RectToBox(t), !bVisCanvasCol, false, false);
        addTransformPreview(i, t);
        if (firstLook) FMergedRough[size_t(i)].mark(t);
    }
    return true;
}

void TPaper::composeStaleMerged(int32_t k, const sRect* r)
{
    CDirtyTiles& stale = FMergedStale[size_t(k)];
    std::vector<sRect> taken;
    {
        std::lock_guard lk(FMergedStaleLock);
        if (!stale.any()) return;
        taken = r ? stale.take(*r) : stale.takeAll();
    }
    for (const sRect& t : taken) {
        composeMerged(k, RectToBox(t));
        if (StopMergeFlag()) {
            std::lock_guard lk(FMergedStaleLock);
            stale.mark(t);
        }
    }
}

TTC* TPaper::composedMerged(int32_t i, const sRect* r) const
{
    if (i < 0 || i >= kMergedLevels) return nullptr;
    // Composing a stale part changes what the level holds, not what it shows.
    const_cast<TPaper*>(this)->composeStaleMerged(i, r);
    return FMergedImageList[size_t(i)].get();
}

TTC* TPaper::getMergedImage(int32_t i) const { return composedMerged(i, nullptr); }

TTC* TPaper::getMergedImage(int32_t i, const sBox& box) const
{
    const sRect r = BoxToRect(box);
    return composedMerged(i, &r);
}

bool TPaper::MergeLayerset(int32_t AIndex, TMTC& ADstImage, int32_t AImageIndex, const sBox& AUpdateBox)
{
    const CLayerData* ld = layerMngr->getLayer(AIndex);
    if (!ld || !ld->isSetBegin()) return false;
    // Commands call this on the user-interface thread while the merge thread may be using the
    // document's cache: a set composed here gets scratch images of its own.
    CComposeCache cache;
    CPaperCompositor c(*this, AImageIndex, cache);
    if (!c.prepare()) return false;
    sBox b = AUpdateBox;
    if (!ADstImage.clipping(&b)) return true;
    ADstImage.fillBox(&b, 0x00FFFFFF);
    const STarget t{&ADstImage, {0, 0}, false};
    return c.composeSet(AIndex, t, b, 1);
}

int32_t TPaper::updtGrpLyrTbl(int32_t idx, std::vector<SGroupLevelEntry>& ltbl) const
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return 0;
    const int32_t g = ld->getGroupLevel();
    if (ltbl.size() <= size_t(g)) ltbl.resize(size_t(g) + 1);
    ltbl[size_t(g)] = {idx, g, ld->Trans()};
    if (!ld->Visible()) return 0;
    uint32_t a = ld->Trans();
    for (int32_t i = g - 1; i >= 0; --i) a = MulTable[a][ltbl[size_t(i)].opacity & 0xFF];
    return int32_t(a);
}

// ---------------------------------------------------------------- flow image and layers

void TPaper::RefreshFlow(TFlowImage& flow, int32_t index, const sRect& r, bool f2l)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (!ld || !ld->Image()) return;
    sBox box = RectToBox(r);
    if (!flow.Image().clipping(&box)) return;
    if (f2l) {
        // Only into the layer the flow image holds: after a change of the stack the index may
        // name another layer.
        if (flow.LayerID() != ld->getUniqueID()) return;
        ld->bltFrom(flow.Image(), box.pos(), box, 255);
        ld->Image()->shrinkMemory(&r, false);
    } else {
        ld->Image()->bltTo(flow.Image(), box.pos(), box, 255, false);
        flow.setImageType(fitActiveLayer);
    }
    flow.clearAlpha();
    flow.updateMipmap(BoxToRect(box));
}

void TPaper::RefreshFlow(TFlowImage& flow, int32_t index, bool f2l)
{
    RefreshFlow(flow, index, sRect{0, 0, flow.Image().Width(), flow.Image().Height()}, f2l);
    flow.updateMipmap();
}

bool TPaper::bltToLayer(int32_t idx, const TMTC& src, const sPos& dpos, const sBox& box, uint32_t Alpha)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    return ld && ld->bltFrom(src, dpos, box, Alpha);
}

bool TPaper::bltToLayer(int32_t idx, const TMTC& src, int32_t dx, int32_t dy, uint32_t Alpha)
{
    return bltToLayer(idx, src, sPos{dx, dy}, SizeToBox(*src.PSZ()), Alpha);
}

bool TPaper::bltFromLayer(TMTC& dst, int32_t idx, const sPos& dpos, const sBox& box, uint32_t Alpha, bool fast) const
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    return ld && ld->Image() && ld->Image()->bltTo(dst, dpos, box, Alpha, fast);
}

bool TPaper::bltFromLayer(TMTC& dst, int32_t idx, int32_t dx, int32_t dy, uint32_t Alpha, bool fast) const
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || !ld->Image()) return false;
    return ld->Image()->bltTo(dst, sPos{dx, dy}, SizeToBox(*ld->Image()->PSZ()), Alpha, fast);
}

void TPaper::updatePreview(int32_t idx)
{
    if (CLayerData* ld = layerMngr->getLayer(idx)) ld->updatePreview();
}

void TPaper::updatePreviewAll() { layerMngr->updatePreviewAll(); }
