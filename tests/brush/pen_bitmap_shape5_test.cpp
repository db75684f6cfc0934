#include "brush/pen_bitmap_shape5.h"

#include <gtest/gtest.h>

#include "brush/pen_render5.h"
#include "brush/pen_shape.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "image/channel.h"
#include "tests/brush/test_pipelines.h"

namespace {

std::unique_ptr<CPenShapeObj> ImageNib(int w, int h, uint8_t value) {
    auto nib = std::make_unique<CPenShapeObj>();
    TChannel ch(w, h);
    ch.PixelFill(value);
    nib->setImage(ch, true);
    return nib;
}

TEST(PenBitmapShape5, SmallNibsGetFinerCells) {
    CGradeMapObj5 map(1024);
    struct Case {
        int w, h, size, rate;
    };
    for (const Case& c : {Case{20, 5, 21, 1}, Case{4, 4, 5, 5}, Case{12, 12, 13, 2}, Case{8, 4, 9, 2}}) {
        auto nib = ImageNib(c.w, c.h, 0);
        nib->changeZoom(100);
        CPenBitmapShape5 shape(&map);
        ASSERT_TRUE(shape.buildImage(nib.get(), false)) << c.w << "x" << c.h;
        EXPECT_EQ(std::max(shape.RotateSize().x, shape.RotateSize().y), c.size) << c.w << "x" << c.h;
        EXPECT_EQ(shape.Rate(), c.rate) << c.w << "x" << c.h;
    }
}

TEST(PenBitmapShape5, InkFollowsTheImageAndTheFalloff) {
    CGradeMapObj5 map(1024);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    CPenBitmapShape5 shape(&map);
    auto white = ImageNib(16, 16, 255);
    ASSERT_TRUE(shape.buildImage(white.get(), false));
    for (int y = -10; y <= 10; ++y)
        for (int x = -10; x <= 10; ++x) ASSERT_EQ(shape.getCenterValue(x * 65536, y * 65536), 0);
    auto black = ImageNib(16, 16, 0);
    ASSERT_TRUE(shape.buildImage(black.get(), false));
    EXPECT_EQ(shape.getCenterValue(0, 0), 65536);
    EXPECT_EQ(shape.getCenterValue(100 * 65536, 0), 0);
    EXPECT_EQ(shape.getCenterValue(-100 * 65536, -3 * 65536), 0);
    // A nib without image, or with a flatness of 0 from a damaged record, builds nothing.
    CPenShapeObj plain;
    EXPECT_FALSE(shape.buildImage(&plain, true));
    SPenParam pp = black->getPenParam();
    pp.flatRate = 0;
    black->__PenParam(pp);
    EXPECT_FALSE(shape.buildImage(black.get(), true));
}

// Each image dab leaves the nib at its own zoom, and the next dab's minimum size and spacing read
// that zoom; the stroke gives the nib its zoom back at its end, or, when it never got there, the
// next stroke does before it starts.
TEST(PenBitmapShape5, ImageNibZoomFollowsTheDabsAndComesBackWithTheStroke) {
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_test::RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    render.changeMode(255, 255, -1, 1);
    auto nib = ImageNib(20, 20, 0);
    render.setPenShapeObj(nib.get(), false, true, false);
    ASSERT_TRUE(render.isImageNib());
    SPenParam pp = render.PenParam();
    pp.radiusMin = 200;  // 20 % of the way from the smallest zoom (20) to the nib's (100): 36
    render.changePenParam(pp);
    EXPECT_EQ(render.getMinRadius(), 36.0f);
    kestrova_test::PlainImage<sBGRA> img(80, 80);
    kestrova_test::PlainImage<uint8_t> alpha(80, 80);
    CStrokeMngr5 mngr(&stroke, &render);
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.smooth = 0;
    sp.interpolateType = iptLinear;
    sp.enbPrsRadius = true;
    mngr.setParam(sp);
    auto paint = [&] {
        rec.dabs.clear();
        mngr.InitStroke(0, img.plane(), alpha.plane(), &stroke);
        ASSERT_TRUE(mngr.start(SStrokeData{20, 40, 0.5f}, nullptr, 0, 0, 0));
        EXPECT_EQ(render.getRadius(), 100.0f);
        mngr.add(SStrokeData{60, 40, 0.5f});
        ASSERT_GT(mngr.stroker(), 3);
    };
    paint();
    // First dab: 36 + 0.5 x (100 - 36) = 68, and the nib is left at zoom 68. The second dab's
    // minimum is 20 + 20 % of (68 - 20) = 29 (integer), so 29 + 0.5 x 71.
    ASSERT_GE(rec.dabs.size(), 3u);
    EXPECT_FLOAT_EQ(rec.dabs[0].r, 68.0f);
    EXPECT_FLOAT_EQ(rec.dabs[1].r, 64.5f);
    EXPECT_FLOAT_EQ(rec.dabs[2].r, 64.5f);
    // The step after a dab is taken before it is laid: 0.1 x image radius 20 x the zoom then.
    EXPECT_FLOAT_EQ(rec.dabs[1].x - rec.dabs[0].x, 2.0f);
    EXPECT_NEAR(rec.dabs[2].x - rec.dabs[1].x, 1.36f, 1e-5f);
    EXPECT_EQ(nib->getZoomRate(), 65);  // Trunc(64.5 + 0.5)
    EXPECT_EQ(render.getRadius(), 100.0f);
    EXPECT_FALSE(rec.puts.empty());
    mngr.endStroke();
    EXPECT_EQ(nib->getZoomRate(), 100);

    // A stroke that never ends: the next one still starts from the nib's own zoom.
    paint();
    EXPECT_EQ(nib->getZoomRate(), 65);
    paint();
    EXPECT_FLOAT_EQ(rec.dabs[0].r, 68.0f);
    // Swapping the nib away mid-stroke gives it back too.
    render.setPenShapeObj(nullptr, false, false, false);
    EXPECT_EQ(nib->getZoomRate(), 100);
}

}  // namespace
