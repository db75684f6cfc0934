/*
 * Works out in printer dots where the first copy of a document lands and how big it is, and paints
 * a scaled picture of the tiled copies. The two jobs share no state and don't call each other: the
 * layout yields one copy's corner and size, while the preview takes a ready rectangle that spans
 * all the copies.
 */
#include "window/print_layout.h"

#include <algorithm>
#include <cmath>

#include "base/length_units.h"
#include "image/tmtc.h"

int32_t PrintResolution(int32_t documentDpi)
{
    return documentDpi <= 0 ? kMinResolution : std::clamp(documentDpi, kMinResolution, kMaxResolution);
}

bool ComputePrintLayout(const TPrintValue& value, sSize document, int32_t documentDpi, const TPrinterInfo& printer,
                        SPrintLayout& out)
{
    // A repeat of zero or less counts as one, which also keeps the divisions of the automatic fit
    // valid.
    const int32_t rx = std::max(1, value.RepeatX), ry = std::max(1, value.RepeatY);
    if (document.x <= 0 || document.y <= 0 || printer.DPI.x <= 0 || printer.DPI.y <= 0) return false;
    const double w = document.x, h = document.y, d = PrintResolution(documentDpi);
    double cw, ch;
    if (value.Auto) {
        cw = double(printer.Printable.x1 - printer.Printable.x0) / rx;
        ch = double(printer.Printable.y1 - printer.Printable.y0) / ry;
        // The copy keeps the document's aspect: the freer axis gives way.
        const double sx = cw / w, sy = ch / h;
        // A 1000 x 1000 document in a 500 x 800 cell gives sx 0.5 and sy 0.8, so the height drops
        // to 500.
        if (sx < sy) ch = sx * h;
        else if (sx > sy) cw = sy * w;
    } else {
        // 720 pixels at 72 dpi and scale 1 cover 6000 dots on a 600 dpi printer.
        cw = w * printer.DPI.x * double(value.Scale) / d;
        ch = h * printer.DPI.y * double(value.Scale) / d;
    }
    double ox, oy;
    if (value.Center) {
        ox = (printer.Physical.x - rx * cw) / 2;
        oy = (printer.Physical.y - ry * ch) / 2;
    } else {
        ox = ConvertUnitValue(utmm, utpixel, value.Left, float(printer.DPI.x));
        oy = ConvertUnitValue(utmm, utpixel, value.Top, float(printer.DPI.y));
    }
    // Copies larger than the sheet give a negative centred origin; floor rounds it the same way as
    // a positive one, so -2.5 becomes -2.
    out.origin = {int32_t(std::floor(ox + 0.5)), int32_t(std::floor(oy + 0.5))};
    out.copy = {int32_t(std::trunc(cw + 0.5)), int32_t(std::trunc(ch + 0.5))};
    // A copy under half a dot rounds to 0 and fails here, with out already written; the earlier
    // return leaves out untouched.
    return out.copy.x > 0 && out.copy.y > 0;
}

void DrawPrintPreview(TMTC& dst, const sRect& rect, sSize repeat, int32_t quality, const TMTC& src)
{
    const int32_t rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    const int32_t sw = src.Width(), sh = src.Height();
    if (rw <= 0 || rh <= 0 || sw <= 0 || sh <= 0 || repeat.x < 1 || repeat.y < 1) return;
    const int32_t q = std::max(1, quality);
    const int32_t x0 = std::max(rect.x0, 0), y0 = std::max(rect.y0, 0);
    const int32_t x1 = std::min(rect.x1, dst.Width()), y1 = std::min(rect.y1, dst.Height());
    // Source column (row) of each sample, taken over the whole rectangle so that a clipped part
    // shows what it would show unclipped.
    auto source = [q](int32_t i, int32_t at, int32_t lo, int32_t extent, int32_t n, int32_t s) {
        // With extent 10, n 2, s 100 and q 1, pixel 5 gives 100, which the remainder turns into
        // column 0 of the second copy.
        const double v = (double(i) / q + (at - lo)) * double(s) * n / extent;
        return int32_t(int64_t(std::trunc(v + 0.5)) % s);
    };
    const uint32_t samples = uint32_t(q) * uint32_t(q);
    for (int32_t y = y0; y < y1; ++y) {
        sBGRA* out = dst.pixelAt(x0, y);
        for (int32_t x = x0; x < x1; ++x, ++out) {
            uint32_t b = 0, g = 0, r = 0;
            for (int32_t j = 0; j < q; ++j) {
                const int32_t sy = source(j, y, rect.y0, rh, repeat.y, sh);
                for (int32_t i = 0; i < q; ++i) {
                    const sBGRA p = *src.pixelAt(source(i, x, rect.x0, rw, repeat.x, sw), sy);
                    b += p.B;
                    g += p.G;
                    r += p.R;
                }
            }
            // The division drops the fraction: samples 255, 255, 255 and 0 give 191.
            out->B = uint8_t(b / samples);
            out->G = uint8_t(g / samples);
            out->R = uint8_t(r / samples);
            out->A = 255;
        }
    }
}
