// The navigator's fitted box, outline and drag arithmetic, and the loupe's picture against a
// plain turned cut-out.
#include "controls/loupe_image.h"
#include "controls/preview_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/appearance.h"

namespace {

void SetColours()
{
    auto opaque = [](uint32_t rgb) { return TColor32{.bgra = 0xFF000000u | rgb}; };
    SysColor32WindowFrame = opaque(0x101112);
    SysColor32BtnShadow = opaque(0x808182);
    SysColor32BtnFace = opaque(0xC0C1C2);
    SysColor32BtnHighlight = opaque(0xF0F1F2);
    SetSysColor32Derived();
}

TPreviewGeometry Preview(sSize control, sSize doc)
{
    TPreviewGeometry g;
    g.control = control;
    g.displaySize = doc;
    return g;
}

TEST(PreviewGeometry, ForcedAndFittedBoxes)
{
    struct Case {
        sSize control, doc;
        bool force;
        sSize forceSize;
        float rate;
        TRect box;
    } cases[] = {
        // Forced to 100 x 100: a 200 x 100 document is halved into a 104 x 54 box, centred.
        {{200, 160}, {200, 100}, true, {100, 100}, 0.5f, {48, 53, 152, 107}},
        // A control smaller than the forced box uses its own size.
        {{80, 60}, {200, 100}, true, {100, 100}, 76.0f / 200.0f, {0, 9, 80, 51}},
        // Not forced: fitted to the control.
        {{200, 160}, {200, 100}, false, {100, 100}, 196.0f / 200.0f, {0, 29, 200, 131}},
        // A tall document keeps the forced height.
        {{200, 160}, {100, 200}, true, {100, 100}, 0.5f, {73, 28, 127, 132}},
    };
    for (const Case& c : cases) {
        TPreviewGeometry g = Preview(c.control, c.doc);
        g.useForce = c.force;
        g.forceSize = c.forceSize;
        EXPECT_TRUE(g.layout());
        EXPECT_FLOAT_EQ(g.rate, c.rate);
        EXPECT_EQ(g.previewRect, c.box);
    }
    // The inner box holds the reduced document: 100 x 50 in the first case.
    TPreviewGeometry g = Preview({200, 160}, {200, 100});
    g.useForce = true;
    g.forceSize = {100, 100};
    g.layout();
    EXPECT_EQ(g.innerWidth(), 100);
    EXPECT_EQ(g.innerHeight(), 50);
    // A document of 0 x 0 leaves the box as it was.
    g.displaySize = {0, 0};
    EXPECT_FALSE(g.layout());
    EXPECT_EQ(g.innerWidth(), 100);
}

TEST(PreviewGeometry, OutlineTurnsWithTheViewAndTheDragStopsPastTheEdge)
{
    TPreviewGeometry g = Preview({104, 104}, {200, 200});
    g.clientSize = {101, 51};
    g.displayCenter = {100, 100};
    g.displayScale = 2.0f;  // the view shows 50 x 25 document pixels
    g.layout();
    ASSERT_FLOAT_EQ(g.rate, 0.5f);
    // Preview centre at (2 + 50, 2 + 50); half the view is 50 x 25 view pixels, a quarter of that
    // in preview pixels.
    EXPECT_FLOAT_EQ(g.border[0].x, 52.0f - 12.5f);
    EXPECT_FLOAT_EQ(g.border[0].y, 52.0f - 6.25f);
    EXPECT_FLOAT_EQ(g.border[2].x, 52.0f + 12.5f);
    g.displayRotation = float(M_PI / 2);
    g.outline();
    EXPECT_NEAR(g.border[0].x, 52.0f + 6.25f, 1e-4);
    EXPECT_NEAR(g.border[0].y, 52.0f - 12.5f, 1e-4);
    g.displayRotation = 0.0f;
    g.outline();
    // The press point becomes the view centre; far outside it is held at half the difference
    // between the outline (25) and the preview (100): 37.5 pixels beyond the edge.
    EXPECT_EQ(g.documentPoint(2 + 30, 2 + 40), (sPos{60, 80}));
    EXPECT_EQ(g.documentPoint(-500, 2 + 10), (sPos{-75, 20}));
    g.reverseMove = true;
    EXPECT_EQ(g.documentPoint(2 + 30, 2 + 40), (sPos{140, 120}));
}

TEST(PreviewGeometry, PointerAngleRunsFromBelowTheCentre)
{
    TPreviewGeometry g = Preview({100, 100}, {100, 100});
    g.layout();
    g.counterRotate = false;
    EXPECT_NEAR(g.pointerAngle(50, 90), 0.0f, 1e-6);
    EXPECT_NEAR(g.pointerAngle(90, 50), float(M_PI / 2), 1e-6);
    g.counterRotate = true;
    EXPECT_NEAR(g.pointerAngle(90, 50), -float(M_PI / 2), 1e-6);
}

TEST(PreviewImage, RebuildShowsTheDocumentTheOutlineAndTheFrame)
{
    SetColours();
    TPreviewGeometry g = Preview({40, 30}, {36, 26});
    g.clientSize = {11, 11};
    g.displayCenter = {18, 13};
    g.layout();
    TPreviewImage img;
    img.borderColor = MakeColor32(0, 0, 255, 255);
    ASSERT_TRUE(img.resize(40, 30));
    img.resizePreview(g);
    ASSERT_EQ(img.preview().Width(), 36);
    img.preview().PixelFill(0xFF00FF00u);
    img.rebuild(g, true, TPreviewImage::psModifyImage);
    EXPECT_EQ(img.image().GetPixel(10, 10).bgra, 0xFF00FF00u);
    EXPECT_EQ(img.image().GetPixel(20, 15).bgra, 0xFF00FF00u);
    // The outline's left edge at x = 2 + 18 - 5.
    img.rebuild(g, true, TPreviewImage::psModifyBorder);
    EXPECT_EQ(img.image().GetPixel(15, 15).bgra, 0xFFFF0000u);
    EXPECT_EQ(img.image().GetPixel(10, 15).bgra, 0xFF00FF00u);
    // Rebuilding the picture alone takes the outline away again.
    img.rebuild(g, true, TPreviewImage::psModifyImage);
    EXPECT_EQ(img.image().GetPixel(15, 15).bgra, 0xFF00FF00u);
    EXPECT_EQ(img.image().GetPixel(1, 1).bgra, SysColor32WindowFrame.bgra);
    // Without a window: the face colour only.
    img.rebuild(g, false, TPreviewImage::psModifyImage);
    EXPECT_EQ(img.image().GetPixel(20, 15).bgra, SysColor32BtnFace.bgra);
}

// A scroll or a turn of the view moves only the outline: the picture it leaves behind is the one
// built from scratch for the new view, pixel for pixel, wherever the outline goes (partly out of
// the box, across the frame, turned with its soft edges) and back.
TEST(PreviewImage, AMovedOutlineLeavesThePictureAFreshBuildWouldShow)
{
    SetColours();
    TPreviewGeometry g = Preview({60, 50}, {80, 64});
    g.clientSize = {30, 20};
    g.displayScale = 1.0f;
    g.layout();
    const auto fill = [](TPreviewImage& img) {
        TMTC& pv = img.preview();
        for (int32_t y = 0; y < pv.Height(); ++y)
            for (int32_t x = 0; x < pv.Width(); ++x) pv.pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 5) << 8 | uint32_t(y * 7);
    };
    TPreviewImage moving;
    moving.borderColor = MakeColor32(0, 0, 255, 255);
    ASSERT_TRUE(moving.resize(60, 50));
    moving.resizePreview(g);
    fill(moving);
    g.displayCenter = {40, 32};
    g.outline();
    moving.rebuild(g, true, TPreviewImage::psModifyImage | TPreviewImage::psModifyBorder);
    const struct {
        sPos center;
        float degrees;
        float scale;
    } views[] = {{{50, 32}, 0, 1}, {{2, 3}, 0, 1},    {{79, 63}, 0, 1},   {{40, 32}, 30, 1},  {{70, 10}, -75, 1},
                 {{40, 32}, 0, 0.25f}, {{20, 50}, 200, 0.5f}, {{40, 32}, 0, 8}, {{40, 32}, 0, 1}};
    for (const auto& v : views) {
        g.displayCenter = v.center;
        g.displayRotation = float(v.degrees * M_PI / 180.0);
        g.displayScale = v.scale;
        g.borderRate = g.rate / v.scale;
        g.outline();
        moving.rebuild(g, true, TPreviewImage::psModifyBorder);
        TPreviewImage fresh;
        fresh.borderColor = moving.borderColor;
        ASSERT_TRUE(fresh.resize(60, 50));
        fresh.resizePreview(g);
        fill(fresh);
        fresh.rebuild(g, true, TPreviewImage::psModifyImage | TPreviewImage::psModifyBorder);
        int differing = 0;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 60; ++x) differing += moving.image().GetPixel(x, y).bgra != fresh.image().GetPixel(x, y).bgra;
        EXPECT_EQ(differing, 0) << v.center.x << "," << v.center.y << " " << v.degrees << " " << v.scale;
    }
}

// A plain turned cut-out: each loupe pixel reads the source pixel its centre falls on.
uint32_t PlainCutOut(const TMTC& src, int32_t W, int32_t H, int32_t x, int32_t y, int32_t cx, int32_t cy, double rot,
                     double zoom)
{
    const double u = x - (W / 2 - 0.5), v = y - (H / 2 - 0.5);
    const double sx = cx + zoom * (std::cos(rot) * u - std::sin(rot) * v) + 0.5;
    const double sy = cy + zoom * (std::sin(rot) * u + std::cos(rot) * v) + 0.5;
    const int32_t px = int32_t(std::floor(sx)), py = int32_t(std::floor(sy));
    if (px < 0 || py < 0 || px >= src.Width() || py >= src.Height()) return kRotationBackground;
    return src.getColor(px, py);
}

TEST(LoupeImage, CutOutMatchesAPlainTurnedReading)
{
    SetColours();
    TMTC src(40, 30);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) src.pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8;
    TLoupeImage loupe;
    loupe.setGrid(false);
    loupe.setBackground(lbCanvas);
    ASSERT_TRUE(loupe.setSize(33, 25));
    for (float rot : {0.0f, 0.5f, -2.0f}) {
        for (float zoom : {1.0f, 0.25f}) {
            loupe.setMagnification(zoom);
            loupe.DrawImages(src, 20, 15, rot);
            int mismatches = 0;
            for (int32_t y = 2; y < 25 - 2; ++y)
                for (int32_t x = 2; x < 33 - 2; ++x)
                    if (loupe.image().getColor(x, y) != PlainCutOut(src, 33, 25, x, y, 20, 15, rot, zoom)) ++mismatches;
            // Fixed-point stepping may land on the neighbour at an exact pixel border, never more.
            EXPECT_LE(mismatches, 6) << rot << " " << zoom;
        }
    }
    EXPECT_EQ(loupe.image().getColor(0, 0), SysColor32BtnShadow.bgra);
}

TEST(LoupeImage, TransparentPixelsGetWhiteOrTheCheckerboard)
{
    SetColours();
    TMTC src(20, 20);
    src.PixelFill(0x00FF0000u);  // fully transparent red
    TLoupeImage loupe;
    loupe.setGrid(false);
    ASSERT_TRUE(loupe.setSize(24, 24));
    loupe.setBackground(lbNone);
    loupe.DrawImages(src, 10, 10, 0.0f);
    EXPECT_EQ(loupe.image().getColor(5, 5) & 0xFFFFFFu, 0xFFFFFFu);
    loupe.setBackground(lbTransparent);
    loupe.DrawImages(src, 10, 10, 0.0f);
    EXPECT_EQ(loupe.image().getColor(4, 4) & 0xFFFFFFu, kLoupeCheck1 & 0xFFFFFFu);
    EXPECT_EQ(loupe.image().getColor(9, 4) & 0xFFFFFFu, kLoupeCheck2 & 0xFFFFFFu);
    loupe.setBackground(lbCanvas);
    loupe.DrawImages(src, 10, 10, 0.0f);
    EXPECT_EQ(loupe.image().getColor(5, 5), 0x00FF0000u);
}

TEST(LoupeImage, CentreLinesFadeTowardsTheCentreAndTinySizesKeepFourPixels)
{
    SetColours();
    TLoupeImage loupe;
    ASSERT_TRUE(loupe.setSize(41, 41));
    // The idle grey is darkened most at the edge end of an arm and not at all at the centre.
    const uint32_t edge = loupe.image().getColor(20, 2) & 0xFF, centre = loupe.image().getColor(20, 20) & 0xFF;
    EXPECT_EQ(centre, 0xCCu);
    EXPECT_LT(edge, 0xCCu * 2 / 3);
    EXPECT_LT(loupe.image().getColor(20, 10) & 0xFF, centre);
    EXPECT_GT(loupe.image().getColor(20, 10) & 0xFF, edge);
    ASSERT_TRUE(loupe.setSize(3, 30));
    EXPECT_EQ(loupe.image().Width(), 4);
    EXPECT_EQ(loupe.image().Height(), 30);
}

}  // namespace
