/*
 * Draws a light and its handles into offscreen pictures and turns pointer positions into light
 * values. The top view lights a scaled copy of the source area, the side view a plain grey ground.
 * A press picks a part through HitTest and keeps it until MouseUp; moves then go to a setter,
 * which for a changed value stores it, recomputes the handle places, raises OnChange and redraws,
 * ending in OnDraw. SetBounds has to size the pictures first, and without Attach the top view has
 * no lit area to show. Angles are degrees here and radians in the light record.
 */
#include "filters/ui/lighting_controls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/appearance.h"
#include "document/flow_image.h"
#include "filters/algorithms/light_models.h"
#include "filters/core/filter_core.h"
#include "image/scale_image.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRad = kPi / 180.0f;
constexpr TColor32 kGrey{{128, 128, 128, 255}};
constexpr TColor32 kBlack{{0, 0, 0, 255}};

// The marker: a 69 x 69 picture centred on the light.
constexpr int32_t kPosImageSide = 69, kPosImageCentre = 34;

// Indexed by TLightKind, in the field order of SLightDefaults. A point light has no direction, so
// its last three values are 0.
const SLightDefaults kLightDefaults[3] = {
    {0xFFFCF9E9u, 50, 300, 100, 0, 0, 0},
    {0xFFFCF9E9u, 50, 180, 200, 120, 30, 10},
    {0xFFFCF9E9u, 50, 180, 200, 120, 30, 10},
};

TColor32 C32(uint32_t bgra)
{
    TColor32 c;
    c.bgra = bgra;
    return c;
}

TColor32 Opaque(TColor32 c)
{
    c.a = 255;
    return c;
}

// Brought into -180..180 degrees.
float Wrap180(float a)
{
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

// Two-colour handle dot.
void DrawDot(TMemoryGraphic& g, TPointSingle c)
{
    g.FillCircle(c, 2.0f, Opaque(SysColor32Highlight), BlendNormal, BlendNormal);
    g.FillCircle(c, 1.0f, Opaque(SysColor32HighlightText), BlendNormal, BlendNormal);
}

void DrawDoubleFrame(TMemoryGraphic& g)
{
    const int32_t w = g.Width(), h = g.Height();
    g.DrawRectangle(BoundsOf(0, 0, w, h), 1, Opaque(SysColor32GrayText), BlendReplace, BlendReplace);
    g.DrawRectangle(BoundsOf(1, 1, w - 2, h - 2), 1, Opaque(SysColor32Window), BlendReplace, BlendReplace);
}

}  // namespace

const SLightDefaults& LightDefaults(int kind) { return kLightDefaults[std::clamp(kind, 0, 2)]; }

// ---- top view ----

CLightPreview::CLightPreview()
{
    FImage.setColor(kGrey);
    FPosImage.setColor(MakeColor32(0, 0, 0, 0));
    FPosImage.SetSize(kPosImageSide, kPosImageSide);
    const SLightDefaults& d = LightDefaults(lkPoint);
    FZ = d.z;
    FHeading = float(d.heading);
    FPitch = float(d.pitch);
    FDiffuse = float(d.spread);
    FSourceColor = d.color;
    FIntensity = d.intensity;
    FRange = d.range;
    DrawPosImage();
}

// Scales the masked area so that its longer side is 160 pixels: 800 x 600 becomes 160 x 120. The
// empty check has to come before the division by the longer side. The marker is not moved here;
// the next SetParams or SetBounds does that.
bool CLightPreview::Attach(CFlt4Core& core)
{
    const sRect& m = core.MaskRect();
    FSrcSize = {m.x1 - m.x0, m.y1 - m.y0};
    if (FSrcSize.x <= 0 || FSrcSize.y <= 0 || !core.FlowImage()) return false;
    const int32_t longer = std::max(FSrcSize.x, FSrcSize.y);
    // The shorter side keeps at least one pixel however long the area is.
    const auto side = [&](int32_t s) {
        return s == longer ? kLightTargetSide : std::max(1, int32_t(float(s) * kLightTargetSide / float(longer) + 0.5f));
    };
    FTargetSize = {side(FSrcSize.x), side(FSrcSize.y)};
    FTargetPos = {(Width() - FTargetSize.x) / 2, (Height() - FTargetSize.y) / 2};
    if (!FSrcTC.Resize(FTargetSize.x, FTargetSize.y)) return false;
    FSrcTC.fillAll(0);
    CScaleImageTMTC scale(&core.FlowImage()->Image(), &FSrcTC);
    const sBox src = RectToBox(m), dst = SizeToBox(FTargetSize);
    if (!scale.scale(&src, &dst)) return false;
    return FWork.SetSize(FTargetSize.x, FTargetSize.y);
}

void CLightPreview::SetBounds(int32_t w, int32_t h)
{
    FImage.SetSize(std::max(4, w), std::max(4, h));
    FTargetPos = {(Width() - FTargetSize.x) / 2, (Height() - FTargetSize.y) / 2};
    UpdatePos();
    DrawImages();
}

void CLightPreview::SetParams(const SFltLight& light, uint32_t ambient, int32_t lightness, bool update)
{
    FKind = TLightKind(std::clamp<int32_t>(light.kind, 0, 2));
    // The record counts from the picture's top left corner, the view from its centre, so 0.5
    // becomes 0. The limit of 1.5 lets the light stand up to one picture size outside an edge.
    FRelativePos = {std::clamp(light.posx - 0.5f, -1.5f, 1.5f), std::clamp(light.posy - 0.5f, -1.5f, 1.5f)};
    FZ = light.posz;
    // In degrees at full precision, rounded once: the dialog takes these values back into its
    // numbers, and from there into the record.
    FHeading = float(-double(light.theta) * 180.0 / std::numbers::pi);
    FPitch = float(double(light.phi) * 180.0 / std::numbers::pi);
    FDiffuse = float(light.wide);
    FSourceColor = light.color;
    FIntensity = light.power;
    FRange = light.range;
    FAmbientColor = ambient;
    FLightness = lightness;
    UpdatePos();
    UpdateAnglePos();
    // Unlike the single setters this does not test for a change: with update set it raises
    // OnChange and redraws even for equal values, without it the values are only stored.
    if (update) {
        Change();
        DrawPosImage();
        DrawImages();
    }
}

void CLightPreview::UpdatePos()
{
    const int32_t cx = Width() / 2, cy = Height() / 2;
    // Rounded to a pixel, then held within one picture size of the centre, although FRelativePos
    // may reach 1.5. In a 208 wide view with a 160 wide picture, 0.25 gives 144, while 1.5 gives
    // 344 and is held at 264.
    FPos.x = std::clamp(int32_t(float(FTargetSize.x) * FRelativePos.x + float(Width()) / 2.0f + 0.5f), cx - FTargetSize.x,
                        cx + FTargetSize.x);
    FPos.y = std::clamp(int32_t(float(FTargetSize.y) * FRelativePos.y + float(Height()) / 2.0f + 0.5f),
                        cy - FTargetSize.y, cy + FTargetSize.y);
}

void CLightPreview::UpdateAnglePos()
{
    // The cosine of 90 - pitch is the sine of the pitch, so the handle sits on the marker's centre
    // at 0 degrees, 12 pixels out at 30 and on the inner ring at 90.
    const float r = 24.0f * std::cos((90.0f - FPitch) * kRad);
    const float h = -FHeading * kRad;
    FAnglePos = {r * std::cos(h), r * std::sin(h)};
    UpdateDiffusePos();
}

// The cone's two ends lie on the outer ring, half the spread to either side of the heading. They
// are offsets from the marker's centre, so moving the light leaves them alone.
void CLightPreview::UpdateDiffusePos()
{
    const float a0 = (-FHeading - FDiffuse / 2.0f) * kRad, a1 = (FDiffuse / 2.0f - FHeading) * kRad;
    FDiffusePos0 = {32.0f * std::cos(a0), 32.0f * std::sin(a0)};
    FDiffusePos1 = {32.0f * std::cos(a1), 32.0f * std::sin(a1)};
}

// A point light has only a place to drag. For the others the distance from the marker decides: up
// to 4 pixels moves the light, up to 28 turns and tilts it, up to 36 changes the spread, and
// beyond that it is moved again.
TLightPreviewPart CLightPreview::HitTest(int32_t x, int32_t y) const
{
    if (FKind == lkPoint) return lppPos;
    const float r = std::hypot(float(x - FPos.x), float(y - FPos.y));
    if (r <= 4.0f) return lppPos;
    if (r <= 28.0f) return lppAngle;
    if (r <= 36.0f) return lppDiffuse;
    return lppPos;
}

void CLightPreview::MouseDown(int32_t x, int32_t y)
{
    FDragPart = HitTest(x, y);
    MouseMove(x, y);
}

void CLightPreview::MouseMove(int32_t x, int32_t y)
{
    const float u = float(x - FPos.x + 1), v = float(FPos.y - y - 1);
    switch (FDragPart) {
        case lppPos: MoveTo(x, y); break;
        case lppAngle: {
            const float heading = std::atan2(v, u) / kRad;
            const float r = std::min(std::sqrt(u * u + v * v), 24.0f);
            // The inverse of UpdateAnglePos: 12 pixels from the centre gives 90 - 60 = 30 degrees.
            // The cap at 24 keeps the argument of acos within 1, so a pointer further out means a
            // pitch of 90.
            SetAngle(90.0f - std::acos(r / 24.0f) / kRad, heading);
            break;
        }
        // The spread is twice the angle between pointer and heading, taken the short way round: a
        // heading of 170 and a pointer at -170 differ by 340, wrapped to -20, which gives 40.
        case lppDiffuse: SetDiffuse(std::fabs(Wrap180(FHeading - std::atan2(v, u) / kRad)) * 2.0f); break;
        default: break;
    }
}

void CLightPreview::MoveTo(int32_t x, int32_t y)
{
    if (x == FPos.x && y == FPos.y) return;
    const int32_t cx = Width() / 2, cy = Height() / 2;
    FPos = {std::clamp(x, cx - FTargetSize.x, cx + FTargetSize.x), std::clamp(y, cy - FTargetSize.y, cy + FTargetSize.y)};
    FRelativePos = {std::clamp((float(x) - float(Width()) / 2.0f) / float(FTargetSize.x), -1.5f, 1.5f),
                    std::clamp((float(y) - float(Height()) / 2.0f) / float(FTargetSize.y), -1.5f, 1.5f)};
    Change();
    DrawPosImage();
    DrawImages();
}

// Both angles change together, so a drag raises OnChange once. The test comes after the clamping,
// so a value written back unchanged ends here without another OnChange.
void CLightPreview::SetAngle(float pitch, float heading)
{
    pitch = std::clamp(pitch, 0.0f, 90.0f);
    if (pitch == FPitch && heading == FHeading) return;
    FPitch = pitch;
    FHeading = heading;
    UpdateAnglePos();
    Change();
    DrawPosImage();
    DrawImages();
}

void CLightPreview::SetDiffuse(float v)
{
    v = std::clamp(v, 3.0f, 180.0f);
    if (v == FDiffuse) return;
    FDiffuse = v;
    UpdateDiffusePos();
    Change();
    DrawPosImage();
    DrawImages();
}

void CLightPreview::SetKind(TLightKind k)
{
    if (k == FKind) return;
    FKind = k;
    Change();
    DrawPosImage();
    DrawImages();
}

void CLightPreview::SetX(float v)
{
    v = std::clamp(v, -1.5f, 1.5f);
    if (v == FRelativePos.x) return;
    FRelativePos.x = v;
    UpdatePos();
    Change();
    // The marker picture does not depend on the place, so it is blended in elsewhere without being
    // redrawn.
    DrawImages();
}

void CLightPreview::SetY(float v)
{
    v = std::clamp(v, -1.5f, 1.5f);
    if (v == FRelativePos.y) return;
    FRelativePos.y = v;
    UpdatePos();
    Change();
    DrawImages();
}

// These values have no handle in this view, so their setters redraw but raise no OnChange. They
// take the value unclamped.
#define KESTROVA_LIGHT_SETTER(Name, Field, Type)  \
    void CLightPreview::Name(Type v)               \
    {                                              \
        if (v == Field) return;                    \
        Field = v;                                 \
        DrawImages();                              \
    }
KESTROVA_LIGHT_SETTER(SetZ, FZ, int32_t)
KESTROVA_LIGHT_SETTER(SetSourceColor, FSourceColor, uint32_t)
KESTROVA_LIGHT_SETTER(SetIntensity, FIntensity, int32_t)
KESTROVA_LIGHT_SETTER(SetRange, FRange, int32_t)
KESTROVA_LIGHT_SETTER(SetAmbientColor, FAmbientColor, uint32_t)
KESTROVA_LIGHT_SETTER(SetLightness, FLightness, int32_t)
#undef KESTROVA_LIGHT_SETTER

void CLightPreview::RenderLight()
{
    // The checkerboard shows through where the source is transparent, and stays alone if no light
    // model is created.
    FWork.FillCheckBoard(BoundsOf(0, 0, FWork.Width(), FWork.Height()), kCheckSize, kCheckColor1, kCheckColor2,
                         BlendReplace, BlendReplace);
    SFltLight l;
    InitFltLight(l);
    l.kind = FKind;
    l.power = FIntensity;
    l.color = FSourceColor;
    l.range = FRange;
    // Taken back from the marker's pixel place, so the light is drawn where the marker stands: 144
    // with the picture starting at 24 gives 120 / 160 = 0.75.
    l.posx = float(FPos.x - FTargetPos.x) / float(FTargetSize.x);
    l.posy = float(FPos.y - FTargetPos.y) / float(FTargetSize.y);
    l.posz = FZ;
    l.theta = -FHeading * kRad;
    l.phi = FPitch * kRad;
    l.wide = int32_t(FDiffuse + 0.5f);
    const std::unique_ptr<TLight4> model = CreateLightModel(l, FSrcTC.Width(), FSrcTC.Height());
    if (!model) return;
    const TColor32 amb = C32(FAmbientColor);
    // Each channel ends as source + light + ambient share - 255. With ambient 200 and lightness 50
    // the offset is 100 - 255 = -155, so a source of 180 under a light of 120 shows 145, and
    // without light 25.
    const int32_t ab = int32_t(amb.b) * FLightness / 100 - 255, ag = int32_t(amb.g) * FLightness / 100 - 255,
                  ar = int32_t(amb.r) * FLightness / 100 - 255;
    for (int32_t y = 0; y < FSrcTC.Height() && y < FWork.Height(); ++y) {
        const sBGRA* s = FSrcTC.pixelAt(0, y);
        TColor32* d = FWork.GetScanLine(y);
        for (int32_t x = 0; x < FSrcTC.Width() && x < FWork.Width(); ++x) {
            int32_t lr, lg, lb;
            model->CalcPixel(lr, lg, lb, x, y);
            const uint8_t nb = uint8_t(std::clamp(s[x].B + lb + ab, 0, 255));
            const uint8_t ng = uint8_t(std::clamp(s[x].G + lg + ag, 0, 255));
            const uint8_t nr = uint8_t(std::clamp(s[x].R + lr + ar, 0, 255));
            const float a = float(s[x].A) / 255.0f;
            d[x].b = BlendNormal(d[x].b, nb, a);
            d[x].g = BlendNormal(d[x].g, ng, a);
            d[x].r = BlendNormal(d[x].r, nr, a);
        }
    }
}

void CLightPreview::DrawImages()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    if (FWork.GetPrepared() && FSrcTC.isEnable()) {
        RenderLight();
        FImage.BlendImage(FTargetPos.x, FTargetPos.y, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace,
                          BlendReplace);
    }
    FImage.BlendImage(FPos.x - kPosImageCentre, FPos.y - kPosImageCentre, kPosImageSide, kPosImageSide, FPosImage, 0, 0,
                      BlendNormal, BlendKeep);
    DrawDoubleFrame(FImage);
    if (OnDraw) OnDraw();
}

void CLightPreview::DrawPosImage()
{
    FPosImage.Clear();
    const TColor32 hi = Opaque(SysColor32Highlight);
    // A 65 pixel circle from 2 is centred on 34 with radius 32, where the spread handles lie; the
    // 49 pixel one from 10 has radius 24, the full reach of the angle handle. These must change
    // together with the handle radii and the bands in HitTest.
    FPosImage.DrawCircle({2, 2}, 65, 1, hi, BlendNormal, BlendNormal);
    if (FKind != lkPoint) {
        const float c = float(kPosImageCentre);
        FPosImage.DrawCircle({10, 10}, 49, 1, hi, BlendNormal, BlendNormal);
        for (TPointSingle d : {FDiffusePos0, FDiffusePos1}) {
            FPosImage.DrawLine({c, c}, {d.x + c, d.y + c}, hi, BlendNormal, BlendNormal);
            DrawDot(FPosImage, {d.x + c, d.y + c});
        }
        DrawDot(FPosImage, {FAnglePos.x + c, FAnglePos.y + c});
    }
    FPosImage.FillCircle({32, 32}, 5, hi, BlendNormal, BlendNormal);
    FPosImage.FillCircle({33, 33}, 3, Opaque(SysColor32HighlightText), BlendNormal, BlendNormal);
}

// ---- side view ----

CLightControl::CLightControl()
{
    FImage.setColor(kGrey);
    FWork.setColor(kGrey);
}

// The lit ground is 4 pixels smaller than the view, 2 on each side for the frame. The margin of 38
// above and below keeps the outer ring of radius 32 inside at both ends of the travel; a height of
// 208 leaves 132 for it.
void CLightControl::SetBounds(int32_t w, int32_t h)
{
    FImage.SetSize(std::max(4, w), std::max(4, h));
    FWork.SetSize(std::max(1, w - 4), std::max(1, h - 4));
    FInnerTop = 38;
    FInnerHeight = std::max(1, FImage.Height() - 76);
    UpdateDistancePos();
    DrawPreview();
    ComposeImage();
}

void CLightControl::SetKind(TLightKind k)
{
    FKind = k;
    ComposeImage();
}

void CLightControl::UpdateDistancePos()
{
    // Distance 1 is at the top and 0 at the base line: with a travel of 132, 0.5 gives 66 + 38 =
    // 104. The other handles hang on this point, so they are recomputed in turn.
    FDistancePos = {float(FImage.Width() / 2), float(int32_t((1.0f - FDistance) * float(FInnerHeight) + float(FInnerTop)))};
    UpdatePitchPos();
}

void CLightControl::UpdatePitchPos()
{
    const float p = FPitch * kRad;
    FPitchPos = {FDistancePos.x + 24.5f * std::sin(p), FDistancePos.y + 24.5f * std::cos(p)};
    UpdateDiffusePos();
}

void CLightControl::UpdateDiffusePos()
{
    const float q0 = (FPitch - FDiffuse / 2.0f) * kRad, q1 = (FPitch + FDiffuse / 2.0f) * kRad;
    FDiffusePos0 = {FDistancePos.x + 32.5f * std::sin(q0), FDistancePos.y + 32.5f * std::cos(q0)};
    FDiffusePos1 = {FDistancePos.x + 32.5f * std::sin(q1), FDistancePos.y + 32.5f * std::cos(q1)};
}

// The single value setters lead here. A point light's pitch and spread are forced to 0 before
// comparing, so once they are 0 an attempt to change them ends at the test below.
void CLightControl::SetParams(float distance, float intensity, float range, float pitch, float diffuse)
{
    if (FKind == lkPoint) pitch = diffuse = 0;
    const bool dd = distance != FDistance, di = intensity != FIntensity, dr = range != FRange, dp = pitch != FPitch,
               df = diffuse != FDiffuse;
    if (!dd && !di && !dr && !dp && !df) return;
    FDistance = distance, FIntensity = intensity, FRange = range, FPitch = pitch, FDiffuse = diffuse;
    if (dd) UpdateDistancePos();
    else if (dp) UpdatePitchPos();
    else if (df) UpdateDiffusePos();
    // The fields are already stored, so a handler that sends the same values back ends at the test
    // above instead of looping.
    if (OnChange) OnChange();
    DrawPreview();
    ComposeImage();
}

// Only bands of 4 pixels around the rings at 24 and 32 change the cone; the rest, including the
// gap between 4 and 20, drags the height. At exactly 28 the pitch wins because it is tested first.
TLightControlPart CLightControl::HitTest(int32_t x, int32_t y) const
{
    if (FKind == lkPoint) return lcpDistance;
    const float r = std::hypot(float(x) - FDistancePos.x, float(y) - FDistancePos.y);
    if (r <= 4.0f) return lcpDistance;
    if (std::fabs(r - 24.0f) <= 4.0f) return lcpPitch;
    if (std::fabs(r - 32.0f) <= 4.0f) return lcpDiffuse;
    return lcpDistance;
}

float CLightControl::AngleAt(int32_t x, int32_t y) const
{
    float m = std::atan2(FDistancePos.y - float(y), float(x) - FDistancePos.x) / kRad + 90.0f;
    if (m < -180.0f) m += 360.0f;
    return m;
}

void CLightControl::MouseDown(int32_t x, int32_t y)
{
    FDragPart = HitTest(x, y);
    MouseMove(x, y);
}

void CLightControl::MouseMove(int32_t x, int32_t y)
{
    switch (FDragPart) {
        case lcpDistance:
            SetDistance(std::clamp(float(FInnerHeight + FInnerTop - y) / float(FInnerHeight), 0.0f, 1.0f));
            break;
        case lcpPitch: SetPitch(std::clamp(AngleAt(x, y), 0.0f, 90.0f)); break;
        case lcpDiffuse: {
            // Adding 360 and folding once keeps the difference between -180 and 180: pitch 30 and
            // a pointer at 50 give 340, then -20, and so a spread of 40.
            float c = FPitch - AngleAt(x, y) + 360.0f;
            if (c >= 180.0f) c -= 360.0f;
            SetDiffuse(std::clamp(std::fabs(c) * 2.0f, 3.0f, 180.0f));
            break;
        }
        default: break;
    }
}

void CLightControl::DrawPreview()
{
    if (!FWork.GetPrepared()) return;
    FWork.Clear();
    const int32_t s = std::max(1, FInnerHeight / 3);
    SFltLight l;
    InitFltLight(l);
    l.kind = FKind;
    l.power = int32_t(FIntensity * 100.0f + 0.5f);
    l.color = 0xFFFFFFFFu;
    l.range = int32_t(FRange * 100.0f + 0.5f);
    l.posx = (FDistancePos.x - 2.0f) / float(s);
    l.posy = (FDistancePos.y - 2.0f) / float(s);
    l.posz = 0;
    // A phi of 90 degrees lays the beam flat in the picture, where theta turns it: pitch 0 gives
    // theta 90, straight down, and pitch 90 gives 0, to the right.
    l.theta = (90.0f - FPitch) * kRad;
    l.phi = kPi / 2.0f;
    l.wide = int32_t(FDiffuse + 0.5f);
    const std::unique_ptr<TLight4> model = CreateLightModel(l, s, s);
    if (!model) return;
    for (int32_t y = 0; y < FWork.Height(); ++y) {
        TColor32* d = FWork.GetScanLine(y);
        for (int32_t x = 0; x < FWork.Width(); ++x) {
            int32_t lr, lg, lb;
            model->CalcPixel(lr, lg, lb, x, y);
            // Half the light is added to the grey, so 128 with a light of 100 becomes 178.
            d[x].b = uint8_t(std::clamp(d[x].b + lb / 2, 0, 255));
            d[x].g = uint8_t(std::clamp(d[x].g + lg / 2, 0, 255));
            d[x].r = uint8_t(std::clamp(d[x].r + lr / 2, 0, 255));
        }
    }
}

// Joins the ground and the handles without computing the light again, so after a changed value
// DrawPreview has to run first.
void CLightControl::ComposeImage()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    FImage.BlendImage(2, 2, FWork.Width(), FWork.Height(), FWork, 0, 0, BlendReplace, BlendReplace);
    const int32_t w = FImage.Width(), base = FInnerTop + FInnerHeight;
    FImage.FillRectangle(BoundsOf(10, base, w - 20, 1), kBlack, BlendReplace, BlendReplace);
    FImage.FillRectangle(BoundsOf(w / 2, FInnerTop, 1, FInnerHeight), kBlack, BlendReplace, BlendReplace);
    DrawDoubleFrame(FImage);
    const TColor32 hi = Opaque(SysColor32Highlight);
    const sPos at{int32_t(FDistancePos.x), int32_t(FDistancePos.y)};
    FImage.DrawCircle({at.x - 32, at.y - 32}, 65, 1, hi, BlendNormal, BlendNormal);
    if (FKind != lkPoint) {
        FImage.DrawCircle({at.x - 24, at.y - 24}, 49, 1, hi, BlendNormal, BlendNormal);
        FImage.DrawLine(FDistancePos, FDiffusePos0, hi, BlendNormal, BlendNormal);
        FImage.DrawLine(FDistancePos, FDiffusePos1, hi, BlendNormal, BlendNormal);
        for (TPointSingle p : {FPitchPos, FDiffusePos0, FDiffusePos1}) DrawDot(FImage, p);
    }
    FImage.FillCircle({at.x - 2, at.y - 2}, 5, hi, BlendNormal, BlendNormal);
    FImage.FillCircle({at.x - 1, at.y - 1}, 3, Opaque(SysColor32HighlightText), BlendNormal, BlendNormal);
    if (OnDraw) OnDraw();
}
