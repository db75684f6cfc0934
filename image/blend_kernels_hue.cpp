/*
 * Packs a colour rebuilt from hue, chroma and luma, and takes a packed pixel's luma.
 */
#include "image/blend_kernels_formulas.h"
#include "image/color_space.h"

namespace blend {

uint32_t LumaChromaPixel(uint32_t hue, uint32_t chroma, uint32_t luma)
{
    sLumaChroma lc;
    lc.hue = hue;
    lc.chroma = chroma;
    lc.luma = luma;
    uint8_t out[3];
    LumaChromaToRGB(out, lc);
    // out is read blue first, despite the RGB in the callee's name.
    return PackBGRA(out[0], out[1], out[2], 0);
}

uint32_t PixelLuma(uint32_t c)
{
    return Luminance3(ColR(c), ColG(c), ColB(c));
}

}  // namespace blend
