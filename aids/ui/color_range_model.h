// The colour-range dialog without its widgets: the layer preview (the active layer or the visible
// image, zoomed and dragged like a filter's pane), the picked colours, the tolerance with its
// half-second debounce, the reduced copy of the source the selection preview is computed on, and
// the picture of that preview in its three display modes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "aids/color_range_picks.h"
#include "controls/num_mngr.h"
#include "filters/ui/preview_frame_model.h"
#include "image/channel.h"

class CBlockVMTC;
class CColorMask;
class CLayerData;

// The area the selection preview is drawn in.
inline constexpr int32_t kColorRangePreviewSide = 192;
// The layer preview's paint box: as wide as that area, its frame's height less the target row
// above and the zoom row below.
inline constexpr int32_t kColorRangeLayerBoxW = 192, kColorRangeLayerBoxH = 196;
// The tolerance's debounce.
inline constexpr uint32_t kColorRangeUpdateMs = 500;

enum eColorRangeDisplay : uint8_t { crdGrey, crdOverWhite, crdOverBlack };

// The dialog's settings kept while the program runs (not saved).
struct SColorRangeMemory {
    int32_t tolerance = 50;
    int32_t display = crdGrey;
    int32_t target = 0;
};
SColorRangeMemory& ColorRangeMemory();

// The layer preview: document coordinates, the active layer read through the working image or
// the visible image.
class CPreviewLayerModel final : public CPreviewFrameModel {
public:
    bool Attach(TPaper* paper, TFlowImage* flow, int32_t idx) override;
    int32_t GetSrcWidth() const override;
    int32_t GetSrcHeight() const override;
    // 0 the active layer, 1 the visible image.
    int Disp() const { return FDisp; }
    void SetDisp(int d);
    // The source's colour at a document position; false outside it.
    bool ColorAt(int32_t x, int32_t y, uint32_t& color) const;
    // The document position under a point of the paint box.
    sPos SourcePosAt(int32_t x, int32_t y) const;

protected:
    bool ReadSource(const sBox& box, TMTC& into) override;

private:
    int FDisp = 0;
};

class CColorRangeDialogModel {
public:
    CColorRangeDialogModel();
    ~CColorRangeDialogModel();
    CColorRangeDialogModel(const CColorRangeDialogModel&) = delete;
    CColorRangeDialogModel& operator=(const CColorRangeDialogModel&) = delete;

    // The document, its working image, the layer and the drawing colour that is picked first.
    bool SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, uint32_t drawColor);

    CPreviewLayerModel Layer;
    TNumMngr NumR;
    float TrackR = 0;

    // ---- input ----
    void SetTrackR(float position);
    void SetRadio(int item);
    int Radio() const { return FRadio; }
    void SetKeys(bool shift, bool ctrl);
    SPickState State() const { return ResolvePickState(FRadio, FShift, FCtrl); }
    void SetDisplay(int mode);
    int Display() const { return FDisplay; }
    void SetTarget(int target);
    // A click in the layer preview's paint box; false in move mode (the frame drags instead).
    bool PickInLayer(int32_t x, int32_t y);
    // A click at (x, y) of the selection preview's area; false in move mode or outside the picture.
    bool PickInPreview(int32_t x, int32_t y);
    bool Pick(uint32_t color);
    void Reset();
    void TimerTick();
    bool TimerRunning() const { return FTimer; }
    void ButtonOK();

    // ---- what the widgets show ----
    int32_t CurRange() const { return int32_t(NumR.Value()); }
    uint32_t CurColor() const;
    const TMTC& PreviewImage() const { return FPreTC; }
    // The picture's box inside the preview area.
    const sBox& PreviewBox() const { return FBox; }
    const sSize& SourceSize() const { return FSrcSize; }
    // The part of the source the selection preview shows, in the source's coordinates.
    const sBox& SourceArea() const { return FSrcArea; }
    const CColorRangePicks& Picks() const { return FPicks; }
    const TChannel& Selection() const { return FAlpha; }
    std::function<void()> OnChanged;
    std::function<void(const std::string& text)> warn;
    void SetClock(std::function<uint32_t()> clock) { FClock = std::move(clock); }

private:
    sBox SourceArea(const CLayerData& ld, bool visible) const;
    bool BuildSource();
    void UpdatePreview(bool full);
    void Compose();
    void Changed()
    {
        if (OnChanged) OnChanged();
    }
    uint32_t Now() const;

    TPaper* FPaper = nullptr;
    TFlowImage* FFlow = nullptr;
    int32_t FIndex = -1;
    uint32_t FDrawColor = 0xFF000000u;
    CColorRangePicks FPicks;
    std::unique_ptr<CBlockVMTC> FSrc;
    TChannel FAlpha;
    TMTC FPreTC;
    sBox FBox{0, 0, 0, 0};
    sSize FSrcSize{0, 0};
    sBox FSrcArea{0, 0, 0, 0};
    std::unique_ptr<CColorMask> FEngine;
    int FRadio = 0;
    bool FShift = false, FCtrl = false;
    int FDisplay = crdGrey;
    bool FTimer = false;
    bool FUpdating = false;
    uint32_t FLastTime = 0;
    std::function<uint32_t()> FClock;
};
