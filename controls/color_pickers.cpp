/*
 * Draws four kinds of colour picker and turns mouse positions into colour components. The colour
 * lives in the TColorManager a picker owns, and Components reads it in the model of FType. A press
 * goes through HitPart to Map, which works out new components and, the spectrum field aside, hands
 * them to Apply to write, notify and redraw. UpdateImage runs Layout, DrawWork and Compose in that
 * order, since drawing and hit testing rely on the rectangles Layout leaves behind. FWork holds
 * ramps and frames without markers; FImage is its copy with the markers blended on top.
 */
#include "controls/color_pickers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "controls/appearance.h"
#include "controls/color_convert.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// The bar beside an area and the room for it: the image is 18 pixels wider than high.
constexpr int32_t kBarRoom = 18, kBarFromRight = 15, kBarWidth = 11;

// Which model component lies on the area's x axis, on its y axis (growing upward) and on the bar,
// for the first, second and third space of each model.
struct SAxes {
    int x, y, bar;
};
// The entry is picked by the space's number modulo 3, so the order of TColorPickerSpace matters
// here. With {1, 2, 0} an HSV colour has saturation across, value upward and hue on the bar.
constexpr SAxes kAxes[3] = {{1, 2, 0}, {0, 2, 1}, {0, 1, 2}};
const SAxes& AxesOf(TColorPickerSpace s) { return kAxes[int(s) % 3]; }
bool IsHueModel(TColorPickerSpace s) { return SpaceModel(s) != TColorModel::cmRGB; }
bool IsHSV(TColorPickerSpace s) { return SpaceModel(s) == TColorModel::cmHSV; }

// Rounds to the nearest byte and clamps: 0.5 gives 127.5 + 0.5 = 128, and 1.2 gives 306, cut to
// 255.
uint8_t ByteOf(float v) { return uint8_t(std::clamp(int32_t(std::trunc(v * 255.0f + 0.5f)), 0, 255)); }
// MakeColor32 is handed blue first, so the arguments run opposite to the parameters.
TColor32 RGBColor(float r, float g, float b) { return MakeColor32(ByteOf(b), ByteOf(g), ByteOf(r), 255); }
TColor32 RGBColor(const float c[3]) { return RGBColor(c[0], c[1], c[2]); }

// A negative d shrinks the rectangle, as the slider picker does with -2 for its field.
TRect Inflate(const TRect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }
int32_t RW(const TRect& r) { return r.Right - r.Left; }
int32_t RH(const TRect& r) { return r.Bottom - r.Top; }

// A component as a fraction of its range (a hue as a turn, brought into 0..1).
float Fraction(float v, bool hue)
{
    if (!hue) return v;
    // Hues taken from atan2 can be negative: -pi/2 is -0.25 of a turn, and subtracting its floor,
    // -1, gives 0.75. A full turn becomes 0, the same place as hue 0.
    float f = v / kTwoPi;
    return f - std::floor(f);
}

// A marker coordinate of a range n, wrapped once into 0..n.
int32_t MarkerCoord(float f, int32_t n)
{
    // Counts from the top, so larger components sit higher: with n = 100, f = 0 gives 100, f =
    // 0.25 gives 75 and f = 1 gives 0.
    int32_t c = int32_t(std::trunc(float(n) - f * float(n) + 0.5f));
    if (c < 0) c += n;
    if (c > n) c -= n;
    return c;
}

const TColor32 kGrey = MakeColor32(128, 128, 128, 255);

}  // namespace

// ---------------------------------------------------------------- base

TCustomColorPicker::TCustomColorPicker(TColorPickerSpace space, int markerIndex)
    : FType(space),
      FManager(std::make_unique<TColorManager>()),
      FPos(&AppearanceManager().GetPosImage(markerIndex)),
      FImage(1, 1, SysColor32BtnFace),
      FWork(1, 1, SysColor32BtnFace)
{
}

// In both hue models c0 is the hue in radians and the other two are fractions; callers count on
// the hue being component 0.
void TCustomColorPicker::Components(float& c0, float& c1, float& c2) const
{
    switch (SpaceModel(FType)) {
        case TColorModel::cmRGB: {
            const TRGBSingle v = FManager->RGB();
            c0 = v.r, c1 = v.g, c2 = v.b;
            break;
        }
        case TColorModel::cmHSV: {
            const THSVSingle v = FManager->HSV();
            c0 = v.h, c1 = v.s, c2 = v.v;
            break;
        }
        case TColorModel::cmHSL: {
            const THSLSingle v = FManager->HSL();
            c0 = v.h, c1 = v.s, c2 = v.l;
            break;
        }
    }
}

void TCustomColorPicker::Apply(float c0, float c1, float c2)
{
    float o0, o1, o2;
    Components(o0, o1, o2);
    // An exact comparison, so a drag that yields the same components again raises no second
    // OnChange. AlwaysWrites skips the test, and that picker then writes and notifies on each
    // mapped move.
    if (!AlwaysWrites() && o0 == c0 && o1 == c1 && o2 == c2) return;
    FManager->SetValues(c0, c1, c2, FType);
    // The handler runs before the redraw: it finds the new colour in the manager while Image()
    // still shows the old picture. It must leave this picker alive, because UpdateImage follows on
    // the same object.
    if (OnChange) OnChange();
    UpdateImage();
}

void TCustomColorPicker::setColorSpace(TColorPickerSpace s)
{
    // An unsupported space is dropped silently, and a change of space raises no OnChange.
    if (s == FType || !(SupportSpaces() & SpaceBit(s))) return;
    FManager->setSpace(s);
    FType = s;
    // The layout has to run again too, because the ring picker's area rectangle depends on the
    // model.
    UpdateImage();
}

void TCustomColorPicker::setColors(const TColorPickerValue& v)
{
    // 0 means nothing to do and 2 asks for a redraw; another nonzero result writes and notifies
    // without redrawing. FType stays as it is, whatever space v carries.
    const uint8_t diff = IsEqualPickerColor(v, FManager->Colors());
    if (diff == 0) return;
    FManager->setColors(v);
    if (diff == 2) UpdateImage();
    // One write, one notification: the markers follow the manager, nothing is written back.
    if (OnChange) OnChange();
}

void TCustomColorPicker::setSliderColorChange(bool v)
{
    if (v == FSliderColorChange) return;
    FSliderColorChange = v;
    UpdateImage();
}

// Negative sizes count as 0. The same size given again still redraws. The constructor lays nothing
// out, so a new picker has a 1 by 1 image until a call such as this one.
void TCustomColorPicker::SetBounds(int32_t w, int32_t h)
{
    FControlW = std::max(w, 0);
    FControlH = std::max(h, 0);
    UpdateImage();
}

void TCustomColorPicker::AttachManager(std::unique_ptr<TColorManager> m)
{
    // A null manager is refused because the rest of the class dereferences FManager without a
    // test.
    if (!m) return;
    FManager = std::move(m);
    // The incoming manager may hold another space; the picker's own wins. The colour shown can
    // change here, yet OnChange is not raised.
    FManager->setSpace(FType);
    UpdateImage();
}

std::unique_ptr<TColorManager> TCustomColorPicker::DetachManager()
{
    auto m = std::move(FManager);
    // A fresh manager fills the gap at once so that FManager stays usable. Nothing is redrawn, so
    // the picture keeps showing the colour that has left until the next UpdateImage.
    FManager = std::make_unique<TColorManager>();
    return m;
}

void TCustomColorPicker::UpdateImage()
{
    // Layout comes first because it sizes FWork, which the clearing and the ramps need. The
    // clearing matters as well: shapes drawn with BlendNormal would otherwise mix with the
    // previous drawing.
    Layout();
    FWork.setColor(SysColor32BtnFace);
    FWork.Clear();
    DrawWork();
    Compose();
}

void TCustomColorPicker::Compose()
{
    // The copy replaces the whole image, which also removes the old markers. Markers must stay out
    // of FWork: CachedBlock saves pixels from it, and the slider picker reads colours from it.
    FImage.SetSize(FWork.Width(), FWork.Height());
    FImage.BlendImage(0, 0, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendReplace);
    DrawMarkers();
    if (OnRepaint) OnRepaint();
}

void TCustomColorPicker::CachedBlock(int slot, const TRect& block, std::initializer_list<float> key,
                                     const std::function<void()>& draw)
{
    // These values go into every key, so another size, space, slider switch or set of system
    // colours forces a new drawing even when the caller's own floats are unchanged.
    std::vector<uint32_t> k = {uint32_t(FWork.Width()),       uint32_t(FWork.Height()),         uint32_t(FType),
                               uint32_t(FSliderColorChange), SysColor32BtnFace.bgra,           SysColor32BtnShadow.bgra,
                               SysColor32BtnHighlight.bgra,  SysColor32WindowFrame.bgra};
    // The bit patterns are stored, so one vector holds integers and floats and the comparison is
    // exact, without a tolerance.
    for (float f : key) k.push_back(std::bit_cast<uint32_t>(f));
    int32_t x, y, w, h;
    // When CalcDrawRect returns false nothing is saved: the drawing runs directly and the slot
    // keeps its former entry.
    if (!FWork.CalcDrawRect(x, y, w, h, block)) {
        draw();
        return;
    }
    // FBlockCache has two entries, so slot must be 0 or 1, and blocks drawn by the same picker
    // need different slots to keep their pixels.
    SBlockCache& c = FBlockCache[size_t(slot)];
    const bool same = c.valid && c.key == k && c.block.Left == block.Left && c.block.Top == block.Top &&
                      c.block.Right == block.Right && c.block.Bottom == block.Bottom;
    if (same) {
        // Stored rows are packed, w pixels each, so row j starts at j * w; the image is asked for
        // the address of each row separately.
        for (int32_t j = 0; j < h; ++j)
            std::memcpy(FWork.Seek(x, y + j), c.pixels.data() + size_t(j) * size_t(w), size_t(w) * sizeof(TColor32));
        return;
    }
    // The drawing has to be finished before its pixels are read back below.
    draw();
    c.valid = true;
    c.block = block;
    c.key = std::move(k);
    c.pixels.resize(size_t(w) * size_t(h));
    for (int32_t j = 0; j < h; ++j)
        std::memcpy(c.pixels.data() + size_t(j) * size_t(w), FWork.Seek(x, y + j), size_t(w) * sizeof(TColor32));
}

void TCustomColorPicker::FrameRect(const TRect& r)
{
    // Both lines lie outside r, so a part needs two free pixels around it. A block cached as r
    // alone therefore lacks its frame, which has to be drawn each time.
    FWork.DrawRectangle(Inflate(r, 1), 1, SysColor32WindowFrame, BlendReplace, BlendKeep);
    FWork.DrawRectangle(Inflate(r, 2), 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
}

void TCustomColorPicker::BlendMarker(int32_t x, int32_t y)
{
    FImage.BlendImage(x, y, FPos->Width(), FPos->Height(), *FPos, 0, 0, BlendNormal, BlendKeep);
}

bool TCustomColorPicker::MouseDown(int32_t x, int32_t y)
{
    const int32_t ix = x - FMargin.x, iy = y - FMargin.y;
    FDragPart = HitPart(ix, iy);
    FDragging = FDragPart != 0;
    // Mapping at once lets a click without any movement pick a colour.
    if (FDragging) Map(FDragPart, ix, iy);
    return FDragging;
}

void TCustomColorPicker::MouseMove(int32_t x, int32_t y)
{
    // The part stays the one that was pressed, even when the pointer leaves it; the Map methods
    // bring outside positions back into range.
    if (FDragging) Map(FDragPart, x - FMargin.x, y - FMargin.y);
}

void TCustomColorPicker::MouseUp()
{
    FDragging = false;
    FDragPart = 0;
}

// ---------------------------------------------------------------- area and bar

TColorPicker::TColorPicker() : TCustomColorPicker(cpHSV, 0) {}

// Sets one bit for each space, so setColorSpace refuses none of them.
TColorPickerSpaces TColorPicker::SupportSpaces() const { return TColorPickerSpaces((1u << kColorPickerSpaceCount) - 1); }

void TColorPicker::Layout()
{
    // The square part is FA - 18 on each side. A control of 200 by 150 gives FA = min(200, 168) =
    // 168, a part of 150 and margins of 16 and 0.
    FA = std::min(FControlW, FControlH + kBarRoom);
    const int32_t h = FA - kBarRoom;
    const int32_t m = FPos->Width() / 2;
    FMargin = {(FControlW - FA) / 2, (FControlH - h) / 2};
    FWork.SetSize(std::max(FA, 1), std::max(h, 1));
    // Half a marker's width is kept free on each side so that a marker centred on the square's
    // edge still fits in the image.
    const int32_t side = h - 2 * m;
    FSquareRect = BoundsOf(m, m, side, side);
    FBarRect = BoundsOf(FA - kBarFromRight, m, kBarWidth, side);
}

void TColorPicker::DrawWork()
{
    // Too small for a square: the image stays cleared, without frames.
    if (FA <= kBarRoom || RW(FSquareRect) <= 0) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    const SAxes& ax = AxesOf(FType);
    const bool on = FSliderColorChange;
    switch (SpaceModel(FType)) {
        case TColorModel::cmRGB: {
            // The colour at one corner of the square: the bar's component keeps its current value
            // while the two axis components are set to 0 or 1.
            auto corner = [&](float x, float y) {
                float k[3] = {c[0], c[1], c[2]};
                k[ax.x] = x;
                k[ax.y] = y;
                return RGBColor(k);
            };
            // The square depends on the bar's component alone, so a drag inside it restores these
            // pixels and draws just the bar anew.
            CachedBlock(0, FSquareRect, {c[ax.bar]}, [&] {
                FWork.FillRectangle(FSquareRect, corner(0, 1), corner(1, 1), corner(1, 0), corner(0, 0), BlendReplace,
                                    BlendKeep);
            });
            // With the switch on the bar shows the colours really reachable from here: for (0.2,
            // 0.6, 0.4) with red on the bar it runs from (1, 0.6, 0.4) to (0, 0.6, 0.4). Switched
            // off it runs from pure red to black.
            float top[3] = {on ? c[0] : 0, on ? c[1] : 0, on ? c[2] : 0}, bottom[3];
            top[ax.bar] = 1;
            std::copy(top, top + 3, bottom);
            bottom[ax.bar] = 0;
            FWork.FillRectangle(FBarRect, RGBColor(top), RGBColor(bottom), adTopBottom, BlendReplace, BlendKeep);
            break;
        }
        default: {
            const bool hsv = IsHSV(FType);
            // The value or lightness at which a fully saturated hue is purest; the hue and
            // saturation bars use it when they do not follow the colour.
            const float neutralVL = hsv ? 1.0f : 0.5f;
            switch (int(FType) % 3) {
                case 0:  // hue on the bar
                    CachedBlock(0, FSquareRect, {c[0]}, [&] {
                        FWork.FillSaturationValueRectangle(FSquareRect, c[0], 1, adLeftRight, adBottomTop, BlendReplace,
                                                           BlendKeep, hsv);
                    });
                    FWork.FillHueRectangle(FBarRect, 0, on ? c[1] : 1, on ? c[2] : neutralVL, 1, adBottomTop, BlendReplace,
                                           BlendKeep, hsv);
                    break;
                case 1:  // saturation on the bar
                    CachedBlock(0, FSquareRect, {c[1]}, [&] {
                        FWork.FillHueValueRectangle(FSquareRect, 0, c[1], 1, adLeftRight, adBottomTop, BlendReplace,
                                                    BlendKeep, hsv);
                    });
                    FWork.FillSaturationRectangle(FBarRect, c[0], on ? c[2] : neutralVL, 1, adBottomTop, BlendReplace,
                                                  BlendKeep, hsv);
                    break;
                default:  // value or lightness on the bar
                    CachedBlock(0, FSquareRect, {c[2]}, [&] {
                        FWork.FillHueSaturationRectangle(FSquareRect, 0, c[2], 1, adLeftRight, adBottomTop, BlendReplace,
                                                         BlendKeep, hsv);
                    });
                    // Without the slider switch the saturation is 0, which makes this bar a plain
                    // grey ramp.
                    FWork.FillValueRectangle(FBarRect, c[0], on ? c[1] : 0, 1, adBottomTop, BlendReplace, BlendKeep, hsv);
                    break;
            }
            break;
        }
    }
    FrameRect(FSquareRect);
    FrameRect(FBarRect);
}

void TColorPicker::DrawMarkers()
{
    if (FA <= kBarRoom) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    const SAxes& ax = AxesOf(FType);
    const bool hue = IsHueModel(FType);
    // The distance a marker's corner can travel. The square starts half a marker in, so corner
    // position 0 already centres the marker on its first column and no offset is added below.
    const int32_t n = (FA - kBarRoom) - FPos->Width() - 1;
    const float u = Fraction(c[ax.x], hue && ax.x == 0), v = Fraction(c[ax.y], hue && ax.y == 0);
    const float b = Fraction(c[ax.bar], hue && ax.bar == 0);
    int32_t mx = int32_t(std::trunc(u * float(n) + 0.5f));
    if (mx < 0) mx += n;
    if (mx > n) mx -= n;
    BlendMarker(mx, MarkerCoord(v, n));
    // (FA - 18) + 3 equals FA - 15, the bar's left edge.
    BlendMarker((FA - kBarRoom) + 3, MarkerCoord(b, n));
}

int TColorPicker::HitPart(int32_t x, int32_t y) const
{
    // Right and bottom edges are exclusive, so neighbouring rectangles would not share a pixel.
    auto in = [&](const TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
    if (in(FSquareRect)) return 1;
    if (in(FBarRect)) return 2;
    return 0;
}

void TColorPicker::Map(int part, int32_t x, int32_t y)
{
    float c[3];
    Components(c[0], c[1], c[2]);
    const SAxes& ax = AxesOf(FType);
    const bool hue = IsHueModel(FType);
    if (part == 1) {
        const TRect& r = FSquareRect;
        // Dividing by the width less one makes the last pixel give exactly 1: in a square 141
        // wide, 35 pixels in gives 35 / 140 = 0.25. The vertical axis is turned round, so its top
        // row gives 1.
        float u = std::clamp(float(x - r.Left) / float(RW(r) - 1), 0.0f, 1.0f);
        const float v = std::clamp(1.0f - float(y - r.Top) / float(RH(r) - 1), 0.0f, 1.0f);
        if (hue && ax.x == 0) u = std::clamp(u * kTwoPi, 0.0f, kTwoPi);
        c[ax.x] = u;
        c[ax.y] = v;
    } else {
        const TRect& r = FBarRect;
        // The top of the bar is a full turn and the bottom is 0: on a bar 141 high, 35 pixels down
        // gives 2 pi - 0.25 * 2 pi = 1.5 pi.
        if (hue && ax.bar == 0)
            c[0] = std::clamp(kTwoPi - float(y - r.Top) * kTwoPi / float(RH(r) - 1), 0.0f, kTwoPi);
        else
            c[ax.bar] = std::clamp(1.0f - float(y - r.Top) / float(RH(r) - 1), 0.0f, 1.0f);
    }
    Apply(c[0], c[1], c[2]);
}

// ---------------------------------------------------------------- ring and area

TTriangleColorPicker::TTriangleColorPicker() : TCustomColorPicker(cpHSL, 0) {}

void TTriangleColorPicker::Layout()
{
    FS = std::min(FControlW, FControlH);
    FMargin = {(FControlW - FS) / 2, (FControlH - FS) / 2};
    FWork.SetSize(std::max(FS, 1), std::max(FS, 1));
    const float S = float(FS);
    // Sizes here are doubled, with the centre at FS instead of FS / 2, and halved at the end to
    // keep half pixels. cw is the diameter inside the ring less room for a marker: FS = 160 and a
    // marker 11 wide give 160 - 40 - 11 - 1 = 108.
    const float cw = float(FS - FS / 4 - FPos->Width() - 1);
    if (IsHSV(FType)) {
        // The square's corners lie on that circle at 135 degrees and its mirror images. With FS =
        // 160 and cw = 108 the left edge is ceil(160 - 76.4) / 2 = 42 and the right edge 236 / 2 =
        // 118.
        const float c = std::cos(3 * kPi / 4), s = std::sin(3 * kPi / 4);
        FAreaRect = {int32_t(std::ceil(S + c * cw)) / 2, int32_t(std::ceil(S - s * cw)) / 2,
                     int32_t(std::floor(S - c * cw)) / 2, int32_t(std::floor(S + s * cw)) / 2};
    } else {
        // The triangle's left corners lie at 120 and 240 degrees and its tip at 0, pointing right.
        // With the same numbers it spans 53 to 134 across.
        const float c = std::cos(2 * kPi / 3), s = std::sin(2 * kPi / 3);
        FAreaRect = {int32_t(std::ceil(S + c * cw)) / 2, int32_t(std::ceil(S - s * cw)) / 2, (int32_t(cw) + FS) / 2,
                     int32_t(std::floor(S + s * cw)) / 2};
    }
}

void TTriangleColorPicker::DrawWork()
{
    // Below 8 the ring's thickness, FS / 8, would be 0.
    if (FS < 8) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    const bool hsv = IsHSV(FType);
    const int32_t E = FS / 8;
    // The ring follows the size alone: the first drawing on the cleared picture.
    CachedBlock(0, BoundsOf(0, 0, FWork.Width(), FWork.Height()), {float(FS)}, [&] {
        // Three circles shifted by a pixel against one another form the sunken rim; the hue ring
        // is drawn last and covers their inside.
        FWork.DrawCircle(sPos{0, 0}, FS - 2, 2, SysColor32BtnShadow, BlendNormal, BlendKeep);
        FWork.DrawCircle(sPos{2, 2}, FS - 2, 2, SysColor32BtnHighlight, BlendNormal, BlendKeep);
        FWork.DrawCircle(sPos{1, 1}, FS - 2, 2, SysColor32WindowFrame, BlendNormal, BlendKeep);
        FWork.DrawCircle(sPos{E + 1, E + 1}, FS - 2 - 2 * E, 2, kGrey, BlendNormal, BlendKeep);
        FWork.DrawHueCircle(sPos{2, 2}, FS - 4, E, 0, 1, hsv ? 1.0f : 0.5f, 1, BlendNormal, BlendKeep, hsv);
    });
    const TRect& a = FAreaRect;
    if (RW(a) < 2 || RH(a) < 2) return;
    if (hsv) {
        // The hue alone decides the area, so dragging within it restores both cached blocks and
        // leaves little but the markers to draw.
        CachedBlock(1, Inflate(a, 1), {c[0]}, [&] {
            FWork.DrawRectangle(Inflate(a, 1), 1, kGrey, BlendReplace, BlendKeep);
            FWork.FillSaturationValueRectangle(a, c[0], 1, adLeftRight, adBottomTop, BlendReplace, BlendKeep, true);
        });
    } else {
        // Blended over the ring's picture, which the block's key decides too.
        CachedBlock(1, RectOf(a.Left - 1, a.Top - 1, a.Right + 2, a.Bottom + 1), {c[0]}, [&] {
            // A grey triangle a pixel larger and a pixel to the right, and a grey column left of it.
            FWork.FillIsoscelesTriangle(RectOf(a.Left, a.Top - 1, a.Right + 2, a.Bottom + 1), kGrey, adLeftRight,
                                        BlendNormal, BlendKeep);
            FWork.FillRectangle(RectOf(a.Left - 1, a.Top - 1, a.Left, a.Bottom + 1), kGrey, BlendReplace, BlendKeep);
            TColor32 tip;
            // Full saturation at lightness 0.5 is the pure hue, the colour of the tip; white and
            // black take the two left corners.
            HSLToRGBBytes(tip.r, tip.g, tip.b, c[0], 1.0f, 0.5f);
            tip.a = 255;
            FWork.FillIsoscelesTriangle(a, MakeColor32(255, 255, 255, 255), tip, MakeColor32(0, 0, 0, 255),
                                        adLeftRight, BlendNormal, BlendKeep);
        });
    }
}

void TTriangleColorPicker::DrawMarkers()
{
    if (FS < 8) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    const int32_t mw = FPos->Width(), mh = FPos->Height();
    // The doubled radius of the ring's middle line: outer diameter FS - 4 less one thickness. For
    // FS = 160 it is 136, so a marker for hue 0 is centred 68 pixels right of the middle.
    const float R = float(FS - FS / 8 - 4);
    BlendMarker((int32_t(std::ceil(std::cos(c[0]) * R)) + FS - mw + 1) / 2,
                (FS - mh - int32_t(std::ceil(R * std::sin(c[0]))) + 1) / 2);
    const TRect& a = FAreaRect;
    const float W1 = float(RW(a) - 1), H1 = float(RH(a) - 1);
    float ex, ey;
    if (IsHSV(FType)) {
        ex = W1 * c[1];
        ey = H1 * c[2];
    } else {
        // At lightness L the triangle is 2 * min(L, 1 - L) of its full width, and the saturation
        // is a fraction of that. L = 0.25 and S = 0.5 put the marker a quarter of the way across;
        // Map inverts this.
        ex = W1 * 2 * c[1] * std::min(c[2], 1.0f - c[2]);
        ey = H1 * c[2];
    }
    BlendMarker(int32_t(std::trunc(ex)) + a.Left - mw / 2, a.Bottom - int32_t(std::trunc(ey)) - mw / 2 - 1);
}

int TTriangleColorPicker::HitPart(int32_t x, int32_t y) const
{
    // Twice the distance from the centre, so it compares directly with diameters. The whole disc
    // inside the ring counts as the area, and Map pulls points beside the square or triangle onto
    // it.
    const float d = std::hypot(float(2 * x - FS), float(2 * y - FS));
    if (d < float(FS - FS / 4 - 1)) return 2;
    if (d <= float(FS)) return 1;
    return 0;
}

void TTriangleColorPicker::Map(int part, int32_t x, int32_t y)
{
    float c[3];
    Components(c[0], c[1], c[2]);
    if (part == 1) {
        // y is negated because the screen grows downward. The result lies in -pi..pi, which serves
        // the markers here since they take its sine and cosine.
        c[0] = std::atan2(float(FS - 2 * y), float(2 * x - FS));
        Apply(c[0], c[1], c[2]);
        return;
    }
    const TRect& a = FAreaRect;
    const float X = float(x - a.Left), Yb = float(a.Bottom - y - 1);
    const float W1 = float(RW(a) - 1), H1 = float(RH(a) - 1);
    if (IsHSV(FType)) {
        c[1] = std::clamp(X / W1, 0.0f, 1.0f);
        c[2] = std::clamp(Yb / H1, 0.0f, 1.0f);
        Apply(c[0], c[1], c[2]);
        return;
    }
    // r is the height of the lower long edge above the bottom at column X; the upper edge lies
    // equally far below the top. Between them the point is inside the triangle.
    const float o = 2 * W1, r = X * H1 / o;
    float S, L;
    if (X >= 0 && r <= Yb && Yb <= H1 - r) {
        L = Yb / H1;
        // t is min(L, 1 - L). With W1 = 80 and H1 = 92, X = 20 and Yb = 23 give L = 0.25, t = 0.25
        // and S = 20 / (160 * 0.25) = 0.5. At the two left corners t is 0, so S is set without
        // dividing.
        const float t = 0.5f - std::fabs(0.5f - L);
        S = t == 0 ? 0.0f : X / (o * t);
    } else if (X < 1) {
        // Left of the triangle the nearest point is on its upright edge, where the colours are
        // grey.
        L = std::clamp(Yb / H1, 0.0f, 1.0f);
        S = 0;
    } else {
        // The lines at right angles to the long edges through the corners bound the regions
        // nearest to black, white and the tip. These tests must come before the projection: they
        // keep L above 0 and below 1 there, so its divisions have a nonzero divisor.
        const float t2 = X * o / H1;
        if (Yb <= -t2) {
            L = 0, S = 0;
        } else if (Yb >= H1 + t2) {
            L = 1, S = 0;
        } else if (std::fabs(Yb - H1 / 2) <= t2 - W1 * o / H1) {
            L = 0.5f, S = 1;
        } else {
            // Projected on the nearer long edge.
            const float w = o * o + H1 * H1;
            if (Yb > H1 / 2) {
                L = (Yb * H1 + o * (o - X)) / w;
                S = X / (o - o * L);
            } else {
                // For W1 = 80, H1 = 92, X = 40 and Yb = 0, w is 34064 and L = 6400 / 34064 =
                // 0.188. S comes to 1.33 because X lies beyond the edge, and the min below makes
                // it 1.
                L = (X * o + Yb * H1) / w;
                S = X / (o * L);
            }
        }
    }
    c[1] = std::min(S, 1.0f);
    c[2] = L;
    Apply(c[0], c[1], c[2]);
}

// ---------------------------------------------------------------- wheel and bar

TCircleColorPicker::TCircleColorPicker() : TCustomColorPicker(cpLHS, 0) {}

void TCircleColorPicker::Layout()
{
    FA = std::min(FControlW, FControlH + kBarRoom);
    // The same arrangement as the area and bar, with a wheel of diameter D in place of the square.
    FD0 = FA - kBarRoom;
    const int32_t m = FPos->Width() / 2, D = FD0 - 2 * m;
    FMargin = {(FControlW - FA) / 2, (FControlH - FD0) / 2};
    FWork.SetSize(std::max(FA, 1), std::max(FD0, 1));
    FCircleRect = BoundsOf(m, m, D, D);
    FBarRect = BoundsOf(FA - kBarFromRight, m, kBarWidth, D);
}

// The wheel's radius component and the bar's, as model indices.
static void CircleAxes(TColorPickerSpace s, int& radius, int& bar)
{
    // Component 0, the hue, is the angle in each of these spaces; the space decides which of the
    // other two becomes the radius.
    const bool saturationOnBar = s == cpSHV || s == cpSHL;
    radius = saturationOnBar ? 2 : 1;
    bar = saturationOnBar ? 1 : 2;
}

void TCircleColorPicker::DrawWork()
{
    const int32_t m = FPos->Width() / 2, D = FD0 - 2 * m;
    if (D < 2) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    const bool hsv = IsHSV(FType), on = FSliderColorChange;
    const bool shx = FType == cpSHV || FType == cpSHL;
    // The wheel follows its size and the bar's component: the first drawing on the cleared picture.
    CachedBlock(0, BoundsOf(0, 0, FWork.Width(), FWork.Height()), {float(m), float(D), shx ? c[1] : c[2]}, [&] {
        FWork.DrawCircle(sPos{m - 2, m - 2}, D + 3, 2, SysColor32BtnShadow, BlendNormal, BlendKeep);
        FWork.DrawCircle(sPos{m - 1, m - 1}, D + 3, 2, SysColor32BtnHighlight, BlendNormal, BlendKeep);
        FWork.DrawCircle(sPos{m - 1, m - 1}, D + 2, 2, SysColor32WindowFrame, BlendNormal, BlendKeep);
        if (shx)
            FWork.FillHueValueCircle(sPos{m, m}, D, 0, c[1], 1, BlendNormal, BlendKeep, hsv);
        else
            FWork.FillHueSaturationCircle(sPos{m, m}, D, 0, c[2], 1, BlendNormal, BlendKeep, hsv);
    });
    if (shx) {
        FWork.FillSaturationRectangle(FBarRect, c[0], on ? c[2] : (hsv ? 1.0f : 0.5f), 1, adBottomTop, BlendReplace,
                                      BlendKeep, hsv);
    } else {
        FWork.FillValueRectangle(FBarRect, c[0], on ? c[1] : 0, 1, adBottomTop, BlendReplace, BlendKeep, hsv);
    }
    FrameRect(FBarRect);
}

void TCircleColorPicker::DrawMarkers()
{
    const int32_t m = FPos->Width() / 2;
    if (FD0 - 2 * m < 2) return;
    float c[3];
    Components(c[0], c[1], c[2]);
    int radius, bar;
    CircleAxes(FType, radius, bar);
    // The radius component times the wheel's doubled radius; the sum with the centre is halved
    // below.
    const float f = c[radius] * float(FD0 - 2 * m - 1);
    const int32_t mw = FPos->Width(), mh = FPos->Height();
    BlendMarker(int32_t(std::trunc((float(FD0 - mw) + std::cos(c[0]) * f) / 2 + 0.5f)),
                int32_t(std::trunc((float(FD0 - mh) - f * std::sin(c[0])) / 2 + 0.5f)));
    const int32_t n = FD0 - 2 * m - 1;
    BlendMarker(FD0 + 3, MarkerCoord(c[bar], n));
}

int TCircleColorPicker::HitPart(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= FA || y >= FD0) return 0;
    // Corners outside the round wheel count as wheel, since Map limits the radius to 1, and the
    // gap before the bar counts as bar.
    return x > FD0 ? 2 : 1;
}

void TCircleColorPicker::Map(int part, int32_t x, int32_t y)
{
    float c[3];
    Components(c[0], c[1], c[2]);
    int radius, bar;
    CircleAxes(FType, radius, bar);
    if (part == 1) {
        // Offsets from the centre are doubled and k is the doubled radius. With FD0 = 150 and a
        // marker 10 wide, x = 110 and y = 75 give 70 / 140 = 0.5 and hue 0.
        const float a = float(2 * x - FD0), b = float(2 * y - FD0), k = float(FD0 - FPos->Width());
        c[radius] = std::clamp(std::sqrt((a / k) * (a / k) + (b / k) * (b / k)), 0.0f, 1.0f);
        c[0] = std::atan2(-b, a);
    } else {
        c[bar] = std::clamp(float(FBarRect.Bottom - y - 1) / float(RH(FBarRect) - 1), 0.0f, 1.0f);
    }
    Apply(c[0], c[1], c[2]);
}

// ---------------------------------------------------------------- sliders

TSliderColorPicker::TSliderColorPicker() : TCustomColorPicker(cpRGB, 3) {}

void TSliderColorPicker::Layout()
{
    const int32_t mw = FPos->Width(), m = mw / 2, b = FBarSpacing;
    // The image has a minimum size, so in a smaller control it is larger than the control and the
    // margin turns negative, keeping it centred.
    const int32_t AW = std::max(FControlW, mw + 1), AH = std::max(FControlH, 3 * b);
    FMargin = {(FControlW - AW) / 2, (FControlH - AH) / 2};
    FWork.SetSize(AW, AH);
    // With a spacing of 19 the rows cover 5..21, 24..40 and 43..59, ends exclusive. The field
    // begins at 62 and takes what is left, which can be negative in a low control.
    for (int k = 0; k < 3; ++k) FBarRect[k] = BoundsOf(m, k * b + 5, AW - 2 * m, b - 3);
    FAreaRect = BoundsOf(m, 3 * b + 5, AW - 2 * m, AH - 3 * b - 9);
}

void TSliderColorPicker::DrawWork()
{
    float c[3];
    Components(c[0], c[1], c[2]);
    const bool on = FSliderColorChange, hsv = IsHSV(FType);
    const int32_t mh = FPos->Height();
    for (int k = 0; k < 3; ++k) {
        TRect g = FBarRect[k];
        // The lower part of each row is kept for the marker, with two pixels between for the
        // ramp's frame.
        g.Bottom -= mh + 2;
        if (RW(g) < 1 || RH(g) < 1) continue;
        if (SpaceModel(FType) == TColorModel::cmRGB) {
            float lo[3] = {on ? c[0] : 0, on ? c[1] : 0, on ? c[2] : 0}, hi[3];
            lo[k] = 0;
            std::copy(lo, lo + 3, hi);
            hi[k] = 1;
            FWork.FillRectangle(g, RGBColor(lo), RGBColor(hi), adLeftRight, BlendReplace, BlendKeep);
        } else if (k == 0) {
            FWork.FillHueRectangle(g, 0, on ? c[1] : 1, on ? c[2] : (hsv ? 1.0f : 0.5f), 1, adLeftRight, BlendReplace,
                                   BlendKeep, hsv);
        } else if (k == 1) {
            FWork.FillSaturationRectangle(g, c[0], on ? c[2] : (hsv ? 1.0f : 0.5f), 1, adLeftRight, BlendReplace,
                                          BlendKeep, hsv);
        } else {
            FWork.FillValueRectangle(g, c[0], on ? c[1] : 0, 1, adLeftRight, BlendReplace, BlendKeep, hsv);
        }
        FrameRect(g);
    }
    // Shrinking by 2 on each side must leave at least one row of field.
    if (RH(FAreaRect) > 4) {
        // Its frame and field are replaced whole, whatever lay there.
        CachedBlock(0, FAreaRect, {}, [&] {
            // The frame grows outward by 2 from the shrunken rectangle, so it ends exactly at
            // FAreaRect and stays within the cached block. The empty key fits because the field
            // shows the same spectrum for each colour.
            FrameRect(Inflate(FAreaRect, -2));
            FWork.FillHueValueRectangle(Inflate(FAreaRect, -2), 0, 1, 1, adLeftRight, adBottomTop, BlendReplace,
                                        BlendKeep, false);
        });
    }
}

void TSliderColorPicker::DrawMarkers()
{
    float c[3];
    Components(c[0], c[1], c[2]);
    const bool hue = IsHueModel(FType);
    const int32_t mw = FPos->Width(), mh = FPos->Height();
    for (int k = 0; k < 3; ++k) {
        const TRect& r = FBarRect[k];
        const float f = Fraction(c[k], hue && k == 0);
        BlendMarker(r.Left + int32_t(std::trunc(float(RW(r) - 1) * f + 0.5f)) - mw / 2, r.Bottom - mh);
    }
}

int TSliderColorPicker::HitPart(int32_t x, int32_t y) const
{
    // The column is not tested: a press beside a slider counts too, and Map clamps it to the
    // nearer end.
    for (int k = 0; k < 3; ++k)
        if (y >= FBarRect[k].Top - 2 && y < FBarRect[k].Bottom) return k + 1;
    const TRect& a = FAreaRect;
    if (x >= a.Left && x < a.Right && y >= a.Top && y < a.Bottom) return 4;
    return 0;
}

void TSliderColorPicker::Map(int part, int32_t x, int32_t y)
{
    if (part == 4) {
        // The spectrum field gives an RGB colour, whatever the picker's space.
        const TRect inner = Inflate(FAreaRect, -2);
        // Clamping keeps the pixel read off the frame and inside the field when the drag leaves
        // it.
        x = std::clamp(x, inner.Left, inner.Right - 1);
        y = std::clamp(y, inner.Top, inner.Bottom - 1);
        const TColor32 p = FWork.GetPixel(x, y);
        const float r = float(p.r) / 255.0f, g = float(p.g) / 255.0f, b = float(p.b) / 255.0f;
        const TRGBSingle old = FManager->RGB();
        // Apply would write in the picker's own space, so its steps are repeated here for RGB: the
        // same test for no change, then write, notify and redraw.
        if (old.r == r && old.g == g && old.b == b) return;
        FManager->SetValues(r, g, b, cpRGB);
        if (OnChange) OnChange();
        UpdateImage();
        return;
    }
    float c[3];
    Components(c[0], c[1], c[2]);
    const int k = part - 1;
    const TRect& r = FBarRect[k];
    float u = std::clamp(float(x - r.Left) / float(RW(r) - 1), 0.0f, 1.0f);
    if (IsHueModel(FType) && k == 0) u *= kTwoPi;
    c[k] = u;
    Apply(c[0], c[1], c[2]);
}

// ---------------------------------------------------------------- kinds

std::unique_ptr<TCustomColorPicker> MakeColorPicker(int kind)
{
    // An unknown kind falls to the area-and-bar picker, so the result is not null.
    switch (kind) {
        case 1: return std::make_unique<TSliderColorPicker>();
        case 2: return std::make_unique<TTriangleColorPicker>();
        case 3: return std::make_unique<TCircleColorPicker>();
        default: return std::make_unique<TColorPicker>();
    }
}

// No picker at all also gives 0, the same answer as the area-and-bar kind.
int GetColorPickerKind(const TCustomColorPicker* p) { return p ? p->Kind() : 0; }

bool ChangeColorPickerKind(std::unique_ptr<TCustomColorPicker>& picker, int kind, TColorPickerSpace space)
{
    // The result is true here as well although nothing was replaced, and the space argument is
    // ignored.
    if (picker && picker->Kind() == kind) return true;
    std::unique_ptr<TCustomColorPicker> made = MakeColorPicker(kind);
    if (!made) return false;
    if (picker) {
        // The manager and the switch move before the handlers do, so the redraws they cause reach
        // no one. From SetBounds on, OnRepaint is raised.
        made->AttachManager(picker->DetachManager());
        made->setSliderColorChange(picker->SliderColorChange());
        made->OnChange = std::move(picker->OnChange);
        made->OnRepaint = std::move(picker->OnRepaint);
        made->SetBounds(picker->ControlWidth(), picker->ControlHeight());
    }
    if (made->SupportSpaces() & SpaceBit(space)) made->setColorSpace(space);
    // Needed when there was no picker before: setColorSpace returns early if the space is the new
    // picker's default, and its own manager has not been told the space.
    made->Manager().setSpace(made->ColorSpace());
    picker = std::move(made);
    // Earlier repaints ran while the caller's pointer still held the old picker; this one is
    // raised with the new picker in place.
    picker->UpdateImage();
    return true;
}
