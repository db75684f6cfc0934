// Stroke entry points of the document and the drawing path of the current brush engine: each step
// records the sample, hands it to the stroke manager in flow-image coordinates, makes the touched
// part of the flow image current and reports the box; the end saves the stroke's box for undo and
// writes the flow image back into the layer.

#include "document/paper_stroke.h"

#include <algorithm>
#include <cmath>

#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "brush/gradation_draw.h"
#include "document/paper_gradient.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/paint_primitives.h"

namespace {

// Builds a raw view of the image. The pitch is the pointer distance between the first two rows, so
// it stays right when rows carry padding. A one-row image has no second row to measure and takes
// its width; an image that is not enabled gives an empty plane.
SFlowImagePlane PlaneOf(TMTC& image)
{
    if (!image.isEnable()) return {};
    const ptrdiff_t pitch = image.Height() > 1 ? image.pixelAt(0, 1) - image.pixelAt(0, 0) : image.Width();
    return SFlowImagePlane{image.pixelAt(0, 0), image.Width(), image.Height(), pitch};
}

SAlphaFlowPlane PlaneOf(TChannel& ch)
{
    if (!ch.isEnable()) return {};
    const ptrdiff_t pitch = ch.Height() > 1 ? ch.seek(0, 1) - ch.seek(0, 0) : ch.Width();
    return SAlphaFlowPlane{ch.seek(0, 0), ch.Width(), ch.Height(), pitch};
}

// Shifts a box between coordinate systems without resizing it. Adding the flow image's viewPos
// goes from document to flow image, subtracting it goes back: with viewPos (10, 20), the flow box
// at (15, 25) lies at (5, 5) in the document.
sBox Moved(const sBox& b, int32_t dx, int32_t dy) { return sBox{b.x + dx, b.y + dy, b.w, b.h}; }
// The right and bottom edges are exclusive: x = 5 with w = 3 gives x1 = 8.
sRect BoxRect(const sBox& b) { return sRect{b.x, b.y, b.x + b.w, b.y + b.h}; }

// Clears the document's "show the flow image" flag when a stroke step leaves early or raises.
class UseFlowImageGuard {
public:
    explicit UseFlowImageGuard(TPaper& paper) : paper_(paper) {}
    ~UseFlowImageGuard()
    {
        if (!kept_) paper_.setUseFlowImage(false);
    }
    // A begin calls this as its last act, so the flag stays up for the add steps that test it. The
    // end methods do not call it, which is how a finished stroke lowers the flag.
    void keep() { kept_ = true; }

private:
    TPaper& paper_;
    bool kept_ = false;
};

}  // namespace

// ---- the document's pipeline ----

void CPaperStrokePipeline::refreshBinding()
{
    bindTone(m_paper.getToneMngr() != nullptr ? this : nullptr);
    // Gradient strokes and gradient fills paint the document's gradient with the stops in force.
    m_paper.strokeGradient().currentGroup();
    bindGradient(&m_paper.strokeGradient());
    const CMaskMngr* masks = m_paper.__getMaskMngr();
    // A mask counts only while masking is switched on for the document. Otherwise the binding is
    // cleared below, so that the selection of an earlier stroke does not stay in force.
    const CMaskData* mask = (masks != nullptr && m_paper.isMaskEnable()) ? masks->getActiveMask() : nullptr;
    if (mask == nullptr) {
        bindMask(nullptr, 0, 0);
        return;
    }
    sPos ofs{0, 0};
    // A mask object without mask pixels is still bound, with a zero offset.
    if (mask->hasMask()) {
        const CLayerData* ld = m_paper.getActiveLayerData();
        const sPos lv = ld != nullptr ? ld->viewPos : sPos{0, 0};
        // The offset is that of the mask relative to the active layer: a mask at x = 30 over a
        // layer at x = 10 gives 20.
        ofs = {mask->viewPos.x - lv.x, mask->viewPos.y - lv.y};
    }
    bindMask(mask, ofs.x, ofs.y);
}

bool CPaperStrokePipeline::isPaintLevelkV1() const { return m_paper.isPaintLevelkV1(); }

// An index without a layer yields full colour channels with a zero top byte.
uint32_t CPaperStrokePipeline::layerNeutralColour(int layer) const
{
    const CLayerData* ld = m_paper.getLayerData(layer);
    return ld != nullptr ? GetLayerModeBgColor(ld->Mode()) : 0x00FFFFFFu;
}

uint32_t CPaperStrokePipeline::effectMask(int x, int y, uint32_t alpha) const
{
    const CMaskData* m = boundMask();
    return m != nullptr ? m->effectMask(x, y, alpha) : alpha;
}

// ---- what the recorder reads ----

ePaintLevel CPaperRecordSource::paintLevel() const { return m_paper.getActPaintLevel(); }

void CPaperRecordSource::paperState(SEvPaperState& out) const
{
    out.canvasColor = m_paper.CanvasColor();
    out.canvasColorVisible = m_paper.isVisCanvasColor();
    out.bgPatternVisible = m_paper.isVisBGPattern();
    out.maskEnabled = m_paper.isMaskEnable();
    out.activeLayer = m_paper.ActiveLayer();
    const CMaskMngr* masks = m_paper.__getMaskMngr();
    out.activeMask = masks != nullptr ? masks->getCurIndex() : 0;
    m_paper.getGradationFX(out.gradFx0, out.gradFx1);
    SGradAttr ga;
    m_paper.getGradType(ga);
    out.gradType = ga.gradType;
    out.gradMap = ga.gradMap;
    out.gradRep = ga.gradRep;
    out.gradRepCnt = ga.gradRepCnt;
}

void CPaperRecordSource::gradSlotImage(std::vector<uint8_t>& out) const
{
    m_paper.getCurGradColorGroup()->getSlotImage(out);
}

void CPaperRecordSource::strokeState(SEvStrokeState& out) const
{
    const TStroke* s = m_paper.strokeState().stroke;
    // The running stroke is preferred; between strokes the document's active stroke answers. With
    // neither, the caller's record keeps the values it came with.
    if (s == nullptr) s = m_paper.getActiveStroke();
    if (s == nullptr) return;
    out.bgColor = s->m_bgCol;
    out.useTone = s->m_bUseTone;
    out.useGradation = s->m_bUseGradation;
    out.penIfSize = s->m_penIfSize;
    out.penIfTrans = s->m_penIfTrans;
    out.penIfEdge = s->m_penIfEdge;
    out.drawColor = s->m_drawColor;
    out.drawMode = s->m_drawMode;
    out.opaque = s->getOpaque();
    out.penWidth = s->m_penWidth;
    out.penMin = s->m_penMin;
    out.effect = s->m_penEffect;
    out.env = s->m_penEnv;
    out.speed = s->m_penSpeed;
    out.gamma = s->m_penGamma;
    out.spacing = s->getPenSpacing();
    out.airMap = s->m_abMap;
    out.drawLayer = s->m_drawLayer;
}

// False means that there is no such layer, and then nothing in the record has been written.
bool CPaperRecordSource::layerState(int32_t index, SEvLayerState& out) const
{
    const CLayerData* ld = m_paper.getLayerData(index);
    if (ld == nullptr) return false;
    out.blendMode = ld->Mode();
    out.opacity = ld->Trans();
    out.visible = ld->Visible();
    out.lockTransparent = ld->MaskProtected();
    out.clipped = ld->isClipped();
    out.layerType = ld->LayerType();
    out.ditherEnabled = ld->ditherEnable;
    out.ditherAmount = ld->dither;
    out.ditherRandom = ld->DitherState().val;
    return true;
}

// False means that no nib is active. A nib without usable pixels still returns true, with zero
// width and height and an empty pixel list, so callers have to tell the two cases apart.
bool CPaperRecordSource::activeNib(SEvNibSource& out) const
{
    const CPenShapeObj* nib = m_paper.strokeState().activeNib;
    if (nib == nullptr) return false;
    out.serial = uint32_t(nib->ID());
    out.enabled = nib->isEnable();
    out.shapeType = nib->getShapeType();
    out.zoomRate = uint16_t(nib->getZoomRate());
    out.zoomMin = uint16_t(nib->ZoomRange().min);
    out.zoomMax = uint16_t(nib->ZoomRange().max);
    out.pixels.clear();
    const TChannel* img = nib->Image();
    if (img == nullptr || !img->isEnable()) {
        out.width = out.height = 0;
        return true;
    }
    out.width = img->Width();
    out.height = img->Height();
    // Pixels are packed row by row with no padding: in an image 4 wide, pixel (1, 2) goes to index
    // 2 * 4 + 1 = 9.
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = uint8_t(img->getColor(x, y));
    return true;
}

// The engine-4 records, from the older renderer and stroke manager.
static void PenEngineState4(const SPaperStrokeState& st, const TStroke* s, SEvPenEngineState& out)
{
    const CPenRender& r = *st.render4;
    const SGradeMapParam& map = r.getGradeParam();
    out.map.mapType = map.mapType;
    out.map.flatRate = uint16_t(map.flatRate);
    out.map.addRate = uint16_t(map.addRate);
    out.color.fgCol = r.FgCol();
    out.color.bgCol = r.BgCol();
    const SPenParam& pp = r.getPenParam();
    out.param.radius = uint16_t(pp.radius);
    out.param.radiusMin = uint16_t(pp.radiusMin);
    out.param.flatRate = uint16_t(pp.flatRate);
    out.param.degree = uint16_t(pp.degree);
    // An active nib states its own shape type. Without one the renderer only tells image nib from
    // plain nib, as 1 or 0.
    out.param.shapeType = st.activeNib != nullptr ? st.activeNib->getShapeType() : (r.isImageNib() ? 1 : 0);
    out.attr.antiOff = r.getPenAttr().antiOff;
    const SPenRenderAttr& ra = r.getRenderAttr();
    out.renderMode.flags = ra.renderType;
    out.renderMode.renderMode = ra.renderMode;
    out.renderMode.subRenderMode = ra.subRenderMode;
    out.renderMode.shapeMode = ra.shapeMode;
    out.renderParam.param1 = ra.param1.all;
    out.renderParam.param2 = ra.param2.all;
    out.renderParam.param3 = ra.param3.all;
    // Bit 0 stands for gradation and bit 1 for tone, so a stroke using both gives 3. No stroke
    // gives 0.
    out.renderOpt.flags = s != nullptr ? uint16_t((s->m_bUseGradation ? 1 : 0) | (s->m_bUseTone ? 2 : 0)) : 0;
    SStrokeParam sp;
    // The parameters are read back from the stroke manager rather than from the stroke, so the
    // record states what the manager holds.
    st.strokeMngr4->getParam(sp);
    out.stroke4.flags = uint16_t((sp.enbPrsRadius ? 1 : 0) | (sp.enbPrsOpaque ? 2 : 0));
    out.stroke4.opaque = uint16_t(sp.opaque);
    out.stroke4.prsGamma = uint16_t(sp.prsGamma);
    out.stroke4.spacing = uint16_t(sp.spacing);
    out.stroke4.everyFreqR = uint16_t(sp.everyFreqR);
    out.stroke4.highDensityR = uint16_t(sp.highDensityR);
}

// Only engines 4 and 5 have records here; for any other number the output is left as it came. The
// two branches differ in their colours: engine 4 reports the renderer's, engine 5 prefers the
// stroke's.
void CPaperRecordSource::penEngineState(int engine, SEvPenEngineState& out) const
{
    if (engine == 4) {
        const SPaperStrokeState& st = m_paper.strokeState();
        PenEngineState4(st, st.stroke != nullptr ? st.stroke : m_paper.getActiveStroke(), out);
        return;
    }
    if (engine != 5) return;
    SPaperStrokeState& st = m_paper.strokeState();
    const CPenRender5& r = *st.render5;
    const SGradeMapParam& map = r.GradeMap().Param();
    out.map.mapType = map.mapType;
    out.map.flatRate = uint16_t(map.flatRate);
    out.map.addRate = uint16_t(map.addRate);
    // The renderer takes the stroke's colours when a stroke starts; the record states them at any
    // time, also in front of fills and filters painted before the first stroke.
    const TStroke* s = st.stroke != nullptr ? st.stroke : m_paper.getActiveStroke();
    out.color.fgCol = s != nullptr ? s->m_drawColor : r.FGCol();
    out.color.bgCol = s != nullptr ? s->m_bgCol : r.BGCol();
    const SPenParam& pp = r.PenParam();
    out.param.radius = uint16_t(pp.radius);
    out.param.radiusMin = uint16_t(pp.radiusMin);
    out.param.flatRate = uint16_t(pp.flatRate);
    out.param.degree = uint16_t(pp.degree);
    out.param.shapeType = r.isImageNib() ? 1 : 0;
    out.attr.antiOff = r.PenAttr().antiOff;
    const SPenRenderAttr& ra = r.renderAttr();
    out.renderMode.flags = ra.renderType;
    out.renderMode.renderMode = ra.renderMode;
    out.renderMode.subRenderMode = ra.subRenderMode;
    out.renderMode.shapeMode = ra.shapeMode;
    out.renderParam.param1 = uint32_t(ra.param1.all);
    out.renderParam.param2 = uint32_t(ra.param2.all);
    out.renderParam.param3 = uint32_t(ra.param3.all);
    out.renderOpt.flags = s != nullptr ? uint16_t((s->m_bUseGradation ? 1 : 0) | (s->m_bUseTone ? 2 : 0)) : 0;
    SStrokeParam sp;
    st.strokeMngr5->getParam(sp);
    out.stroke5.flags = uint16_t((sp.enbPrsRadius ? 1 : 0) | (sp.enbPrsOpaque ? 2 : 0));
    out.stroke5.opaque = uint16_t(sp.opaque);
    out.stroke5.version = uint16_t(sp.strokeVersion);
    out.stroke5.prsGamma = uint16_t(sp.prsGamma);
    out.stroke5.spacing = uint16_t(sp.spacing);
    out.stroke5.everyFreqR = uint16_t(sp.everyFreqR);
    out.stroke5.highDensityR = uint16_t(sp.highDensityR);
    out.stroke5.smooth = uint8_t(sp.smooth);
    out.stroke5.interpolateType = sp.interpolateType;
}

// ---- the state behind TPaper ----

SPaperStrokeState::SPaperStrokeState(TPaper& paper)
    : pipeline(paper),
      recordSource(paper),
      ownRender5(std::make_unique<CPenRender5>(nullptr)),
      render5(ownRender5.get()),
      strokeMngr5(std::make_unique<CStrokeMngr5>(nullptr, render5)),
      ownRender4(std::make_unique<CPenRender>(nullptr)),
      render4(ownRender4.get()),
      strokeMngr4(std::make_unique<CStrokeMngr>(nullptr, render4))
{
    // By now the initialiser list has created each own renderer, pointed render5 or render4 at it
    // and passed that pointer to the stroke manager. Members initialise in declaration order, so
    // the class has to declare them in that same order.
    render5->setPixelPipeline(&pipeline);
    render4->setPixelPipeline(&pipeline);
}

// The delete sits where the full type is known, so code that has only a forward declaration of the
// state can still have its destructor run.
void DeletePaperStrokeState(SPaperStrokeState* s) { delete s; }

// The state is made on first use, also from const methods, hence the const_cast. An event manager
// present at that moment is given the record source as its owner, which lets it read this
// document's state.
SPaperStrokeState& TPaper::strokeState() const
{
    if (!FStrokeState) {
        FStrokeState.reset(new SPaperStrokeState(const_cast<TPaper&>(*this)));
        if (eventMngr) eventMngr->setOwner(&FStrokeState->recordSource);
    }
    return *FStrokeState;
}

void TPaper::setPenRender5(CPenRender5* render)
{
    SPaperStrokeState& st = strokeState();
    // Null goes back to the document's own renderer, which stays alive while another one is in
    // use.
    st.render5 = render != nullptr ? render : st.ownRender5.get();
    // The incoming renderer needs this document's pipeline, and the stroke manager has to be
    // pointed at it too; otherwise dabs would go on through the renderer that was set before.
    st.render5->setPixelPipeline(&st.pipeline);
    st.strokeMngr5->setRender(st.render5);
}

// Drops each pointer to the stroke that this document's stroke state holds, so that none dangles
// once the stroke is destroyed. The argument is only compared by address, not read through.
void TPaper::releaseStroke(const TStroke* s)
{
    if (s == nullptr) return;
    if (m_activeStroke == s) m_activeStroke = nullptr;
    // The member is tested directly because strokeState() would create the whole state just to
    // find nothing in it.
    if (!FStrokeState) return;
    SPaperStrokeState& st = *FStrokeState;
    if (st.stroke == s) st.stroke = nullptr;
    // The renderers and stroke managers remember the stroke of their last stroke as well.
    if (st.strokeMngr5->getObject() == s) st.strokeMngr5->setObject(nullptr, false);
    // The renderer in use and the document's own one are the same object unless setPenRender5 put
    // in another. Then the own one may still remember a stroke from before the change, so both are
    // asked.
    for (CPenRender5* r : {st.render5, st.ownRender5.get()})
        if (r->Stroke() == s) r->setStroke(nullptr);
    if (st.strokeMngr4->getObject() == s) st.strokeMngr4->setObject(nullptr, false);
    for (CPenRender* r : {st.render4, st.ownRender4.get()})
        if (r->getStroke() == s) r->setStroke(nullptr);
}

CPenRender5& TPaper::getPenRender5() const { return *strokeState().render5; }
CStrokeMngr5& TPaper::getStrokeMngr5() const { return *strokeState().strokeMngr5; }

// Switching on takes effect at the next begin, which decides whether dabs may be held. Switching
// off also tells the manager at once, even in the middle of a stroke.
void TPaper::setStrokesUnwatched(bool on)
{
    SPaperStrokeState& st = strokeState();
    st.unwatched = on;
    if (!on) st.strokeMngr5->setHoldQueuedDabs(false);
}

// The flag is read when a stroke of the current engine ends and is passed on to the write-back
// into the layer.
void TPaper::setReducedLevelsDeferred(bool on) { strokeState().deferLevels = on; }

void TPaper::SetupStrokePixelFuncs(TStroke& stroke)
{
    SPaperStrokeState& st = strokeState();
    stroke.setPixelPipeline(&st.pipeline);
    // The routines are chosen before installGlobals() below, so that what gets installed belongs
    // to this stroke's mode.
    st.pipeline.SelectStrokePixelFuncs(stroke);
    // Protection follows the active layer. Without an active layer the stroke keeps the setting it
    // has.
    if (const CLayerData* ld = getActiveLayerData()) stroke.switchMaskProtection(ld->MaskProtected(), true);
    st.pipeline.installGlobals();
}

void TPaper::resumeStrokePuts()
{
    // The drawing routines reach the pipeline through program-wide put routines that a stroke's
    // begin installs. Between two samples the event loop runs, and another document may paint
    // meanwhile (the palette's brush preview, a playback): the rest of the stroke went through
    // that document's routines, with its blend and colours, and left what the recording does not
    // have.
    strokeState().pipeline.installGlobals();
}

// ---- coordinates ----

TLayerMode TPaper::getStrokeLM(const TStroke& stroke) const
{
    const CLayerData* ld = getLayerData(stroke.m_drawLayer);
    return ld != nullptr ? ld->Mode() : LM_STD;
}

// A missing layer counts as unshifted, which turns both conversions below into the identity.
sPos TPaper::getLayerOfs(int32_t idx) const
{
    const CLayerData* ld = getLayerData(idx);
    return ld != nullptr ? ld->viewPos : sPos{0, 0};
}

// With a layer offset of (10, 5), layer position (12, 9) is document position (2, 4).
// PaperPosToLayerPos is the exact inverse.
sPos TPaper::LayerPosToPaperPos(int32_t idx, const sPos& pos) const
{
    const sPos o = getLayerOfs(idx);
    return {pos.x - o.x, pos.y - o.y};
}

sPos TPaper::PaperPosToLayerPos(int32_t idx, const sPos& pos) const
{
    const sPos o = getLayerOfs(idx);
    return {pos.x + o.x, pos.y + o.y};
}

// ---- alpha paint ----

bool TPaper::isUsingAlphaPaint(const TStroke& stroke) const
{
    switch (actPaintLevel) {
    case PAINT_LEVEL_kV1:
    case PAINT_LEVEL_kV2:
        return stroke.m_drawMode == DM_PEN || stroke.m_drawMode == DM_BLUR2;
    case PAINT_LEVEL_kV4:
        return strokeState().render4->isEnbRender1();
    default:
        return strokeState().render5->isEnbRender1();
    }
}

// Gives the box of the latest step in document coordinates. The stroke or its manager keeps it in
// flow-image coordinates, so viewPos is subtracted at the end.
bool TPaper::getLastUpdateBox(const TStroke& stroke, sBox& box) const
{
    const TFlowImage& flow = *FFlowImage;
    sBox b;
    switch (actPaintLevel) {
    case PAINT_LEVEL_kV1:
        // Level 1 reports no area here, just an empty box at the flow image's origin.
        // EventStrokeAdd therefore asks the stroke itself for its range.
        box = sBox{-flow.viewPos.x, -flow.viewPos.y, 0, 0};
        return true;
    case PAINT_LEVEL_kV2:
        stroke.GetMinimumMoveRange(b);
        break;
    case PAINT_LEVEL_kV4:
        strokeState().strokeMngr4->getUpdateBox(b);
        break;
    default:
        strokeState().strokeMngr5->getUpdateBox(b);
        break;
    }
    box = Moved(b, -flow.viewPos.x, -flow.viewPos.y);
    return true;
}

// Paints the box from scratch at each step. Without the fresh copy of the layer, colour would be
// laid over the colour of earlier steps: under a plain blend, a pixel with half coverage would be
// at 50% after one step and 75% after two. The box is in flow-image coordinates.
void TPaper::flowBltAlphaStd(TFlowImage& flow, TStroke& stroke, const sBox& box)
{
    TMTC& image = flow.strokeImage();
    sBox b = box;
    if (!image.clipping(&b)) return;
    const int32_t idx = flow.LayerIndex();
    // The box is repainted from the layer: colour through the stroke's whole coverage so far.
    bltFromLayer(image, idx, b.pos(), b, 255, false);
    const sPos pos = b.pos();
    if (stroke.m_bUseGradation) {
        // The coverage already holds the selection and the tone: the gradient goes straight to
        // the final put.
        CPaperGradient& g = strokeGradient();
        // This brings the current stops into force and has to come before g.grad is read.
        g.currentGroup();
        BltGradientMasked(image, flow.Alpha(), g.grad, strokeState().pipeline.finalBlend(), &pos, &b,
                          stroke.OpaqueDWORD());
        return;
    }
    BltCoverageToTC(image, flow.Alpha(), &pos, &b, stroke.m_drawColor, stroke.OpaqueDWORD(), false);
}

void TPaper::flowBltAlphaBlur2(TFlowImage& flow, TStroke&, const sBox& box)
{
    TMTC& image = flow.strokeImage();
    const CLayerData* ld = getLayerData(flow.LayerIndex());
    // The smoothing reads the layer and writes the flow image, so repeated steps do not blur their
    // own result again. Without a layer image there is nothing to smooth.
    if (ld == nullptr || ld->Image() == nullptr) return;
    // The box is made again from the layer: smoothed where the stroke's coverage so far asks for
    // it, the layer's own colours elsewhere; the flow image's alpha stays the layer's.
    BltSmoothMasked(image, *ld->Image(), flow.Alpha(), nullptr, &box);
}

void TPaper::flowBltAlphaKV2(TFlowImage& flow, TStroke& stroke, const sBox& box)
{
    // The other draw modes of these levels put their colour straight into the flow image and need
    // no second pass.
    if (stroke.m_drawMode == DM_PEN)
        flowBltAlphaStd(flow, stroke, box);
    else if (stroke.m_drawMode == DM_BLUR2)
        flowBltAlphaBlur2(flow, stroke, box);
}

void TPaper::effectAlphaPaint(TFlowImage& flow, TStroke& stroke, const sBox& box)
{
    // The box arrives in document coordinates, while the passes below work in those of the flow
    // image.
    const sBox lb = Moved(box, flow.viewPos.x, flow.viewPos.y);
    if (!isUsingAlphaPaint(stroke)) return;
    if (actPaintLevel == PAINT_LEVEL_kV1 || actPaintLevel == PAINT_LEVEL_kV2)
        flowBltAlphaKV2(flow, stroke, lb);
    else
        flowBltAlphaStd(flow, stroke, lb);
}

void TPaper::alphaPaintStep(TFlowImage& flow, TStroke& stroke, const sBox& box)
{
    effectAlphaPaint(flow, stroke, box);
    // The reduced levels only show the stroke on a zoomed-out view: they are rebuilt when read.
    const sBox lb = Moved(box, flow.viewPos.x, flow.viewPos.y);
    // This runs for strokes without alpha paint as well, because their dabs have changed the flow
    // image directly.
    flow.invalidateMipmap(BoxRect(lb));
}

// ---- the current engine ----

void TPaper::Draw5(TFlowImage& flow, TStroke& stroke)
{
    CStrokeMngr5& mngr = *strokeState().strokeMngr5;
    // The planes are raw pointers with sizes, so they are taken anew at each step instead of being
    // kept from the begin; a flow image whose storage moved in between would leave the old ones
    // dangling.
    mngr.SetTarget(PlaneOf(flow.strokeImage()), PlaneOf(flow.Alpha()));
    mngr.setObject(&stroke, true);
    mngr.stroker();
}

// Starts a stroke in a fixed order: check the layer, attach the flow image, initialise the
// manager, bind the selection, start, choose the pixel routines. An early return lets the guard
// lower the flag raised at the top, and the failures after st.stroke is set also clear that
// pointer.
bool TPaper::eventStrokeBegin5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo)
{
    SPaperStrokeState& st = strokeState();
    FUseFlowImage = true;
    UseFlowImageGuard guard(*this);
    const int32_t layer = stroke.m_drawLayer;
    CLayerData* ld = getLayerData(layer);
    if (ld == nullptr || ld->LayerType() != ltRaster) return false;
    // SetFlow answers false also when the layer is already held; only a flow image that does not
    // hold the stroke's layer fails the stroke.
    if (!SetFlow(flow, layer, false) && flow.LayerIndex() != layer) return false;
    // Samples come in document coordinates and are drawn in flow-image coordinates: x = 5 with
    // viewPos.x = 10 is drawn at 15.
    const SStrokeData sd{x + float(flow.viewPos.x), y + float(flow.viewPos.y), p};
    st.stroke = &stroke;
    stroke.setPixelPipeline(&st.pipeline);
    st.render5->setStroke(&stroke);
    CStrokeMngr5& mngr = *st.strokeMngr5;
    if (!mngr.InitStroke(layer, PlaneOf(flow.strokeImage()), PlaneOf(flow.Alpha()), &stroke)) {
        st.stroke = nullptr;
        return false;
    }
    // The selection reaches the renderer through the pipeline, which knows this document's mask.
    st.pipeline.refreshBinding();
    const CMaskData* mask = st.pipeline.boundMask();
    // This offset is relative to the flow image being painted, whereas refreshBinding() measures
    // against the active layer.
    const sPos mofs = mask != nullptr ? sPos{mask->viewPos.x - flow.viewPos.x, mask->viewPos.y - flow.viewPos.y}
                                      : sPos{0, 0};
    if (!mngr.start(sd, mask != nullptr ? &st.pipeline : nullptr, mofs.x, mofs.y, GetLayerModeBgColor(ld->Mode()))) {
        st.stroke = nullptr;
        return false;
    }
    // The value -1 stands for no direction yet; the level 2 drawing loop stores 0 or 1 here.
    m_bDirWold = -1;
    SetupStrokePixelFuncs(stroke);
    // Held dabs wait unseen: only where no step reads the flow image back before the end, and
    // where marking a step's box leaves the reduced levels to be rebuilt once they are read.
    mngr.setHoldQueuedDabs(st.unwatched && !isUsingAlphaPaint(stroke) && flow.rebuildsReducedLevelsWhenRead());
    // Recorded only after all that can refuse the stroke has passed, so a refused begin leaves no
    // event. The event keeps the document coordinates as they came in.
    if (undo && eventMngr) eventMngr->pushEventStrokeBegin(x, y, p, stroke.m_bDrawShape);
    guard.keep();
    return true;
}

bool TPaper::eventStrokeAdd5(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo)
{
    // The flag is raised only by a begin, so samples arriving without a running stroke are turned
    // away before they are recorded.
    if (!FUseFlowImage) return false;
    resumeStrokePuts();
    if (undo && eventMngr) eventMngr->pushEventStrokeAdd(x, y, p);
    SPaperStrokeState& st = strokeState();
    CStrokeMngr5& mngr = *st.strokeMngr5;
    const SStrokeData sd{x + float(flow.viewPos.x), y + float(flow.viewPos.y), p};
    // One full step: queue the sample, draw, then refresh the flow image over the box just
    // touched. The order matters, as the box is known only after drawing. It returns the box in
    // document coordinates.
    auto step = [&]() {
        mngr.add(sd);
        Draw5(flow, stroke);
        sBox box;
        getLastUpdateBox(stroke, box);
        alphaPaintStep(flow, stroke, box);
        return box;
    };
    if (p != 0.0f) {
        const sBox box = step();
        SetLastUpdateRect(BoxRect(box));
        return true;
    }
    // The pen left the surface: the smoother is flushed by repeating the last sample.
    const int32_t s = mngr.getSmoothLevel();
    if (s < 0) return true;
    sRect all{0, 0, 0, 0};
    // Smoothing level s takes s + 1 repeats, so level 3 runs four steps. The single pen-up sample
    // was recorded once above; the repeats are not recorded.
    for (int32_t i = 0; i <= s; ++i) {
        const sRect r = BoxRect(step());
        // The union starts from the first box rather than from the zero rectangle, which would
        // stretch the reported area to the document's origin.
        if (i == 0)
            all = r;
        else
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    }
    SetLastUpdateRect(all);
    return true;
}

// A stroke that missed the layer still gets an undo step, of one pixel, to keep history and event
// stream in step. The pixel is the one nearest the box's corner: (-40, 700) on a 500 by 600 layer
// gives (0, 599). The inner max keeps the clamp limits in order for a layer of size zero.
sBox StrokeUndoBox(const sBox& range, bool clipped, int32_t layerWidth, int32_t layerHeight)
{
    if (clipped) return range;
    return {std::clamp(range.x, 0, std::max(layerWidth - 1, 0)), std::clamp(range.y, 0, std::max(layerHeight - 1, 0)),
            1, 1};
}

// Ends the stroke in an order that has to hold: lay held dabs, take the boxes, save undo, write
// into the layer, clear the flow image, end the manager's stroke. The box handed back is the
// unclipped one, in document coordinates.
bool TPaper::eventStrokeEnd5(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo)
{
    UseFlowImageGuard guard(*this);
    resumeStrokePuts();
    SPaperStrokeState& st = strokeState();
    CStrokeMngr5& mngr = *st.strokeMngr5;
    // Dabs still on hold have to be laid before the boxes are read, or they would be absent from
    // both the undo step and the layer.
    mngr.layHeldDabs();
    sBox all;
    mngr.getUpdateAllBox(all);
    // Two copies are needed: a is cut down to the layer for undo and write-back, while all keeps
    // the full extent for clearing, since dabs may also lie outside the layer.
    sBox a = all;
    box = Moved(a, -flow.viewPos.x, -flow.viewPos.y);
    const int32_t idx = flow.LayerIndex();
    CLayerData* ld = getLayerData(idx);
    const bool clipped = ld != nullptr && ld->Image() != nullptr && ld->Image()->clipping(&a);
    if (undo && eventMngr) eventMngr->pushEventStrokeEnd();
    if (undo && ld != nullptr && ld->Image() != nullptr) {
        const sBox u = StrokeUndoBox(a, clipped, ld->Image()->Width(), ld->Image()->Height());
        // Saved while the layer still holds the pixels from before the stroke. Without the
        // step the history would be one step short of the stream: both are dropped instead.
        // Only what the write-back below changes is saved: the blocks the dabs met, and those of
        // the box it commits.
        if (isUsingNewUndo() && !undoMngrEx->pushUndo(ld, u, udcnImageStroke, mngr.touchedRegions())) disposeUndoAll();
    }
    if (clipped) {
        // The write-back rebuilds the reduced levels once, and only where the dabs lay: the rest
        // of the box gets back the pixels it holds.
        ld->bltFromTouched(flow.strokeImage(), a.pos(), a, 255, mngr.touchedRegions(), st.deferLevels);
        ld->updatePreview();
    }
    flow.clearBeyondLayer(all);
    // The coverage has to be emptied over the whole stroke; what remained would show up as paint
    // in the next stroke.
    mngr.clearFlowAlpha(&all, false);
    // Comes after the last use of the manager's boxes and touched regions.
    mngr.endStroke();
    st.stroke = nullptr;
    (void)stroke;
    SetLastUpdateRect(BoxRect(box));
    return true;
}

// ---- the oldest engines ----

namespace {

// Values from a recorded stroke are used as divisors and exponents: anything that is no sensible
// pen value is taken as the neutral one.
float ValidGamma(float g) { return std::isfinite(g) && g >= 0.0f ? g : 1.0f; }

void ClearCoverage(TChannel& ch, const sBox& box)
{
    sBox b = box;
    if (!ch.clipping(&b)) return;
    // Cleared row by row, because the channel's rows need not follow one another without gaps.
    for (int32_t y = b.y; y < b.y + b.h; ++y) std::fill_n(ch.seek(b.x, y), b.w, uint8_t(0));
}

}  // namespace

// The draw mode later indexes the dab table, so it has to be below the table's size. The width has
// to be positive; the minimum and the effect need only be finite.
bool TPaper::validStrokeValues(const TStroke& stroke) const
{
    if (stroke.m_drawMode >= DM_MAX_NUM) return false;
    if (!std::isfinite(stroke.m_penWidth) || stroke.m_penWidth <= 0.0f) return false;
    return std::isfinite(stroke.m_penMin) && std::isfinite(stroke.m_penEffect);
}

bool TPaper::EventStrokeBegin(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo)
{
    const bool kv1 = actPaintLevel == PAINT_LEVEL_kV1;
    UseFlowImageGuard guard(*this);
    const int32_t layer = stroke.m_drawLayer;
    CLayerData* ld = getLayerData(layer);
    // These refusals come before the flag is raised and before the flow image is touched.
    if (ld == nullptr || ld->LayerType() != ltRaster || !validStrokeValues(stroke)) return false;
    FUseFlowImage = true;
    // The flow image is checked before anything is recorded, so that a failed begin leaves no
    // open event behind.
    if (!SetFlow(flow, layer, false) && flow.LayerIndex() != layer) return false;
    if (undo && eventMngr) eventMngr->pushEventStrokeBegin(x, y, p, stroke.m_bDrawShape);
    SPaperStrokeState& st = strokeState();
    st.stroke = &stroke;
    stroke.setPixelPipeline(&st.pipeline);
    const uint32_t bg = GetLayerModeBgColor(ld->Mode());
    if (kv1)
        stroke.InitBeginStrokeOld(&flow.Image(), x, y, p, bg);
    else
        stroke.initBeginStroke(&flow.Image(), x + float(flow.viewPos.x), y + float(flow.viewPos.y), p, bg);
    m_bDirWold = -1;
    SetupStrokePixelFuncs(stroke);
    guard.keep();
    return true;
}

bool TPaper::eventStrokeBegin2(TFlowImage& flow, TStroke& stroke, float x, float y, float p, bool undo)
{
    return EventStrokeBegin(flow, stroke, x, y, p, undo);
}

// Draws one line from sample 2 to sample 1 of the stroke, with both pressures bent by the gamma:
// 0.5 at gamma 2 becomes 0.25.
void TPaper::Draw(TFlowImage& flow, TStroke& stroke)
{
    SStrokeData s1, s2;
    stroke.getSD(s1, 1);
    stroke.getSD(s2, 2);
    const float g = ValidGamma(stroke.m_penGamma);
    if (g != 0.0f) {
        s1.p = std::clamp(std::pow(s1.p, g), 0.0f, 1.0f);
        s2.p = std::clamp(std::pow(s2.p, g), 0.0f, 1.0f);
    }
    stroke.DrawLine(s2.x, s2.y, s2.p, s1.x, s1.y, s1.p, &flow.Image(), &flow.Alpha(), stroke.m_drawLayer);
}

bool TPaper::EventStrokeAdd(TFlowImage& flow, TStroke& stroke, float mx, float my, float press, bool undo,
                            sBox* AUpdateBox)
{
    if (!FUseFlowImage) return false;
    resumeStrokePuts();
    if (undo && eventMngr) eventMngr->pushEventStrokeAdd(mx, my, press);
    stroke.AddStroke(mx + float(flow.viewPos.x), my + float(flow.viewPos.y), press);
    if (actPaintLevel == PAINT_LEVEL_kV1)
        Draw(flow, stroke);
    else
        Draw2(flow, stroke);
    sBox b;
    // Both old levels take the box from the stroke here, as getLastUpdateBox reports an empty one
    // for level 1.
    stroke.GetMinimumMoveRange(b);
    const sBox box = Moved(b, -flow.viewPos.x, -flow.viewPos.y);
    alphaPaintStep(flow, stroke, box);
    if (AUpdateBox != nullptr) *AUpdateBox = box;
    SetLastUpdateRect(BoxRect(box));
    return true;
}

bool TPaper::EventStrokeAdd2(TFlowImage& flow, TStroke& stroke, float mx, float my, float press, bool undo,
                             sBox* AUpdateBox)
{
    return EventStrokeAdd(flow, stroke, mx, my, press, undo, AUpdateBox);
}

bool TPaper::EventStrokeEnd(TFlowImage& flow, TStroke& stroke, sBox& box, bool undo)
{
    UseFlowImageGuard guard(*this);
    resumeStrokePuts();
    sBox a;
    stroke.GetMinimumStrokeRange(a);
    // Kept before a is clipped, so that paint lying outside the layer is cleared as well.
    const sBox all = a;
    box = Moved(a, -flow.viewPos.x, -flow.viewPos.y);
    const int32_t idx = flow.LayerIndex();
    CLayerData* ld = getLayerData(idx);
    const bool clipped = ld != nullptr && ld->Image() != nullptr && ld->Image()->clipping(&a);
    if (undo && eventMngr) eventMngr->pushEventStrokeEnd();
    if (undo && ld != nullptr && ld->Image() != nullptr) {
        const sBox u = StrokeUndoBox(a, clipped, ld->Image()->Width(), ld->Image()->Height());
        // Has to precede the blit, while the layer still holds its old pixels. When the step
        // cannot be stored, the whole history is dropped rather than left one step behind the
        // recorded events.
        if (!undoStockPart(idx, u, udcnImageStroke)) disposeUndoAll();
    }
    if (clipped) {
        // The blit rebuilds the reduced levels of what it wrote; only a blit that failed part way
        // leaves them to be rebuilt here.
        if (!bltToLayer(idx, flow.Image(), a.pos(), a, 255)) ld->updateMipmapCaches(a);
        ld->updatePreview();
    }
    flow.clearBeyondLayer(all);
    // Coverage is cleared only for the strokes that paint through it.
    if (isUsingAlphaPaint(stroke)) ClearCoverage(flow.Alpha(), a);
    // The coverage is empty and the layer holds the stroke by now, so for alpha paint this pass
    // brings the flow image back in line with the finished layer. It has to stay behind the
    // clearing, or the stroke would be laid on a second time.
    if (m_paperMode == PM_NETWORK) alphaPaintStep(flow, stroke, box);
    strokeState().stroke = nullptr;
    SetLastUpdateRect(BoxRect(box));
    return true;
}

namespace {

struct SDabRow2 {
    float sizeRatio;  // minimum dab size as a fraction of the pen width; -1: the stroke's minimum
    // Once a dab at either end of the segment is smaller than this, every step gets a dab. Zero
    // switches the rule off, as sizes are not normally negative.
    float spacingBelow;
    // Below this size the steps are halved as well, so that tiny dabs leave no gaps.
    float halvingBelow;
};
// Indexed by draw mode. The first row takes its minimum from the stroke, drops the spacing for
// dabs under 8 and halves the steps for dabs under 2.
constexpr SDabRow2 kDabTable2[DM_MAX_NUM] = {
    {-1.0f, 8.0f, 2.0f}, {0.333f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 4.0f, 3.0f}, {1.0f, 0.0f, 0.0f},
    {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f},
};

// Swaps the pipeline's final blend for one dab and puts the previous one back however it ends.
class BlendScope {
public:
    // An inactive scope changes nothing, which lets callers pass a condition instead of branching
    // around the dab.
    BlendScope(CPaperPixelPipeline& pipe, fptrStrokeBlend step, bool active)
        : pipe_(pipe), old_(pipe.finalBlend()), active_(active)
    {
        if (active_) pipe_.setFinalBlend(step);
    }
    ~BlendScope()
    {
        if (active_) pipe_.setFinalBlend(old_);
    }
    // A copy would put the old blend back a second time, possibly in the middle of another dab.
    BlendScope(const BlendScope&) = delete;
    BlendScope& operator=(const BlendScope&) = delete;

private:
    CPaperPixelPipeline& pipe_;
    fptrStrokeBlend old_;
    bool active_;
};

}  // namespace

// Lays one dab of level 2. The pen writes coverage only and leaves out the stroke's opacity, which
// flowBltAlphaStd applies to the whole stroke; that way overlapping dabs do not exceed it. The
// other modes multiply the opacity into each dab.
void TPaper::Dab2(TFlowImage& flow, TStroke& stroke, float x, float y, float alpha, float size)
{
    CPaperPixelPipeline& pipe = strokeState().pipeline;
    const float o = stroke.getOpaque();
    const bool protect = stroke.m_bProtectMask;
    switch (stroke.m_drawMode) {
    case DM_PEN:
        if (size < 3.0f) {
            DrawDiscSpansX(flow.Alpha(), 255, 0, x, y, size, alpha);
            DrawDiscSpansY(flow.Alpha(), 255, 0, x, y, size, alpha);
        } else if (stroke.m_penPutCount <= 4) {
            // The first few dabs are laid as full circles. After them only spans along one axis
            // are drawn, chosen by the direction of the segment: Y spans where it runs mostly
            // sideways, X spans otherwise.
            flow.Alpha().exDrawCircle8(x, y, size, 255, alpha, true, false);
        } else if (!m_bDirW) {
            DrawDiscSpansX(flow.Alpha(), 255, 0, x, y, size, alpha);
        } else {
            DrawDiscSpansY(flow.Alpha(), 255, 0, x, y, size, alpha);
        }
        break;
    case DM_BLUR: {
        const CLayerData* ld = getLayerData(stroke.m_drawLayer);
        if (ld == nullptr || ld->Image() == nullptr) break;
        // The blur amount is a percentage of the dab size, cut to a whole number: size 20 with
        // effect 30 gives 6. The source is the layer, so dabs do not blur what earlier dabs left.
        const int32_t n = int32_t(size * stroke.m_penEffect / 100.0f);
        if (protect) {
            DrawBlurDab(flow.Image(), *ld->Image(), n, x, y, size, o * alpha);
        } else {
            // Without protection the alpha may change too, so this variant runs under a blend that
            // moves alpha along with the colour.
            BlendScope scope(pipe, PixelPutLerpAlpha, true);
            DrawBlurDabAlpha(flow.Image(), *ld->Image(), n, x, y, size, o * alpha);
        }
        break;
    }
    case DM_ERASE: {
        // An unprotected layer has its alpha erased. On a protected one the blend in force stays,
        // and the dab paints the layer mode's neutral colour instead.
        BlendScope scope(pipe, AlphaErasePut, !protect);
        flow.Image().exDrawCircle(x, y, size, GetLayerModeBgColor(getStrokeLM(stroke)), o * alpha, true,
                                  stroke.m_penIfEdge);
        break;
    }
    case DM_AIRBRUSH:
        DrawDiscTC(flow.Image(), stroke.m_drawColor, x, y, size, o * alpha);
        break;
    case DM_DARKEN:
    case DM_LIGHTEN: {
        BlendScope scope(pipe, DarkenLightenPut, true);
        DrawDiscTC(flow.Image(), stroke.m_drawColor, x, y, size, o * alpha);
        break;
    }
    case DM_WC:
        WaterColorDab2(flow, stroke, x, y, alpha, size);
        break;
    case DM_RUBPEN: {
        // Moves the tip on for this position and has to run before getLastPenTC() reads it.
        stroke.nextDoubleRubPen(flow.Image(), x, y);
        const CPenTC* tip = stroke.getLastPenTC();
        if (tip == nullptr) break;
        BlendScope scope(pipe, PixelPutLerpAlpha, !protect);
        DrawPenDiscTC(flow.Image(), GetLayerModeBgColor(getStrokeLM(stroke)), *tip, x, y, size, o * alpha);
        break;
    }
    default:  // the blur through the coverage happens in the alpha-paint pass
        break;
    }
}

// One water-colour dab of level 2: fade from the colour picked at the start toward the draw colour,
// pick up the paper around the dab, and lay a circle of the mixed colour at a third of the strength.
void TPaper::WaterColorDab2(TFlowImage& flow, TStroke& stroke, float x, float y, float alpha, float size)
{
    SWaterColorWork& wc = stroke.WCWork();
    // The distance over which the fade completes: speed 5 and width 10 give 100, so at progress 25
    // e is 0.25 and the mix weight is 63 of 255. A zero distance means the draw colour at once.
    const float div = stroke.m_penSpeed * stroke.m_penWidth * 2.0f;
    float e = div == 0.0f ? 1.0f : std::min(1.0f, stroke.m_penProgress / div);
    // Negative values are held at 0, since converting a negative float to an unsigned integer is
    // undefined below -1.
    if (!(e >= 0.0f)) e = 0.0f;
    // Each dab starts again from blendCol[0], which this method does not change; the mixed result
    // goes to blendCol[1]. The fade thus depends on progress alone and does not pile up from dab
    // to dab.
    sBGRA work{.all = wc.blendCol[0]};
    PutNormalTable(&work, stroke.m_drawColor, static_cast<uint32_t>(e * 255.0f));
    const TMTC& img = flow.Image();
    // Clamped before the cast because a float outside the integer range has no defined conversion.
    const int32_t ix = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
    const int32_t iy = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    // The paper is sampled at four points around the dab: size 5 looks 6 pixels ahead and 4 back
    // on each axis.
    const int32_t far = static_cast<int32_t>(std::clamp(size + 1.0f, -1e6f, 1e6f));
    const int32_t near = static_cast<int32_t>(std::clamp(-size + 1.0f, -1e6f, 1e6f));
    sdRGBA sum{0, 0, 0, 0};
    img.sumPixel(ix, iy + far, sum);
    img.sumPixel(ix, iy + near, sum);
    img.sumPixel(ix + far, iy, sum);
    img.sumPixel(ix + near, iy, sum);
    const float avg[3] = {static_cast<float>(sum.b / 4), static_cast<float>(sum.g / 4), static_cast<float>(sum.r / 4)};
    float* chan[3] = {&wc.penCol.b, &wc.penCol.g, &wc.penCol.r};
    // The picked-up colour moves by at most this much per channel and dab. With m_penEnv at 50 the
    // step is 5, so a channel at 100 heading for 112 goes 105, 110, 112. Taking the target once it
    // is within a step keeps the value from swinging around it.
    const float step = stroke.m_penEnv / 10.0f;
    for (int k = 0; k < 3; ++k) {
        const float diff = avg[k] - *chan[k];
        if (std::fabs(diff) <= step)
            *chan[k] = avg[k];
        else
            *chan[k] = *chan[k] + (diff > 0.0f ? step : -step);
    }
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    const uint32_t picked = byte(wc.penCol.b) | (byte(wc.penCol.g) << 8) | (byte(wc.penCol.r) << 16);
    // Scales a percentage to a byte: 50 becomes 127. This decides how far the picked-up paper
    // colour replaces the faded one.
    PutNormalTable(&work, picked, byte(stroke.m_penEnv * 2.55f));
    wc.blendCol[1] = work.all;
    const float strength = stroke.m_penIfTrans ? alpha * 0.35f : 0.35f;
    flow.Image().exDrawCircle(x, y, size, work.all, stroke.getOpaque() * strength, true, stroke.m_penIfEdge);
}

// Walks from sample 2 to sample 1 in steps of at most one pixel per axis, laying a dab at every
// k-th step. The dab comes before the move, so the end point is left to the next segment, which
// begins there; otherwise joints would be painted twice.
void TPaper::Draw2(TFlowImage& flow, TStroke& stroke)
{
    stroke.MinimumRectUpdate();
    const uint8_t mode = stroke.m_drawMode;
    if (mode > DM_LIGHTEN) return;
    const SDabRow2& row = kDabTable2[mode];
    const float width = stroke.m_penWidth;
    // Written as a negated comparison so that NaN is turned away too.
    if (!(width > 0.0f) || !std::isfinite(width)) return;
    SStrokeData s1, s2;
    stroke.getSD(s1, 1);
    stroke.getSD(s2, 2);
    const float g = ValidGamma(stroke.m_penGamma);
    // Negative pressure is lifted to 0 first, as a negative base with a fractional exponent gives
    // NaN.
    s1.p = std::pow(std::max(s1.p, 0.0f), g);
    s2.p = std::pow(std::max(s2.p, 0.0f), g);
    const float dx = s1.x - s2.x, dy = s1.y - s2.y, dp = s1.p - s2.p;
    // The longer axis sets the step count: a move of (6, 3) has len 6 and goes in six steps of (1,
    // 0.5).
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    // A pen that has not moved lays no dab. The upper limit bounds the loop for wild coordinates,
    // and NaN fails the test as well.
    if (!(len > 0.0f) || !(len <= 1048576.0f)) return;
    m_bDirW = std::fabs(dx) >= std::fabs(dy);
    // Moves shorter than a pixel keep the whole difference as their single step.
    float sx = dx, sy = dy, sp = dp;
    if (len >= 1.0f) {
        sx = dx / len;
        sy = dy / len;
        sp = dp / len;
    }
    float x = s2.x + 0.5f, y = s2.y + 0.5f, p = s2.p;
    int32_t n = int32_t(std::ceil(len));
    // Four times the true path length per step along the longer axis; for (6, 3) that is about
    // 4.47. The loop weights it by pressure to advance the progress that the water-colour fade
    // reads.
    const float unit = std::sqrt(dx * dx + dy * dy) / len * 4.0f;
    float ratio = row.sizeRatio;
    // Strokes with a version above 0, and modes without a ratio of their own, use the stroke's
    // minimum, a percentage of the width.
    if (stroke.m_versionID > 0 || !(ratio > 0.0f)) ratio = stroke.m_penMin / 100.0f;
    const float minimum = width * ratio;
    // Pressure runs the size from the minimum to the full width: width 50 with minimum 10 gives 30
    // at pressure 0.5.
    auto sizeOf = [&](float q) { return stroke.m_penIfSize ? minimum + (width - minimum) * q : width; };
    // Dab spacing in steps, rounded up: width 10 at spacing 0.25 gives 3. At least 1, because it
    // is used as a divisor below.
    int32_t k = std::max(int32_t(std::ceil(width * stroke.getPenSpacing())), 1);
    if (sizeOf(s1.p) < row.spacingBelow || sizeOf(s2.p) < row.spacingBelow) k = 1;
    if (sizeOf(s1.p) < row.halvingBelow || sizeOf(s2.p) < row.halvingBelow) {
        sx /= 2.0f;
        sy /= 2.0f;
        sp /= 2.0f;
        // Twice the steps at half the length cover the same distance.
        n *= 2;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The counter lives in the stroke and runs on across segments, so the spacing does not
        // start over at each sample.
        if (stroke.m_penCount % k == 0) {
            Dab2(flow, stroke, x, y, stroke.m_penIfTrans ? p : 1.0f, sizeOf(p));
            // Raised after the dab, since Dab2 reads the number of dabs laid before it.
            ++stroke.m_penPutCount;
        }
        x += sx;
        y += sy;
        p = std::clamp(p + sp, 0.0f, 1.0f);
        m_bDirWold = m_bDirW ? 1 : 0;
        m_lastPos = sFPos{x, y};
        stroke.IncPenCount();
        stroke.AddPenProgress(unit * p);
    }
}
