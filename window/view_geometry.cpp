/*
 * Maps between view pixels and paper pixels for a view that can be zoomed, turned and mirrored.
 * The scale picks a reduced level of the paper, and the view centre is held in that level's
 * fixed-point pixels, so a change of scale that crosses levels must rescale the centre too.
 * updateShifts turns scale and angle into integer steps per view pixel; the conversions, scrolling
 * and zooming about a point all work from those steps. Code that sets the scale must therefore
 * refresh the steps before they are used again.
 */
#include "window/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// A level shows the paper reduced by 2^k; 18000 (50 %) is the largest scale level 1 serves.
constexpr int32_t kLevelThreshold = 18000;

constexpr std::array<int32_t, 14> kSimpleScales = {2250,   4500,   9000,   18000,  36000,  72000,  108000,
                                                   144000, 216000, 288000, 432000, 576000, 864000, 1152000};

// 2^e for e of either sign, exactly.
double Pow2(int32_t e) { return std::ldexp(1.0, e); }

}  // namespace

// The smallest level whose enlarged scale passes the threshold: 36000 gives 0, 18000 gives 1
// because equality does not pass, and 9000 gives 2. Scales too small for any level get the last
// one. The shift is done in 64 bits so that a large scale cannot overflow.
int32_t GetImageIndex(int32_t scale)
{
    for (int32_t k = 0; k < kViewLevels; ++k)
        if (int64_t(scale) << k > kLevelThreshold) return k;
    return kViewLevels - 1;
}

bool IsSimpleScale(int32_t scale)
{
    return std::find(kSimpleScales.begin(), kSimpleScales.end(), scale) != kSimpleScales.end();
}

// Relies on kZoomTable being in ascending order: the first entry strictly above the scale wins, so
// a scale lying between two entries moves to the upper one. With no larger entry the scale stays
// as it is.
void ZoomScaleUp(int32_t& scale)
{
    for (int32_t s : kZoomTable)
        if (s > scale) {
            scale = s;
            return;
        }
}

void ZoomScaleDown(int32_t& scale)
{
    for (auto it = kZoomTable.rbegin(); it != kZoomTable.rend(); ++it)
        if (*it < scale) {
            scale = *it;
            return;
        }
}

sSize LevelSize(const sSize& s, int32_t k)
{
    sSize r = s;
    // Each halving rounds up, so an odd last row or column keeps a pixel and a positive size never
    // reaches zero: 5 becomes 3, then 2, then 1.
    for (int32_t i = 0; i < k; ++i) r = {(r.x + 1) >> 1, (r.y + 1) >> 1};
    return r;
}

// Ties go to the even neighbour under the default rounding mode (2.5 gives 2, 3.5 gives 4), so
// repeated rescaling of the centre does not drift one way. The value must fit in 32 bits.
int32_t NearestEven(double v) { return int32_t(std::nearbyint(v)); }

float TViewGeometry::GetZoomLevel() const { return float(FViewScale) / float(kViewScale100); }

float TViewGeometry::GetZoomLevel(int32_t k) const { return GetZoomLevel() * float(1 << k); }

// The steps say how far one view pixel reaches in the current level, in fixed point, truncated
// toward zero. They depend on both scale and angle and go stale when either changes.
void TViewGeometry::updateShifts()
{
    const float zk = GetZoomLevel(GetImageIndex());
    FShiftSin = int32_t(std::trunc(FViewSin / zk * float(kViewFixOne)));
    FShiftCos = int32_t(std::trunc(FViewCos / zk * float(kViewFixOne)));
}

void TViewGeometry::SetViewRad(float rad)
{
    FViewRad = rad;
    FViewDegree = float(double(rad) * 180.0 / 3.14159265358979323846);
    FViewSin = std::sin(rad);
    FViewCos = std::cos(rad);
    updateShifts();
}

void TViewGeometry::SetViewDegree(float degree)
{
    SetViewRad(float(double(degree) * 3.14159265358979323846 / 180.0));
    // Puts back the degree as given, since SetViewRad has just stored one that went through
    // radians and may differ in the last digits.
    FViewDegree = degree;
}

sFPos TViewGeometry::ViewPos2PaperPos(sFPos view, int32_t L) const
{
    double dx = double(view.x) - viewHalfW();
    // The mirror acts on the view offset before the turn; the inverse conversions negate after
    // turning back, and the two orders must stay matched.
    if (FViewFlipHorizontal) dx = -dx;
    const double dy = double(view.y) - viewHalfH();
    // The sum below is in fixed point of the current level; this divisor drops the fraction and
    // moves to level L in one go. With level 1 current and L = 0 it is half the usual fixed-point
    // unit, so coordinates come out doubled.
    const double div = Pow2(kViewFixShift + L - GetImageIndex());
    return {float((dx * FShiftCos - dy * FShiftSin + FViewCenter.x) / div),
            float((dx * FShiftSin + dy * FShiftCos + FViewCenter.y) / div)};
}

sPos TViewGeometry::ViewPos2PaperPosFloor(sPos view, int32_t L) const
{
    int64_t dx = int64_t(view.x) - viewHalfW();
    if (FViewFlipHorizontal) dx = -dx;
    const int64_t dy = int64_t(view.y) - viewHalfH();
    const double div = Pow2(kViewFixShift + L - GetImageIndex());
    // Summed in 64 bits, as an offset times a step can exceed 32 bits. The floor afterwards sends
    // positions left of or above the paper to negative pixels instead of folding them into pixel
    // 0.
    const int64_t px = dx * FShiftCos - dy * FShiftSin + FViewCenter.x;
    const int64_t py = dx * FShiftSin + dy * FShiftCos + FViewCenter.y;
    return {int32_t(std::floor(double(px) / div)), int32_t(std::floor(double(py) / div))};
}

// The inverse of the integer steps that ViewPos2PaperPos and the renderer take, not of the exact
// sine and cosine: at a high zoom the truncated steps differ from the exact ones by up to 1/128,
// which would put a redrawn box or an outline several view pixels away from what is shown.
void TViewGeometry::paperToViewOffset(sFPos paper, int32_t L, double& u, double& v) const
{
    const double mul = Pow2(kViewFixShift + L - GetImageIndex());
    const double fx = paper.x * mul - FViewCenter.x;
    const double fy = paper.y * mul - FViewCenter.y;
    const double c = FShiftCos, s = FShiftSin;
    // The steps carry the zoom as well as the turn, so dividing by their squared length undoes
    // both at once.
    const double norm = c * c + s * s;
    u = (fx * c + fy * s) / norm;
    v = (-fx * s + fy * c) / norm;
}

sFPos TViewGeometry::PaperPos2ViewPos(sFPos paper, int32_t L) const
{
    double u = 0, v = 0;
    paperToViewOffset(paper, L, u, v);
    return {float((FViewFlipHorizontal ? -u : u) + viewHalfW()), float(v + viewHalfH())};
}

sPos TViewGeometry::PaperPos2ViewPosFloor(sFPos paper, int32_t L) const
{
    double fu = 0, fv = 0;
    paperToViewOffset(paper, L, fu, fv);
    const int32_t u = int32_t(std::floor(fu)), v = int32_t(std::floor(fv));
    // The offset is floored before it is mirrored: 2.5 gives 2 and then -2, not the -3 that
    // flooring after the mirror would give.
    return {(FViewFlipHorizontal ? -u : u) + viewHalfW(), v + viewHalfH()};
}

namespace {

// The box spanning four converted corners: floor of the least to ceiling of the greatest, widened
// by margin on every side.
template <class Convert>
sBox CornerSpan(const sBox& b, int32_t margin, Convert convert)
{
    // All four corners are needed because under a turn any of them may become the extreme one.
    const sFPos c[4] = {convert({float(b.x), float(b.y)}), convert({float(b.x + b.w), float(b.y)}),
                        convert({float(b.x), float(b.y + b.h)}), convert({float(b.x + b.w), float(b.y + b.h)})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const sFPos& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const int32_t ix0 = int32_t(std::floor(x0)) - margin, iy0 = int32_t(std::floor(y0)) - margin;
    const int32_t ix1 = int32_t(std::ceil(x1)) + margin, iy1 = int32_t(std::ceil(y1)) + margin;
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

}  // namespace

sBox TViewGeometry::ViewBox2PaperBox(const sBox& view, int32_t L) const
{
    // The margin of 5 is in pixels of level L, added after the conversion, so it covers more paper
    // at a higher level.
    return CornerSpan(view, 5, [&](sFPos p) { return ViewPos2PaperPos(p, L); });
}

sBox TViewGeometry::PaperBox2ViewBox(const sBox& paper, int32_t L) const
{
    return CornerSpan(paper, 0, [&](sFPos p) { return PaperPos2ViewPos(p, L); });
}

sPos TViewGeometry::GetViewCenterPaperPos() const { return ViewPos2PaperPosFloor({viewHalfW(), viewHalfH()}, 0); }

bool TViewGeometry::DragDelta(sPos from, sPos to, int32_t& dx, int32_t& dy) const
{
    // The view pixels the drag covered turned back by the view's angle and divided by the zoom.
    // The zoom is the scale's own ratio, never a rounded factor: 30 view pixels at 300 % are 10
    // paper pixels, not 9.999.. truncated to 9, as two converted positions subtracted gave.
    double g = double(to.x) - double(from.x);
    if (FViewFlipHorizontal) g = -g;
    const double h = double(to.y) - double(from.y);
    const double c = FViewCos, s = FViewSin;
    dx = int32_t(std::trunc((c * g - s * h) * kViewScale100 / FViewScale));
    dy = int32_t(std::trunc((s * g + c * h) * kViewScale100 / FViewScale));
    // False when the drag covers less than one whole paper pixel on both axes, as truncation
    // toward zero leaves nothing to move.
    return dx != 0 || dy != 0;
}

bool TViewGeometry::CanZoomIn() const { return GetZoomLevel() < 32.0f; }

bool TViewGeometry::CanZoomOut() const { return GetZoomLevel() > 0.03125f; }

void TViewGeometry::ChangeZoom(int32_t scale)
{
    // The old level has to be read before the scale is replaced. Going from 36000 to 18000 moves
    // from level 0 to 1, so the centre is halved and stays over the same paper point.
    const int32_t k = GetImageIndex();
    FViewScale = std::clamp(scale, kViewScaleMin, kViewScaleMax);
    const int32_t k2 = GetImageIndex();
    updateShifts();
    const double f = Pow2(k - k2);
    FViewCenter = {NearestEven(FViewCenter.x * f), NearestEven(FViewCenter.y * f)};
}

// Zooms one table step while the paper point under (cx, cy) stays put. That point is found with
// the old steps, carried to the new level, and the centre is then set back from it by the same
// view offset in new steps. At angle 0, going from 36000 to 72000 with the cursor 100 pixels right
// of the centre, the offset shrinks from 100 to 50 paper pixels, so the centre moves 50 to the
// right.
bool TViewGeometry::zoomStep(bool in, int32_t cx, int32_t cy)
{
    if (in ? !CanZoomIn() : !CanZoomOut()) return false;
    const int32_t k = GetImageIndex();
    const int32_t oldSin = FShiftSin, oldCos = FShiftCos;
    int32_t scale = FViewScale;
    if (in)
        ZoomScaleUp(scale);
    else
        ZoomScaleDown(scale);
    FViewScale = scale;
    const int32_t k2 = GetImageIndex();
    int32_t x = cx;
    if (FViewFlipHorizontal) x = in ? FViewportSize.x - x : 2 * viewHalfW() - x;
    const int64_t dx = int64_t(x) - viewHalfW();
    const int64_t dy = int64_t(cy) - viewHalfH();
    const int64_t px = dx * oldCos - dy * oldSin + FViewCenter.x;
    const int64_t py = dx * oldSin + dy * oldCos + FViewCenter.y;
    updateShifts();
    const double f = Pow2(k - k2);
    FViewCenter = {NearestEven(f * double(px) - double(dx * FShiftCos) + double(dy * FShiftSin)),
                   NearestEven(f * double(py) - double(dx * FShiftSin) - double(dy * FShiftCos))};
    return true;
}

bool TViewGeometry::ZoomIn(int32_t cx, int32_t cy) { return zoomStep(true, cx, cy); }

bool TViewGeometry::ZoomOut(int32_t cx, int32_t cy) { return zoomStep(false, cx, cy); }

void TViewGeometry::ZoomReset()
{
    const int32_t k = GetImageIndex();
    // Scale 100 % uses level 0, so the centre is brought there from level k; the steps below are
    // then the plain sine and cosine, with no zoom to divide by.
    FViewCenter = {FViewCenter.x * (1 << k), FViewCenter.y * (1 << k)};
    FViewScale = kViewScale100;
    FShiftSin = int32_t(std::trunc(FViewSin * float(kViewFixOne)));
    FShiftCos = int32_t(std::trunc(FViewCos * float(kViewFixOne)));
}

namespace {

struct SAutoFit {
    double b;
    int64_t l;
};

// Finds which side limits the fit and returns the view's room (b) and the turned paper's length
// (l) along it. The ratios are compared by cross-multiplying: room of 800 x 600 and an unturned
// 1000 x 500 paper give 600000 > 400000, so the width decides and the result is 800 over 1000.
SAutoFit AutoFit(const TViewGeometry& g)
{
    const double w = g.FPaperSize.x, h = g.FPaperSize.y;
    const double vw = g.FViewportSize.x - kZoomAutoMargin, vh = g.FViewportSize.y - kZoomAutoMargin;
    const double c = std::fabs(g.FViewCos), s = std::fabs(g.FViewSin);
    const double bw = w * c + h * s, bh = w * s + h * c;
    if (vh * bw > vw * bh) return {vw, int64_t(std::trunc(bw + 0.5))};
    return {vh, int64_t(std::trunc(bh + 0.5))};
}

}  // namespace

bool TViewGeometry::ZoomAutoScale(bool zin, int32_t& scale) const
{
    if (FPaperSize.x <= 0 || FPaperSize.y <= 0) return false;
    const SAutoFit f = AutoFit(*this);
    // Without zin, paper that already fits is shown at 100 % and not enlarged. Otherwise the ratio
    // becomes the scale: 800 over 1000 gives 28800, or 80 %. The result is not held to the view's
    // scale limits here.
    if (!zin && double(f.l) < f.b)
        scale = kViewScale100;
    else
        scale = int32_t(std::clamp<double>(std::trunc(f.b * kViewScale100 / double(f.l)), -2147483647.0, 2147483647.0));
    return true;
}

bool TViewGeometry::ZoomAutoDiffers() const
{
    // The fitted view holds the truncated scale: the comparison is with what a fit would set.
    int32_t scale = 0;
    return ZoomAutoScale(true, scale) && scale != FViewScale;
}

void TViewGeometry::MoveToCenter()
{
    const int32_t k = GetImageIndex();
    // Half the paper in the level's fixed point: the factor 2^11 is half of the 2^12 unit, and k
    // takes it down to the level.
    FViewCenter = {FPaperSize.x * (1 << (11 - k)), FPaperSize.y * (1 << (11 - k))};
}

// Follows the paper through a quarter turn. FPaperSize must already hold the turned size, since
// the final clamp uses it, while oldPaper supplies the side to mirror against. On an old 100 x 50
// paper, the point (10, 20) goes to (30, 10) when turned right and to (20, 90) when turned left.
void TViewGeometry::TurnCenter(bool right, const sSize& oldPaper)
{
    // In level 0's fixed point, where the turn is exact.
    const int32_t k = GetImageIndex();
    const int64_t x = int64_t(FViewCenter.x) * (int64_t(1) << k), y = int64_t(FViewCenter.y) * (int64_t(1) << k);
    const int64_t nx = right ? int64_t(oldPaper.y) * kViewFixOne - y : y;
    const int64_t ny = right ? x : int64_t(oldPaper.x) * kViewFixOne - x;
    FViewCenter = {int32_t(nx >> k), int32_t(ny >> k)};
    KeepCenterOnPaper();
}

void TViewGeometry::ScaleCenter(const sSize& oldPaper)
{
    // FPaperSize must be the new size by now. The product is formed in 64 bits before the division
    // to keep precision; an empty old paper has no ratio, so the centre is just clamped.
    if (oldPaper.x > 0 && oldPaper.y > 0)
        FViewCenter = {int32_t(int64_t(FViewCenter.x) * FPaperSize.x / oldPaper.x),
                       int32_t(int64_t(FViewCenter.y) * FPaperSize.y / oldPaper.y)};
    KeepCenterOnPaper();
}

void TViewGeometry::KeepCenterOnPaper()
{
    const int32_t k = GetImageIndex();
    const int64_t w = int64_t(FPaperSize.x) * kViewFixOne >> k, h = int64_t(FPaperSize.y) * kViewFixOne >> k;
    FViewCenter = {int32_t(std::clamp<int64_t>(FViewCenter.x, 0, w)), int32_t(std::clamp<int64_t>(FViewCenter.y, 0, h))};
}

void TViewGeometry::adjustViewCenter()
{
    if (!isSimpleScale()) return;
    // The length of one view pixel in fixed point. The centre is cut to a multiple of it, so view
    // pixels line up with paper pixels: at 200 % the unit is 2048, and a centre of 5000 becomes
    // 4096.
    const int32_t a = int32_t(std::trunc(float(kViewFixOne) / GetZoomLevel(GetImageIndex())));
    if (a <= 0) return;
    FViewCenter = {a * (FViewCenter.x / a), a * (FViewCenter.y / a)};
}

// Moves the centre by view pixels along the view's own axes, mirrored and turned like the
// conversions. It does not clamp, so the centre may leave the paper.
void TViewGeometry::ShiftCenter(int32_t dx, int32_t dy)
{
    const int64_t mx = FViewFlipHorizontal ? -int64_t(dx) : int64_t(dx);
    FViewCenter.x += int32_t(mx * FShiftCos - int64_t(dy) * FShiftSin);
    FViewCenter.y += int32_t(mx * FShiftSin + int64_t(dy) * FShiftCos);
}

void TViewGeometry::ScrollBars(SScrollBarNumbers& horz, SScrollBarNumbers& vert) const
{
    const int32_t k = GetImageIndex();
    const sSize lv = levelSize(k);
    const double zk = GetZoomLevel(k);
    const double hx = std::trunc(double(lv.x / 2) * zk), hy = std::trunc(double(lv.y / 2) * zk);
    double I = 0, J = 0;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const double x = sx * hx, y = sy * hy;
            I = std::max(I, std::fabs(x * FViewCos - y * FViewSin));
            J = std::max(J, std::fabs(x * FViewSin + y * FViewCos));
        }
    const int64_t W = FViewportSize.x, H = FViewportSize.y;
    const double cx = double(FViewCenter.x) - double(lv.x) * 2048.0;
    const double cy = double(FViewCenter.y) - double(lv.y) * 2048.0;
    const double norm = double(FShiftCos) * FShiftCos + double(FShiftSin) * FShiftSin;
    // Turns the centre's distance from the paper centre back onto the view axes and into view
    // pixels, as paperToViewOffset does.
    const double ox = norm > 0 ? (cx * FShiftCos + cy * FShiftSin) / norm : 0.0;
    const double oy = norm > 0 ? (cy * FShiftCos - cx * FShiftSin) / norm : 0.0;

    // Each bar spans the turned paper plus one viewport and one page; its position is the view
    // centre's offset from the paper centre along the bar's axis.
    auto bar = [](SScrollBarNumbers& b, int64_t size, double extent, double offset) {
        b.page = size / 4;
        b.min = 0;
        b.max = int64_t(std::ceil(2 * extent)) + size + b.page;
        b.smallChange = 20;
        b.largeChange = size;
        // With a size of 800 and an extent of 500, page is 200 and max is 2000. A centred view
        // sits at 900, and offsets of -500 and 500 give 400 and 1400.
        b.pos = int64_t(std::floor(offset + std::ceil(extent) + double(size / 2) + 0.5));
    };
    bar(horz, W, I, ox);
    bar(vert, H, J, oy);
}
