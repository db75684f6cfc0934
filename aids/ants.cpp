/*
 * Turns a selection mask into a list of unit edges and draws that list as a dashed outline.
 * GetRegion fills the list and keeps the mask's size, SetPosition stores the view, and PutRegion
 * reads both, so a new animation step needs no second scan of the mask. A rotated view takes a
 * separate path of solid line pairs, which uses neither the step nor the stored offset.
 */
#include "aids/ants.h"

#include <cmath>
#include <new>

#include "image/channel.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

namespace {

constexpr uint32_t kAntWhite = 0xFFFFFFFFu;
constexpr uint32_t kAntBlack = 0xFF000000u;

// Three white pixels, then two black ones, shifted by the animation step.
uint32_t DashColor(int64_t k) { return k % 5 < 3 ? kAntWhite : kAntBlack; }

void PutPixel(TMTC& dc, int64_t x, int64_t y, uint32_t col)
{
    // Tested in 64 bits, before the casts below could wrap a far-off position into the image.
    if (x >= 0 && y >= 0 && x < dc.Width() && y < dc.Height())
        dc.pixelAt(int32_t(x), int32_t(y))->all = col;
}

}  // namespace

bool TAnts::GetRegion(const TChannel& channel)
{
    m_antbuf.clear();
    const int32_t w = channel.isEnable() ? channel.Width() : 0;
    const int32_t h = channel.isEnable() ? channel.Height() : 0;
    m_limitx = w;
    m_limity = h;
    // Outside reads as unselected, so a selected pixel on the border still gets its outer edge;
    // the loops run to w and h inclusive for this.
    auto on = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < w && y < h && channel.getColor(x, y) != 0; };
    try {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x <= w; ++x)
                if (on(x - 1, y) != on(x, y))
                    m_antbuf.push_back({x, y, true});
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (on(x, y - 1) != on(x, y))
                    m_antbuf.push_back({x, y, false});
    } catch (const std::bad_alloc&) {
        // A partial list would draw a broken outline.
        m_antbuf.clear();
        return false;
    }
    return true;
}

void TAnts::SetPosition(int32_t ofsx, int32_t ofsy, float rot, float mul)
{
    m_ofsx = ofsx;
    m_ofsy = ofsy;
    m_rot = rot;
    m_mul = mul;
}

void TAnts::PutRegion(TMTC& dc, uint32_t cn) const
{
    if (m_antbuf.empty() || !dc.isEnable())
        return;
    if (m_rot != 0.0f) {
        // Only the vertical runs, each as a black line with a white one beside it; the view's
        // offset is already in the rotation's centre.
        const float cx = float(m_limitx) / 2.0f, cy = float(m_limity) / 2.0f;
        const float c = std::cos(m_rot), s = std::sin(m_rot);
        auto map = [&](float x, float y, int32_t& ox, int32_t& oy) {
            const float px = x * m_mul, py = y * m_mul;
            ox = int32_t(px * c - py * s + cx);
            oy = int32_t(px * s + py * c + cy);
        };
        for (const TAntsBuf& e : m_antbuf) {
            if (!e.ifRow)
                continue;
            int32_t x0, y0, x1, y1;
            map(float(e.x) - cx, float(e.y) - cy, x0, y0);
            map(float(e.x) - cx, float(e.y) - cy + 1.0f, x1, y1);
            dc.drawLine(x0, y0, 255, x1, y1, 255, kAntBlack, PutCopy);
            // The white line is shifted across the run's main direction; shifted along it, it
            // would mostly cover the black one.
            const bool flat = std::abs(x1 - x0) > std::abs(y1 - y0);
            const int32_t dx = flat ? 0 : 1, dy = flat ? 1 : 0;
            dc.drawLine(x0 + dx, y0 + dy, 255, x1 + dx, y1 + dy, 255, kAntWhite, PutCopy);
        }
        return;
    }
    const int32_t whole = int32_t(m_mul);
    if (whole < 0)
        return;
    // One pixel more than the whole scale closes gaps: at 2.5, edges start at 0, 2, 5, and three
    // pixels each reach the next.
    const int32_t n = whole + 1;
    for (int pass = 0; pass < 2; ++pass)
        for (const TAntsBuf& e : m_antbuf) {
            if (e.ifRow != (pass == 0))
                continue;
            const int64_t sx = int64_t(float(e.x) * m_mul) + m_ofsx;
            const int64_t sy = int64_t(float(e.y) * m_mul) + m_ofsy;
            if (e.ifRow) {
                // The edge right of the last column moves back onto that column: at scale 1 and
                // offset 0, width 10 gives x = 9.
                const int64_t x = sx - (e.x == m_limitx ? 1 : 0);
                // Counting from the scaled position carries the dashes across edges: at scale 2
                // and cn 1, y = 3 gives phase 7, y = 4 gives 9, so their shared pixel gets one
                // colour.
                const int64_t phase = int64_t(m_mul * float(e.y)) + cn;
                for (int32_t k = 0; k < n; ++k)
                    PutPixel(dc, x, sy + k, DashColor(k + phase));
            } else {
                const int64_t y = sy - (e.y == m_limity ? 1 : 0);
                const int64_t phase = int64_t(m_mul * float(e.x)) + cn;
                for (int32_t k = 0; k < n; ++k)
                    PutPixel(dc, sx + k, y, DashColor(k + phase));
            }
        }
}
