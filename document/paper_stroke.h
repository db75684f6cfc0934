#pragma once
// The stroke machinery a document keeps between strokes: its own pixel pipeline (bound to this
// document's mask, never to whichever window is active), the renderer and stroke manager of the
// current brush engine, and what the recorder reads of the document while it records a stroke.
// The entry points themselves are TPaper methods (paper_stroke.cpp).

#include <cstdint>
#include <memory>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "document/paper_pixel_put.h"
#include "events/event_source.h"

class TPaper;
class CMaskData;
class CToneMngr;

// The box of a recorded stroke's undo step: the part of the layer it met (range, already clipped
// to the layer), or, for a stroke that met nothing of it, the layer's pixel nearest the range, so
// that every recorded stroke has its step and undo cuts the stream back by exactly its event.
sBox StrokeUndoBox(const sBox& range, bool clipped, int32_t layerWidth, int32_t layerHeight);

// The pipeline of one document: asks the document for its active mask and its tone set at every
// re-selection.
class CPaperStrokePipeline : public CPaperPixelPipeline, public CStrokeMask, public CStrokeTone {
public:
    explicit CPaperStrokePipeline(TPaper& paper) : m_paper(paper) {}
    void refreshBinding() override;
    bool isPaintLevelkV1() const override;
    uint32_t layerNeutralColour(int layer) const override;
    // CStrokeMask: the selection at a mask position.
    uint32_t effectMask(int x, int y, uint32_t alpha) const override;
    // CStrokeTone: the document's tone set at a layer position.
    uint32_t effectScreenTone(int32_t x, int32_t y, uint32_t a) const override;

private:
    TPaper& m_paper;
};

// What the recorder reads of a document and of the stroke in progress.
class CPaperRecordSource : public IEventRecordSource {
public:
    explicit CPaperRecordSource(TPaper& paper) : m_paper(paper) {}
    ePaintLevel paintLevel() const override;
    void paperState(SEvPaperState& out) const override;
    void strokeState(SEvStrokeState& out) const override;
    bool layerState(int32_t index, SEvLayerState& out) const override;
    bool toneState(SEvToneSource& out) const override;
    // The stops of the document's gradient, packed.
    void gradSlotImage(std::vector<uint8_t>& out) const override;
    void penEngineState(int engine, SEvPenEngineState& out) const override;
    bool activeNib(SEvNibSource& out) const override;

private:
    TPaper& m_paper;
};

struct SPaperStrokeState {
    explicit SPaperStrokeState(TPaper& paper);

    CPaperStrokePipeline pipeline;
    CPaperRecordSource recordSource;
    // The renderer of the current engine: the tool palette's when one was attached, else ours.
    std::unique_ptr<CPenRender5> ownRender5;
    CPenRender5* render5 = nullptr;
    std::unique_ptr<CStrokeMngr5> strokeMngr5;
    // The older engine of paint level 4, the same way.
    std::unique_ptr<CPenRender> ownRender4;
    CPenRender* render4 = nullptr;
    std::unique_ptr<CStrokeMngr> strokeMngr4;
    // The nib the brush paints with (the tool palette's, or playback's), for the recorder.
    CPenShapeObj* activeNib = nullptr;
    // The stroke being painted (between begin and end), for the recorder.
    TStroke* stroke = nullptr;
    // The tone set the pipeline's tone step reads (the tool palette's, or playback's).
    const CToneMngr* toneMngr = nullptr;
    // Nobody looks at the flow image before a stroke ends: the newest engine may hold the dabs a
    // step queues for the next steps (TPaper::setStrokesUnwatched).
    bool unwatched = false;
    bool deferLevels = false;  // strokes leave the layer's reduced levels to their first reader
};
