// The arithmetic of the image size dialog: the new canvas size typed in pixels or in a physical
// unit or percent, absolutely or relative to the current size, and the anchor that keeps the old
// picture in its place. The dialog's widgets forward every change here and show the numbers back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/modedef.h"
#include "image/geometry.h"
#include "controls/num_mngr.h"
#include "base/length_units.h"
#include "shell/dialog_fields.h"

inline constexpr int32_t kAnchorCount = 9;

// The document's resize takes its anchor column by column.
pgType AnchorToPgType(TImageSizePosition anchor);

// The nine cell rectangles of the anchor picker of a control of w x h pixels, in the order of
// TImageSizePosition; and the cell a point falls in (the last cell when it falls in none).
std::array<sRect, kAnchorCount> AnchorCells(int32_t w, int32_t h);
TImageSizePosition AnchorAt(int32_t w, int32_t h, int32_t x, int32_t y);

// The unit boxes list "%", "inch", "cm", "mm".
TUnitType SizeUnitOfItem(int32_t item);

class TImageSizeModel {
public:
    enum class Field : uint8_t { pixelW, pixelH, width, height, unitW, unitH, relation };

    TImageSizeModel();
    TImageSizeModel(const TImageSizeModel&) = delete;
    TImageSizeModel& operator=(const TImageSizeModel&) = delete;
    void open(int32_t w, int32_t h, int32_t dpi);

    // A number set (clamped to its range), then the recomputation.
    void setNumber(Field f, double v);
    // The value model of a number field (pixelW, pixelH, width, height; null for the others), for
    // the dialog's edit: a change of it recomputes the others as setNumber does.
    TNumMngr* number(Field f);
    // Raised after every recomputation.
    std::function<void()> OnChange;
    void setUnitItem(bool height, int32_t item);
    void setRelation(bool on);

    const TNumMngr& pixelW() const { return m_pixelW; }
    const TNumMngr& pixelH() const { return m_pixelH; }
    const TNumMngr& width() const { return m_width; }
    const TNumMngr& height() const { return m_height; }
    int32_t unitItem(bool height) const { return height ? m_itemH : m_itemW; }
    bool relation() const { return m_relation; }
    int32_t initWidth() const { return FInitW; }
    int32_t initHeight() const { return FInitH; }
    int32_t dpi() const { return FDPI; }

    // The size the dialog returns, in pixels.
    int32_t resultWidth() const;
    int32_t resultHeight() const;
    // The same unrounded, for the pixel group's caption.
    float resultWidthF() const;
    float resultHeightF() const;

    TImageSizePosition anchor = ispCenterMiddle;

private:
    void paramChange(Field sender);
    void setSide(bool height, Field sender);

    TNumMngr m_pixelW, m_pixelH, m_width, m_height;
    int32_t m_itemW = 0, m_itemH = 0;
    bool m_relation = false;
    bool FParamChanging = false;
    int32_t FInitW = 8, FInitH = 8;
    float FWidth = 8, FHeight = 8;
    TUnitType FWidthUnit = utpixel, FHeightUnit = utpixel;
    int32_t FDPI = 72;
};
