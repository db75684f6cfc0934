#include "image/area_average.h"

#include <utility>

#include "image/area_average_kernel.h"

using namespace area_average_detail;

namespace {

// The one axis a row or column form does not read: a single pixel, factor 1.
constexpr Span64 kUnitSpan{0, 0, 0, 0, true, 1.0f};

inline std::pair<sBGRA, uint32_t> Own(const sBGRA& p) { return {p, p.A}; }

template <class Acc>
void Box64(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r)
{
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    Average64<Acc>(dst, MakeSpan64(r.x0, r.x1), MakeSpan64(r.y0, r.y1),
                   [=](int32_t x, int32_t y) { return Own(src[ptrdiff_t(y) * stride + x]); });
}

}  // namespace

void AreaAverageRow64(sBGRA* dst, const sBGRA* row, const sRect& r)
{
    if (r.x1 <= r.x0)
        return;
    const Span64 sx = MakeSpan64(r.x0, r.x1);
    Average64<VecAcc>(dst, sx, kUnitSpan, [=](int32_t x, int32_t) { return Own(row[x - sx.first]); });
}

void AreaAverageColumn64(sBGRA* dst, const sBGRA* col, ptrdiff_t stride, const sRect& r)
{
    if (r.y1 <= r.y0)
        return;
    const Span64 sy = MakeSpan64(r.y0, r.y1);
    Average64<VecAcc>(dst, kUnitSpan, sy,
                      [=](int32_t, int32_t y) { return Own(col[ptrdiff_t(y - sy.first) * stride]); });
}

void AreaAverageBox64(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r)
{
    Box64<VecAcc>(dst, src, stride, r);
}

void area_average_detail::AreaAverageBox64Reference(sBGRA* dst, const sBGRA* src, ptrdiff_t stride,
                                                    const sRect& r)
{
    Box64<PlainAcc>(dst, src, stride, r);
}
