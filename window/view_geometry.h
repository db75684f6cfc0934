// How a document window maps its document onto the client area: the zoom (an integer scale in
// 1/360 percent stepped through a fixed table), the view rotation and horizontal mirroring, the
// merged mip level the view is rendered from, the conversions between view and paper positions,
// automatic fitting, and the scroll-bar numbers. Headless: the window owns one and feeds it sizes.
#pragma once

#include <array>
#include <cstdint>

#include "image/geometry.h"

// 36000 is 100 %; every scale stays within the table's ends.
inline constexpr int32_t kViewScale100 = 36000;
inline constexpr int32_t kViewScaleMin = 1125;
inline constexpr int32_t kViewScaleMax = 1152000;
inline constexpr std::array<int32_t, 23> kZoomTable = {
    1125,  1500,  2250,  3000,   4500,   6000,   9000,   12000,  18000,  24000,   27000,  36000,
    48000, 54000, 72000, 108000, 144000, 216000, 288000, 432000, 576000, 864000, 1152000,
};
// Positions inside a merged level are 12-bit fixed point.
inline constexpr int32_t kViewFixShift = 12;
inline constexpr int32_t kViewFixOne = 1 << kViewFixShift;
inline constexpr int32_t kViewLevels = 5;
// ZoomAuto leaves this many view pixels around the fitted paper (both directions together).
inline constexpr int32_t kZoomAutoMargin = 80;

// The smallest level k of 0..4 for which scale x 2^k is above 18000 (4 when none is).
int32_t GetImageIndex(int32_t scale);
// The scales whose level zoom is a whole number.
bool IsSimpleScale(int32_t scale);
// The first table scale above (below) scale; unchanged when there is none.
void ZoomScaleUp(int32_t& scale);
void ZoomScaleDown(int32_t& scale);
// Pixel size of merged level k of a paper of size s.
sSize LevelSize(const sSize& s, int32_t k);
// Nearest integer, halves to even, of a double (the centre rescaling uses it).
int32_t NearestEven(double v);

// Numbers of one scroll bar, in 64 bits: a large paper at a high zoom overflows 32-bit products.
struct SScrollBarNumbers {
    int64_t min = 0;
    int64_t max = 0;
    int64_t page = 0;
    int64_t pos = 0;
    int64_t smallChange = 20;
    int64_t largeChange = 0;
};

class TViewGeometry {
public:
    // ---- state (the window's view fields) ----
    int32_t FViewScale = kViewScale100;
    float FViewRad = 0.0f;
    float FViewDegree = 0.0f;
    float FViewSin = 0.0f;
    float FViewCos = 1.0f;
    int32_t FShiftSin = 0;
    int32_t FShiftCos = kViewFixOne;
    bool FViewFlipHorizontal = false;
    // The level position under the viewport centre, 1/4096 pixel of the current level.
    sPos FViewCenter{0, 0};
    sSize FViewportSize{0, 0};
    // Level-0 size of the document shown.
    sSize FPaperSize{0, 0};

    // ---- levels and zoom factors ----
    int32_t GetImageIndex() const { return ::GetImageIndex(FViewScale); }
    // z: 1.0 at 100 %.
    float GetZoomLevel() const;
    // zk = z x 2^k.
    float GetZoomLevel(int32_t k) const;
    bool isSimpleScale() const { return IsSimpleScale(FViewScale); }
    sSize levelSize(int32_t k) const { return LevelSize(FPaperSize, k); }

    // ---- rotation ----
    void SetViewRad(float rad);
    void SetViewDegree(float degree);
    // FShiftSin, FShiftCos for the current level.
    void updateShifts();

    // ---- conversions; L is the mip level of the paper coordinates asked for ----
    sFPos ViewPos2PaperPos(sFPos view, int32_t L) const;
    sPos ViewPos2PaperPosFloor(sPos view, int32_t L) const;
    sFPos PaperPos2ViewPos(sFPos paper, int32_t L) const;
    sPos PaperPos2ViewPosFloor(sFPos paper, int32_t L) const;
    // The view box's corners converted, widened by 5 level pixels on each side.
    sBox ViewBox2PaperBox(const sBox& view, int32_t L) const;
    sBox PaperBox2ViewBox(const sBox& paper, int32_t L) const;
    // The level-0 paper point under the viewport centre.
    sPos GetViewCenterPaperPos() const;
    // The paper offset of a drag from view point from to view point to, in whole level-0 pixels
    // truncated toward zero; false when both parts are 0.
    bool DragDelta(sPos from, sPos to, int32_t& dx, int32_t& dy) const;

    // ---- zoom ----
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    // The scale clamped into the table's ends; the paper point under the viewport centre stays.
    void ChangeZoom(int32_t scale);
    // One table step about view point (cx, cy); false when at the end of the table.
    bool ZoomIn(int32_t cx, int32_t cy);
    bool ZoomOut(int32_t cx, int32_t cy);
    void ZoomReset();
    // The scale that fits the turned paper into the viewport less the margin; false for an empty
    // paper. zin allows enlarging beyond 100 %.
    bool ZoomAutoScale(bool zin, int32_t& scale) const;
    // Whether ZoomAuto (zin set) would choose another scale than the current one.
    bool ZoomAutoDiffers() const;

    // ---- position ----
    void MoveToCenter();
    // After the paper of oldPaper's size was turned a quarter: the same paper point stays under
    // the viewport centre. FPaperSize is the turned size.
    void TurnCenter(bool right, const sSize& oldPaper);
    // After the paper of oldPaper's size was resampled to FPaperSize: the same picture point
    // stays under the viewport centre.
    void ScaleCenter(const sSize& oldPaper);
    // Brings the centre back onto the paper when a change of its size left it beside it.
    void KeepCenterOnPaper();
    // At a simple scale, puts the centre on whole level pixels.
    void adjustViewCenter();
    // The centre move of a scroll by (dx, dy) view pixels.
    void ShiftCenter(int32_t dx, int32_t dy);
    // Horizontal and vertical scroll-bar numbers for the current view.
    void ScrollBars(SScrollBarNumbers& horz, SScrollBarNumbers& vert) const;

private:
    int32_t viewHalfW() const { return FViewportSize.x / 2; }
    int32_t viewHalfH() const { return FViewportSize.y / 2; }
    bool zoomStep(bool in, int32_t cx, int32_t cy);
    void paperToViewOffset(sFPos paper, int32_t L, double& u, double& v) const;
};
