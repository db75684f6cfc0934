// Draws the program's artwork: the 100 tool glyphs into the 24 x 2400 picture the glyph manager
// tints (red the opacity with a soft halo, green 255 minus the ink), and the small pictures of the
// ruler buttons, the smoothing label, the grabber's picture buttons and the text window's style
// buttons. Each glyph is a short list of shapes (strokes, discs, polygons, dashed outlines, a tiny
// digit for the older engines' tools) sampled 8 x 8 per pixel.
// With a second folder it also draws the canvas cursors. Run it again after changing a drawing:
//
//   make_glyphs <resources/icons folder> <resources/cursors folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/glyph_manager.h"
#include "platform/sablewick_image.h"

namespace {

constexpr int kSub = 8;  // samples per pixel side
constexpr float kPi = 3.14159265f;

// A point in pixel units with y running down. Pixel (px, py) covers px to px + 1, so its middle
// lies at px + 0.5, which is why one-pixel lines below have coordinates ending in .5.
struct P {
    float x, y;
};

using Inside = std::function<bool(float, float)>;

// Distance from (x, y) to the nearest point of the segment a-b. t is the projection onto the line,
// held within 0 and 1 so that past an end the distance is to that end; strokes therefore get round
// ends. For (5, 3) and the segment (0, 0)-(4, 0), t is 20 / 16, held to 1, and the result is
// hypot(1, 3), about 3.16. Where a equals b, t is 0 and a stroke becomes a dot.
float SegDist(float x, float y, P a, P b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Even-odd rule: each edge crossed to the right of the point flips the answer. Testing "y greater"
// on both ends counts a corner shared by two edges once, and drops level edges before the division
// by their height of zero. In the square (0, 0)-(4, 4) the point (1, 2) has the edge x = 4 to its
// right but not x = 0, so one flip leaves it inside.
bool InPoly(float x, float y, const std::vector<P>& p)
{
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
    return in;
}

// A picture of side n built from shapes laid on (add) or cut out (cut), sample by sample.
class Pic {
public:
    explicit Pic(int n = kGlyphSide) : n_(n), bits_(size_t(n * n * kSub * kSub), 0) {}

    // Adding sets samples to 1 and does not sum, so overlapping shapes get no darker. A cut
    // removes only what was laid before it, which makes the order of the calls in every drawing
    // part of the picture.
    void add(const Inside& f) { apply(f, 1); }
    void cut(const Inside& f) { apply(f, 0); }

    void line(P a, P b, float w = 1.8f) { add([=](float x, float y) { return SegDist(x, y, a, b) <= w / 2; }); }
    void poly(std::vector<P> p) { add([p](float x, float y) { return InPoly(x, y, p); }); }
    // Every piece is a stroke with round ends, so the joints come out rounded. Closing asks for
    // more than two points, since with two the closing line would just repeat the first.
    void polyline(const std::vector<P>& p, float w = 1.8f, bool closed = false)
    {
        for (size_t i = 0; i + 1 < p.size(); ++i) line(p[i], p[i + 1], w);
        if (closed && p.size() > 2) line(p.back(), p.front(), w);
    }
    void disc(P c, float r) { add([=](float x, float y) { return std::hypot(x - c.x, y - c.y) <= r; }); }
    // r is the middle of the stroke, not its outer edge: r = 8.5 with w = 1.6 inks from 7.7 to
    // 9.3.
    void ring(P c, float r, float w = 1.8f)
    {
        add([=](float x, float y) { return std::fabs(std::hypot(x - c.x, y - c.y) - r) <= w / 2; });
    }
    void ellipse(P c, float rx, float ry)
    {
        add([=](float x, float y) { return (x - c.x) * (x - c.x) / (rx * rx) + (y - c.y) * (y - c.y) / (ry * ry) <= 1; });
    }
    // Inked between two ellipses whose radii are w / 2 larger and smaller. Both radii must be
    // greater than w / 2, because at equality the inner ellipse divides by zero. The width is
    // exact on the axes and only near w between them.
    void ellipseRing(P c, float rx, float ry, float w = 1.8f)
    {
        add([=](float x, float y) {
            const float o = (x - c.x) * (x - c.x) / ((rx + w / 2) * (rx + w / 2)) + (y - c.y) * (y - c.y) / ((ry + w / 2) * (ry + w / 2));
            const float i = (x - c.x) * (x - c.x) / ((rx - w / 2) * (rx - w / 2)) + (y - c.y) * (y - c.y) / ((ry - w / 2) * (ry - w / 2));
            return o <= 1 && i > 1;
        });
    }
    // Samples lie at odd sixteenths of a pixel, so whole-number edges never touch one, and rect(6,
    // 5, 10, 19) fills exactly 4 x 14 pixels. Fractional edges give partly covered pixels.
    void rect(float x0, float y0, float x1, float y1) { add([=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }); }
    void clear(float x0, float y0, float x1, float y1) { cut([=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }); }
    // The border lies half outside and half inside the given edges and has square corners.
    // frame(4, 6, 20, 18) at the default width reaches out to 3.1 on the left and opens at 4.9.
    void frame(float x0, float y0, float x1, float y1, float w = 1.8f)
    {
        add([=](float x, float y) {
            const bool outer = x >= x0 - w / 2 && x <= x1 + w / 2 && y >= y0 - w / 2 && y <= y1 + w / 2;
            const bool inner = x > x0 + w / 2 && x < x1 - w / 2 && y > y0 + w / 2 && y < y1 - w / 2;
            return outer && !inner;
        });
    }
    // Dashes of `on` units with gaps of `off` along a path, counted along its whole length.
    void dashed(const std::vector<P>& path, bool closed, float w = 1.6f, float on = 2.2f, float off = 1.6f)
    {
        // A closed path gets its first point again at the end, so the last side is measured and
        // dashed like the others. Closing needs at least one point in the path; a path of a single
        // point has length 0 and draws nothing.
        std::vector<P> pts = path;
        if (closed) pts.push_back(path.front());
        std::vector<float> at{0.0f};  // arc length at each point
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            at.push_back(at.back() + std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y));
        // Finds the point at arc length s. The search stops at the last segment, so an s equal to
        // the total, or a rounding error beyond it, still has a segment to lie on. Two equal
        // points in a row give a length of 0, which is kept out of the division.
        auto pointAt = [&](float s) {
            size_t i = 0;
            while (i + 2 < at.size() && at[i + 1] < s) ++i;
            const float len = at[i + 1] - at[i], t = len > 0 ? (s - at[i]) / len : 0.0f;
            return P{pts[i].x + (pts[i + 1].x - pts[i].x) * t, pts[i].y + (pts[i + 1].y - pts[i].y) * t};
        };
        const float total = at.back();
        // The pattern starts at the first point and is not stretched to fit, so the last dash may
        // be cut short or the last gap be narrower. The rectangle selection's path is 56 long with
        // a period of 3.8: 15 dashes, the last from 53.2 to 55.4, leaving a gap of 0.6 before the
        // start.
        for (int k = 0; float(k) * (on + off) < total; ++k) {
            const float s0 = float(k) * (on + off), s1 = std::min(total, s0 + on);
            // A dash that turns a corner is drawn through it.
            std::vector<P> dash{pointAt(s0)};
            for (size_t i = 1; i + 1 < at.size(); ++i)
                if (at[i] > s0 && at[i] < s1) dash.push_back(pts[i]);
            dash.push_back(pointAt(s1));
            polyline(dash, w);
        }
    }
    // Angles are in radians and run counter-clockwise from the right as seen on screen; the minus
    // before ry turns the sine over because y runs down. Both ends are included, so steps + 1
    // points come back and a full turn ends on its starting point.
    std::vector<P> arcPoints(P c, float rx, float ry, float a0, float a1, int steps = 24) const
    {
        std::vector<P> out;
        for (int i = 0; i <= steps; ++i) {
            const float a = a0 + (a1 - a0) * float(i) / float(steps);
            out.push_back({c.x + rx * std::cos(a), c.y - ry * std::sin(a)});
        }
        return out;
    }
    void arc(P c, float r, float a0, float a1, float w = 1.8f) { polyline(arcPoints(c, r, r, a0, a1), w); }
    // An arrow head at tip pointing along (dx, dy).
    void head(P tip, float dx, float dy, float size = 3.5f)
    {
        // The direction may have any length but zero, which would divide by zero. The back corners
        // lie size behind the tip and 0.75 * size to either side: head({3, 12}, -1, 0) has them at
        // (6.5, 9.375) and (6.5, 14.625).
        const float l = std::hypot(dx, dy);
        dx /= l, dy /= l;
        poly({tip, {tip.x - dx * size - dy * size * 0.75f, tip.y - dy * size + dx * size * 0.75f},
              {tip.x - dx * size + dy * size * 0.75f, tip.y - dy * size - dx * size * 0.75f}});
    }
    void arrow(P a, P b, float w = 1.8f)
    {
        // The shaft ends 2 units before b, so its round end stays inside the head and does not
        // blunt the tip. a and b must differ, since the length is divided by.
        const float l = std::hypot(b.x - a.x, b.y - a.y);
        line(a, {b.x - (b.x - a.x) / l * 2.0f, b.y - (b.y - a.y) / l * 2.0f}, w);
        head(b, b.x - a.x, b.y - a.y);
    }
    // A digit of a 3 x 5 font with its top-left at (x, y), one unit per cell, cleared around.
    void digit(float x, float y, int d)
    {
        // Each string is five rows of three cells from the top, '1' for ink. The 4 reads 101, 101,
        // 111, 001, 001. d indexes the table unchecked and must be 0 to 9.
        static const char* const kFont[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                              "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                              "111101111101111", "111101111001111"};
        // The margin of one unit separates the digit from the picture under it. At (1, 1) this
        // empties 0 to 5 across and 0 to 7 down, so the digit has to be drawn after the picture.
        clear(x - 1, y - 1, x + 4, y + 6);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 3; ++i)
                if (kFont[d][j * 3 + i] == '1') rect(x + float(i), y + float(j), x + float(i) + 1, y + float(j) + 1);
    }

    // The share of the pixel's 64 samples that are set, from 0 to 1 in steps of 1/64. The position
    // is not checked; it must lie within the picture.
    float coverage(int px, int py) const
    {
        int n = 0;
        for (int s = 0; s < kSub * kSub; ++s) n += bits_[size_t((py * n_ + px) * kSub * kSub + s)];
        return float(n) / float(kSub * kSub);
    }
    int side() const { return n_; }

private:
    // Tests the middle of each sample, at (sx + 0.5) / 8 within the pixel, and changes only those
    // the shape contains. The shape is used up before this returns, which is why drawings may
    // capture their locals by reference.
    void apply(const Inside& f, uint8_t v)
    {
        for (int py = 0; py < n_; ++py)
            for (int px = 0; px < n_; ++px)
                for (int sy = 0; sy < kSub; ++sy)
                    for (int sx = 0; sx < kSub; ++sx)
                        if (f(float(px) + (float(sx) + 0.5f) / kSub, float(py) + (float(sy) + 0.5f) / kSub))
                            bits_[size_t((py * n_ + px) * kSub * kSub + sy * kSub + sx)] = v;
    }

    int n_;
    // One byte per sample, 0 or 1. The 64 samples of a pixel lie together and the pixels follow
    // row by row, which lets coverage() sum one unbroken run.
    std::vector<uint8_t> bits_;
};

// ---- the tools' pictures ----

void Pencil(Pic& g)
{
    // A pencil lying from the lower left to the upper right, sharpened at the lower left.
    g.poly({{8, 20}, {4.5f, 19.5f}, {4, 16}, {16, 4}, {20, 8}});
    // Takes a light stripe out of the pencil's body. The tip and the two cross lines come after
    // it, so that the line near the blunt end runs across the stripe instead of being broken by
    // it.
    g.cut([](float x, float y) { return InPoly(x, y, {{9.2f, 18}, {6, 17.6f}, {17, 6.6f}, {17.4f, 6.9f}}); });
    g.poly({{4.5f, 19.5f}, {3, 21}, {4, 16.6f}});
    g.line({16, 4}, {20, 8}, 1.2f);
    g.line({14.5f, 5.5f}, {18.5f, 9.5f}, 1.0f);
}

void Eraser(Pic& g)
{
    // A block tilted on its edge, the lower part inked.
    g.polyline({{4, 15}, {12, 7}, {20, 11}, {12, 19}}, 1.6f, true);
    g.poly({{4, 15}, {8, 11}, {16, 15}, {12, 19}});
    g.line({5, 20.5f}, {20, 20.5f}, 1.2f);
}

void WaterColor(Pic& g)
{
    // A flat brush with a drop.
    g.line({19, 3}, {11, 11}, 2.2f);
    g.poly({{10, 10}, {12.5f, 12.5f}, {8, 18}, {5, 18}, {5, 15}});
    g.poly({{17, 14}, {15, 18}, {19, 18}});
    g.disc({17, 18.5f}, 2.0f);
}

void AirBrush(Pic& g)
{
    g.poly({{11, 9}, {19, 3}, {21, 5}, {14, 12}});
    g.line({14, 12}, {16, 15}, 2.0f);
    for (P d : {P{5, 13}, P{7.5f, 15}, P{4, 17}, P{7, 18.5f}, P{9.5f, 19}, P{5, 21}, P{9, 12.5f}, P{3, 14.5f}})
        g.disc(d, 0.9f);
}

void Blur(Pic& g)
{
    // A drop whose edge fades into dots.
    g.add([](float x, float y) {
        // The drop is a disc of radius 6 joined with a triangle whose point is at the top. The cut
        // that follows opens a small highlight left of the middle.
        const float dy = y - 14, dx = x - 12;
        return std::hypot(dx, dy) <= 6 || InPoly(x, y, {{12, 3}, {7, 11}, {17, 11}});
    });
    g.cut([](float x, float y) { return std::hypot(x - 10, y - 15) <= 2.2f; });
    for (P d : {P{4, 20}, P{20, 20}, P{3, 12}, P{21, 12}}) g.disc(d, 0.9f);
}

void Fingertip(Pic& g)
{
    // Drawn 4.6 wide and then hollowed: the cut removes all within 1.0 of the same segment, which
    // leaves a wall 1.3 thick along the sides and around both ends.
    g.line({18, 4}, {9, 15}, 4.6f);
    g.cut([](float x, float y) { return SegDist(x, y, {18, 4}, {9, 15}) <= 1.0f; });
    g.ellipseRing({8, 16.5f}, 2.6f, 2.6f, 1.4f);
    g.line({3, 21}, {12, 21}, 1.4f);
    g.line({5, 18.5f}, {3, 21}, 1.2f);
}

void Spread(Pic& g)
{
    g.disc({7, 12}, 4);
    g.line({10, 12}, {21, 12}, 1.4f);
    g.line({10, 9}, {19, 7}, 1.2f);
    g.line({10, 15}, {19, 17}, 1.2f);
}

void Burn(Pic& g)
{
    // A flame.
    g.add([](float x, float y) {
        // The flame is a round base with a tall tongue and a smaller one to its right. The cut
        // below uses the same disc-and-triangle form in a smaller size to open the inner flame.
        return std::hypot(x - 12, y - 15.5f) <= 5.5f || InPoly(x, y, {{12, 2}, {6.5f, 13}, {17.5f, 13}}) ||
               InPoly(x, y, {{16.5f, 6}, {14, 12}, {18, 12.5f}});
    });
    g.cut([](float x, float y) { return std::hypot(x - 12, y - 17) <= 2.2f || InPoly(x, y, {{12, 10}, {10, 16}, {14, 16}}); });
}

void Dodge(Pic& g)
{
    // A small sun: lightening.
    g.ring({12, 12}, 4.0f, 1.8f);
    // Eight rays, 45 degrees apart. With their round ends they begin 5.7 from the middle, 0.8
    // clear of the ring's outer edge at 4.9.
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * kPi / 4;
        g.line({12 + 6.5f * std::cos(a), 12 + 6.5f * std::sin(a)}, {12 + 9.5f * std::cos(a), 12 + 9.5f * std::sin(a)}, 1.6f);
    }
}

// Puts the digit given over a tool's picture; Draw passes 4 or 3. The picture comes first because
// digit() clears the corner it writes in.
void Tool4(Pic& g, const std::function<void(Pic&)>& f, int digit)
{
    f(g);
    g.digit(1, 1, digit);
}

// A star with four points at distance r, its inner corners at 0.3 * r in both x and y. At (17, 7)
// with r = 5 it spans 12 to 22 across and 2 to 12 down.
void Sparkle(Pic& g, P c, float r)
{
    g.poly({{c.x, c.y - r}, {c.x + r * 0.3f, c.y - r * 0.3f}, {c.x + r, c.y}, {c.x + r * 0.3f, c.y + r * 0.3f}, {c.x, c.y + r},
            {c.x - r * 0.3f, c.y + r * 0.3f}, {c.x - r, c.y}, {c.x - r * 0.3f, c.y - r * 0.3f}});
}

void Magnifier(Pic& g)
{
    g.ring({10, 10}, 6, 2.0f);
    g.line({14.5f, 14.5f}, {20.5f, 20.5f}, 3.0f);
}

void Hand(Pic& g)
{
    // The finger tops follow the distance from the middle: the inner two start at 6.25 and the
    // outer two at 7.75. The palm below covers their lower ends.
    for (float fx : {7.5f, 10.5f, 13.5f, 16.5f}) g.line({fx, 5.5f + std::fabs(fx - 12) * 0.5f}, {fx, 13}, 2.4f);
    g.poly({{6.3f, 12}, {17.7f, 12}, {17, 19}, {14, 21.5f}, {9, 21.5f}, {6.3f, 17}});
    g.line({6.5f, 16}, {3.5f, 12}, 2.4f);
}

void Dropper(Pic& g)
{
    // The tube is hollowed by the thin cut before the bulb and the collar are drawn, so neither of
    // those loses ink to it.
    g.line({17, 7}, {6, 18}, 2.6f);
    g.cut([](float x, float y) { return SegDist(x, y, {15, 9}, {7, 17}) <= 0.6f; });
    g.line({4.5f, 19.5f}, {6, 18}, 1.4f);
    g.disc({18, 6}, 3);
    g.line({14, 6}, {18, 10}, 1.6f);
}

void TextA(Pic& g)
{
    g.polyline({{5, 20}, {12, 3.5f}, {19, 20}}, 2.6f);
    g.line({8, 14}, {16, 14}, 2.2f);
}

// s scales the reach of the arms but not their width or the size of the heads. At 0.75 the tips
// lie 6.75 from the middle instead of 9, which makes room for the dashed border of the
// move-with-selection glyph.
void Cross4(Pic& g, float s = 1.0f)
{
    const P c{12, 12};
    g.line({c.x - 7 * s, c.y}, {c.x + 7 * s, c.y}, 1.6f);
    g.line({c.x, c.y - 7 * s}, {c.x, c.y + 7 * s}, 1.6f);
    g.head({c.x - 9 * s, c.y}, -1, 0);
    g.head({c.x + 9 * s, c.y}, 1, 0);
    g.head({c.x, c.y - 9 * s}, 0, -1);
    g.head({c.x, c.y + 9 * s}, 0, 1);
}

void GradientBox(Pic& g, float x0, float y0, float x1, float y1)
{
    // Coverage falls from left to right as a thinning hatch.
    g.frame(x0, y0, x1, y1, 1.4f);
    // Upright stripes with a period of 2 units whose inked part shrinks as t goes from 0 at the
    // left edge to 1 at the right. Every other row of one unit is inked 0.7 as wide. Halfway
    // across, the stripes are 1.0 and 0.7 wide in turn.
    g.add([=](float x, float y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        const float t = (x - x0) / (x1 - x0);
        return std::fmod(x + y * 0.0f, 2.0f) < 2.0f * (1.0f - t) * (std::fmod(y, 2.0f) < 1.0f ? 1.0f : 0.7f);
    });
}

void Dots(Pic& g, float x0, float y0, float x1, float y1)
{
    g.frame(x0, y0, x1, y1, 1.4f);
    // Rows are 3 apart, so fmod(y, 6) / 2 changes by 1.5 from one row to the next, half the
    // spacing of the dots. With the box at (4, 5) the rows start at x = 8 and x = 9.5 in turn, as
    // in a screen tone.
    for (float y = y0 + 3; y < y1 - 1; y += 3)
        for (float x = x0 + 3 + std::fmod(y, 6.0f) / 2; x < x1 - 1; x += 3) g.disc({x, y}, 0.9f);
}

// Clears a band reaching 2.4 to each side before drawing the line, which reaches 0.8, so 1.6 of
// empty space separates it from what it crosses out. It has to be called after the picture it
// strikes through.
void Slash(Pic& g)
{
    g.cut([](float x, float y) { return SegDist(x, y, {3, 21}, {21, 3}) <= 2.4f; });
    g.line({3, 21}, {21, 3}, 1.6f);
}

void Padlock(Pic& g)
{
    g.rect(5, 11, 19, 21);
    g.arc({12, 11}, 5, 0, kPi, 2.0f);
    g.clear(11, 14, 13, 18);
}

// Draws glyph k in units of the 24-pixel cell. GlyphBitmap calls it for each number in turn and
// some cursors borrow glyphs from it. A number with no case leaves the picture empty, so its cell
// becomes fully transparent.
void Draw(int k, Pic& g)
{
    switch (k) {
        case kgPencil5: Pencil(g); break;
        case kgPencil4: Tool4(g, Pencil, 4); break;
        case kgPencil1: Tool4(g, Pencil, 3); break;
        case kgEraser5: Eraser(g); break;
        case kgSeedEraser:
            Eraser(g);
            Sparkle(g, {18, 5}, 4);
            break;
        case kgEraser4: Tool4(g, Eraser, 4); break;
        case kgEraser1: Tool4(g, Eraser, 3); break;
        case kgWaterColor5: WaterColor(g); break;
        case kgWaterColor4: Tool4(g, WaterColor, 4); break;
        case kgWaterColor1: Tool4(g, WaterColor, 3); break;
        case kgAirBrush5: AirBrush(g); break;
        case kgAirBrush4: Tool4(g, AirBrush, 4); break;
        case kgAirBrush1: Tool4(g, AirBrush, 3); break;
        case kgBlur4: Blur(g); break;
        case kgBlur1: Tool4(g, Blur, 3); break;
        case kgFingertip4: Fingertip(g); break;
        case kgFingertip1: Tool4(g, Fingertip, 3); break;
        case kgSpread4: Spread(g); break;
        case kgBurn4: Burn(g); break;
        case kgBurn1: Tool4(g, Burn, 3); break;
        case kgDodge4: Dodge(g); break;
        case kgDodge1: Tool4(g, Dodge, 3); break;
        case kgDrawLocus: g.polyline({{3, 16}, {6, 9}, {9, 8}, {11, 13}, {13, 17}, {16, 16}, {18, 10}, {21, 7}}, 1.8f); break;
        case kgDrawLine:
            g.line({4, 19}, {20, 5}, 1.8f);
            g.disc({4, 19}, 2.0f);
            g.disc({20, 5}, 2.0f);
            break;
        case kgDrawCurve: {
            std::vector<P> c;
            // Samples a cubic curve with the control points (3, 19), (6, 2), (18, 22) and (21, 5)
            // at 21 places. At t = 0.5 both sums are 96 / 8, so the curve passes through the
            // middle of the cell, (12, 12).
            for (int i = 0; i <= 20; ++i) {
                const float t = float(i) / 20;
                c.push_back({(1 - t) * (1 - t) * (1 - t) * 3 + 3 * (1 - t) * (1 - t) * t * 6 + 3 * (1 - t) * t * t * 18 + t * t * t * 21,
                             (1 - t) * (1 - t) * (1 - t) * 19 + 3 * (1 - t) * (1 - t) * t * 2 + 3 * (1 - t) * t * t * 22 + t * t * t * 5});
            }
            g.polyline(c, 1.8f);
            break;
        }
        case kgDrawMultiLine: g.polyline({{3, 19}, {8, 6}, {14, 17}, {21, 4}}, 1.8f); break;
        case kgDrawRectangle: g.frame(4, 6, 20, 18); break;
        case kgDrawEllipse: g.ellipseRing({12, 12}, 8.5f, 6); break;
        case kgDrawPolygon: g.polyline({{12, 3}, {21, 10}, {17, 20}, {7, 20}, {3, 10}}, 1.8f, true); break;
        case kgFillRectangle: g.rect(4, 6, 20, 18); break;
        case kgFillEllipse: g.ellipse({12, 12}, 9, 6.5f); break;
        case kgFillPolygon: g.poly({{12, 3}, {21, 10}, {17, 20}, {7, 20}, {3, 10}}); break;
        case kgFillLasso:
            g.add([](float x, float y) {
                // A blob given by its radius at each angle. It is 8.5 to the right, 4.7 straight
                // down and 8.3 straight up, which gives the uneven outline of a shape drawn by
                // hand.
                const float a = std::atan2(y - 12, x - 12), r = 7.5f + 1.8f * std::sin(3 * a) + std::cos(2 * a);
                return std::hypot(x - 12, y - 12) <= r;
            });
            break;
        case kgSeedFill:
            g.poly({{5, 11}, {12, 4}, {19, 11}, {12, 18}});
            g.cut([](float x, float y) { return InPoly(x, y, {{7.5f, 11}, {12, 6.5f}, {16.5f, 11}}); });
            g.line({5, 11}, {4, 17}, 1.6f);
            g.disc({4, 19}, 2.0f);
            g.arc({12, 6}, 3, 0.2f, kPi - 0.2f, 1.4f);
            break;
        case kgGradient: GradientBox(g, 3, 5, 21, 19); break;
        case kgSelectRectangle: g.dashed({{4, 6}, {20, 6}, {20, 18}, {4, 18}}, true); break;
        // Passed as open: the points of a full turn already end where they began, and closing
        // would add one more side of almost no length.
        case kgSelectEllipse: g.dashed(g.arcPoints({12, 12}, 8.5f, 6.5f, 0, 2 * kPi, 40), false); break;
        case kgSelectPolygon: g.dashed({{12, 3}, {21, 10}, {17, 20}, {7, 20}, {3, 10}}, true); break;
        case kgSelectLasso: {
            // The loop stops 0.6 radians short of a full turn, and the two points added lead from
            // there into the lasso's loose tail.
            auto pts = g.arcPoints({13, 10}, 8, 6, 0, 2 * kPi - 0.6f, 36);
            pts.push_back({6, 17});
            pts.push_back({7, 21});
            g.dashed(pts, false);
            break;
        }
        case kgMagicWand:
            g.line({4, 20}, {14, 10}, 2.4f);
            Sparkle(g, {17, 7}, 5);
            break;
        case kgMoveLayer: Cross4(g); break;
        case kgMoveLayerWithSelection:
            g.dashed({{3, 3}, {21, 3}, {21, 21}, {3, 21}}, true, 1.2f, 1.8f, 1.6f);
            Cross4(g, 0.75f);
            break;
        case kgFillText: TextA(g); break;
        case kgSelectText:
            TextA(g);
            g.dashed({{2, 2}, {22, 2}, {22, 22}, {2, 22}}, true, 1.2f, 1.8f, 1.6f);
            break;
        case kgCrop:
            g.polyline({{7, 2}, {7, 17}, {22, 17}}, 2.0f);
            g.polyline({{2, 7}, {17, 7}, {17, 22}}, 2.0f);
            break;
        case kgSpuit: Dropper(g); break;
        case kgGrabber: Hand(g); break;
        case kgDegree:
            g.arc({12, 12}, 7.5f, 0.5f, 2 * kPi - 0.6f, 2.0f);
            g.head({12 + 7.5f * std::cos(0.5f) + 0.5f, 12 - 7.5f * std::sin(0.5f) + 1.2f}, -0.5f, -1);
            break;
        case kgZoom: Magnifier(g); break;
        case kgDensity:
            // Opacity: a disc half solid, half a fine checker.
            g.ring({12, 12}, 8, 1.6f);
            // The right half is solid; the left inks cells of 2 x 2 units whose column and row
            // numbers add up to an even number, so about half of it is covered.
            g.add([](float x, float y) {
                if (std::hypot(x - 12, y - 12) > 8) return false;
                return x >= 12 || (int(std::floor(x / 2)) + int(std::floor(y / 2))) % 2 == 0;
            });
            break;
        // The glyphs of the panes' small new, delete, set, protect and ruler buttons are drawn with
        // their halo inside the middle 16 x 14, all that an 18 x 16 button shows of a glyph.
        case kgCreate:
            // One pixel wide on the pixel grid, so that the page and its plus stay apart.
            g.polyline({{7.5f, 7.5f}, {12.5f, 7.5f}, {15.5f, 10.5f}, {15.5f, 16.5f}, {7.5f, 16.5f}}, 1.0f, true);
            g.line({11.5f, 10.5f}, {11.5f, 14.5f}, 1.0f);
            g.line({9.5f, 12.5f}, {13.5f, 12.5f}, 1.0f);
            break;
        case kgDelete:
            // As in the page above, a width of 1 on coordinates ending in .5 fills whole pixels:
            // the line at y = 9.5 covers 9 to 10. On whole coordinates it would spread over two
            // rows at half strength.
            g.line({6.5f, 9.5f}, {17.5f, 9.5f}, 1.0f);
            g.polyline({{10.5f, 9}, {10.5f, 7.5f}, {13.5f, 7.5f}, {13.5f, 9}}, 1.0f);
            g.polyline({{8.5f, 10}, {8.5f, 16.5f}, {15.5f, 16.5f}, {15.5f, 10}}, 1.0f);
            g.line({10.5f, 11.5f}, {10.5f, 14.5f}, 1.0f);
            g.line({13.5f, 11.5f}, {13.5f, 14.5f}, 1.0f);
            break;
        case kgSave:
            // A diskette: the body with a cut corner, the shutter above and the label below.
            g.poly({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}});
            // Each clear opens a window in the solid body and the next shapes are inked into that
            // window. Swapping a clear with what follows it would wipe the shutter or the label's
            // lines.
            g.clear(8, 4, 16, 9.5f);
            g.rect(13, 5.2f, 15, 8.3f);
            g.clear(7, 12.5f, 17, 20);
            g.line({9, 15}, {15, 15}, 1.0f);
            g.line({9, 17.5f}, {15, 17.5f}, 1.0f);
            break;
        case kgAntiAlias:
            g.polyline({{3, 20}, {3, 16}, {7, 16}, {7, 12}, {11, 12}, {11, 8}, {15, 8}}, 1.4f);
            g.arc({21, 20}, 11, kPi / 2, kPi, 1.8f);
            break;
        case kgBrushSpace:
            for (float x : {4.0f, 12.0f, 20.0f}) g.disc({x, 9}, 2.8f);
            g.line({5, 17}, {19, 17}, 1.4f);
            g.head({4, 17}, -1, 0, 3);
            g.head({20, 17}, 1, 0, 3);
            break;
        case kgPrsDensity:
            g.poly({{3, 21}, {21, 21}, {21, 13}});
            g.line({7, 14}, {16, 5}, 2.2f);
            g.poly({{6, 15}, {4, 18}, {7.5f, 16.5f}});
            break;
        case kgPrsRadius:
            // A wedge around y = 17 whose half height grows from 0.4 at x = 3 to 4.0 at x = 21: a
            // stroke that gets thicker with pressure.
            g.add([](float x, float y) { return x >= 3 && x <= 21 && std::fabs(y - 17) <= 0.4f + (x - 3) * 0.2f; });
            g.line({7, 11}, {16, 2.5f}, 2.2f);
            g.poly({{6, 12}, {4, 15}, {7.5f, 13.5f}});
            break;
        case kgNibRadius:
            g.ring({12, 12}, 8.5f, 1.6f);
            g.disc({12, 12}, 1.8f);
            g.line({12, 12}, {20, 12}, 1.4f);
            break;
        case kgNibMinRadius:
            g.dashed(g.arcPoints({12, 12}, 9, 9, 0, 2 * kPi, 40), false, 1.2f);
            g.disc({12, 12}, 4.0f);
            break;
        case kgGradNone: g.frame(4, 5, 20, 19, 1.4f); break;
        case kgGradUse: GradientBox(g, 4, 5, 20, 19); break;
        case kgGradUnUse:
            GradientBox(g, 4, 5, 20, 19);
            Slash(g);
            break;
        case kgToneNone: g.frame(4, 5, 20, 19, 1.4f); g.disc({12, 12}, 1.0f); break;
        case kgToneUse: Dots(g, 4, 5, 20, 19); break;
        case kgToneUnUse:
            Dots(g, 4, 5, 20, 19);
            Slash(g);
            break;
        case kgGradLinear:
            GradientBox(g, 3, 7, 21, 17);
            break;
        case kgGradRadial:
            g.disc({12, 12}, 2.2f);
            g.ring({12, 12}, 5.5f, 1.3f);
            g.ring({12, 12}, 9, 0.8f);
            break;
        case kgGradCircular:
            g.ring({12, 12}, 9, 1.2f);
            g.add([](float x, float y) {
                // Adding pi brings the angle into 0 to 2 pi. Within each quarter turn the first 45
                // degrees are inked, which gives four wedges.
                const float a = std::atan2(y - 12, x - 12);
                return std::hypot(x - 12, y - 12) <= 9 && std::fmod(a + kPi, kPi / 2) < kPi / 4;
            });
            break;
        case kgGradReturn:
            g.frame(3, 7, 21, 17, 1.4f);
            // Stripes mirrored about x = 12 and widest at the frame. At a distance of 4.5 from the
            // middle each period of 2 is half inked, and within 2 of the middle nothing is.
            g.add([](float x, float y) { return y > 7 && y < 17 && std::fabs(x - 12) > 2 && std::fmod(std::fabs(x - 12), 2.0f) < (std::fabs(x - 12) / 9.0f) * 2.0f; });
            break;
        case kgGradRepeat:
            g.frame(3, 7, 21, 17, 1.4f);
            // Three ramps side by side, each 6 wide and falling from full ink to none. Both the
            // stripe and its width are measured from the ramp's own x0, so the three come out
            // alike.
            for (float x0 : {3.0f, 9.0f, 15.0f})
                g.add([x0](float x, float y) { return y > 7 && y < 17 && x >= x0 && x < x0 + 6 && std::fmod(x - x0, 2.0f) < (1 - (x - x0) / 6) * 2; });
            break;
        case kgGradInfinity:
            g.ellipseRing({7.5f, 12}, 4.5f, 4, 1.8f);
            g.ellipseRing({16.5f, 12}, 4.5f, 4, 1.8f);
            break;
        case kgGradRemind:
            g.poly({{7, 3}, {17, 3}, {17, 21}, {12, 16}, {7, 21}});
            g.clear(9, 5, 15, 7);
            break;
        case kgZoomIn:
            Magnifier(g);
            g.line({6.5f, 10}, {13.5f, 10}, 1.6f);
            g.line({10, 6.5f}, {10, 13.5f}, 1.6f);
            break;
        case kgZoomOut:
            Magnifier(g);
            g.line({6.5f, 10}, {13.5f, 10}, 1.6f);
            break;
        case kgDisplayGrid:
            for (float v : {4.0f, 9.33f, 14.67f, 20.0f}) {
                g.line({v, 4}, {v, 20}, 1.2f);
                g.line({4, v}, {20, v}, 1.2f);
            }
            break;
        case kgColSampAreaS:
            GradientBox(g, 3, 4, 16, 20);
            g.frame(18, 4, 21, 20, 1.2f);
            g.rect(18, 12, 21, 14);
            break;
        case kgColSampCircleA:
            g.ring({12, 12}, 8.5f, 3.0f);
            g.frame(8.5f, 8.5f, 15.5f, 15.5f, 1.2f);
            break;
        case kgColSampCircleS:
            g.disc({10, 12}, 7.5f);
            g.cut([](float x, float y) { return std::hypot(x - 10, y - 12) <= 2.0f; });
            g.frame(19, 4, 22, 20, 1.2f);
            break;
        case kgColSampSlider:
            for (float y : {6.0f, 12.0f, 18.0f}) {
                // The marks shift right from row to row, their tips at 11.9, 14.3 and 16.7, so the
                // three sliders show different settings.
                g.line({3, y}, {21, y}, 1.2f);
                g.poly({{8 + y * 0.4f, y - 1}, {11 + y * 0.4f, y - 1}, {9.5f + y * 0.4f, y + 2.5f}});
            }
            break;
        case kgFlat:
            g.polyline({{2, 20}, {7, 7}, {17, 7}, {22, 20}}, 1.8f);
            g.line({2, 21}, {22, 21}, 1.0f);
            break;
        case kgAdd:
            g.polyline({{2, 14}, {8, 4}, {14, 9}, {22, 14}}, 1.8f);
            g.line({2, 21}, {22, 21}, 1.0f);
            g.arrow({12, 20}, {12, 13});
            break;
        case kgOffsetX:
            g.line({5, 12}, {19, 12}, 1.8f);
            g.head({3, 12}, -1, 0);
            g.head({21, 12}, 1, 0);
            break;
        case kgOffsetY:
            g.line({12, 5}, {12, 19}, 1.8f);
            g.head({12, 3}, 0, -1);
            g.head({12, 21}, 0, 1);
            break;
        case kgInvert:
            g.ring({12, 12}, 8.5f, 1.6f);
            g.add([](float x, float y) { return std::hypot(x - 12, y - 12) <= 8.5f && x < 12; });
            break;
        case kgProtectAlpha:
            // A checker of 2 px cells, its lower right corner taken by a padlock.
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 6; ++i)
                    if ((i + j) % 2 == 0) g.rect(6 + i * 2.0f, 7 + j * 2.0f, 8 + i * 2.0f, 9 + j * 2.0f);
            // Empties the corner of the checker, which fills 6 to 18 across and 7 to 17 down,
            // before the padlock goes in. Without it the lock would run together with the inked
            // cells.
            g.clear(11, 10, 18, 17);
            g.rect(12.5f, 13.2f, 17.5f, 17);
            g.arc({15, 13.2f}, 1.6f, 0, kPi, 1.1f);
            break;
        case kgExtend:
            g.frame(8, 8, 16, 16, 1.4f);
            g.arrow({7, 7}, {3, 3});
            g.arrow({17, 7}, {21, 3});
            g.arrow({7, 17}, {3, 21});
            g.arrow({17, 17}, {21, 21});
            break;
        case kgSet:
            // The outline covers pixels 6 to 17 across and 7 to 16 down. The halo adds 2 on each
            // side, giving 4 to 19 and 5 to 18, which just fills the middle 16 x 14 that a small
            // button shows.
            g.poly({{6.5f, 7.5f}, {10, 7.5f}, {11.5f, 9}, {17.5f, 9}, {17.5f, 16.5f}, {6.5f, 16.5f}});
            g.clear(7.8f, 10.3f, 16.2f, 15.2f);
            break;
        case kgEventLock: Padlock(g); break;
        case kgPlay: g.poly({{7, 4}, {19, 12}, {7, 20}}); break;
        case kgPause:
            g.rect(6, 5, 10, 19);
            g.rect(14, 5, 18, 19);
            break;
        case kgStep:
            g.poly({{5, 5}, {15, 12}, {5, 19}});
            g.rect(16, 5, 19, 19);
            break;
        case kgStop: g.rect(6, 6, 18, 18); break;
        case kgMenu:
            for (float y : {7.0f, 12.0f, 17.0f}) g.line({5, y}, {19, y}, 2.0f);
            break;
        case kgOptDat:
            g.ring({12, 12}, 5.5f, 1.6f);
            g.line({12, 2}, {12, 22}, 1.2f);
            g.line({2, 12}, {22, 12}, 1.2f);
            break;
        case kgOptScale:
            g.frame(3, 9, 15, 21, 1.4f);
            g.dashed({{3, 3}, {21, 3}, {21, 21}}, false, 1.2f);
            g.arrow({11, 13}, {19, 5});
            break;
        case kgOptScaleFix:
            g.add([](float x, float y) {
                auto link = [&](float cx, float cy) {
                    // Turns the sample by 45 degrees: u runs along the chain and v across it. d is
                    // then the distance to a segment reaching 3 to either side, and a band around
                    // d = 2.8 makes one long link. Each link reaches 6.7 from its middle and the
                    // middles are 9.9 apart, so they overlap like a chain.
                    const float u = (x - cx) * 0.707f + (y - cy) * 0.707f, v = -(x - cx) * 0.707f + (y - cy) * 0.707f;
                    const float d = std::hypot(std::max(std::fabs(u) - 3.0f, 0.0f), v);
                    return std::fabs(d - 2.8f) <= 0.9f;
                };
                return link(8.5f, 8.5f) || link(15.5f, 15.5f);
            });
            break;
        case kgOptDst:
            g.polyline({{3, 6}, {19, 3}, {21, 20}, {6, 18}}, 1.6f, true);
            for (P c : {P{3, 6}, P{19, 3}, P{21, 20}, P{6, 18}}) g.disc(c, 2.0f);
            break;
        case kgRuler: {
            // A ruler lying from the lower left to the upper right, its marks cut in from the upper edge.
            const P c{12, 12}, u{0.7071f, -0.7071f}, v{0.7071f, 0.7071f};
            constexpr float halfL = 4.7f, halfS = 2.1f;
            // Turns ruler coordinates into picture ones: s along its length, growing to the upper
            // right, and t across it, growing to the lower right. The upper edge is therefore at t
            // = -halfS.
            auto at = [&](float s, float t) { return P{c.x + u.x * s + v.x * t, c.y + u.y * s + v.y * t}; };
            g.poly({at(-halfL, -halfS), at(halfL, -halfS), at(halfL, halfS), at(-halfL, halfS)});
            for (int i = 1; i < 5; ++i) {
                const float s = -halfL + float(i) * 2 * halfL / 5;
                // Marks start one unit outside the edge so that the cut opens it fully. The four
                // lie at s = -2.82, -0.94, 0.94 and 2.82, the odd ones reaching 2.4 into the ruler
                // and the even ones 1.5.
                const P a0 = at(s, -halfS - 1), a1 = at(s, -halfS + (i % 2 ? 2.4f : 1.5f));
                g.cut([=](float x, float y) { return SegDist(x, y, a0, a1) <= 0.45f; });
            }
            break;
        }
        case kgSelectBrush:
            Pencil(g);
            g.dashed({{2, 2}, {22, 2}, {22, 22}, {2, 22}}, true, 1.0f, 1.6f, 1.6f);
            break;
        case kgSelectEraser:
            Eraser(g);
            g.dashed({{2, 2}, {22, 2}, {22, 22}, {2, 22}}, true, 1.0f, 1.6f, 1.6f);
            break;
        // Numbers without a drawing are accepted silently, so a new glyph constant gives an empty
        // cell until it gets a case here.
        default: break;
    }
}

// Ink from the shapes; opacity the ink plus a soft halo around it, so that a glyph reads on any
// background.
void InkAndAlpha(const Pic& g, std::vector<float>& ink, std::vector<float>& alpha)
{
    const int n = g.side();
    ink.assign(size_t(n * n), 0);
    alpha.assign(size_t(n * n), 0);
    // All the ink is computed before any halo, since the second pass reads neighbours on every
    // side, including those after the current pixel.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) ink[size_t(y * n + x)] = g.coverage(x, y);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float halo = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= n || yy >= n) continue;
                    // The weight falls with distance: 0.57 beside the ink, 0.13 two pixels away
                    // and 0 at the corners of the 5 x 5 window. The strongest neighbour counts,
                    // not the sum, so a large shape has no denser halo than a thin line. After the
                    // factor 0.7, a pixel beside full ink gets an opacity of about 0.40.
                    const float w = std::max(0.0f, 1.0f - std::hypot(float(dx), float(dy)) / 2.3f);
                    halo = std::max(halo, ink[size_t(yy * n + xx)] * w);
                }
            // Opacity is never below the ink, so inked pixels keep their full strength and the
            // halo shows only where it exceeds them.
            alpha[size_t(y * n + x)] = std::max(ink[size_t(y * n + x)], halo * 0.7f);
        }
}

// Maps 0..1 to 0..255, rounded and held in range: 0.5 becomes 128.
uint8_t Byte(float v) { return uint8_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255)); }

// Low byte first, as BMP fields are stored, whatever the byte order of the machine: 24 is written
// as 18 00 in hexadecimal.
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The glyph picture: a 24-bit bottom-up BMP, 72-byte rows, two trailing bytes.
std::vector<uint8_t> GlyphBitmap()
{
    // A row is 72 bytes, a multiple of 4, so it needs none of the padding BMP asks for. A glyph
    // side that is not a multiple of 4 would need padding added where the rows are written.
    constexpr int kW = kGlyphSide, kH = kGlyphSide * kGlyphCount, kRow = kW * 3;
    std::vector<uint8_t> rgb(size_t(kW * kH * 3), 0);
    for (int k = 0; k < kGlyphCount; ++k) {
        // A new picture for each glyph keeps the halo within its own cell; computed over the whole
        // strip, it would run into the glyphs above and below.
        Pic g;
        Draw(k, g);
        std::vector<float> ink, alpha;
        InkAndAlpha(g, ink, alpha);
        for (int y = 0; y < kW; ++y)
            for (int x = 0; x < kW; ++x) {
                // The buffer has its top row first, with glyph k starting at row k * 24. Glyph 3
                // starts at row 72, byte 5184.
                uint8_t* p = &rgb[size_t(((k * kW + y) * kW + x) * 3)];
                p[0] = 0;                                      // blue: unused
                p[1] = uint8_t(255 - Byte(ink[size_t(y * kW + x)]));  // green: 255 minus the ink
                p[2] = Byte(alpha[size_t(y * kW + x)]);             // red: opacity
            }
    }
    std::vector<uint8_t> out;
    // The image size counts the two trailing bytes: 72 * 2400 + 2 = 172802. The file size adds 54,
    // the 14 bytes of the file header and the 40 of the info header, and is 172856. The bytes
    // pushed at the end must agree with both.
    constexpr uint32_t kImage = uint32_t(kRow * kH) + 2, kFile = 54 + kImage;
    out.push_back('B'), out.push_back('M');
    Put32(out, kFile);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, kW);
    Put32(out, kH);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, kImage);
    Put32(out, 2834);
    Put32(out, 2834);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height in the header means the last row comes first, so the rows are copied from
    // the bottom up.
    for (int y = kH - 1; y >= 0; --y) out.insert(out.end(), rgb.begin() + y * kRow, rgb.begin() + (y + 1) * kRow);
    out.push_back(0), out.push_back(0);
    return out;
}

// 16 x 16 pictures with alpha: dark ink with the same halo.
bool WritePicture(const std::filesystem::path& path, const std::function<void(Pic&)>& draw)
{
    // Drawings passed here use coordinates of 0 to 16, not the glyphs' 24. Whatever lies outside
    // is dropped.
    Pic g(16);
    draw(g);
    std::vector<float> ink, alpha;
    InkAndAlpha(g, ink, alpha);
    std::vector<uint32_t> px(256);
    for (int i = 0; i < 256; ++i) {
        // Full ink gives a grey of 38 and no ink gives 255, so pixels that hold only the halo are
        // white with a low opacity. The colour is not multiplied by the opacity.
        const uint8_t v = uint8_t(255 - Byte(ink[size_t(i)]) * 0.85f);
        px[size_t(i)] = uint32_t(Byte(alpha[size_t(i)])) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8 | v;
    }
    sablewick::PngOptions o;
    o.withAlpha = true;
    return sablewick::EncodePNG(path.string(), px.data(), 16, 16, 16, o) == 0;
}

// The grabber's picture buttons, 24 x 16: dark ink in the normal set, the selection blue in the
// active one, each with the glyphs' soft halo.
constexpr int kGrabberPicW = 24, kGrabberPicH = 16;

bool WriteGrabberPicture(const std::filesystem::path& path, bool active, const std::function<void(Pic&)>& draw)
{
    // The picture is a square of 24 of which the first 16 rows are used, so drawings must stay
    // above y = 16. Its rows are as wide as the output's, which lets one index serve ink, alpha
    // and px.
    Pic g(kGrabberPicW);
    draw(g);
    std::vector<float> ink, alpha;
    InkAndAlpha(g, ink, alpha);
    std::vector<uint32_t> px(size_t(kGrabberPicW * kGrabberPicH));
    for (int y = 0; y < kGrabberPicH; ++y)
        for (int x = 0; x < kGrabberPicW; ++x) {
            const size_t i = size_t(y * kGrabberPicW + x);
            const float k = ink[i];
            // The halo is white; the ink darkens it towards grey 38 or towards (0, 96, 200).
            const uint8_t r = uint8_t(255 - Byte(k) * (active ? 1.0f : 0.85f));
            const uint8_t gr = uint8_t(255 - Byte(k) * (active ? 0.62f : 0.85f));
            const uint8_t b = uint8_t(255 - Byte(k) * (active ? 0.22f : 0.85f));
            px[i] = uint32_t(Byte(alpha[i])) << 24 | uint32_t(r) << 16 | uint32_t(gr) << 8 | b;
        }
    sablewick::PngOptions o;
    o.withAlpha = true;
    return sablewick::EncodePNG(path.string(), px.data(), kGrabberPicW, kGrabberPicH, kGrabberPicW, o) == 0;
}

void ZoomCancelPicture(Pic& g)
{
    for (float x : {6.5f, 17.5f}) {
        g.line({x, 3.5f}, {x, 12.5f}, 1.6f);
        g.line({x - 2.5f, 6}, {x, 3.5f}, 1.4f);
    }
    g.disc({12, 6.5f}, 1.0f);
    g.disc({12, 10.5f}, 1.0f);
}

void ActualPixelPicture(Pic& g)
{
    g.frame(3, 2.5f, 21, 13.5f, 1.2f);
    g.arrow({12, 8}, {6, 5});
    g.arrow({12, 8}, {18, 11});
}

// The mirror line with a hollow and a filled triangle; pressed, the two change sides.
void FlipPicture(Pic& g, bool pressed)
{
    g.dashed({{12, 1}, {12, 15}}, false, 1.1f, 1.6f, 1.2f);
    // The triangles mirror each other about the dashed line at x = 12: 10 answers to 14 and 3 to
    // 21. Keep the pairs equal when changing one side.
    const std::vector<P> left{{10, 3}, {10, 13}, {3, 13}}, right{{14, 3}, {14, 13}, {21, 13}};
    g.polyline(pressed ? right : left, 1.2f, true);
    g.poly(pressed ? left : right);
}

// ---- the canvas cursors: 32 x 32, black ink with a white rim so that they read on any picture.
// Their hot spots are listed beside their names in window/ui/canvas_cursors.cpp: (8, 8) for a tool
// drawn as a small cross with the tool's glyph below right of it, the tip (1, 1) of an arrow, the
// middle of a turning arrow's bow, the middle of the I-beam, the hand and the other transform
// cursors.

constexpr int kCursorSide = 32;

bool WriteCursor(const std::filesystem::path& path, const std::function<void(Pic&)>& draw)
{
    Pic g(kCursorSide);
    draw(g);
    constexpr int n = kCursorSide;
    std::vector<float> ink(size_t(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) ink[size_t(y * n + x)] = g.coverage(x, y);
    std::vector<uint32_t> px(size_t(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float rim = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= n || yy >= n) continue;
                    // Harder than the glyphs' halo: the weight is 1 for direct neighbours, about
                    // 0.79 on the diagonal and 0.2 at two pixels. This gives a solid white rim one
                    // pixel wide with a soft outer edge.
                    const float w = std::clamp(2.2f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
                    rim = std::max(rim, ink[size_t(yy * n + xx)] * w);
                }
            const float k = ink[size_t(y * n + x)];
            // Opacity is the stronger of ink and rim, and the white part is what the ink does not
            // cover of it. An edge pixel with ink 0.25 beside full ink gets opacity 1 and a grey
            // of 191.
            const float a = std::max(k, rim);
            // Straight colour: white where only the rim lies, black where the ink covers.
            const uint8_t v = a > 0 ? Byte(1.0f - k / a) : 255;
            px[size_t(y * n + x)] = uint32_t(Byte(a)) << 24 | uint32_t(v) << 16 | uint32_t(v) << 8 | v;
        }
    sablewick::PngOptions o;
    o.withAlpha = true;
    return sablewick::EncodePNG(path.string(), px.data(), n, n, n, o) == 0;
}

// A 24-unit tool glyph laid at (x, y) at the scale given.
void GlyphAt(Pic& g, const std::function<void(Pic&)>& draw, float x, float y, float scale)
{
    // The glyph is drawn at its own size first and then looked up. A source pixel counts as ink
    // from half coverage on, and only ink is added, so empty parts of the glyph leave what is
    // already in g. A scale of 0.75 at (13, 13) fills 13 to 31.
    Pic src(24);
    draw(src);
    g.add([&src, x, y, scale](float px, float py) {
        const float u = (px - x) / scale, v = (py - y) / scale;
        // Checked before the conversion to int, because int(-0.5) is 0 and would repeat the first
        // row and column outside the glyph.
        if (u < 0 || v < 0 || u >= 24 || v >= 24) return false;
        return src.coverage(int(u), int(v)) >= 0.5f;
    });
}

// The small cross whose middle is the hot spot (8, 8).
void SmallCross(Pic& g)
{
    // The arms run from 1 to 15 around (8, 8) and leave the middle open, so the pixel being
    // pointed at stays visible.
    g.line({8, 1}, {8, 5.5f}, 1.2f);
    g.line({8, 10.5f}, {8, 15}, 1.2f);
    g.line({1, 8}, {5.5f, 8}, 1.2f);
    g.line({10.5f, 8}, {15, 8}, 1.2f);
}

void ToolCursor(Pic& g, const std::function<void(Pic&)>& glyph)
{
    SmallCross(g);
    GlyphAt(g, glyph, 13, 13, 0.75f);
}

// The combine marks at the upper right: 1 add, 2 take away, 3 keep what both have.
void CombineMark(Pic& g, int mark)
{
    // Any other mark, 0 among them, draws nothing, so the loops below can pass their index
    // directly and get the plain cursor first.
    const P c{23, 5};
    if (mark == 1 || mark == 2) g.line({c.x - 3.5f, c.y}, {c.x + 3.5f, c.y}, 1.6f);
    if (mark == 1) g.line({c.x, c.y - 3.5f}, {c.x, c.y + 3.5f}, 1.6f);
    if (mark == 3) {
        g.arc({c.x, c.y - 0.5f}, 3, 0, kPi, 1.5f);
        g.line({c.x - 3, c.y - 0.5f}, {c.x - 3, c.y + 4}, 1.5f);
        g.line({c.x + 3, c.y - 0.5f}, {c.x + 3, c.y + 4}, 1.5f);
    }
}

// The pointer arrow with its tip, the hot spot, at (1, 1).
void Arrow(Pic& g)
{
    g.poly({{1, 1}, {1, 17}, {5, 13.5f}, {8, 20}, {10.5f, 19}, {7.8f, 12.5f}, {12.5f, 12.5f}});
}

// A double-headed arrow through (15, 15) at the angle (degrees, 0 along x, counter-clockwise).
void DoubleArrow(Pic& g, float deg)
{
    // dy is negated because y runs down: at 45 degrees the first head is at about (22.8, 7.2), to
    // the upper right. The tips lie 11 from the middle and the shaft ends at 8, inside the heads.
    const float a = deg * kPi / 180.0f, dx = std::cos(a), dy = -std::sin(a);
    const P p0{15 - dx * 11, 15 - dy * 11}, p1{15 + dx * 11, 15 + dy * 11};
    g.line({15 - dx * 8, 15 - dy * 8}, {15 + dx * 8, 15 + dy * 8}, 1.6f);
    g.head(p1, dx, dy, 4.5f);
    g.head(p0, -dx, -dy, 4.5f);
}

// A turning arrow around (15, 15), its bow facing the angle given.
void TurnArrow(Pic& g, float deg)
{
    // The bow reaches 0.9 radians, about 52 degrees, to either side of the angle. At 0 degrees it
    // bulges to the right, its ends at about (20.6, 22.1) and (20.6, 7.9), and the two heads point
    // away from each other.
    const float m = deg * kPi / 180.0f, r = 9.0f, a0 = m - 0.9f, a1 = m + 0.9f;
    g.arc({15, 15}, r, a0, a1, 1.6f);
    const P e0{15 + r * std::cos(a0), 15 - r * std::sin(a0)}, e1{15 + r * std::cos(a1), 15 - r * std::sin(a1)};
    // The heads point along the bow at its ends.
    g.head(e0, std::sin(a0), std::cos(a0), 4.0f);
    g.head(e1, -std::sin(a1), -std::cos(a1), 4.0f);
}

bool WriteCursors(const std::filesystem::path& dir)
{
    bool ok = true;
    // Takes the name without its extension. The &= still writes the remaining cursors after one
    // has failed, and a single failure makes the result false.
    auto put = [&](const char* name, const std::function<void(Pic&)>& draw) {
        ok &= WriteCursor(dir / (std::string(name) + ".png"), draw);
    };
    // The place of a name in the list is the mark it gets: none, plus, minus, both. The lists for
    // the wand, the dropper and the precise cross keep to the same order.
    const char* const select[4] = {"CR_SELECT", "CR_SELECTPLUS", "CR_SELECTMINUS", "CR_SELECTAND"};
    for (int m = 0; m < 4; ++m)
        put(select[m], [m](Pic& g) {
            SmallCross(g);
            CombineMark(g, m);
        });
    put("CR_DRAG", [](Pic& g) {
        Arrow(g);
        g.dashed({{15, 18}, {28, 18}, {28, 28}, {15, 28}}, true, 1.3f, 2.0f, 1.5f);
    });
    put("CR_COPY", [](Pic& g) {
        Arrow(g);
        g.frame(17, 18, 27, 28, 1.3f);
        g.line({19.5f, 23}, {24.5f, 23}, 1.5f);
        g.line({22, 20.5f}, {22, 25.5f}, 1.5f);
    });
    put("CR_DELETE", [](Pic& g) {
        Arrow(g);
        g.line({18, 19}, {26, 27}, 1.8f);
        g.line({26, 19}, {18, 27}, 1.8f);
    });
    put("CR_PENCIL", [](Pic& g) { ToolCursor(g, Pencil); });
    put("CR_ERASER", [](Pic& g) { ToolCursor(g, Eraser); });
    put("CR_BRUSH", [](Pic& g) { ToolCursor(g, WaterColor); });
    put("CR_AIRBRUSH", [](Pic& g) { ToolCursor(g, AirBrush); });
    put("CR_BLUR", [](Pic& g) { ToolCursor(g, Blur); });
    put("CR_FINGERTIP", [](Pic& g) { ToolCursor(g, Fingertip); });
    put("CR_SPREAD", [](Pic& g) { ToolCursor(g, Spread); });
    put("CR_BURN", [](Pic& g) { ToolCursor(g, Burn); });
    put("CR_DODGE", [](Pic& g) { ToolCursor(g, Dodge); });
    put("CR_BUCKET", [](Pic& g) { ToolCursor(g, [](Pic& s) { Draw(kgSeedFill, s); }); });
    const char* const wand[4] = {"CR_MAGICWAND", "CR_MAGICWANDPLUS", "CR_MAGICWANDMINUS", "CR_MAGICWANDAND"};
    for (int m = 0; m < 4; ++m)
        put(wand[m], [m](Pic& g) {
            ToolCursor(g, [](Pic& s) { Draw(kgMagicWand, s); });
            CombineMark(g, m);
        });
    put("CR_MOVE", [](Pic& g) {
        Arrow(g);
        GlyphAt(g, [](Pic& s) { Cross4(s); }, 13, 13, 0.75f);
    });
    // The I-beam, its middle (15, 15) the hot spot.
    put("CR_TEXT", [](Pic& g) {
        g.line({15, 6}, {15, 24}, 1.3f);
        g.line({11.5f, 5.5f}, {18.5f, 5.5f}, 1.3f);
        g.line({11.5f, 24.5f}, {18.5f, 24.5f}, 1.3f);
        g.line({13, 15}, {17, 15}, 1.1f);
    });
    const char* const spuit[3] = {"CR_SPUIT", "CR_SPUITPLUS", "CR_SPUITMINUS"};
    // Only three names, so m ends at 2 and the mark for keeping both is not used here.
    for (int m = 0; m < 3; ++m)
        put(spuit[m], [m](Pic& g) {
            ToolCursor(g, Dropper);
            CombineMark(g, m);
        });
    // The hand, whole, with its palm's middle (15, 15) the hot spot.
    put("CR_GRABBER", [](Pic& g) { GlyphAt(g, Hand, 1, 0, 1.2f); });
    // The magnifier: the middle of its lens (11, 11) is the hot spot.
    for (int m = 1; m <= 2; ++m)
        put(m == 1 ? "CR_ZOOMIN" : "CR_ZOOMOUT", [m](Pic& g) {
            g.ring({11, 11}, 8, 1.8f);
            g.line({17, 17}, {27, 27}, 3.2f);
            g.line({7, 11}, {15, 11}, 1.6f);
            if (m == 1) g.line({11, 7}, {11, 15}, 1.6f);
        });
    // The precise cross: long arms around an open middle at (15, 15), the hot spot.
    const char* const detail[4] = {"CR_DETAIL", "CR_DETAILPLUS", "CR_DETAILMINUS", "CR_DETAILAND"};
    for (int m = 0; m < 4; ++m)
        put(detail[m], [m](Pic& g) {
            g.line({15, 2}, {15, 11.5f}, 1.0f);
            g.line({15, 18.5f}, {15, 28}, 1.0f);
            g.line({2, 15}, {11.5f, 15}, 1.0f);
            g.line({18.5f, 15}, {28, 15}, 1.0f);
            g.disc({15, 15}, 0.6f);
            CombineMark(g, m);
        });
    put("CR_TRANSFORMRECT", [](Pic& g) {
        Arrow(g);
        g.frame(16, 17, 28, 28, 1.2f);
        for (P c : {P{16, 17}, P{28, 17}, P{16, 28}, P{28, 28}}) g.rect(c.x - 1.5f, c.y - 1.5f, c.x + 1.5f, c.y + 1.5f);
    });
    const char* const scale[4] = {"CR_TRANSFORMSCALE0", "CR_TRANSFORMSCALE45", "CR_TRANSFORMSCALE90",
                                  "CR_TRANSFORMSCALE135"};
    // The index gives the angle in steps of 45 degrees and has to match the number at the end of
    // each name. A double arrow looks the same after half a turn, so four are enough here, while
    // the turning arrows need eight.
    for (int i = 0; i < 4; ++i) put(scale[i], [i](Pic& g) { DoubleArrow(g, 45.0f * float(i)); });
    const char* const rot[8] = {"CR_TRANSFORMROT0",   "CR_TRANSFORMROT45",  "CR_TRANSFORMROT90",  "CR_TRANSFORMROT135",
                                "CR_TRANSFORMROT180", "CR_TRANSFORMROT225", "CR_TRANSFORMROT270", "CR_TRANSFORMROT315"};
    for (int i = 0; i < 8; ++i) put(rot[i], [i](Pic& g) { TurnArrow(g, 45.0f * float(i)); });
    put("CR_TRANSFORMANCHOR", [](Pic& g) {
        g.ring({15, 15}, 5, 1.4f);
        g.line({15, 5}, {15, 25}, 1.1f);
        g.line({5, 15}, {25, 15}, 1.1f);
    });
    put("CR_TRANSFORMCTRL", [](Pic& g) {
        Arrow(g);
        g.poly({{22, 16}, {28, 22}, {22, 28}, {16, 22}});
    });
    // No entry: a ring with a bar, its middle (15, 15) the hot spot.
    put("CR_NO", [](Pic& g) {
        g.ring({15, 15}, 9, 2.4f);
        // The bar's ends lie about 9.05 from the middle, on the centre line of the ring, so they
        // join it without sticking out.
        g.line({8.6f, 21.4f}, {21.4f, 8.6f}, 2.4f);
    });
    return ok;
}

// Outlines a surface of the 16-unit ruler pictures seen in perspective: the floor or one of two
// walls, which mirror each other about x = 8.
void Plane(Pic& g, std::vector<P> quad)
{
    g.polyline(quad, 1.1f, true);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_glyphs <resources/icons folder> [<resources/cursors folder>]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::vector<uint8_t> bmp = GlyphBitmap();
    // The folder is not created here; if the file cannot be opened or is not written in full, the
    // program ends with 1 before drawing anything else.
    if (FILE* f = std::fopen((dir / kGlyphResourceName).string().c_str(), "wb")) {
        const bool ok = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
        std::fclose(f);
        if (!ok) return 1;
    } else {
        return 1;
    }
    // The half ring's ends meet the two legs at y = 7. The clear comes last and cuts a thin gap
    // through both legs, setting off the poles.
    auto magnet = [](Pic& g) {
        g.arc({8, 7}, 4.5f, 0, kPi, 2.4f);
        g.line({3.5f, 7}, {3.5f, 12}, 2.4f);
        g.line({12.5f, 7}, {12.5f, 12}, 2.4f);
        g.clear(2, 10.5f, 14, 11.2f);
    };
    bool ok = true;
    // As in WriteCursors, every picture is tried even after a failure, and one that fails turns
    // the exit code to 1.
    ok &= WritePicture(dir / "Ruler_Snap.png", [&](Pic& g) {
        magnet(g);
        g.line({1, 15}, {15, 15}, 1.0f);
    });
    ok &= WritePicture(dir / "Ruler_Disp.png", [](Pic& g) {
        g.ellipseRing({8, 8}, 6.5f, 3.8f, 1.4f);
        g.disc({8, 8}, 2.0f);
    });
    ok &= WritePicture(dir / "Ruler_Snap_Floor.png", [](Pic& g) { Plane(g, {{4, 9}, {12, 9}, {15, 14}, {1, 14}}); g.line({8, 2}, {8, 7}, 1.2f); });
    ok &= WritePicture(dir / "Ruler_Snap_Wall1.png", [](Pic& g) { Plane(g, {{2, 2}, {9, 5}, {9, 12}, {2, 15}}); });
    ok &= WritePicture(dir / "Ruler_Snap_Wall2.png", [](Pic& g) { Plane(g, {{14, 2}, {7, 5}, {7, 12}, {14, 15}}); });
    ok &= WritePicture(dir / "SmoothLevel.png", [](Pic& g) {
        g.polyline({{1, 6}, {3, 3}, {5, 8}, {7, 4}, {9, 7}}, 1.1f);
        g.polyline({{7, 13}, {10, 11}, {13, 11}, {15, 10}}, 1.3f);
        g.head({10, 9}, 1, 1, 2.2f);
    });
    // The text window's style buttons: a heavy B, a leaning I, and a column of text running down.
    ok &= WritePicture(dir / "Text_Bold.png", [](Pic& g) {
        g.line({4.5f, 2}, {4.5f, 14}, 2.6f);
        g.line({4.5f, 2.3f}, {8.5f, 2.3f}, 2.2f);
        g.line({4.5f, 7.8f}, {9, 7.8f}, 2.2f);
        g.line({4.5f, 13.7f}, {9.5f, 13.7f}, 2.2f);
        // The right half of a circle, from below to above. Its ends must meet the bars: 5.05 -/+
        // 2.75 gives 2.3 and 7.8, and for the lower bow 10.75 -/+ 2.95 gives 7.8 and 13.7. Moving
        // a bar means changing the centre and radius too.
        g.arc({8.5f, 5.05f}, 2.75f, -kPi / 2, kPi / 2, 2.2f);
        g.arc({9.5f, 10.75f}, 2.95f, -kPi / 2, kPi / 2, 2.4f);
    });
    ok &= WritePicture(dir / "Text_Italic.png", [](Pic& g) {
        g.line({10, 2.5f}, {6, 13.5f}, 1.7f);
        g.line({7.5f, 2.5f}, {12.5f, 2.5f}, 1.4f);
        g.line({3.5f, 13.5f}, {8.5f, 13.5f}, 1.4f);
    });
    ok &= WritePicture(dir / "Text_Vert.png", [](Pic& g) {
        g.arrow({7.5f, 1.5f}, {7.5f, 14.5f}, 1.3f);
        g.line({3.5f, 3}, {3.5f, 12}, 1.3f);
        g.line({11.5f, 3}, {11.5f, 9}, 1.3f);
    });
    for (bool active : {false, true}) {
        // Each of the four drawings is written once per set, eight files in all. The pressed flip
        // button is a drawing of its own, not a colour.
        const std::string set = active ? "_active.png" : "_normal.png";
        ok &= WriteGrabberPicture(dir / ("Grabber_ZoomCancel" + set), active, ZoomCancelPicture);
        ok &= WriteGrabberPicture(dir / ("Grabber_ActualPixel" + set), active, ActualPixelPicture);
        ok &= WriteGrabberPicture(dir / ("Grabber_FlipHorizon" + set), active, [](Pic& g) { FlipPicture(g, false); });
        ok &= WriteGrabberPicture(dir / ("Grabber_FlipHorizon_Press" + set), active, [](Pic& g) { FlipPicture(g, true); });
    }
    if (argc == 3) ok &= WriteCursors(argv[2]);
    return ok ? 0 : 1;
}
