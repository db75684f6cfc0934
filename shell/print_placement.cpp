/*
 * Works out where copies of a picture land on a printer's sheet and how large one copy is. Size
 * and offset are held in printer dots, the offset measured from the corner of the physical sheet;
 * other units and percentages are converted on the way in and out. prepare must succeed before the
 * edits can move or size anything. After it, each edit updates the size first and then centres
 * again if needed, because centring depends on the size. The preview methods scale the same dots
 * down to pixels, and drag scales back.
 */
#include "shell/print_placement.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions reach 25 metres either way; a copy is 10 mm to a metre on its shorter or longer side.
constexpr float kPositionLimitMm = 25000;
constexpr float kMinSideMm = 10, kMaxSideMm = 1000;
// A press this close to a corner of the placed picture picks the corner.
constexpr int32_t kCornerReach = 5;

// A dot counts as utpixel because the conversions here are given the printer's resolution, not the
// picture's.
TUnitType LengthUnit(TPrintUnit u)
{
    switch (u) {
        case puInch: return utinch;
        case puCm: return utcm;
        case puMm: return utmm;
        default: return utpixel;
    }
}

// Halves go up on both sides of zero, 2.5 to 3 and -2.5 to -2, so an offset crossing zero moves in
// even steps.
int32_t RoundHalfUp(double v) { return int32_t(std::floor(v + 0.5)); }

}  // namespace

float TPrintPlacement::dpi(bool vertical) const
{
    const int32_t d = vertical ? m_printer.DPI.y : m_printer.DPI.x;
    return d > 0 ? float(d) : float(kMinResolution);
}

// The checks come before any assignment, so a refused call leaves an earlier placement as it was.
// They also keep the later divisions by picture, sheet and resolution away from zero.
bool TPrintPlacement::prepare(const TPrintValue& value, sSize imageSize, int32_t imagePpi, const TPrinterInfo& printer)
{
    if (imageSize.x < 1 || imageSize.y < 1 || imagePpi < 1 || printer.Physical.x < 1 || printer.Physical.y < 1 ||
        printer.DPI.x < 1 || printer.DPI.y < 1)
        return false;
    m_image = imageSize;
    m_ppi = imagePpi;
    m_printer = printer;
    m_repeatX = std::clamp(value.RepeatX, 1, kMaxRepeat);
    m_repeatY = std::clamp(value.RepeatY, 1, kMaxRepeat);
    m_center = value.Center;
    m_auto = value.Auto;
    m_prepared = true;
    if (m_auto) {
        fit();
    } else {
        const float scale = std::isfinite(value.Scale) && value.Scale > 0 ? value.Scale : 1.0f;
        // A picture 3000 pixels wide at 300 ppi on a 600 dpi printer gets 3000 * 600 / 300 = 6000
        // dots at scale 1, which is 10 inches.
        m_size = {float(double(imageSize.x) * printer.DPI.x * scale / imagePpi),
                  float(double(imageSize.y) * printer.DPI.y * scale / imagePpi)};
        limitSize();
        if (m_center) {
            centre();
        } else {
            m_offset = {ConvertUnitValue(utmm, utpixel, value.Left, dpi(false)),
                        ConvertUnitValue(utmm, utpixel, value.Top, dpi(true))};
        }
    }
    return true;
}

// Fitting implies centring, so Center is stored as true with Auto whatever m_center holds. Scale
// is a fraction, 1 for 100 %, taken from the width.
void TPrintPlacement::store(TPrintValue& value) const
{
    value.RepeatX = m_repeatX;
    value.RepeatY = m_repeatY;
    value.Auto = m_auto;
    value.Center = m_auto || m_center;
    value.Left = ConvertUnitValue(utpixel, utmm, m_offset.x, dpi(false));
    value.Top = ConvertUnitValue(utpixel, utmm, m_offset.y, dpi(true));
    value.Scale = scale(false) / 100.0f;
}

// Divides the printable area among the copies, then shrinks the side with room to spare. With 4800
// x 6600 dots, two copies across and a 400 x 300 picture, a cell is 2400 x 6600; kx is 6 and ky
// 22, so the copy becomes 2400 x 1800.
void TPrintPlacement::fit()
{
    const sRect& p = m_printer.Printable;
    double w = double(p.x1 - p.x0) / m_repeatX, h = double(p.y1 - p.y0) / m_repeatY;
    const double kx = w / m_image.x, ky = h / m_image.y;
    if (kx > ky) w = ky * m_image.x;
    else if (ky > kx) h = kx * m_image.y;
    m_size = {float(w), float(h)};
    centre();
}

// Testing the width is enough, because sizeRange lowers its limit for a tall picture: one twice as
// tall as wide may be 500 mm wide. The negated comparison also leaves a NaN width alone.
void TPrintPlacement::limitSize()
{
    float lo, hi;
    sizeRange(puDot, false, lo, hi);
    if (!(m_size.x > hi)) return;
    m_size = {hi, float(double(m_image.y) * hi / m_image.x)};
}

// Centres the whole block of copies on the physical sheet; a block wider than the sheet gets a
// negative offset.
void TPrintPlacement::centre()
{
    m_offset = {float((m_printer.Physical.x - double(m_repeatX) * m_size.x) / 2),
                float((m_printer.Physical.y - double(m_repeatY) * m_size.y) / 2)};
}

void TPrintPlacement::setAuto(bool on)
{
    m_auto = on;
    if (!m_prepared) return;
    if (on) {
        // Centring stays on when fitting is later switched off, until setCenter clears it.
        m_center = true;
        fit();
    }
}

void TPrintPlacement::setCenter(bool on)
{
    m_center = on;
    if (m_prepared && on) centre();
}

// Fitted copies are resized to share the area, centred ones only move, and otherwise the block
// grows right and down from its fixed corner.
void TPrintPlacement::setRepeat(int32_t x, int32_t y)
{
    m_repeatX = std::clamp(x, 1, kMaxRepeat);
    m_repeatY = std::clamp(y, 1, kMaxRepeat);
    if (!m_prepared) return;
    if (m_auto) fit();
    else if (m_center) centre();
}

void TPrintPlacement::setLeft(float v, TPrintUnit u)
{
    if (m_prepared && !centred()) m_offset.x = fromUnit(v, u, false);
}

void TPrintPlacement::setTop(float v, TPrintUnit u)
{
    if (m_prepared && !centred()) m_offset.y = fromUnit(v, u, true);
}

// The height follows from the picture's aspect. The value is taken as given; sizeRange supplies
// its limits.
void TPrintPlacement::setWidth(float v, TPrintUnit u)
{
    if (!m_prepared || m_auto) return;
    m_size.x = fromUnit(v, u, false);
    m_size.y = float(double(m_image.y) * m_size.x / m_image.x);
    if (m_center) centre();
}

void TPrintPlacement::setHeight(float v, TPrintUnit u)
{
    if (!m_prepared || m_auto) return;
    m_size.y = fromUnit(v, u, true);
    m_size.x = float(double(m_image.x) * m_size.y / m_image.y);
    if (m_center) centre();
}

// At 50 % physical scale, 3000 pixels at 300 ppi become 3000 dots on a 600 dpi printer, or 5
// inches; at 50 % logical scale they become 1500 dots.
void TPrintPlacement::setScale(float percent, bool logical)
{
    if (!m_prepared || m_auto) return;
    if (logical) {
        m_size = {float(double(percent) * m_image.x / 100), float(double(percent) * m_image.y / 100)};
    } else {
        m_size = {float(double(percent) * m_image.x * dpi(false) / (double(m_ppi) * 100)),
                  float(double(percent) * m_image.y * dpi(true) / (double(m_ppi) * 100))};
    }
    limitSize();
    if (m_center) centre();
}

float TPrintPlacement::toUnit(float dots, TPrintUnit u, bool vertical) const
{
    return ConvertUnitValue(utpixel, LengthUnit(u), dots, dpi(vertical));
}

float TPrintPlacement::fromUnit(float v, TPrintUnit u, bool vertical) const
{
    return ConvertUnitValue(LengthUnit(u), utpixel, v, dpi(vertical));
}

float TPrintPlacement::scale(bool logical) const
{
    if (m_image.x < 1) return 100;
    const double perPixel = double(m_size.x) / m_image.x;
    return float(100 * (logical ? perPixel : perPixel * m_ppi / dpi(false)));
}

void TPrintPlacement::positionRange(TPrintUnit u, bool vertical, float& lo, float& hi) const
{
    const float limit = ConvertUnitValue(utmm, utpixel, kPositionLimitMm, dpi(vertical));
    lo = toUnit(-limit, u, vertical);
    hi = toUnit(limit, u, vertical);
}

void TPrintPlacement::sizeRange(TPrintUnit u, bool vertical, float& lo, float& hi) const
{
    // The shorter side is at least 10 mm, the longer at most a metre.
    double aspect = m_image.y > 0 ? double(m_image.x) / m_image.y : 1.0;
    // From here aspect is the asked side over the other. For a 300 x 200 picture the width may run
    // from 15 to 1000 mm and the height from 10 to about 667 mm.
    if (vertical) aspect = 1.0 / aspect;
    const double loMm = aspect >= 1 ? kMinSideMm * aspect : kMinSideMm;
    const double hiMm = aspect >= 1 ? kMaxSideMm : kMaxSideMm * aspect;
    lo = toUnit(ConvertUnitValue(utmm, utpixel, float(loMm), dpi(vertical)), u, vertical);
    hi = toUnit(ConvertUnitValue(utmm, utpixel, float(hiMm), dpi(vertical)), u, vertical);
}

void TPrintPlacement::scaleRange(bool logical, float& lo, float& hi) const
{
    const int32_t shorter = std::max(1, std::min(m_image.x, m_image.y));
    const int32_t longer = std::max(1, std::max(m_image.x, m_image.y));
    // Millimetres per pixel times 100, turned into dots, is the logical percentage. For 1000 x 500
    // pixels at 254 dpi, lo is 2 mm or 20 %, which makes the shorter side 100 dots, exactly 10 mm.
    lo = ConvertUnitValue(utmm, utpixel, 1000.0f / shorter, dpi(false));
    hi = ConvertUnitValue(utmm, utpixel, 100000.0f / longer, dpi(false));
    if (!logical) {
        lo = float(double(lo) * m_ppi / dpi(false));
        hi = float(double(hi) * m_ppi / dpi(false));
    }
}

// A sheet of 4960 x 7016 dots is scaled by 240 / 7016 to 170 x 240 pixels and placed at (39, 4).
sRect TPrintPlacement::sheetRect() const
{
    const int32_t pw = m_printer.Physical.x, ph = m_printer.Physical.y;
    if (pw < 1 || ph < 1) return {0, 0, 0, 0};
    const double room = kPrintPreviewSize - kPrintPreviewMargin;
    const double k = room / std::max(pw, ph);
    const int32_t w = std::max(1, RoundHalfUp(pw * k)), h = std::max(1, RoundHalfUp(ph * k));
    const int32_t x = (kPrintPreviewSize - w) / 2, y = (kPrintPreviewSize - h) / 2;
    return {x, y, x + w, y + h};
}

sRect TPrintPlacement::workRect() const
{
    const sRect s = sheetRect();
    if (s.x1 <= s.x0 || !m_prepared) return {0, 0, 0, 0};
    // The factors come from the rounded sheet rectangle, so the picture lines up with the sheet as
    // drawn.
    const double kx = double(s.x1 - s.x0) / m_printer.Physical.x, ky = double(s.y1 - s.y0) / m_printer.Physical.y;
    const int32_t x = s.x0 + RoundHalfUp(m_offset.x * kx), y = s.y0 + RoundHalfUp(m_offset.y * ky);
    const int32_t w = std::max(1, RoundHalfUp(double(m_size.x) * kx * m_repeatX));
    const int32_t h = std::max(1, RoundHalfUp(double(m_size.y) * ky * m_repeatY));
    return {x, y, x + w, y + h};
}

// Corners are tested first and win over the inside, even when the picture is centred; the inside
// counts only while it can be dragged.
TPrintPreviewPart TPrintPlacement::hitTest(sPos p) const
{
    const sRect r = workRect();
    auto near = [](sPos a, int32_t x, int32_t y) {
        return std::abs(a.x - x) <= kCornerReach && std::abs(a.y - y) <= kCornerReach;
    };
    if (near(p, r.x0, r.y0)) return pppLeftTop;
    if (near(p, r.x1, r.y0)) return pppRightTop;
    if (near(p, r.x0, r.y1)) return pppLeftBottom;
    if (near(p, r.x1, r.y1)) return pppRightBottom;
    if (!centred() && p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1) return pppInner;
    return pppNone;
}

void TPrintPlacement::drag(int32_t dx, int32_t dy)
{
    const sRect s = sheetRect();
    if (!m_prepared || centred() || s.x1 <= s.x0 || s.y1 <= s.y0) return;
    // Fractions of a dot are kept, so a drag made of many small steps does not drift.
    m_offset.x += float(double(dx) * m_printer.Physical.x / (s.x1 - s.x0));
    m_offset.y += float(double(dy) * m_printer.Physical.y / (s.y1 - s.y0));
}
