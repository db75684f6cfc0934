// The zoomable, draggable view of a box of a layer that the filter dialogs (and the colour-range
// dialog) show at their left, without its widget: the zoom number and its slider, coupled so that
// the middle of the slider is 100 %, the box of source pixels kept inside the image while it is
// dragged, and the picture of the paint box (the box scaled onto a checkerboard in a frame).
// CPreviewFilterModel shows the box filtered with the dialog's current record.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/num_mngr.h"
#include "image/geometry.h"
#include "image/tmtc.h"

class CFlt4Core;
class CLayerData;
class TFlowImage;
class TPaper;

// The designed paint box of the frame.
inline constexpr int32_t kPreviewBoxSide = 208;
// Zoom range of the number as designed, before Attach fits the image.
inline constexpr float kPreviewZoomMin = 6.25f, kPreviewZoomMax = 1600.0f;

class CPreviewFrameModel {
public:
    CPreviewFrameModel();
    virtual ~CPreviewFrameModel() = default;
    CPreviewFrameModel(const CPreviewFrameModel&) = delete;
    CPreviewFrameModel& operator=(const CPreviewFrameModel&) = delete;

    // The paint box is w x h: the view image takes that size (at least 1 x 1) and the scaled
    // picture at most 2 less each way; the picture is drawn again.
    void SetBounds(int32_t w, int32_t h);
    // Shows layer idx through the working image: the zoom fitted (100 % unless the image is larger
    // than the box) and the box centred on the layer's effective rectangle; false when there is
    // no layer or nothing of it is selected.
    virtual bool Attach(TPaper* paper, TFlowImage* flow, int32_t idx);
    virtual int32_t GetSrcWidth() const;
    virtual int32_t GetSrcHeight() const;
    virtual void DrawViewTC();

    // ---- geometry ----
    int32_t DstLeft() const;
    int32_t DstTop() const;
    int32_t DstWidth() const { return FDstTC.Width(); }
    int32_t DstHeight() const { return FDstTC.Height(); }
    void SetDstWidth(int32_t w);
    void SetDstHeight(int32_t h);
    int32_t SrcLeft() const { return FSrcPos.x; }
    int32_t SrcTop() const { return FSrcPos.y; }
    void SetSrcLeft(int32_t v);
    void SetSrcTop(int32_t v);
    int32_t SrcAdjWidth() const { return FSrcTC.Width(); }
    int32_t SrcAdjHeight() const { return FSrcTC.Height(); }
    sBox SourceBox() const { return {FSrcPos.x, FSrcPos.y, SrcAdjWidth(), SrcAdjHeight()}; }
    // The source box centred on r (clamped into the image).
    void CenterOn(const sRect& r);
    const TMTC& ViewTC() const { return FViewTC; }
    const TMTC& DstTC() const { return FDstTC; }
    const TMTC& SrcTC() const { return FSrcTC; }

    // ---- the zoom row: the number in percent and the slider (a value position 0..1) ----
    TNumMngr Num1;
    float Track1 = 0.5f;
    bool CenterLine() const { return FCenterLine; }
    // The slider's place to the number's position, and back (the coupling that puts 100 % in the
    // middle of the slider).
    float TrackOutFilter(float p) const;
    float TrackInFilter(float a) const;
    // The slider moved: a (the number's position, the slider's place through TrackOutFilter).
    void SetZoomTrack(float a);
    void SetZoomHeld(bool held);
    bool IsZoomHeld() const { return FScale; }

    // ---- dragging the picture (left button) ----
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp();
    bool IsDrag() const { return FDrag; }
    // The 100 ms redraw while a drag runs.
    bool TimerRunning() const { return FTimer; }
    void TimerTick();

    // Nearest-pixel scaling where false (the document window's smooth zoom off).
    bool smoothZoom = true;
    // The picture changed: the paint box is invalidated.
    std::function<void()> OnDraw;

protected:
    // Copies box of the source into FSrcTC, already sized to it; false when there is nothing.
    virtual bool ReadSource(const sBox& box, TMTC& into);
    // Steps 3 to 5 of a drawing: scaled, laid on the checkerboard, shown.
    void ComposeView();
    void ZoomChanged(bool fromTrack);

    TPaper* FPaper = nullptr;
    TFlowImage* FFlowImage = nullptr;
    int32_t FLayerIndex = -1;
    CLayerData* FLayerData = nullptr;
    TMTC FViewTC, FDstTC, FSrcTC;
    sPos FSrcPos{0, 0};
    int32_t FLastX = 0, FLastY = 0;
    bool FDrag = false;
    bool FScale = false;
    bool FTimer = false;
    bool FPressed = false;
    bool FUpdateValue = false;
    bool FCenterLine = false;
};

class CPreviewFilterModel : public CPreviewFrameModel {
public:
    // The record shown: a function so that it is always the dialog's current one.
    bool Attach(CFlt4Core* core, std::function<const void*()> argp, int32_t len);
    void DrawViewTC() override;
    CFlt4Core* FltMngr() const { return FFltMngr; }

private:
    // The box of the layer filtered with the record; false when the filter refuses.
    bool FilterBox(const sBox& box);

    CFlt4Core* FFltMngr = nullptr;
    std::function<const void*()> FArgPtr;
    int32_t FArgSize = 0;
};
