/*
 * Keeps pixel counts, lengths, units and resolution of a picture in step while any of them is
 * edited. The size itself is FWidth and FHeight, each with the unit it was last set in; the number
 * fields are views of it. Every edit ends in paramChange, which renews the ranges, takes the new
 * size from the field that changed, refreshes its counterpart and, under the constraint, derives
 * the other side. FInitW and FInitH, set by open, stay the basis for percentages and proportions.
 */
#include "shell/resolution_model.h"

#include "shell/image_size_model.h"

TResolutionModel::TResolutionModel()
{
    m_pixelW.SetValues(nullptr, kMinPixelSize, kMinPixelSize, kMaxPixelSize);
    m_pixelH.SetValues(nullptr, kMinPixelSize, kMinPixelSize, kMaxPixelSize);
    m_resolution.SetValues(nullptr, kMinResolution, kMinResolution, kMaxResolution);
    // The callbacks are attached after the first ranges are set, so that setup does not run
    // paramChange. They hold this object's address, so it must not move while they are in use.
    for (const Field f : {Field::pixelW, Field::pixelH, Field::width, Field::height, Field::resolution})
        number(f)->setOnChange([this, f] { paramChange(f); });
}

// The unit fields hold no number and give null, which setNumber relies on to ignore them.
TNumMngr* TResolutionModel::number(Field f)
{
    switch (f) {
        case Field::pixelW: return &m_pixelW;
        case Field::pixelH: return &m_pixelH;
        case Field::width: return &m_width;
        case Field::height: return &m_height;
        case Field::resolution: return &m_resolution;
        default: return nullptr;
    }
}

void TResolutionModel::open(int32_t w, int32_t h, int32_t dpi)
{
    // At least 1, because percentages and proportions divide by these.
    FInitW = std::max(w, 1);
    FInitH = std::max(h, 1);
    FWidth = float(FInitW);
    FHeight = float(FInitH);
    FWidthUnit = FHeightUnit = utpixel;
    // A picture that states no resolution is shown at 72.
    setNumber(Field::resolution, dpi > 0 ? dpi : kMinResolution);
    // The pixel counts come after the resolution, whose pass can take the size from length fields
    // still holding earlier values; these calls then put w and h in place.
    setNumber(Field::pixelW, w);
    setNumber(Field::pixelH, h);
}

void TResolutionModel::setNumber(Field f, double v)
{
    if (TNumMngr* n = number(f)) SetFieldNumber(*n, v, [&] { paramChange(f); });
}

void TResolutionModel::setUnitItem(bool height, int32_t item)
{
    (height ? m_itemH : m_itemW) = std::clamp(item, 0, 3);
    paramChange(height ? Field::unitH : Field::unitW);
}

float TResolutionModel::pixels(bool height, float r) const
{
    return ConvertUnitValue(height ? FHeightUnit : FWidthUnit, utpixel, height ? FHeight : FWidth, r);
}

// Percentages are relative to the picture as opened: 400 pixels of an original 800 give 50. Other
// units convert straight from the stored unit without a detour through pixels.
double TResolutionModel::inUnit(bool height, TUnitType u, float r) const
{
    if (u == utpercent) return pixels(height, r) * 100.0 / (height ? FInitH : FInitW);
    return ConvertUnitValue(height ? FHeightUnit : FWidthUnit, u, height ? FHeight : FWidth, r);
}

// Computed from the stored size, not read back from the pixel field.
int32_t TResolutionModel::resultWidth() const { return RoundField(pixels(false, float(m_resolution.Value()))); }

int32_t TResolutionModel::resultHeight() const { return RoundField(pixels(true, float(m_resolution.Value()))); }

void TResolutionModel::paramChange(Field sender)
{
    // Setting a field below can report a change of its own; the flag drops such nested calls, so
    // only the user's edit decides which value leads.
    if (FParamChanging) return;
    FParamChanging = true;
    const float r = float(RoundField(m_resolution.Value()));
    const TUnitType wu = SizeUnitOfItem(m_itemW), hu = SizeUnitOfItem(m_itemH);
    const double fw = FInitW, fh = FInitH;

    float minW, maxW, minH, maxH;
    // A limit of N pixels on a picture 800 wide is N / 8 percent.
    if (wu == utpercent) {
        minW = float(kMinPixelSize * 100.0 / fw);
        maxW = float(kMaxPixelSize * 100.0 / fw);
    } else {
        GetPixelRangeInUnit(minW, maxW, wu, r);
    }
    if (hu == utpercent) {
        minH = float(kMinPixelSize * 100.0 / fh);
        maxH = float(kMaxPixelSize * 100.0 / fh);
    } else {
        GetPixelRangeInUnit(minH, maxH, hu, r);
    }
    // Each side's range is narrowed so that the other side, following in proportion, stays within
    // its own. For a picture twice as wide as tall, the smallest pixel width is doubled and the
    // largest pixel height halved, while the other two limits stay.
    if (m_constraint) {
        m_width.SetValues(nullptr, m_width.Value(), std::max<double>(minW, minW * fw / fh), std::min<double>(maxW, maxW * fw / fh));
        m_height.SetValues(nullptr, m_height.Value(), std::max<double>(minH, minH * fh / fw), std::min<double>(maxH, maxH * fh / fw));
        const double pw0 = kMinPixelSize * fw / fh, pw1 = kMaxPixelSize * fw / fh;
        const double ph0 = kMinPixelSize * fh / fw, ph1 = kMaxPixelSize * fh / fw;
        m_pixelW.SetValues(nullptr, m_pixelW.Value(), pw0 > kMinPixelSize ? pw0 : kMinPixelSize, pw1 < kMaxPixelSize ? pw1 : kMaxPixelSize);
        m_pixelH.SetValues(nullptr, m_pixelH.Value(), ph0 > kMinPixelSize ? ph0 : kMinPixelSize, ph1 < kMaxPixelSize ? ph1 : kMaxPixelSize);
    } else {
        m_pixelW.SetValues(nullptr, m_pixelW.Value(), kMinPixelSize, kMaxPixelSize);
        m_pixelH.SetValues(nullptr, m_pixelH.Value(), kMinPixelSize, kMaxPixelSize);
        m_width.SetValues(nullptr, m_width.Value(), minW, maxW);
        m_height.SetValues(nullptr, m_height.Value(), minH, maxH);
    }

    switch (sender) {
        case Field::unitW: m_width.SetNumber(nullptr, inUnit(false, wu, r)); break;
        case Field::unitH: m_height.SetNumber(nullptr, inUnit(true, hu, r)); break;
        case Field::pixelW:
            // The stored size changes to pixels here, so the typed count is kept exactly and the
            // length is derived from it.
            FWidth = float(m_pixelW.Value());
            FWidthUnit = utpixel;
            m_width.SetNumber(nullptr, inUnit(false, wu, r));
            break;
        case Field::pixelH:
            FHeight = float(m_pixelH.Value());
            FHeightUnit = utpixel;
            m_height.SetNumber(nullptr, inUnit(true, hu, r));
            break;
        case Field::width:
            if (wu == utpercent) {
                // A percentage is not kept as a stored unit; it becomes pixels at once, 50 % of
                // 800 being 400.
                FWidth = float(m_width.Value() * fw / 100.0);
                FWidthUnit = utpixel;
            } else {
                FWidth = float(m_width.Value());
                FWidthUnit = wu;
            }
            m_pixelW.SetNumber(nullptr, pixels(false, r));
            break;
        case Field::height:
            if (hu == utpercent) {
                FHeight = float(m_height.Value() * fh / 100.0);
                FHeightUnit = utpixel;
            } else {
                FHeight = float(m_height.Value());
                FHeightUnit = hu;
            }
            m_pixelH.SetNumber(nullptr, pixels(true, r));
            break;
        case Field::resolution:
            // The physical size stays; the pixel counts follow the resolution.
            if (wu != utpercent) {
                // The length on show is taken as the size to keep: 1200 pixels shown as 4 inches
                // at 300 become 600 pixels at 150. A side in percent is skipped.
                FWidth = float(m_width.Value());
                FWidthUnit = wu;
                m_pixelW.SetNumber(nullptr, pixels(false, r));
            }
            if (hu != utpercent) {
                FHeight = float(m_height.Value());
                FHeightUnit = hu;
                m_pixelH.SetNumber(nullptr, pixels(true, r));
            }
            break;
    }

    if (m_constraint) {
        // After a resolution change a side in percent has not been updated above, so it follows
        // the other side. If both are in percent the width leads, as it is tested first. A change
        // of unit leaves the size alone and matches neither case.
        const bool byWidth = sender == Field::pixelW || sender == Field::width ||
                             (sender == Field::resolution && hu == utpercent);
        const bool byHeight = sender == Field::pixelH || sender == Field::height ||
                              (sender == Field::resolution && wu == utpercent);
        if (byWidth) {
            // The proportion comes from the opened picture, not the current numbers, so repeated
            // edits do not add up rounding errors. For 800 x 600, a width of 4 inches gives a
            // height of 3 inches.
            FHeight = float(fh * FWidth / fw);
            FHeightUnit = FWidthUnit;
            m_pixelH.SetNumber(nullptr, pixels(true, r));
            m_height.SetNumber(nullptr, hu == utpercent ? m_pixelH.Value() * 100.0 / fh : inUnit(true, hu, r));
        } else if (byHeight) {
            FWidth = float(fw * FHeight / fh);
            FWidthUnit = FHeightUnit;
            m_pixelW.SetNumber(nullptr, pixels(false, r));
            m_width.SetNumber(nullptr, wu == utpercent ? m_pixelW.Value() * 100.0 / fw : inUnit(false, wu, r));
        }
    }
    // Any way out after the flag is set must pass here, or later edits would be ignored.
    FParamChanging = false;
}
