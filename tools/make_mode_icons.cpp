// Draws the nine brush-mode icons (32 x 32, 24-bit BMP) into resources/icons. Each is a small
// pictogram of what the mode does, on a light grey tile: run it again after changing a drawing.
//
//   make_mode_icons <resources/icons folder>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "brush/mode_icons.h"
#include "image/tmtc.h"

namespace {

// The drawings give their coordinates as absolute pixel positions on this square, so changing the
// side crops or pads the pictograms and does not scale them.
constexpr int kSide = 32;
constexpr uint32_t kTile = 0xFFE8E8E8u;
constexpr uint32_t kInk = 0xFF303030u;

// Blends a towards b by t, each colour byte on its own. The result is always opaque, since the top
// byte is set here and the loop stops below it. A tile byte of 232 mixed half-way with an ink byte
// of 48 gives 140.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::fmax(0.0, std::fmin(1.0, t));
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const double ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << sh;
    }
    return out;
}

// Paints every pixel whose centre gets a coverage > 0 from shape(x, y) (0..1).
void Paint(TMTC& img, uint32_t colour, const std::function<double(double, double)>& shape) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Sampled at the pixel centre and mixed with what the pixel already holds, so a later
            // Paint lies over an earlier one.
            const double c = shape(x + 0.5, y + 0.5);
            if (c > 0.0) img.pixelAt(x, y)->all = Mix(img.pixelAt(x, y)->all, colour, c);
        }
}

// Coverage falls from 1 to 0 over the one pixel around the radius, which smooths the edge: with r
// = 6 it is full up to distance 5.5, half at 6 and gone at 6.5.
double Disc(double x, double y, double cx, double cy, double r) {
    return std::fmax(0.0, std::fmin(1.0, r - std::hypot(x - cx, y - cy) + 0.5));
}

// A line of full width w with round ends and the same soft edge as Disc.
double Segment(double x, double y, double x0, double y0, double x1, double y1, double w) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    // Clamping the projection to the two ends makes points beyond them measure to the end itself,
    // which rounds the caps.
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::fmax(0.0, std::fmin(1.0, w / 2.0 - std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) + 0.5));
}

void Pencil(TMTC& img) {
    Paint(img, 0xFFE0A030u, [](double x, double y) { return Segment(x, y, 24, 6, 10, 20, 6); });
    Paint(img, 0xFFF0D0A0u, [](double x, double y) { return Segment(x, y, 10, 20, 7, 24, 4); });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 7, 24, 6, 26, 2); });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 6, 28, 26, 28, 1.5) * 0.6; });
}

void WaterColor(TMTC& img) {
    Paint(img, 0xFF4080E0u, [](double x, double y) {
        const double drop = Disc(x, y, 16, 19, 7);
        // The half-width grows from 0 at y = 5 to 7 at y = 19, where it meets the disc's radius on
        // its centre row; at y = 12 it is 3.5.
        const double tip = y < 19 ? std::fmax(0.0, std::fmin(1.0, (7.0 * (y - 5) / 14.0) - std::fabs(x - 16) + 0.5)) : 0.0;
        // Taking the larger coverage and painting once keeps the overlapping soft edges from being
        // blended twice.
        return std::fmax(drop, tip);
    });
    Paint(img, 0xFFFFFFFFu, [](double x, double y) { return Disc(x, y, 13, 19, 1.5) * 0.8; });
}

void Blur(TMTC& img) {
    Paint(img, kInk, [](double x, double y) {
        const double d = std::hypot(x - 16, y - 16);
        // The exponential never reaches 0, but towards the corners it is too small to change a
        // byte after rounding.
        return std::exp(-(d * d) / 40.0);
    });
}

void Eraser(TMTC& img) {
    Paint(img, 0xFFF0A0C0u, [](double x, double y) { return Segment(x, y, 9, 21, 22, 8, 9); });
    // Runs along the first 4/13 of the pink body at the same width, so it must be painted after it
    // to show as a band at the lower end.
    Paint(img, 0xFF4060A0u, [](double x, double y) { return Segment(x, y, 9, 21, 13, 17, 9); });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 4, 28, 28, 28, 1.5) * 0.5; });
}

void Airbrush(TMTC& img) {
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 20, 24, 26, 8, 5); });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 20, 24, 14, 22, 2); });
    const double dots[][2] = {{7, 14}, {10, 18}, {5, 20}, {9, 24}, {4, 26}, {12, 12}, {6, 9}};
    // Dots sit on pixel corners, so each one marks a 2 x 2 block at about 0.69 coverage.
    for (const auto& d : dots) Paint(img, kInk, [&](double x, double y) { return Disc(x, y, d[0], d[1], 0.9); });
}

void FingerTip(TMTC& img) {
    // The smear fades from full strength at x = 5 to about 0.32 at x = 20. Left of 5 the factor
    // exceeds 1, which Mix clamps.
    Paint(img, 0xFF6090D0u, [](double x, double y) { return Segment(x, y, 5, 24, 20, 24, 5) * (1.0 - (x - 5) / 22.0); });
    Paint(img, 0xFFE8C0A0u, [](double x, double y) { return Segment(x, y, 22, 6, 20, 22, 7); });
    Paint(img, 0xFFF8E0D0u, [](double x, double y) { return Disc(x, y, 20.5, 20, 2.0) * 0.8; });
}

void Burn(TMTC& img) {
    Paint(img, 0xFF202020u, [](double x, double y) { return Disc(x, y, 16, 16, 11); });
    Paint(img, 0xFF806040u, [](double x, double y) { return Disc(x, y, 16, 16, 6); });
}

void Dodge(TMTC& img) {
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 16, 18, 16, 29, 3); });
    Paint(img, kInk, [](double x, double y) { return Disc(x, y, 16, 11, 8); });
    // Covers the middle of the dark disc and leaves a ring two pixels wide, so it has to come
    // last.
    Paint(img, 0xFFFFFFF0u, [](double x, double y) { return Disc(x, y, 16, 11, 6); });
}

void Spread(TMTC& img) {
    Paint(img, 0xFF40A060u, [](double x, double y) { return Disc(x, y, 11, 16, 6); });
    // Has the disc's own colour, so the overlap leaves the disc's inside unchanged and only the
    // trail to the right shows fainter.
    Paint(img, 0xFF40A060u, [](double x, double y) { return Segment(x, y, 11, 16, 27, 16, 5) * 0.45; });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 20, 9, 27, 9, 1.5); });
    Paint(img, kInk, [](double x, double y) { return Segment(x, y, 27, 9, 24, 6, 1.5); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mode_icons <resources/icons folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    using Draw = void (*)(TMTC&);
    // Order of kModeIconFileNames.
    const Draw draws[kModeIconFiles] = {Pencil, WaterColor, Blur, Eraser, Airbrush, FingerTip, Burn, Dodge, Spread};
    // Drawing and file name are paired by index alone, so both arrays must change together; a
    // missing drawing would leave a null pointer to be called.
    for (int i = 0; i < kModeIconFiles; ++i) {
        TMTC img;
        if (!img.Resize(kSide, kSide)) return 1;
        // The tile has to be filled first, because the drawings blend with the pixels they find.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) img.pixelAt(x, y)->all = kTile;
        draws[i](img);
        if (!img.saveBitmap(dir / kModeIconFileNames[i], 3780)) {
            std::fprintf(stderr, "cannot write %s\n", kModeIconFileNames[i]);
            // Stops at the first failure; icons written before it stay on disk.
            return 1;
        }
    }
    return 0;
}
