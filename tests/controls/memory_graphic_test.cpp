// The offscreen surface's primitives against plain per-pixel versions written from their formulas:
// every pixel of the image is evaluated on its own, with no row buffers, no early exits and no
// clipping other than the box test, over a table of shapes that includes ones cut by the image
// edges.
#include "controls/memory_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/color_convert.h"

namespace {

// Paints each shape twice on the same small patterned image, once through the surface's primitive
// and once by evaluating a coverage function for every pixel, and compares the results word by
// word. Paint runs the primitive; RefPaint asks the coverage function and hands covered pixels to
// RefBlend, while RefClip cuts the shape's box to the image. The comparison is exact, so the order
// of float operations and the truncation after each blend are part of the expected value and must
// survive any tidying. Small images with known pixel values check size states, corners, buffer
// copies and colour sums.
constexpr int32_t kW = 23, kH = 19;

// Takes the whole pixel word with alpha in the top byte, then red, green and blue. MakeColor32
// takes the same bytes in the opposite order, blue first.
TColor32 C(uint32_t v) { return TColor32{.bgra = v}; }

// A fixture image with a pattern, so that blends show what they did to each byte.
void Pattern(TMemoryGraphic& g)
{
    // The casts wrap: at x = 22, y = 18 the blue value 296 is stored as 40. A step of one pixel in
    // x or y changes three of the four bytes, so a shape drawn one pixel off shows up.
    for (int32_t y = 0; y < g.Height(); ++y)
        for (int32_t x = 0; x < g.Width(); ++x)
            g.SetPixel(x, y, MakeColor32(uint8_t(x * 11 + y * 3), uint8_t(200 - x * 5), uint8_t(y * 13), uint8_t(x * 7 + y * 9)));
}

// The contract, written out again.
void RefBlend(TColor32& p, TColor32 s, float c, TBlendProc rgb, TBlendProc a)
{
    // Coverage above 1 counts as 1. Colour channels are blended by coverage times source alpha,
    // the alpha channel by coverage alone: with source alpha 200 and coverage 0.5 the colours move
    // by 0.39 and alpha by 0.5.
    if (c > 1.0f) c = 1.0f;
    const float f = c * float(s.a) / 255.0f;
    p = MakeColor32(rgb(p.b, s.b, f), rgb(p.g, s.g, f), rgb(p.r, s.r, f), a(p.a, s.a, c >= 1.0f ? 1.0f : c));
}

// The visible part of a box (a negative origin shortens it); false when less than a pixel is left.
bool RefClip(int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    // A box that starts beyond the right edge gets a negative width here, such as 23 - 30 = -7, so
    // the final test asks for at least one pixel instead of comparing with zero. The box {-4, 5,
    // 10, 7} is left with x = 0 and width 6.
    w = std::min(w, kW - x);
    h = std::min(h, kH - y);
    return w >= 1 && h >= 1;
}

using Coverage = std::function<bool(int32_t x, int32_t y, float& c, TColor32& s)>;

// Applies a per-pixel coverage to a copy of the pattern.
std::vector<uint32_t> RefPaint(const Coverage& cov, TBlendProc rgb, TBlendProc a)
{
    TMemoryGraphic g(kW, kH);
    Pattern(g);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            float c;
            TColor32 s;
            // Pixels without positive coverage must be skipped, not blended with factor 0, because
            // BlendReplace writes the source value even then. The coverage functions may leave c
            // unset when they return false, and the && keeps it from being read.
            if (cov(x, y, c, s) && c > 0.0f) RefBlend(*g.Seek(x, y), s, c, rgb, a);
        }
    // The pixels lie row after row without padding, so the image can be copied as one run of kW *
    // kH words.
    return std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(g.Bits()),
                                 reinterpret_cast<const uint32_t*>(g.Bits()) + kW * kH);
}

// Runs one primitive on a fresh copy of the pattern. When drew is given it receives the
// primitive's return value, which the fill test compares with whether any of the box is visible.
std::vector<uint32_t> Paint(const std::function<bool(TMemoryGraphic&)>& draw, bool* drew = nullptr)
{
    TMemoryGraphic g(kW, kH);
    Pattern(g);
    const bool r = draw(g);
    if (drew) *drew = r;
    return std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(g.Bits()),
                                 reinterpret_cast<const uint32_t*>(g.Bits()) + kW * kH);
}

// Returns an empty string for equal images, otherwise the first differing pixel in reading order.
// Index 25 is reported as (2, 1), since a row has 23 pixels.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "pixel (%d, %d): %08x vs %08x", int(i % kW), int(i / kW), a[i], b[i]);
            return buf;
        }
    return "";
}

struct SBox {
    int32_t x, y, w, h;
};
// Inside, touching each edge, cut on every side, one pixel, and wholly outside.
const SBox kBoxes[] = {{3, 2, 12, 9},  {0, 0, kW, kH}, {-4, 5, 10, 7},  {15, -3, 12, 9}, {-2, -2, 30, 25},
                       {8, 12, 1, 1},  {5, 4, 2, 9},   {30, 2, 4, 4},   {4, 14, 15, 10}, {6, 3, 9, 14}};

// Both inks are partly transparent, with alpha 200 and 128, so a primitive that forgets the source
// alpha in its blend factor gives other colours than the reference.
const TColor32 kInk = C(0xC8336699), kInk2 = C(0x80F0A020);

TEST(MemoryGraphic, SizeStatesAndFailedSizeLeavesNothingToTouch)
{
    TMemoryGraphic g(MakeColor32(1, 2, 3, 4));
    EXPECT_FALSE(g.GetPrepared());
    // Sizes below 1 are raised to 1, so the smallest prepared image has one pixel, filled with the
    // constructor's colour.
    EXPECT_TRUE(g.SetSize(0, -5));
    EXPECT_EQ(g.Width(), 1);
    EXPECT_EQ(g.Height(), 1);
    EXPECT_EQ(g.GetPixel(0, 0).bgra, 0x04030201u);
    g.SetPixel(0, 0, C(0x11223344));
    ASSERT_TRUE(g.SetSize(1, 1));
    EXPECT_EQ(g.GetPixel(0, 0).bgra, 0x11223344u);  // same size keeps the pixels
    ASSERT_TRUE(g.SetSize(4, 3));
    EXPECT_EQ(g.GetPixel(9, -9).bgra, 0x04030201u);  // clamped, cleared to the colour

    // A size no control can have fails and leaves an unprepared 0 x 0 image.
    EXPECT_FALSE(g.SetSize(1 << 20, 1 << 20));
    EXPECT_FALSE(g.GetPrepared());
    EXPECT_EQ(g.Width(), 0);
    EXPECT_EQ(g.Height(), 0);
    EXPECT_EQ(g.GetPixel(0, 0).bgra, 0u);
    EXPECT_EQ(g.GetScanLine(0), nullptr);
    EXPECT_FALSE(g.Clear());
    EXPECT_FALSE(g.FillRectangle(BoundsOf(0, 0, 2, 2), kInk, BlendNormal, BlendNormal));
    EXPECT_FALSE(g.DrawLine({0, 0}, {3, 3}, kInk, BlendNormal, BlendNormal));
    EXPECT_FALSE(g.FillCircle(sPos{0, 0}, 5, kInk, BlendNormal, BlendNormal));
    EXPECT_FALSE(g.FillHueCircle(sPos{0, 0}, 5, 0, 1, 1, 1, BlendNormal, BlendNormal, true));
    g.SetPixel(0, 0, kInk);
    TColor32 out[4];
    EXPECT_FALSE(g.CopyTo(out, 0, 0, 2, 2, 2, 2, 0, 0));
    EXPECT_TRUE(g.SetSize(2, 2));  // and can be sized again
}

TEST(MemoryGraphic, BlendProcedures)
{
    EXPECT_EQ(BlendKeep(10, 200, 0.5f), 10);
    EXPECT_EQ(BlendReplace(10, 200, 0.0f), 200);
    // 10 + (200 - 10) * 0.5 = 105.
    EXPECT_EQ(BlendNormal(10, 200, 0.5f), 105);
    EXPECT_EQ(BlendNormal(200, 10, 0.5f), 105);  // truncated toward zero from 200 - 95
    EXPECT_EQ(BlendNormal(200, 10, 1.0f), 10);
    EXPECT_EQ(BlendMultiply(200, 128, 1.0f), 100);
    // BlendColor32 interpolates the four bytes alike, alpha included, and 127.5 is cut to 127, or
    // 0x7F. The gradient references below rely on that.
    EXPECT_EQ(BlendColor32(C(0x00000000), C(0xFFFFFFFF), 0.5f).bgra, 0x7F7F7F7Fu);
}

TEST(MemoryGraphic, FillsMatchPlainVersions)
{
    // The first entry of a pair blends the colour channels and the second the alpha channel. The
    // pairs differ in both places, so a primitive that mixed the two up would be caught.
    const TBlendProc procs[][2] = {{BlendNormal, BlendReplace}, {BlendKeep, BlendNormal}, {BlendMultiply, BlendKeep}};
    for (const SBox& b : kBoxes)
        for (const auto& pr : procs) {
            int32_t x = b.x, y = b.y, w = b.w, h = b.h;
            const bool any = RefClip(x, y, w, h);
            const TRect r = BoundsOf(b.x, b.y, b.w, b.h);
            auto inBox = [&](int32_t px, int32_t py) { return any && px >= x && py >= y && px < x + w && py < y + h; };
            bool drew;
            EXPECT_EQ(Paint([&](TMemoryGraphic& g) { return g.FillRectangle(r, kInk, pr[0], pr[1]); }, &drew),
                      RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                          c = 1, s = kInk;
                          return inBox(px, py);
                      }, pr[0], pr[1]));
            EXPECT_EQ(drew, any);

            for (TAppearanceDirection dir : {adTopBottom, adBottomTop, adLeftRight, adRightLeft}) {
                const auto got = Paint([&](TMemoryGraphic& g) { return g.FillRectangle(r, kInk, kInk2, dir, pr[0], pr[1]); });
                const auto want = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                    const bool horiz = dir == adLeftRight || dir == adRightLeft;
                    const bool rev = dir == adBottomTop || dir == adRightLeft;
                    const int32_t n = horiz ? w : h, i = horiz ? px - x : py - y;
                    const TColor32 a = rev ? kInk2 : kInk, z = rev ? kInk : kInk2;
                    // The gradient runs over the visible part, not the requested box: {-4, 5, 10,
                    // 7} cut to six columns starts with the first colour at x = 0 and reaches the
                    // second at x = 5. A single line takes the first colour, as n - 1 would be a
                    // zero divisor.
                    s = n == 1 ? a : BlendColor32(a, z, float(i) / float(n - 1));
                    c = 1;
                    return inBox(px, py);
                }, pr[0], pr[1]);
                EXPECT_EQ(got, want) << b.x << "," << b.y << " dir " << int(dir) << " " << FirstDifference(got, want);
            }

            const TColor32 k0 = C(0xFF102030), k1 = C(0xF0F0E0D0), k2 = C(0x20FF0000), k3 = C(0x6000FF80);
            const auto got4 = Paint([&](TMemoryGraphic& g) { return g.FillRectangle(r, k0, k1, k2, k3, pr[0], pr[1]); });
            const auto want4 = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                const float fy = h == 1 ? 0.0f : float(py - y) / float(h - 1);
                const float fx = w == 1 ? 0.0f : float(px - x) / float(w - 1);
                // The corners go clockwise from the top left: k0, k1, k2, k3. Both side columns
                // are blended downwards first and then mixed across. Each step truncates, so doing
                // it in the other order could differ by one.
                s = BlendColor32(BlendColor32(k0, k3, fy), BlendColor32(k1, k2, fy), fx);
                c = 1;
                return inBox(px, py);
            }, pr[0], pr[1]);
            EXPECT_EQ(got4, want4) << FirstDifference(got4, want4);

            // The cells count from the first visible pixel, so a board cut on the left starts there.
            const auto gotC = Paint([&](TMemoryGraphic& g) { return g.FillCheckBoard(r, {3, 2}, kInk, kInk2, pr[0], pr[1]); });
            const auto wantC = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                // Cells are 3 wide and 2 high, so the pattern repeats after 6 and 4 pixels. Offset
                // (0, 0) is ink, (3, 0) is the second colour, and (3, 2) is ink again because both
                // tests are false there.
                s = ((px - x) % 6 < 3) == ((py - y) % 4 < 2) ? kInk : kInk2;
                c = 1;
                return inBox(px, py);
            }, pr[0], pr[1]);
            EXPECT_EQ(gotC, wantC) << FirstDifference(gotC, wantC);
        }
}

TEST(MemoryGraphic, OutlinesTouchEachBorderPixelAsTheBandsSay)
{
    for (const SBox& b : kBoxes)
        for (int32_t e : {1, 2, 3}) {
            int32_t x = b.x, y = b.y, w = b.w, h = b.h;
            const bool any = RefClip(x, y, w, h);
            const TRect r = BoundsOf(b.x, b.y, b.w, b.h);
            // Each band is painted once; where two meet (edges above 1) the later one lies on top.
            auto bands = [&](int32_t px, int32_t py, TColor32 colours[4], std::vector<TColor32>& hits) {
                // Every band stops one pixel short at one end, so the four chase each other round
                // the outline. With an edge of 1 the top band owns the top-left corner, the right
                // band the top-right, the bottom band the bottom-right and the left band the
                // bottom-left.
                const int32_t i = px - x, j = py - y;
                if (j < e && i < w - 1) hits.push_back(colours[0]);             // top
                if (j >= h - e && i >= 1) hits.push_back(colours[1]);           // bottom
                if (i < e && j >= 1) hits.push_back(colours[2]);                // left
                if (i >= w - e && j < h - 1) hits.push_back(colours[3]);        // right
            };
            auto ref = [&](TColor32 colours[4], bool allowed) {
                TMemoryGraphic g(kW, kH);
                Pattern(g);
                if (allowed)
                    for (int32_t py = y; py < y + h; ++py)
                        for (int32_t px = x; px < x + w; ++px) {
                            std::vector<TColor32> hits;
                            bands(px, py, colours, hits);
                            // The hits are blended in the order top, bottom, left, right. With
                            // partly transparent colours that order is visible wherever bands
                            // overlap.
                            for (TColor32 s : hits) RefBlend(*g.Seek(px, py), s, 1.0f, BlendNormal, BlendNormal);
                        }
                return std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(g.Bits()),
                                             reinterpret_cast<const uint32_t*>(g.Bits()) + kW * kH);
            };
            TColor32 one[4] = {kInk, kInk, kInk, kInk};
            EXPECT_EQ(Paint([&](TMemoryGraphic& g) { return g.DrawRectangle(r, e, kInk, BlendNormal, BlendNormal); }),
                      ref(one, any && w >= e && h >= e))
                << b.x << "," << b.y << " e" << e;
            const TColor32 l = C(0xFF0000FF), t = C(0xFF00FF00), rr = C(0xFFFF0000), bo = C(0x80808080);
            // The reference array is ordered top, bottom, left, right, while the call below takes
            // left, top, right, bottom.
            TColor32 four[4] = {t, bo, l, rr};
            EXPECT_EQ(Paint([&](TMemoryGraphic& g) { return g.DrawRectangle(r, e, l, t, rr, bo, BlendNormal, BlendNormal); }),
                      ref(four, any && w >= 2 * e && h >= 2 * e));
            // With two colours the first covers the top and left bands, the second the bottom and
            // right ones.
            TColor32 two[4] = {t, bo, t, bo};
            EXPECT_EQ(Paint([&](TMemoryGraphic& g) { return g.DrawRectangle(r, e, t, bo, BlendNormal, BlendNormal); }),
                      ref(two, any && w >= 2 * e && h >= 2 * e));
        }

    // One-pixel outline: each border pixel exactly once (a multiply shows a second visit).
    TMemoryGraphic g(6, 5, C(0xFFFFFFFF));
    // Multiplying white by 0x80 once gives 0x80. A second visit would bring it down to about 0x40,
    // so the exact value proves a single pass.
    ASSERT_TRUE(g.DrawRectangle(BoundsOf(0, 0, 6, 5), 1, C(0xFF808080), BlendMultiply, BlendKeep));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool border = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(g.GetPixel(x, y).bgra, border ? 0xFF808080u : 0xFFFFFFFFu) << x << "," << y;
        }
}

TEST(MemoryGraphic, RoundRectangleCorners)
{
    TMemoryGraphic g(8, 6, C(0xFFFFFFFF));
    ASSERT_TRUE(g.DrawRoundRectangle(BoundsOf(0, 0, 8, 6), 1, C(0xFF000000), BlendNormal, BlendKeep));
    // Bands from x = 2 to W - 3 and y = 2 to H - 3; three half-tone pixels per corner.
    const char* rows[] = {
        "-hBBBBh-",
        "hh....hh",
        "B......B",
        "B......B",
        "hh....hh",
        "-hBBBBh-",
    };
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const char c = rows[y][x];
            // Half black over white is 255 - 127 = 128, or 0x80, because the change of -127.5 is
            // truncated toward zero. The outermost corner pixel stays untouched.
            const uint32_t expect = c == 'B' ? 0xFF000000u : c == 'h' ? 0xFF808080u : 0xFFFFFFFFu;
            EXPECT_EQ(g.GetPixel(x, y).bgra, expect) << x << "," << y;
        }
}

struct SCircle {
    float cx, cy, r;
};
const SCircle kCircles[] = {{11, 9, 5.5f}, {0.3f, 2, 4}, {20.5f, 17.25f, 6}, {11, 9, 0.4f}, {-3, 9, 5}, {11, 9, 30}};

TEST(MemoryGraphic, CirclesMatchPlainVersions)
{
    for (const SCircle& k : kCircles) {
        const auto got = Paint([&](TMemoryGraphic& g) { return g.FillCircle(TPointSingle{k.cx, k.cy}, k.r, kInk, BlendNormal, BlendNormal); });
        // The box reaches half a pixel beyond the radius and is rounded outwards. For centre 11
        // and radius 5.5 it starts at floor(5.0) = 5 and is 13 wide, columns 5 to 17.
        int32_t x = int32_t(std::floor(k.cx - k.r - 0.5f)), y = int32_t(std::floor(k.cy - k.r - 0.5f));
        int32_t w = int32_t(std::ceil(2 * k.r)) + 2, h = w;
        const bool any = RefClip(x, y, w, h);
        const auto want = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
            s = kInk;
            const float dx = float(px) - k.cx, dy = float(py) - k.cy;
            // Full coverage up to distance r, then a linear fall to nothing at r + 1. Values above
            // 1 are cut in RefBlend and those at or below 0 are skipped in RefPaint.
            c = k.r - std::sqrt(dx * dx + dy * dy) + 1.0f;
            return any && px >= x && py >= y && px < x + w && py < y + h;
        }, BlendNormal, BlendNormal);
        EXPECT_EQ(got, want) << k.cx << "," << k.cy << " " << FirstDifference(got, want);
    }
    // Box form and rings: the square is laid out from the visible corner of the clipped box.
    for (const SBox& b : kBoxes) {
        const int32_t d = std::max(b.w, b.h);
        int32_t x = b.x, y = b.y, w = d, h = d;
        const bool any = RefClip(x, y, w, h);
        // The circle fits the smaller side of what is left after clipping. The box {-4, 5, 10, 7}
        // asks for 10, keeps a width of 6, and so gives a circle of six pixels at (0, 5) with
        // radius 2.5.
        const int32_t m = std::min(w, h);
        // Half of m - 1, not of m, because distances are measured between pixel positions: six
        // pixels run from 0 to 5 with the centre at 2.5.
        const float r = float(m - 1) / 2.0f;
        auto dist = [&](int32_t px, int32_t py) {
            const float dx = float(px - x) - r, dy = float(py - y) - r;
            return std::sqrt(dx * dx + dy * dy);
        };
        auto inSquare = [&](int32_t px, int32_t py) { return any && px >= x && py >= y && px < x + m && py < y + m; };
        EXPECT_EQ(Paint([&](TMemoryGraphic& g) { return g.FillCircle(sPos{b.x, b.y}, d, kInk, BlendNormal, BlendNormal); }),
                  RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                      s = kInk;
                      c = r - dist(px, py) + 1.0f;
                      return inSquare(px, py);
                  }, BlendNormal, BlendNormal));
        for (int32_t e : {1, 2, 4, 40}) {
            const float ri = r - float(e);
            const auto got = Paint([&](TMemoryGraphic& g) { return g.DrawCircle(sPos{b.x, b.y}, d, e, kInk, BlendNormal, BlendKeep); });
            const auto want = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                s = kInk;
                const float dd = dist(px, py);
                // An edge as thick as the radius leaves no hole, and the ring becomes the plain
                // disc. The edge of 40 in the loop reaches this for every box.
                if (ri <= 0.0f) {
                    c = r - dd + 1.0f;  // the whole disc
                } else {
                    // Pixels inside the hole are left out altogether, so the pattern stays as it
                    // was there.
                    if (dd < ri) return false;
                    const float inner = dd - ri, outer = r - dd + 1.0f;
                    // The ring has a soft edge on both sides. With r = 5.5 and e = 2 the inner
                    // radius is 3.5: at distance 4 the inner edge decides with 0.5, at distance 6
                    // the outer one with 5.5 - 6 + 1 = 0.5.
                    c = inner > 1.0f ? outer : (outer >= 0.0f && outer <= 1.0f) ? inner * outer : outer > 1.0f ? inner : 0.0f;
                }
                return inSquare(px, py);
            }, BlendNormal, BlendKeep);
            EXPECT_EQ(got, want) << b.x << "," << b.y << " e" << e << " " << FirstDifference(got, want);
        }
    }
}

struct SEll {
    float cx, cy, rx, ry, angle;
};
const SEll kEllipses[] = {{11, 9, 8, 4, 0.3f}, {11, 9, 3, 7, 0}, {2, 3, 6, 2.5f, 2.0f}, {20, 16, 9, 9, 1},
                          {11, 9, 0.5f, 0.2f, 0}, {11, 9, 25, 6, -0.7f}};

TEST(MemoryGraphic, EllipsesMatchPlainVersions)
{
    for (const SEll& e : kEllipses) {
        // Returns a coverage function for a rotated ellipse, described by its two foci. The common
        // part finds the box and the edge coverage; shade then turns these into the final coverage
        // and colour, which is how the plain, ringed and soft variants share one outline.
        auto refEllipse = [&](float rx, float ry, bool raise, const std::function<bool(float cov, float px, float py, float a, float b, float fx, float fy, float& c, TColor32& s)>& shade) {
            // The longer half-axis always becomes a, whichever of rx and ry it is, and the angle
            // applies to it. So rx = 3, ry = 7 at angle 0 lies along x. With raise set, tiny
            // ellipses are lifted to half-axes of at least 1.
            const float a = raise ? std::max(std::max(rx, ry), 1.0f) : std::max(rx, ry);
            const float b = raise ? std::max(std::min(rx, ry), 1.0f) : std::min(rx, ry);
            // Distance of each focus from the centre: half-axes 8 and 4 give the root of 48, about
            // 6.93. Equal axes give 0 and both foci fall on the centre.
            const float f = std::sqrt(std::max(0.0f, a * a - b * b));
            const float fx = f * std::cos(e.angle), fy = f * std::sin(e.angle);
            int32_t x = int32_t(std::floor(e.cx - a - 0.5f)), y = int32_t(std::floor(e.cy - a - 0.5f));
            int32_t w = int32_t(std::ceil(2 * a + 2)), h = w;
            const bool any = RefClip(x, y, w, h);
            // Captures by value because the closure is used after this function has returned. That
            // also copies shade, which is only a reference to the caller's temporary.
            return [=](int32_t px, int32_t py, float& c, TColor32& s) {
                if (!(any && px >= x && py >= y && px < x + w && py < y + h)) return false;
                const float X = float(px), Y = float(py);
                const float d1 = std::hypot(X - (e.cx + fx), Y - (e.cy + fy)), d2 = std::hypot(X - (e.cx - fx), Y - (e.cy - fy));
                (void)d1;
                (void)d2;
                const float p1x = X - (e.cx + fx), p1y = Y - (e.cy + fy), p2x = X - (e.cx - fx), p2y = Y - (e.cy - fy);
                // The two focus distances add up to 2a on the outline, so the bracket is zero
                // there and positive inside. The factor a / (2b) scales that sum, and for equal
                // axes the whole reduces to a - d + 1, the circle's coverage.
                const float cov = (2.0f * a - std::sqrt(p1x * p1x + p1y * p1y) - std::sqrt(p2x * p2x + p2y * p2y)) * (a / (2.0f * b)) + 1.0f;
                return shade(cov, X, Y, a, b, fx, fy, c, s);
            };
        };
        const auto got = Paint([&](TMemoryGraphic& g) { return g.FillEllipse({e.cx, e.cy}, {e.rx, e.ry}, e.angle, kInk, BlendNormal, BlendNormal); });
        const auto want = RefPaint(refEllipse(e.rx, e.ry, true, [&](float cov, float, float, float, float, float, float, float& c, TColor32& s) {
                                        c = cov, s = kInk;
                                        return true;
                                    }), BlendNormal, BlendNormal);
        EXPECT_EQ(got, want) << e.cx << " " << FirstDifference(got, want);

        // The ring: outer colour kInk2 beyond half the size, kInk inside.
        const float minRad = 0.5f;
        const auto gotR = Paint([&](TMemoryGraphic& g) { return g.FillEllipse({e.cx, e.cy}, {e.rx, e.ry}, minRad, e.angle, kInk, kInk2, BlendNormal, BlendNormal); });
        std::vector<uint32_t> wantR;
        if (std::min(e.rx, e.ry) * minRad < 1.0f / 255.0f) {
            wantR = RefPaint(refEllipse(e.rx, e.ry, true, [&](float cov, float, float, float, float, float, float, float& c, TColor32& s) {
                c = cov, s = kInk2;
                return true;
            }), BlendNormal, BlendNormal);
        } else {
            wantR = RefPaint(refEllipse(e.rx, e.ry, false, [&](float cov, float X, float Y, float a, float b, float fx, float fy, float& c, TColor32& s) {
                if (cov <= 0.0f) return false;
                // The inner ellipse shares the centre and has its foci and long axis scaled by
                // minRad. Its own coverage k picks the colour: inner ink from 1 upwards, outer ink
                // from 0 down, and a mix along the border between them.
                const float q1x = X - (e.cx + fx * minRad), q1y = Y - (e.cy + fy * minRad);
                const float q2x = X - (e.cx - fx * minRad), q2y = Y - (e.cy - fy * minRad);
                const float k = (2.0f * a * minRad - std::sqrt(q1x * q1x + q1y * q1y) - std::sqrt(q2x * q2x + q2y * q2y)) * (a / (2.0f * b)) + 1.0f;
                s = k >= 1 ? kInk : k <= 0 ? kInk2 : BlendColor32(kInk2, kInk, k);
                c = cov;
                return true;
            }), BlendNormal, BlendNormal);
        }
        EXPECT_EQ(gotR, wantR) << e.cx << " " << FirstDifference(gotR, wantR);

        // Air-brush falloff with a flat part and a lift, and the plain soft ellipse with flat 1.
        static const TMapProc kMap = [](float x) { return (1.0f - x) * (1.0f - x); };
        const auto gotG = Paint([&](TMemoryGraphic& g) { return g.GradientEllipse({e.cx, e.cy}, {e.rx, e.ry}, e.angle, kInk, kMap, 0.25f, 0.1f, BlendNormal, BlendNormal); });
        const auto wantG = RefPaint(refEllipse(e.rx, e.ry, false, [&](float cov, float X, float Y, float a, float b, float, float, float& c, TColor32& s) {
            const float ed = std::min(1.0f, cov);
            if (ed <= 0.0f) return false;
            const float ox = X - e.cx, oy = Y - e.cy;
            // Turning the offset by the negative angle brings the pixel into the ellipse's own
            // axes, with u along the longer one.
            const float cs = std::cos(-e.angle), sn = std::sin(-e.angle);
            // Stretching v by (a + 2) / (b + 2) turns the ellipse, widened by two pixels, into a
            // circle, so that t below is 0 at the centre and 1 at that widened rim.
            const float u = ox * cs - oy * sn, v = (ox * sn + oy * cs) * ((a + 2.0f) / (b + 2.0f));
            float t = std::sqrt(u * u + v * v) / (a + 2.0f);
            float y = 1.0f;
            if (t != 0.0f) {
                // The first quarter of the radius is flat. At t = 0.625 the rescaled value is
                // 0.375 / 0.75 = 0.5, the map gives 0.25, and the lift makes it 0.1 + 0.9 * 0.25 =
                // 0.325.
                t = std::clamp((t - 0.25f) / 0.75f, 0.0f, 1.0f);
                y = std::clamp(0.1f + 0.9f * kMap(t), 0.0f, 1.0f);
            }
            // The falloff is multiplied by the edge coverage, so the outline stays soft even
            // though the lift keeps the falloff itself at 0.1 or more.
            c = ed * y, s = kInk;
            return true;
        }), BlendNormal, BlendNormal);
        EXPECT_EQ(gotG, wantG) << e.cx << " " << FirstDifference(gotG, wantG);
        // With a flat part of 1 the rescaling (t - flat) / (1 - flat) would divide by zero. The
        // expected result is the bare edge coverage, with neither map nor lift.
        const auto gotF = Paint([&](TMemoryGraphic& g) { return g.GradientEllipse({e.cx, e.cy}, {e.rx, e.ry}, e.angle, kInk, kMap, 1.0f, 0.0f, BlendNormal, BlendNormal); });
        const auto wantF = RefPaint(refEllipse(e.rx, e.ry, false, [&](float cov, float, float, float, float, float, float, float& c, TColor32& s) {
            c = std::min(1.0f, cov), s = kInk;
            return true;
        }), BlendNormal, BlendNormal);
        EXPECT_EQ(gotF, wantF);
    }
    // Whole in one colour or the other at the ends of the inner ratio.
    TMemoryGraphic a(kW, kH, C(0)), b(kW, kH, C(0));
    a.FillEllipse({11, 9}, {7, 4}, 1.0f, 0.2f, kInk, kInk2, BlendReplace, BlendReplace);
    b.FillEllipse({11, 9}, {7, 4}, 0.2f, kInk, BlendReplace, BlendReplace);
    EXPECT_EQ(0, std::memcmp(a.Bits(), b.Bits(), size_t(kW * kH * 4)));
    // Clear brings back the constructor's colour, so nothing from the first pair of ellipses can
    // hide a difference in the second.
    a.Clear(), b.Clear();
    a.FillEllipse({11, 9}, {7, 4}, 0.0f, 0.2f, kInk, kInk2, BlendReplace, BlendReplace);
    b.FillEllipse({11, 9}, {7, 4}, 0.2f, kInk2, BlendReplace, BlendReplace);
    EXPECT_EQ(0, std::memcmp(a.Bits(), b.Bits(), size_t(kW * kH * 4)));
}

// The edge function of the triangles, from the corner of the box they are cut to.
float Edge(float t, float o, float m, int32_t n, int32_t j) { return (o * float(2 * n + 1) + t * float(2 * j + 1) + m) / 4.0f; }

TEST(MemoryGraphic, TrianglesMatchPlainVersions)
{
    for (const SBox& b : kBoxes) {
        int32_t x = b.x, y = b.y, w = b.w, h = b.h;
        const bool any = RefClip(x, y, w, h);
        const TRect r = BoundsOf(b.x, b.y, b.w, b.h);
        auto inBox = [&](int32_t px, int32_t py) { return any && px >= x && py >= y && px < x + w && py < y + h; };
        for (TAppearanceDirection dir : {adTopBottom, adBottomTop, adLeftRight, adRightLeft}) {
            const bool horiz = dir == adLeftRight || dir == adRightLeft;
            // Gives the edge value of a pixel by counting its distance from the tip's end and from
            // the nearer outer side, so one Edge formula serves the four directions. Values of 1
            // and more are inside, those at or below 0 outside.
            auto cover = [&](int32_t px, int32_t py) {
                const int32_t i = px - x, j = py - y;
                if (horiz) {
                    const int32_t half = h / 2;
                    const float hf = float(h) / 2.0f;
                    const bool shallow = half < w;
                    // The two weights describe the slope, with the larger one kept at 1. For a box
                    // of 12 x 9 pointing right, t = 1 and o = 4.5 / 12 = 0.375.
                    const float t = shallow ? 1.0f : float(w) / hf, o = shallow ? hf / float(w) : 1.0f;
                    const float m = shallow ? float(2 - h) : float(2 - 2 * w);
                    const int32_t k = dir == adLeftRight ? i : w - 1 - i;
                    const int32_t jj = std::min(j, h - 1 - j);  // rows pair up from the outside in
                    // In that 12 x 9 box m is 2 - 9 = -7. The middle row of the tip column has n =
                    // 0 and j = 4, which gives (0.375 + 9 - 7) / 4, about 0.59, while the
                    // outermost row there comes out negative and stays unpainted.
                    return Edge(t, o, m, w - 1 - k, jj);
                }
                const int32_t half = w / 2;
                const float wf = float(w) / 2.0f;
                const bool flat = h < half;
                const float t = flat ? 1.0f : wf / float(h), o = flat ? float(h) / wf : 1.0f;
                // For 12 x 9 pointing up, t = 6 / 9, o = 1 and m = -10. The corner pixel of the
                // base, eight rows from the tip and with n = 0, gets (1 + 11.33 - 10) / 4, about
                // 0.58.
                const float m = flat ? float(2 - 2 * h) : float(2 - w);
                const int32_t fromTip = dir == adBottomTop ? j : h - 1 - j;
                // Distance from the edge, the centre column of an odd width counting half.
                const int32_t n = (w % 2 == 1 && i == half) ? half : i < half ? i : (w - 1 - i);
                return Edge(t, o, m, n, fromTip);
            };
            const auto got = Paint([&](TMemoryGraphic& g) { return g.FillIsoscelesTriangle(r, kInk, dir, BlendNormal, BlendNormal); });
            const auto want = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                s = kInk;
                c = inBox(px, py) ? cover(px, py) : 0.0f;
                return inBox(px, py);
            }, BlendNormal, BlendNormal);
            EXPECT_EQ(got, want) << b.x << "," << b.y << "," << b.w << "," << b.h << " dir " << int(dir) << " " << FirstDifference(got, want);

            // Three colours: the same coverage, colours from the base corners to the tip.
            const TColor32 c0 = C(0xFFFFFFFF), c1 = C(0xFFFF0000), c2 = C(0xFF000000);
            const auto got3 = Paint([&](TMemoryGraphic& g) { return g.FillIsoscelesTriangle(r, c0, c1, c2, dir, BlendNormal, BlendNormal); });
            const auto want3 = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                // A side of one pixel paints nothing in the three-colour form. The colour steps
                // below divide by across - 1 and along - 1, which would be zero.
                if (!inBox(px, py) || w < 2 || h < 2) return false;
                const int32_t i = px - x, j = py - y;
                const int32_t across = horiz ? h : w, along = horiz ? w : h;
                const int32_t line = horiz ? j : i;
                // Here k runs from the base, 0, to the tip, along - 1, whatever the direction. The
                // colour arguments are the first base corner, the tip and the second base corner.
                const int32_t k = horiz ? (dir == adLeftRight ? i : w - 1 - i) : (dir == adBottomTop ? h - 1 - j : j);
                const int32_t half = across / 2;
                const float hf = float(across) / 2.0f;
                // The middle line of an odd size belongs to neither half. It runs from the average
                // of the two base corners straight to the tip colour.
                if (across % 2 == 1 && line == half) {
                    const float p = float(k) / float(along - 1);
                    const TColor32 base = BlendColor32(c0, c2, 0.5f);
                    s = p >= 1 ? c1 : p <= 0 ? base : BlendColor32(base, c1, p);
                } else {
                    const bool upper = line < half;
                    const int32_t jj = upper ? line : across - 1 - line;
                    const float sv = float(jj) * 2.0f / float(across - 1);
                    const TColor32 d = upper ? BlendColor32(c0, c1, sv) : BlendColor32(c2, c1, sv);
                    const TColor32 f = upper ? BlendColor32(c0, c2, sv / 2.0f) : BlendColor32(c2, c0, sv / 2.0f);
                    const float p = jj == 0 ? 0.0f : float(k) * hf / (float(along - 1) * float(jj));
                    s = p >= 1 ? d : p <= 0 ? f : BlendColor32(f, d, p);
                }
                c = cover(px, py);
                return true;
            }, BlendNormal, BlendNormal);
            EXPECT_EQ(got3, want3) << b.x << "," << b.y << " dir " << int(dir) << " " << FirstDifference(got3, want3);
        }
        // Right triangles for the four walks: the right angle on the right-hand side of the walk.
        const sPos p0{b.x, b.y}, p1{b.x + b.w, b.y + b.h};
        // The same box is walked from each of its four corners to the opposite one. The far corner
        // is exclusive, one pixel beyond the last painted column and row.
        const std::pair<sPos, sPos> walks[] = {{p0, p1}, {{p0.x, p1.y}, {p1.x, p0.y}}, {{p1.x, p0.y}, {p0.x, p1.y}}, {p1, p0}};
        for (int wk = 0; wk < 4; ++wk) {
            const auto got = Paint([&](TMemoryGraphic& g) { return g.FillRightTriangle(walks[wk].first, walks[wk].second, kInk, BlendNormal, BlendNormal); });
            const auto want = RefPaint([&](int32_t px, int32_t py, float& c, TColor32& s) {
                if (!inBox(px, py)) return false;
                // Cut-away corner: top-right, top-left, bottom-right, bottom-left.
                const bool cutRight = wk == 0 || wk == 2, cutBottom = wk >= 2;
                // Distances are counted from the corner that is cut away, which mirrors the four
                // cases onto one formula.
                const int32_t u = cutRight ? x + w - 1 - px : px - x, j = cutBottom ? y + h - 1 - py : py - y;
                const bool wide = h < w;
                // Like the isosceles case, but with the full sides in place of a half. For 12 x 9
                // the weights are 1 and 0.75 and m = -16, so the cut corner gives (0.75 + 1 - 16)
                // / 4, below zero, and the opposite one about 4.6, full coverage.
                c = Edge(wide ? 1.0f : float(w) / float(h), wide ? float(h) / float(w) : 1.0f, wide ? float(2 - 2 * h) : float(2 - 2 * w), u, j);
                s = kInk;
                return true;
            }, BlendNormal, BlendNormal);
            EXPECT_EQ(got, want) << "walk " << wk << " " << FirstDifference(got, want);
        }
    }
}

// The line stepper written out for a segment that lies inside the image.
std::vector<uint32_t> RefLine(TMemoryGraphic& g, TPointSingle a, TPointSingle b, TColor32 col)
{
    // The weight w is a fraction of 65535, which the divisor turns back into 0 to 1 together with
    // the ink's alpha. Points outside the image are dropped.
    auto plot = [&](int32_t x, int32_t y, int32_t w) {
        if (w <= 0 || x < 0 || y < 0 || x >= g.Width() || y >= g.Height()) return;
        const float f = float(w) * float(col.a) / (255.0f * 65535.0f);
        TColor32* p = g.Seek(x, y);
        *p = MakeColor32(BlendNormal(p->b, col.b, f), BlendNormal(p->g, col.g, f), BlendNormal(p->r, col.r, f), BlendNormal(p->a, col.a, f));
    };
    const bool shallow = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
    // Steep lines are handled with x and y exchanged, so the loop below always advances one pixel
    // along the longer direction. plot gets the coordinates swapped back.
    if (!shallow) {
        std::swap(a.x, a.y);
        std::swap(b.x, b.y);
    }
    if (b.x < a.x) std::swap(a, b);
    // The slope is a 16.16 fixed-point number, rounded by adding a half before truncation. A
    // single point has no direction and gets slope 0, which avoids dividing by zero.
    const int32_t slope = b.x == a.x ? 0 : int32_t(std::trunc((b.y - a.y) / (b.x - a.x) * 65536.0f + 0.5f));
    int32_t pos = int32_t(std::trunc(a.y * 65536.0f + 0.5f));
    const int32_t last = int32_t(std::trunc(b.x + 0.5f));
    for (int32_t i = int32_t(std::trunc(a.x + 0.5f)); i <= last; ++i, pos += slope) {
        // The fraction of the position is split between two neighbouring pixels. At 2.25 the
        // second one gets 16384 and the first 49151, which together make 65535.
        int32_t w0 = 0xFFFF - (pos & 0xFFFF), w1 = pos & 0xFFFF;
        // The last step is drawn at a quarter of its weight. For opaque white on black 65535
        // becomes 16383, which blends to 63, the 0x3F the fixed checks further down expect.
        if (i == last) w0 >>= 2, w1 >>= 2;
        if (shallow) {
            plot(i, pos >> 16, w0);
            if ((pos >> 16) + 1 < g.Height()) plot(i, (pos >> 16) + 1, w1);
        } else {
            plot(pos >> 16, i, w0);
            if ((pos >> 16) + 1 < g.Width()) plot((pos >> 16) + 1, i, w1);
        }
    }
    return std::vector<uint32_t>(reinterpret_cast<const uint32_t*>(g.Bits()), reinterpret_cast<const uint32_t*>(g.Bits()) + g.Width() * g.Height());
}

TEST(MemoryGraphic, LinesInsideMatchTheStepper)
{
    const std::pair<TPointSingle, TPointSingle> lines[] = {
        {{1.2f, 2.7f}, {20.4f, 9.1f}}, {{19, 1}, {3.5f, 17.2f}}, {{4, 4}, {18, 4}}, {{6, 2}, {6, 15}},
        {{7, 7}, {7, 7}},              {{2.5f, 3.5f}, {2.5f, 3.5f}}, {{22, 3}, {0, 18}}, {{3, 18}, {21, 18}}};
    for (const auto& [a, b] : lines) {
        TMemoryGraphic ref(kW, kH);
        Pattern(ref);
        const auto want = RefLine(ref, a, b, kInk);
        const auto got = Paint([&](TMemoryGraphic& g) { return g.DrawLine(a, b, kInk, BlendNormal, BlendNormal); });
        EXPECT_EQ(got, want) << a.x << "," << a.y << " - " << b.x << "," << b.y << " " << FirstDifference(got, want);
    }
    // Two identical points paint one pixel at a quarter; a line on the last row writes no further.
    TMemoryGraphic g(4, 3, C(0xFF000000));
    ASSERT_TRUE(g.DrawLine({1, 1}, {1, 1}, C(0xFFFFFFFF), BlendNormal, BlendKeep));
    EXPECT_EQ(g.GetPixel(1, 1).bgra, 0xFF3F3F3Fu);
    EXPECT_EQ(g.GetPixel(2, 1).bgra, 0xFF000000u);
    TMemoryGraphic last(6, 3, C(0xFF000000));
    ASSERT_TRUE(last.DrawLine({0, 2}, {5, 2}, C(0xFFFFFFFF), BlendNormal, BlendKeep));
    EXPECT_EQ(last.GetPixel(2, 2).bgra, 0xFFFFFFFFu);
    EXPECT_EQ(last.GetPixel(5, 2).bgra, 0xFF3F3F3Fu);
    EXPECT_EQ(last.GetPixel(2, 1).bgra, 0xFF000000u);
}

TEST(MemoryGraphic, LineLeavingTheImageKeepsItsSlope)
{
    // Cut at the image's edges, each column (row, for a steep line) of the line is still centred
    // on the true line: the segment is clipped, not its end points clamped one by one.
    const std::pair<TPointSingle, TPointSingle> lines[] = {
        {{-6.5f, -3.2f}, {15.3f, 8.7f}}, {{3, 5}, {40, 24}}, {{-10, 30}, {30, -12}}, {{5.5f, -20}, {9.5f, 40}}};
    for (const auto& [a, b] : lines) {
        TMemoryGraphic g(kW, kH, C(0xFF000000));
        ASSERT_TRUE(g.DrawLine(a, b, C(0xFFFFFFFF), BlendNormal, BlendKeep));
        const bool shallow = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
        const int32_t n = shallow ? kW : kH, across = shallow ? kH : kW;
        int measured = 0;
        for (int32_t i = 1; i < n - 1; ++i) {
            float sum = 0, weighted = 0;
            for (int32_t k = 0; k < across; ++k) {
                const float v = float(shallow ? g.GetPixel(i, k).r : g.GetPixel(k, i).r);
                sum += v;
                // The brightness-weighted mean of a column is the height at which the line really
                // passes. The two pixels of a step share one full weight, so a column the line
                // crosses sums to roughly 255.
                weighted += v * float(k);
            }
            if (sum < 200) continue;  // the line is not in this column, or fades out here
            // The expected position is computed from the original end points, which lie outside
            // the image. A line whose ends had been clamped would drift away from it.
            const float t = shallow ? (float(i) - a.x) / (b.x - a.x) : (float(i) - a.y) / (b.y - a.y);
            const float ideal = shallow ? a.y + t * (b.y - a.y) : a.x + t * (b.x - a.x);
            EXPECT_NEAR(weighted / sum, ideal, 0.75f) << "line from " << a.x << "," << a.y << " at " << i;
            ++measured;
        }
        // Guards the skip above: if the line were missing altogether, no column would be measured
        // and the loop would pass without checking anything.
        EXPECT_GT(measured, 8);
    }
    TMemoryGraphic g(10, 10);
    EXPECT_FALSE(g.DrawLine({20, 20}, {30, 25}, kInk, BlendNormal, BlendNormal));
    EXPECT_FALSE(g.DrawLine({-5, 20}, {20, 30}, kInk, BlendNormal, BlendNormal));  // box meets, segment misses
}

TEST(MemoryGraphic, BuffersClipAgainstBothSides)
{
    TColor32 src[5 * 4];
    // Each source pixel carries its own index in the low byte, so a value read back tells which
    // column and row it came from.
    for (int i = 0; i < 20; ++i) src[i] = C(0x80000000u | uint32_t(i));
    TMemoryGraphic g(6, 5, C(0xFFFFFFFF));
    ASSERT_TRUE(g.Copy(-1, 3, 5, 4, src, 0, 0, 5, 4));
    EXPECT_EQ(g.GetPixel(0, 3).bgra, 0x80000001u);  // the left column fell off
    // Target column 3 is source column 4 once the shift by -1 is counted, and target row 4 is
    // source row 1, so the index is 5 + 4 = 9.
    EXPECT_EQ(g.GetPixel(3, 4).bgra, 0x80000009u);
    EXPECT_EQ(g.GetPixel(0, 2).bgra, 0xFFFFFFFFu);
    TColor32 out[3 * 3] = {};
    // Writes to offset (1, 1) of a 3 x 3 buffer, reading the image from (0, 3). The requested 4 x
    // 4 is cut to what the buffer holds, and its first row and column stay untouched.
    ASSERT_TRUE(g.CopyTo(out, 1, 1, 4, 4, 3, 3, 0, 3));
    EXPECT_EQ(out[4].bgra, 0x80000001u);
    EXPECT_EQ(out[0].bgra, 0u);
    TMemoryGraphic s(3, 3, C(0x80FF0000));
    TMemoryGraphic d(3, 3, C(0xFF0000FF));
    ASSERT_TRUE(d.BlendImage(1, -1, 5, 5, s, 0, 0, BlendNormal, BlendKeep));
    // Source alpha 0x80 moves red from 0 to 128 and blue from 255 to 127, while BlendKeep leaves
    // the target's alpha at 0xFF.
    EXPECT_EQ(d.GetPixel(1, 0).bgra, 0xFF80007Fu);
    EXPECT_EQ(d.GetPixel(0, 0).bgra, 0xFF0000FFu);
    // The target column lies just past the image's right edge, so nothing is left after clipping
    // and the call reports that.
    EXPECT_FALSE(d.BlendImage(3, 0, 2, 2, s, 0, 0, BlendNormal, BlendKeep));
}

TEST(MemoryGraphic, SumColourOfAFloatRectangle)
{
    TMemoryGraphic g(4, 4, C(0xFFFF0000));
    TColorSingle sum{0, 0, 0, 0};
    // The call returns how many pixels were summed, here 2 x 2, and a pixel that is partly inside
    // the rectangle counts whole. Channels are added on a scale of 0 to 1, so four full reds give
    // 4.
    EXPECT_EQ(g.GetSumColor(sum, RectSingle(-1.5f, 0.5f, 1.2f, 2.0f)), 4.0f);  // x -2..2 clipped to 0..2, y 0..2
    EXPECT_FLOAT_EQ(sum.r, 4.0f);
    EXPECT_FLOAT_EQ(sum.b, 0.0f);
}

}  // namespace
