/*
 * Derives zoom limits from the nib's sides: 100 x 200 pixels gives 0.04 to 2.56, empty sides 0.01
 * to 5.
 */
#include "brush/shape_image_param.h"

#include <algorithm>

void GetShapeImageScaleRange(int32_t width, int32_t height, float& min, float& max) {
    const int32_t s = std::min(width, height);
    const int32_t l = std::max(width, height);
    min = s <= 0 ? 0.01f : std::max(0.01f, 4.0f / static_cast<float>(s));
    max = l <= 0 ? 5.0f : std::min(5.0f, 512.0f / static_cast<float>(l));
}
