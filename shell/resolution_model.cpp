#include "shell/resolution_model.h"

#include "shell/image_size_model.h"

void TResolutionModel::open(int32_t w, int32_t h, int32_t dpi)
{
    FInitW = std::max(w, 1);
    FInitH = std::max(h, 1);
    FWidth = float(FInitW);
    FHeight = float(FInitH);
    FWidthUnit = FHeightUnit = utpixel;
    setNumber(Field::resolution, EffectiveDpi(float(dpi)));
    setNumber(Field::pixelW, w);
    setNumber(Field::pixelH, h);
}

void TResolutionModel::setNumber(Field f, double v)
{
    switch (f) {
        case Field::pixelW: m_pixelW.set(v); break;
        case Field::pixelH: m_pixelH.set(v); break;
        case Field::width: m_width.set(v); break;
        case Field::height: m_height.set(v); break;
        case Field::resolution: m_resolution.set(v); break;
        default: return;
    }
    paramChange(f);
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

double TResolutionModel::inUnit(bool height, TUnitType u, float r) const
{
    if (u == utpercent) return pixels(height, r) * 100.0 / (height ? FInitH : FInitW);
    return ConvertUnitValue(height ? FHeightUnit : FWidthUnit, u, height ? FHeight : FWidth, r);
}

int32_t TResolutionModel::resultWidth() const { return RoundField(pixels(false, float(m_resolution.value))); }

int32_t TResolutionModel::resultHeight() const { return RoundField(pixels(true, float(m_resolution.value))); }

void TResolutionModel::paramChange(Field sender)
{
    if (FParamChanging) return;
    FParamChanging = true;
    const float r = float(RoundField(m_resolution.value));
    const TUnitType wu = SizeUnitOfItem(m_itemW), hu = SizeUnitOfItem(m_itemH);
    const double fw = FInitW, fh = FInitH;

    float minW, maxW, minH, maxH;
    if (wu == utpercent) {
        minW = float(kMinPixels * 100.0 / fw);
        maxW = float(kMaxPixels * 100.0 / fw);
    } else {
        GetPixelRangeInUnit(minW, maxW, wu, r);
    }
    if (hu == utpercent) {
        minH = float(kMinPixels * 100.0 / fh);
        maxH = float(kMaxPixels * 100.0 / fh);
    } else {
        GetPixelRangeInUnit(minH, maxH, hu, r);
    }
    if (m_constraint) {
        m_width.setRange(std::max<double>(minW, minW * fw / fh), std::min<double>(maxW, maxW * fw / fh));
        m_height.setRange(std::max<double>(minH, minH * fh / fw), std::min<double>(maxH, maxH * fh / fw));
        const double pw0 = kMinPixels * fw / fh, pw1 = kMaxPixels * fw / fh;
        const double ph0 = kMinPixels * fh / fw, ph1 = kMaxPixels * fh / fw;
        m_pixelW.setRange(pw0 > kMinPixels ? pw0 : kMinPixels, pw1 < kMaxPixels ? pw1 : kMaxPixels);
        m_pixelH.setRange(ph0 > kMinPixels ? ph0 : kMinPixels, ph1 < kMaxPixels ? ph1 : kMaxPixels);
    } else {
        m_pixelW.setRange(kMinPixels, kMaxPixels);
        m_pixelH.setRange(kMinPixels, kMaxPixels);
        m_width.setRange(minW, maxW);
        m_height.setRange(minH, maxH);
    }

    switch (sender) {
        case Field::unitW: m_width.set(inUnit(false, wu, r)); break;
        case Field::unitH: m_height.set(inUnit(true, hu, r)); break;
        case Field::pixelW:
            FWidth = float(m_pixelW.value);
            FWidthUnit = utpixel;
            m_width.set(inUnit(false, wu, r));
            break;
        case Field::pixelH:
            FHeight = float(m_pixelH.value);
            FHeightUnit = utpixel;
            m_height.set(inUnit(true, hu, r));
            break;
        case Field::width:
            if (wu == utpercent) {
                FWidth = float(m_width.value * fw / 100.0);
                FWidthUnit = utpixel;
            } else {
                FWidth = float(m_width.value);
                FWidthUnit = wu;
            }
            m_pixelW.set(pixels(false, r));
            break;
        case Field::height:
            if (hu == utpercent) {
                FHeight = float(m_height.value * fh / 100.0);
                FHeightUnit = utpixel;
            } else {
                FHeight = float(m_height.value);
                FHeightUnit = hu;
            }
            m_pixelH.set(pixels(true, r));
            break;
        case Field::resolution:
            // The physical size stays; the pixel counts follow the resolution.
            if (wu != utpercent) {
                FWidth = float(m_width.value);
                FWidthUnit = wu;
                m_pixelW.set(pixels(false, r));
            }
            if (hu != utpercent) {
                FHeight = float(m_height.value);
                FHeightUnit = hu;
                m_pixelH.set(pixels(true, r));
            }
            break;
    }

    if (m_constraint) {
        const bool byWidth = sender == Field::pixelW || sender == Field::width ||
                             (sender == Field::resolution && hu == utpercent);
        const bool byHeight = sender == Field::pixelH || sender == Field::height ||
                              (sender == Field::resolution && wu == utpercent);
        if (byWidth) {
            FHeight = float(fh * FWidth / fw);
            FHeightUnit = FWidthUnit;
            m_pixelH.set(pixels(true, r));
            m_height.set(hu == utpercent ? m_pixelH.value * 100.0 / fh : inUnit(true, hu, r));
        } else if (byHeight) {
            FWidth = float(fw * FHeight / fh);
            FWidthUnit = FHeightUnit;
            m_pixelW.set(pixels(false, r));
            m_width.set(wu == utpercent ? m_pixelW.value * 100.0 / fw : inUnit(false, wu, r));
        }
    }
    FParamChanging = false;
}
