/*
 * Paints a gradient into an image, either through a coverage mask or as the picture of a preset.
 * The masked path clips its placement, evaluates the gradient at the covered target pixels and
 * leaves the blending to the pixel put it was given. The preview path derives the gradient's two
 * end points from the image size and the repetition count, then lets the evaluator fill the image.
 */
#include "brush/gradation_draw.h"

#include <algorithm>
#include <cmath>

#include "brush/gradation.h"
#include "image/channel.h"
#include "image/dib_core.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"

namespace {

// 16.16 fixed point: 1.5 becomes 98304. The clamp keeps the product below 2^31, as 32767 x 65536
// is 2147418112.
int32_t ToFix(double v) { return int32_t(std::nearbyint(std::clamp(v, -32767.0, 32767.0) * 65536.0)); }

}  // namespace

bool BltGradientMasked(TMTC& tc, const TChannel& mask, const CGradation& grad, fptrPixelPut4core fnPut,
                       const sPos* dpos, const sBox* box, uint32_t opacity)
{
    if (dpos == nullptr || box == nullptr || fnPut == nullptr) return false;
    sPos dp = *dpos;
    sBox bx = *box;
    const sSize dstSize{tc.Width(), tc.Height()};
    const sSize maskSize{mask.Width(), mask.Height()};
    if (!ClipBltBox(&dstSize, &maskSize, &dp, &bx)) return false;
    opacity &= 0xFF;
    auto blt = [&](const auto& gr) {
        for (int32_t j = 0; j < bx.h; ++j) {
            const uint8_t* m = mask.seek(bx.x, bx.y + j);
            sBGRA* d = tc.pixelAt(dp.x, dp.y + j);
            const int32_t y = dp.y + j;
            for (int32_t i = 0; i < bx.w; ++i) {
                if (m[i] == 0) continue;
                const uint32_t g = GradColorToBGRA(gr.getColor(sPos{dp.x + i, y}));
                // With m 128, opacity 255 and a colour alpha of 128, the inner division gives 128
                // and the outer one about 64.
                fnPut(d + i, g, Div255(Div255(m[i] * opacity) * (g >> 24)));
            }
        }
    };
    if (CGradationLookup::Pays(int64_t(bx.w) * bx.h)) blt(CGradationLookup(grad));
    else blt(grad);
    return true;
}

bool DrawGradientPreview(TMTC& tc, const CGradObj& grad) { return DrawGradientPreview(tc, grad, grad.getGradAttr()); }

bool DrawGradientPreview(TMTC& tc, const CGradObj& grad, const SGradAttr& a)
{
    if (!tc.isEnable()) return false;
    double rep;
    if (a.gradRep == grEndless) {
        rep = 10.0;
    } else {
        // A count of 0 or below (a damaged preset) shows one repetition.
        rep = std::max(a.gradRepCnt, 1);
        if (a.gradType != gtRot) rep = std::min(rep, 10.0);
    }
    const double w = tc.Width(), h = tc.Height();
    const double cx = (w - 1) / 2, cy = (h - 1) / 2;
    sPos p0{0, 0}, p1{0, 0};
    switch (a.gradType) {
    case gtRot:
        p0 = {ToFix(cx), ToFix(cy)};
        p1 = {ToFix(w - 1), ToFix(cy)};
        break;
    case gtGrade:
        p0 = {ToFix(cx), ToFix(cy)};
        p1 = {ToFix(cx + std::max(cx, cy) / rep), ToFix(cy)};
        break;
    default:
        // The length of one repetition: a width of 101 with 4 repetitions puts p1 at x 25.
        p1 = {ToFix((w - 1) / rep), 0};
        break;
    }
    CGradation g(p0, p1, &grad.getColorSlotGroup());
    // The limit of 10 only sets the distance between the two points; the evaluator is given the
    // full count.
    if (!g.setGradType(a.gradType, a.gradMap, a.gradRep, std::max(a.gradRepCnt, 1))) return false;
    g.drawGradation(tc, SizeToBox(*tc.PSZ()));
    return true;
}
