// Layer commands that combine layers into one: all visible layers (two generations), a layer with
// the one below (three generations), the oldest combine of equal-mode layers, clipping groups
// bound into one layer (two generations); the clipping flag commands and the cut to the paper.
// Every merge builds its result beside the stack and changes the stack only once it exists.
#include <algorithm>
#include <new>
#include <vector>

#include "base/resource_strings.h"
#include "base/worker_pool.h"
#include "base/warning.h"
#include "document/layer_blend_table.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/block_vmtc_blt.h"
#include "image/utils_cursor.h"

namespace {

// Puts a plain integer into the LDATA form that pushUndo takes for its two values; the clipping
// command passes the flag about to be set in the first and zero in the second.
LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// Draws src into dst with its opacity replaced for the call (the source is put back as it was).
bool MixAtOpacity(CLayerData& dst, CLayerData& src, sPos dpos, sBox box, uint32_t version, uint8_t opacity)
{
    // The opacities of both layers are kept and written back, because src is usually a live layer
    // of the stack and dst is the result being built. The restore also runs when mixWithEx reports
    // failure, so a refused mix leaves both attributes as they were.
    const uint8_t keep = src.Trans();
    const uint8_t keepDst = dst.Trans();
    src.setTrans(opacity);
    const bool ok = dst.mixWithEx(src, dpos, box, version);
    src.setTrans(keep);
    dst.setTrans(keepDst);
    return ok;
}

}  // namespace

// ---- all visible layers, older generation

bool TPaper::canBindLayerAll(int32_t& top, bool tp, int32_t ver) const
{
    // top is filled in before the checks, so the caller gets it even when the answer is false. The
    // bottom entry must itself be visible because the result takes its place and its caption.
    top = layerMngr->getFirstVisIndex();
    const CLayerData* bottom = layerMngr->getLayer(0);
    if (getVisibleLayerCount() < 2 || !bottom || !bottom->Visible()) return false;
    if (tp) return true;
    const TLayerMode m = bottom->Mode();
    // Without tp the bottom layer's mode decides: a nonzero ver accepts LM_MUL and LM_STD and
    // nothing else, while ver 0 accepts every mode except LM_ADD and LM_SUB.
    return ver != 0 ? m == LM_MUL || m == LM_STD : m != LM_ADD && m != LM_SUB;
}

bool TPaper::eventBindLayerAll(TFlowImage& flow, bool tp, int32_t ver, bool undo)
{
    int32_t top;
    if (!canBindLayerAll(top, tp, ver)) return false;
    CWaitCursorScope cursor;
    try {
        sRect area;
        findMaxVisRect(area, true);
        const sSize size = RectToSize(area);
        CLayerData& bottom = *layerMngr->getLayer(0);
        auto rec = std::make_unique<CLayerData>(0, false);
        if (!rec->createLayer(size.x, size.y, LM_STD, ltRaster)) throw std::bad_alloc();
        // The result is as large as the union of the visible layers, which may reach past the
        // paper. viewPos tells where the paper's origin lies inside that image: with area.x0 = -50
        // it becomes 50, so image column 50 appears at paper column 0.
        rec->viewPos = {-area.x0, -area.y0};
        rec->viewSize = m_paperSize;
        rec->setCaption(bottom.Caption());
        // The fill takes the colour the bottom layer's mode uses as background, with alpha 0. The
        // tp path mixes onto that transparent ground, while the other path blends colour and has
        // its alpha set to 255 after the loop.
        rec->Image()->PixelFill(GetLayerModeBgColor(bottom.Mode()) & 0x00FFFFFF);

        // The result is composed completely before any layer leaves the stack.
        std::vector<SGroupLevelEntry> groups;
        const int32_t count = layerMngr->getLayerCount();
        for (int32_t i = 0; i < count;) {
            CLayerData& ld = *layerMngr->getLayer(i);
            const int32_t n = layerMngr->countClipMember(i);
            // The groups list is handed from call to call, so this runs for each entry the walk
            // reaches, hidden ones too, and before visibility is tested. Its result is the opacity
            // used for drawing, and 0 drops the entry.
            const int32_t eff = updtGrpLyrTbl(i, groups);
            if (eff != 0 && ld.Visible() && ld.Image()) {
                CLayerDataPtr bound;
                if (n > 0) {
                    bound = layerMngr->bindClipGroup(i);
                    if (!bound) return false;  // the warning was shown; nothing has changed
                }
                CLayerData& src = bound ? *bound : ld;
                sRect r;
                src.getLayerRect(r);
                const sPos at{r.x0 - area.x0, r.y0 - area.y0};
                const sBox all = SizeToBox(*src.Image()->PSZ());
                if (tp)
                    MixAtOpacity(*rec, src, at, all, uint32_t(ver), uint8_t(eff));
                else
                    rec->Image()->layerBlt(*src.Image(), MakeLayerBlendAttr(src.Mode(), uint32_t(eff)), at, all);
            }
            // Clipped members are already part of the bound image, or hidden along with their
            // base, so the walk steps over them: a base at 3 with two members continues at 6.
            i += n + 1;
        }
        if (!tp) rec->fillAlpha(255);
        rec->Image()->shrinkMemory(false);
        rec->resizePreview(layerMngr->PreviewSize().x, layerMngr->PreviewSize().y);
        rec->updateMipmapCaches();
        rec->updatePreview();

        // The last value packs two fields: bit 0 is tp and the next byte is ver. With tp set and
        // ver 2 this gives 1 | 2 << 8 = 513.
        if (undo && eventMngr)
            eventMngr->pushEventGlobalData2(10, uint16_t(ActiveLayer()), 0, (tp ? 1 : 0) | (ver & 0xFF) << 8, 0);
        // The visible entries above the bottom leave the stack; a hidden entry keeps its members.
        SLayerUndoValues v;
        // The undo lists have one slot per old stack index, and used marks the slots that hold a
        // layer. That keeps the old position of each removed layer without storing indexes
        // separately.
        v.list.resize(size_t(count));
        v.used.assign(size_t(count), 0);
        std::vector<int32_t> moved;
        for (int32_t i = 1; i < count;) {
            const CLayerData& ld = *layerMngr->getLayer(i);
            if (!ld.Visible()) {
                i += layerMngr->countClipMember(i) + 1;
                continue;
            }
            moved.push_back(i++);
        }
        // Layers are taken out from the highest index down, because each pop shifts everything
        // above it. If 1, 3 and 4 are to go, the order 4, 3, 1 keeps the remaining numbers valid;
        // ascending order would remove the wrong layers.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            v.list[size_t(*it)] = layerMngr->popAt(*it);
            v.used[size_t(*it)] = 1;
        }
        // Entry 0 is exchanged rather than popped, so the stack never becomes empty. The old
        // bottom layer moves into undo slot 0.
        v.list[0] = layerMngr->replaceLayerData(0, std::move(rec));
        v.used[0] = 1;
        layerMngr->renumberIndex();
        layerMngr->chkCurIndex();
        if (undo) {
            v.p0 = 0;
            v.p1 = layerMngr->index2id(0);
            // If the step cannot be stored, the whole undo history is dropped: earlier steps refer
            // to a stack that no longer exists, and running them across the gap would hit wrong
            // layers.
            if (!pushLayerUndo(udcnComplexBindAllLayers, v)) disposeUndoAll();
        }
        EventLayerActive(&flow, 0);
        SetLastUpdateRect(SizeToRect(m_paperSize));
        return true;
    } catch (const std::bad_alloc&) {
        warnCommandMemory();
    } catch (const std::exception&) {
        warnCommandException();
    }
    return false;
}

// ---- all visible layers, newer generation

bool TPaper::composeVisibleLayers(CLayerData& rec, uint32_t version)
{
    // What goes onto the result, in stack order: a layer (or a set's or group's image, owned
    // here) at an opacity, or a text layer's characters. The list is made first and laid after.
    struct SContribution {
        // src points at a layer in the stack or at the image held by owned. Moving the
        // contribution when the list grows moves only the pointer, not the layer it points to, so
        // src stays valid.
        const CLayerData* src = nullptr;
        CLayerDataPtr owned;
        uint8_t op = 0;
        const TMTC* text = nullptr;
        sPos textOrg{0, 0};
        uint32_t textOp = 0;
        fptrPixelPut4core textMix = nullptr;
    };
    std::vector<SContribution> list;
    const int32_t count = layerMngr->getLayerCount();
    // A stack of opacity factors for the pass-through sets the walk is inside, the innermost last.
    // The 255 at the bottom means no reduction and is never popped.
    std::vector<uint32_t> factors{255};
    const sBox paper = SizeToBox(m_paperSize);
    auto contribute = [&](const CLayerData& src, uint32_t factor, CLayerDataPtr owned) {
        // The layer's opacity is scaled by the enclosing sets with integer division: a layer at
        // 128 inside a pass-through set at 128 gets 128 * 128 / 255 = 64. A product that rounds
        // down to 0 drops the layer, and an image owned by the call is freed with it.
        const uint8_t op = uint8_t(src.Trans() * factor / 255);
        if (op == 0 || !src.Image()) return;
        SContribution c;
        c.src = &src;
        c.owned = std::move(owned);
        c.op = op;
        list.push_back(std::move(c));
    };
    for (int32_t i = 0; i < count;) {
        CLayerData& ld = *layerMngr->getLayer(i);
        const int32_t n = layerMngr->countClipMember(i);
        if (ld.isSetEnd()) {
            // Leaving a pass-through set that the walk entered.
            if (factors.size() > 1) factors.pop_back();
            ++i;
            continue;
        }
        if (!ld.Visible() || ld.Trans() == 0) {
            // A hidden or fully transparent set is skipped as a whole, end marker and clipped
            // members included. With markers at 2 and 6 and one member, the walk resumes at 8.
            // Skipping the end marker also matters for the factors, since no factor was pushed for
            // this set.
            const int32_t e = ld.isSetBegin() ? layerMngr->findSetEnd(i) : -1;
            i = (e >= 0 ? e + 1 : i + 1) + n;
            continue;
        }
        const uint32_t factor = factors.back();
        if (ld.isSetBegin()) {
            const int32_t e = layerMngr->findSetEnd(i);
            if (e < 0) return false;
            if (ld.Mode() == LM_PASSTHROUGH) {
                // A pass-through set is not merged on its own. Its children are walked like
                // ordinary entries under a reduced factor, and its end marker later removes that
                // factor.
                factors.push_back(factor * ld.Trans() / 255);
                ++i;
                continue;
            }
            // Other sets are first flattened into one image, together with the layers clipped to
            // them if there are some. Both calls take the index of the end marker, not of the
            // begin marker.
            CLayerDataPtr img = n > 0 ? layerMngr->getBindClippingGroupLayer(e, version)
                                      : layerMngr->getMergedLayerSet(e, version);
            if (!img) return false;
            // The reference is taken in a statement of its own. Writing *img and std::move(img) in
            // the same call would leave the order of evaluation open, and img could already be
            // empty when it is dereferenced.
            const CLayerData& at = *img;
            contribute(at, factor, std::move(img));
            i = e + 1 + n;
            continue;
        }
        if (n > 0) {
            CLayerDataPtr img = layerMngr->getBindClippingGroupLayer(i, version);
            if (!img) return false;
            const CLayerData& at = *img;
            contribute(at, factor, std::move(img));
        } else if (ld.isTextLayer()) {
            const TMTC* ti = ld.textImage(0);
            const uint32_t op = ld.Trans() * factor / 255;
            if (ti && ti->isEnable() && op != 0) {
                SContribution c;
                c.text = ti;
                c.textOrg = ld.textBoxOrg();
                c.textOp = op;
                c.textMix = LayerParamOf(ld.Mode()).fnMix;
                list.push_back(std::move(c));
            }
        } else {
            contribute(ld, factor, nullptr);
        }
        i += n + 1;
    }
    // Every contribution over rows y0 .. y1 of the result.
    auto lay = [&](int32_t y0, int32_t y1) {
        for (SContribution& c : list) {
            if (c.text) {
                // Cuts the text to the band, in the text image's own rows. For text at y 100 with
                // 40 rows, the band 96 to 128 takes rows 0 to 28 and the band 128 to 160 takes
                // rows 28 to 40, so each row is drawn exactly once.
                const int32_t sy0 = std::max(0, y0 - c.textOrg.y), sy1 = std::min(c.text->Height(), y1 - c.textOrg.y);
                if (sy1 > sy0)
                    rec.Image()->bltFromEx(*c.text, {c.textOrg.x, c.textOrg.y + sy0}, {0, sy0, c.text->Width(), sy1 - sy0},
                                           c.textOp, c.textMix);
                continue;
            }
            // The source box starts at the layer's view position plus the band's first row, since
            // viewPos is the paper's origin within the image. With viewPos (50, 20) and the band
            // 128 to 256, it starts at (50, 148) and is 128 rows high.
            const sBox box{c.src->viewPos.x, c.src->viewPos.y + y0, paper.w, y1 - y0};
            const fptrPixelPut4core mix = LayerParamOf(c.src->Mode()).fnMix;
            if (IsMixVersionBefore55(version))
                MixAtOpacity(rec, const_cast<CLayerData&>(*c.src), {0, y0}, box, version, c.op);
            else if (&c == &list.front())  // onto the blank result: its blocks need no fill first
                rec.Image()->bltOntoClearEx(*c.src->Image(), {0, y0}, box, c.op, mix);
            else
                rec.Image()->bltWithEx(*c.src->Image(), {0, y0}, box, c.op, mix);
        }
    };
    // The newer mix reads its sources and writes only the result's pixels of the rows given, so
    // bands of whole block rows are laid on their own, the same pixels whatever the threads. The
    // older one changes the layers' attributes and the whole result as it goes: it is laid whole.
    if (IsMixVersionBefore55(version)) {
        lay(0, paper.h);
    } else {
        const int32_t unit = rec.Image()->BlockUnitSize();
        // Rounds the band height up to whole blocks, at least one, so that two bands never write
        // into the same block. If BandRows gives 100 and a block has 64 rows, a band has 64 * (100
        // / 64 + 1) = 128 rows.
        const int32_t band = unit * std::max(1, worker_pool::BandRows(int64_t(paper.w) * 4) / unit + 1);
        worker_pool::ParallelBands(0, paper.h, band, lay);
    }
    return true;
}

bool TPaper::eventAllVisibleLayerMerge(TFlowImage& AFlowImage, bool AFillCanvas, uint32_t AVersion, bool AUndo)
{
    (void)AFlowImage;  // entry 0 becomes active with the document's own working image
    // Its destructor reports the whole paper as changed on every way out of the function, the
    // failing returns included.
    struct WholePaper {
        TPaper& p;
        ~WholePaper() { p.SetLastUpdateRect(SizeToRect(p.m_paperSize)); }
    } wholePaper{*this};
    const int32_t active = ActiveLayer();
    const int32_t activeID = layerMngr->index2id(active);
    const CLayerData* first = layerMngr->getLayer(0);
    if (!first) return false;
    try {
        auto rec = std::make_unique<CLayerData>(0, false);
        if (!rec->createLayer(m_paperSize.x, m_paperSize.y, LM_STD, ltRaster)) return false;
        rec->setCaption(first->Caption());
        rec->viewSize = m_paperSize;
        // The canvas colour goes in with alpha 0, so empty places keep that colour but stay
        // transparent unless AFillCanvas makes them opaque before the layers are laid.
        rec->Image()->PixelFill(m_canvascolor & 0x00FFFFFF);
        if (AFillCanvas) rec->Image()->setAlphaAll(255);
        if (!composeVisibleLayers(*rec, AVersion)) return false;
        rec->Image()->shrinkMemory(false);
        rec->resizePreview(layerMngr->PreviewSize().x, layerMngr->PreviewSize().y);
        rec->updateMipmapCaches();
        rec->updatePreview();

        const int32_t count = layerMngr->getLayerCount();
        SLayerUndoValues v;
        v.list.resize(size_t(count));
        v.used.assign(size_t(count), 0);
        std::vector<uint8_t> out(size_t(count), 0);
        // Visibility is noted for the whole stack before the first pop. Popping shifts the indexes
        // and can take away set markers, so asking during the loop could give different answers.
        for (int32_t i = 0; i < count; ++i) out[size_t(i)] = layerMngr->isLayerVisible(i) ? 1 : 0;
        for (int32_t i = count - 1; i >= 0; --i) {
            if (!out[size_t(i)]) continue;
            v.list[size_t(i)] = layerMngr->popAt(i);
            v.used[size_t(i)] = 1;
        }
        // The result goes to the bottom and the hidden layers left in the stack move up above it.
        // If entry 2 of four was hidden, it ends at index 1.
        layerMngr->insertAt(0, rec);
        layerMngr->renumberIndex();
        layerMngr->chkCurIndex();
        if (AUndo) {
            // The undo step keeps the index and the unique ID of the layer that was active before
            // the merge; both were read at the start, since the stack no longer matches them here.
            v.p0 = active;
            v.p1 = activeID;
            if (!pushLayerUndo(udcnComplexBindAllLayers, v)) disposeUndoAll();
            if (eventMngr && eventMngr->canRecord())
                eventMngr->pushEventGlobalData2(13, 0, AFillCanvas ? 1 : 0, int32_t(AVersion), 0);
        }
        EventLayerActive(FFlowImage.get(), 0);
        return true;
    } catch (const std::bad_alloc&) {
        warnCommandMemory();
    } catch (const std::exception&) {
        warnCommandException();
    }
    return false;
}

// ---- a layer with the one below

bool TPaper::CanLayerCombLower(int32_t index) const
{
    // At this paint level the modes of the two layers do not matter, just that there is one below;
    // otherwise canBindBelow decides.
    if (isPaintLevelkV1()) return index > 0 && index <= MaxLayer();
    return layerMngr->canBindBelow(index);
}

bool TPaper::EventLayerCombLower(TFlowImage& flow, int32_t index, bool undo)
{
    (void)undo;  // replayed only: never recorded
    if (!CanLayerCombLower(index)) return false;
    CWaitCursorScope cursor;
    CLayerData& up = *layerMngr->getLayer(index);
    CLayerData& dn = *layerMngr->getLayer(index - 1);
    if (isPaintLevelkV1()) {
        if (!dn.Image()) return false;
        // The offset turns upper image coordinates into lower ones by way of the paper. With the
        // lower view at 30 and the upper view at 10, an upper pixel is drawn 20 columns further
        // right in the lower image, which is the same paper position.
        up.oldBltTo(*dn.Image(), dn.viewPos.x - up.viewPos.x, dn.viewPos.y - up.viewPos.y);
    } else if (!layerMngr->bindLayer(index - 1, index, 0, false)) {
        return false;
    }
    layerMngr->deleteLayer(index);
    CLayerData& below = *layerMngr->getLayer(index - 1);
    below.updateMipmapCaches();
    below.updatePreview();
    EventLayerActive(&flow, index - 1);
    sRect r;
    calcLayerRect(index - 1, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventLayerBindBelow(TFlowImage& flow, int32_t idx, uint32_t ver, bool undo)
{
    (void)undo;  // replayed only: never recorded
    if (!CanLayerCombLower(idx)) return false;
    CWaitCursorScope cursor;
    // The result ends up in the lower layer itself, which is why the upper one can be deleted next
    // and why there is nothing to put back afterwards.
    if (!layerMngr->bindLayer(idx - 1, idx, ver, false)) return false;
    layerMngr->deleteLayer(idx);
    sRect r;
    calcLayerRect(idx - 1, r);
    SetLastUpdateRect(r);
    EventLayerActive(&flow, idx - 1);
    return true;
}

bool TPaper::eventLayerBindBelowEx(TFlowImage& AFlowImage, int32_t AIndex, uint32_t ABindVersion, bool AUndo)
{
    (void)AFlowImage;
    if (!CanLayerCombLower(AIndex)) return false;
    CWaitCursorScope cursor;
    // Unlike the older commands, this one gets the result as a separate layer. A failure here
    // returns with both originals still in the stack.
    CLayerDataPtr result = layerMngr->getBindLayer(AIndex - 1, AIndex, ABindVersion);
    if (!result) return false;
    // The IDs are read while both layers are in place. The upper layer is then popped first, which
    // leaves the index of the lower one unchanged.
    const int32_t upperID = layerMngr->index2id(AIndex), lowerID = layerMngr->index2id(AIndex - 1);
    SLayerUndoValues v;
    CLayerDataPtr up = layerMngr->popAt(AIndex);
    CLayerDataPtr dn = layerMngr->popAt(AIndex - 1);
    layerMngr->insertAt(AIndex - 1, result);
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    if (AUndo) {
        if (eventMngr) eventMngr->pushEventLayerCmdEx(int16_t(AIndex), int16_t(AIndex - 1), int32_t(ABindVersion), 0, 85);
        v.list.push_back(std::move(dn));
        v.list.push_back(std::move(up));
        v.p0 = AIndex;
        v.p1 = upperID;
        v.p2 = AIndex - 1;
        v.p3 = lowerID;
        if (!pushLayerUndo(udcnComplexBindLayer, v)) disposeUndoAll();
    }
    EventLayerActive(FFlowImage.get(), AIndex - 1);
    updatePreview(AIndex - 1);
    sRect r;
    calcLayerRect(AIndex - 1, r);
    SetLastUpdateRect(r);
    return true;
}

// ---- equal-mode layers, oldest generation

bool TPaper::CanLayerCombine(TLayerMode& firstMode, int32_t& firstLayer, int32_t& c) const
{
    // The count and the first index are written even when the result is false. Hidden layers may
    // have a different mode; a visible one that does refuses the command.
    c = getVisibleLayerCount();
    firstLayer = layerMngr->getFirstVisIndex();
    const CLayerData* f = layerMngr->getLayer(firstLayer);
    if (!f || c <= 1) return false;
    firstMode = f->Mode();
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        const CLayerData* ld = layerMngr->getLayer(i);
        if (ld->Visible() && ld->Mode() != firstMode) return false;
    }
    return true;
}

bool TPaper::EventLayerCombine(TFlowImage& flow)
{
    TLayerMode mode;
    int32_t firstIdx, c;
    if (!CanLayerCombine(mode, firstIdx, c)) return false;
    TMTC image(m_paperSize.x, m_paperSize.y);
    if (!image.isEnable()) return false;
    const uint32_t neutral = GetLayerModeBgColor(mode) & 0x00FFFFFF;
    // Each round merges the first visible layer with the next visible one above it and deletes
    // that one, so three visible layers take two rounds, the second starting from the first
    // round's result.
    while (c > 1) {
        int32_t next = -1;
        for (int32_t i = firstIdx + 1; i < layerMngr->getLayerCount() && next < 0; ++i)
            if (layerMngr->getLayer(i)->Visible()) next = i;
        if (next < 0) break;
        for (int32_t y = 0; y < image.Height(); ++y)
            for (int32_t x = 0; x < image.Width(); ++x) {
                sBGRA* p = image.pixelAt(x, y);
                // Resets the colour of the scratch image to the mode's neutral colour before each
                // round and leaves its alpha alone, so nothing of the previous pair shows through.
                p->all = (p->all & 0xFF000000u) | neutral;
            }
        CLayerData& first = *layerMngr->getLayer(firstIdx);
        CLayerData& second = *layerMngr->getLayer(next);
        if (isPaintLevelkV1()) {
            first.oldBltTo(image, 0, 0);
            second.oldBltTo(image, 0, 0);
        } else {
            first.bltTo(image, 0, 0);
            second.bltTo(image, 0, 0);
            image.setAlphaAll(255);
        }
        bltToLayer(firstIdx, image, 0, 0, 255);
        // The merged pixels are stored at full strength, so the layer must not keep its former,
        // possibly lower opacity, which would then act on the combined picture as well.
        first.setTrans(255);
        chkOldMaskMode(firstIdx, first.Mode());
        EventLayerDelete(flow, next, false);
        CLayerData& merged = *layerMngr->getLayer(firstIdx);
        merged.updateMipmapCaches();
        merged.updatePreview();
        sRect r;
        calcLayerRect(firstIdx, r);
        SetLastUpdateRect(r);
        c = getVisibleLayerCount();
    }
    EventLayerActive(&flow, 0);
    return true;
}

// ---- clipping

bool TPaper::eventLayerClipping(int32_t idx, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    const bool clip = !ld->isClipped();
    if (undo) {
        // The recorded event and the undo step are made before the flag changes. A missing undo
        // manager counts as a failed push and clears the history.
        if (eventMngr) eventMngr->pushEventLayerClipping(int16_t(idx), clip);
        if (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(clip ? 1 : 0), L(0), udcnValueLayerClipping))
            disposeUndoAll();
    }
    ld->ChangeUnderLyrClip(clip);
    sRect r;
    calcLayerRect(idx, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventReleaseClippingGroup(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    const int32_t base = layerMngr->getClipParent(idx);
    CLayerData& b = *layerMngr->getLayer(base);
    const bool baseClipped = b.isClipped();
    int32_t n = layerMngr->countClipMember(base);
    // The bottom layer has nothing below to be clipped to. If its own flag is set, clearing it may
    // let the layers above count as its members, so they are counted again; baseClipped was read
    // earlier to keep the old flag for undo.
    if (n == 0 && base == 0) {
        b.ChangeUnderLyrClip(false);
        n = layerMngr->countClipMember(base);
    }
    if (undo) {
        if (eventMngr)
            eventMngr->pushEventLayerClippingGroupData(54, uint16_t(idx), uint16_t(n), layerMngr->getLayerCount(), 0);
        SLayerUndoValues v;
        v.p0 = idx;
        v.p1 = base;
        v.p2 = baseClipped ? 1 : 0;
        v.p3 = n;
        if (!pushLayerUndo(udcnComplexLayerReleaseClippingGroup, v)) disposeUndoAll();
    }
    const bool r = layerMngr->releaseClipGroup(base);
    SRectUnion u;
    // For a set the members lie above its end marker, so the changed area runs from the base
    // through that marker and the n members.
    const int32_t start = b.isSetBegin() ? layerMngr->findSetEnd(base) : base;
    for (int32_t j = base; j <= start + n && j < layerMngr->getLayerCount(); ++j) {
        sRect c;
        if (calcLayerRect(j, c)) u.add(c);
    }
    if (u.any) SetLastUpdateRect(u.r);
    return r;
}

bool TPaper::eventBindClippingGroup(int32_t idx, bool undo)
{
    if (!isIndexValid(idx)) return false;
    const int32_t base = layerMngr->getClipParent(idx);
    const int32_t n = layerMngr->countClipMember(base);
    // A set as base would lose its upper marker alone: the older bind only knew layers.
    if (n <= 0 || layerMngr->getLayer(base)->isSetMarker()) return false;
    CLayerDataPtr bound = layerMngr->bindClipGroup(base);
    if (!bound) return false;
    // Recorded while the group is still in the stack, so the layer count in the event is the one
    // before the merge.
    if (undo && eventMngr)
        eventMngr->pushEventLayerClippingGroupData(55, uint16_t(idx), uint16_t(n), layerMngr->getLayerCount(), 0);
    SLayerUndoValues v;
    // Pops from the top down but inserts at the front, so the undo list is in stack order: base 3
    // with two members pops 5, 4, 3 and stores 3, 4, 5.
    for (int32_t k = base + n; k >= base; --k) v.list.insert(v.list.begin(), layerMngr->popAt(k));
    bound->updateMipmapCaches();
    bound->resizePreview(layerMngr->PreviewSize().x, layerMngr->PreviewSize().y);
    bound->updatePreview();
    layerMngr->insertAt(base, bound);
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    if (undo) {
        v.p0 = base;
        v.p1 = n + 1;
        v.p2 = layerMngr->getLayerCount();
        v.p3 = idx;
        if (!pushLayerUndo(udcnComplexLayerBindClippingGroup, v)) disposeUndoAll();
    }
    EventLayerActive(FFlowImage.get(), base);
    sRect r;
    calcLayerRect(base, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventBindClippingGroupEx(int32_t AIndex, uint32_t AVersion, bool undo)
{
    if (!isIndexValid(AIndex)) return false;
    const int32_t base = layerMngr->getClipParent(AIndex);
    const int32_t n = layerMngr->countClipMember(base);
    if (n <= 0) return false;
    CLayerDataPtr bound = layerMngr->getBindClippingGroupLayer(AIndex, AVersion);
    if (!bound) return false;
    bound->Image()->shrinkMemory(false);
    bound->updateMipmapCaches();
    bound->updatePreview();
    const CLayerData* b = layerMngr->getLayer(base);
    // When the base is a set, its end marker is the base index and the removed range has to begin
    // at the matching begin marker. With markers at 2 and 6 and two members, entries 2 to 8 go,
    // seven in total.
    const int32_t first = b->isSetEnd() ? layerMngr->findSetBegin(base) : base;
    const int32_t last = base + n;
    if (first < 0) return false;
    SLayerUndoValues v;
    // Here the undo list runs from the top layer down, the reverse of eventBindClippingGroup.
    // Whatever restores this step has to read it in that order.
    for (int32_t k = last; k >= first; --k) v.list.push_back(layerMngr->popAt(k));
    layerMngr->insertAt(first, bound);
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    if (undo) {
        v.p0 = first;
        v.p1 = AIndex;
        v.p2 = last;
        if (!pushLayerUndo(udcnComplexBindClippingGroupEx, v)) disposeUndoAll();
        if (eventMngr)
            eventMngr->pushEventLayerClippingGroupData(86, uint16_t(AIndex), uint16_t(n), int32_t(AVersion), 0);
    }
    EventLayerActive(FFlowImage.get(), first);
    sRect r;
    calcLayerRect(first, r);
    SetLastUpdateRect(r);
    return true;
}

// ---- the paper window of a larger layer

bool TPaper::eventLayerCutOutside(TFlowImage& flow, int32_t idx, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || !ld->isDrawable() || !ld->hasExtendSize()) return false;
    CWaitCursorScope cursor;
    try {
        auto rec = std::make_unique<CLayerData>(idx, ld->hasUndoMngr());
        if (!rec->createLayer(m_paperSize.x, m_paperSize.y, ld->Mode(), ltRaster)) return false;
        {
            // Collects warnings raised during the copy. If there was one, the copy may be
            // incomplete, so it is thrown away and the larger layer stays in the stack.
            CWarningBatch lostBlocks;
            rec->Image()->copyArea(*ld->Image(), {0, 0}, sBox{ld->viewPos.x, ld->viewPos.y, m_paperSize.x, m_paperSize.y});
            if (lostBlocks.raised()) return false;
        }
        rec->Image()->shrinkMemory(false);
        rec->copyAttr(*ld, true);
        // The view is set after copyAttr so that nothing carried over from the larger layer leaves
        // an offset: the new image begins exactly at the paper's origin.
        rec->viewPos = {0, 0};
        rec->viewSize = m_paperSize;
        rec->resizePreview(layerMngr->PreviewSize().x, layerMngr->PreviewSize().y);
        CLayerDataPtr old = layerMngr->replaceLayerData(idx, std::move(rec));
        CLayerData& now = *layerMngr->getLayer(idx);
        if (undo) {
            if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(idx), int16_t(idx), 8);
            SLayerUndoValues v;
            v.p0 = idx;
            v.p1 = now.getUniqueID();
            v.obj = std::move(old);
            if (!pushLayerUndo(udcnComplexReplaceLayer, v)) disposeUndoAll();
        }
        now.updateMipmapCaches();
        now.updatePreview();
        // The working image may still hold the pixels of the replaced layer, so it is loaded again
        // when it belongs to this layer or the layer is active.
        if (flow.LayerID() == now.getUniqueID() || idx == ActiveLayer()) {
            flow.SetFlow(idx, true);
            RefreshFlow(flow, idx, false);
        }
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
    } catch (const std::exception& e) {
        err_stdHandler(e.what());
    }
    return false;
}
