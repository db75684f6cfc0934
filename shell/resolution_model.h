// The arithmetic of the resolution and scale dialog: pixel size, physical size and resolution
// change together, optionally keeping the aspect ratio. In scale mode (a layer's new size) the
// resolution is shown nowhere and only passed through.
#pragma once

#include <cstdint>

#include "controls/num_mngr.h"
#include "base/length_units.h"
#include "shell/dialog_fields.h"

class TResolutionModel {
public:
    enum class Field : uint8_t { pixelW, pixelH, width, height, unitW, unitH, resolution };

    TResolutionModel();
    TResolutionModel(const TResolutionModel&) = delete;
    TResolutionModel& operator=(const TResolutionModel&) = delete;
    void open(int32_t w, int32_t h, int32_t dpi);

    // A number set (clamped to its range), then the recomputation.
    void setNumber(Field f, double v);
    // The value model of a number field (null for the unit boxes), for the dialog's edit: a change
    // of it recomputes the others as setNumber does.
    TNumMngr* number(Field f);
    void setUnitItem(bool height, int32_t item);
    // Takes effect at the next change.
    void setConstraint(bool on) { m_constraint = on; }

    const TNumMngr& pixelW() const { return m_pixelW; }
    const TNumMngr& pixelH() const { return m_pixelH; }
    const TNumMngr& width() const { return m_width; }
    const TNumMngr& height() const { return m_height; }
    const TNumMngr& resolution() const { return m_resolution; }
    int32_t unitItem(bool height) const { return height ? m_itemH : m_itemW; }
    bool constraint() const { return m_constraint; }
    int32_t initWidth() const { return FInitW; }
    int32_t initHeight() const { return FInitH; }

    int32_t resultWidth() const;
    int32_t resultHeight() const;
    int32_t resultDpi() const { return RoundField(m_resolution.Value()); }

private:
    void paramChange(Field sender);
    // The stored size of one side in pixels at resolution r, and in the unit of its box.
    float pixels(bool height, float r) const;
    double inUnit(bool height, TUnitType u, float r) const;

    TNumMngr m_pixelW, m_pixelH, m_width, m_height;
    TNumMngr m_resolution;
    int32_t m_itemW = 0, m_itemH = 0;
    bool m_constraint = true;
    bool FParamChanging = false;
    int32_t FInitW = 8, FInitH = 8;
    float FWidth = 8, FHeight = 8;
    TUnitType FWidthUnit = utpixel, FHeightUnit = utpixel;
};
