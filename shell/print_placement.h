// The print placement dialog without its widgets: the picture's size and position on the sheet in
// printer dots, fitted, centred, repeated or scaled, its numbers in the units the dialog offers
// ("dot", inch, cm, mm), their ranges, and the sheet and placement as the preview draws them.
#pragma once

#include <cstdint>

#include "base/length_units.h"
#include "image/geometry.h"
#include "window/print_layout.h"

// The dialog's length units: dots of the printer, then the physical ones.
enum TPrintUnit : uint8_t { puDot, puInch, puCm, puMm };

enum TPrintPreviewPart : uint8_t { pppNone, pppLeftTop, pppRightTop, pppLeftBottom, pppRightBottom, pppInner };

// Copies across or down at most.
inline constexpr int32_t kMaxRepeat = 25;

// The preview box and the margin the sheet keeps inside it.
inline constexpr int32_t kPrintPreviewSize = 248;
inline constexpr int32_t kPrintPreviewMargin = 8;

class TPrintPlacement {
public:
    // False (nothing prepared) unless the picture has a size and resolution and the printer a sheet.
    bool prepare(const TPrintValue& value, sSize imageSize, int32_t imagePpi, const TPrinterInfo& printer);
    bool prepared() const { return m_prepared; }
    void store(TPrintValue& value) const;

    // ---- the state ----
    sFPos offset() const { return m_offset; }   // dots
    sFSize printSize() const { return m_size; }  // one copy, dots
    int32_t repeatX() const { return m_repeatX; }
    int32_t repeatY() const { return m_repeatY; }
    bool autoSize() const { return m_auto; }
    bool centred() const { return m_auto || m_center; }
    const TPrinterInfo& printer() const { return m_printer; }
    sSize imageSize() const { return m_image; }
    int32_t imagePpi() const { return m_ppi; }

    // ---- edits ----
    void setAuto(bool on);
    void setCenter(bool on);
    void setRepeat(int32_t x, int32_t y);
    void setLeft(float v, TPrintUnit u);
    void setTop(float v, TPrintUnit u);
    void setWidth(float v, TPrintUnit u);
    void setHeight(float v, TPrintUnit u);
    // In percent: the physical scale (100 prints at the picture's resolution) or the logical one
    // (100 prints a dot per pixel).
    void setScale(float percent, bool logical);

    // ---- numbers in units ----
    float toUnit(float dots, TPrintUnit u, bool vertical) const;
    float fromUnit(float v, TPrintUnit u, bool vertical) const;
    float scale(bool logical) const;  // percent
    void positionRange(TPrintUnit u, bool vertical, float& lo, float& hi) const;
    void sizeRange(TPrintUnit u, bool vertical, float& lo, float& hi) const;
    void scaleRange(bool logical, float& lo, float& hi) const;

    // ---- the preview ----
    // The sheet inside the preview box: its aspect kept, the longer side filling the box less the
    // margin, centred. Empty for a printer without a sheet.
    sRect sheetRect() const;
    // The copies' rectangle inside the preview, at least one pixel each way.
    sRect workRect() const;
    TPrintPreviewPart hitTest(sPos p) const;
    // A drag by (dx, dy) preview pixels moves the picture when it is neither fitted nor centred.
    void drag(int32_t dx, int32_t dy);

private:
    // A copy larger than the widest size the dialog offers (a metre on its longer side) is scaled
    // down to it, its aspect kept.
    void limitSize();
    void fit();
    void centre();
    float dpi(bool vertical) const;

    bool m_prepared = false;
    sSize m_image{0, 0};
    int32_t m_ppi = 72;
    TPrinterInfo m_printer;
    sFPos m_offset{0, 0};
    sFSize m_size{0, 0};
    int32_t m_repeatX = 1, m_repeatY = 1;
    bool m_auto = true, m_center = true;
};
