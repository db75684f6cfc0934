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

TEST(PenBitmapShape5, ImageNibDabsRestoreTheNibZoom) {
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
    mngr.InitStroke(0, img.plane(), alpha.plane(), &stroke);
    ASSERT_TRUE(mngr.start(SStrokeData{20, 40, 0.5f}, nullptr, 0, 0, 0));
    EXPECT_EQ(render.getRadius(), 100.0f);
    mngr.add(SStrokeData{60, 40, 0.5f});
    EXPECT_GT(mngr.stroker(), 0);
    EXPECT_EQ(nib->getZoomRate(), 100);  // each dab gives the zoom back
    EXPECT_EQ(render.getRadius(), 100.0f);
    EXPECT_LT(rec.dabs.front().r, 100.0f);  // pressure made the dabs smaller than the nib
    EXPECT_FALSE(rec.puts.empty());
    mngr.endStroke();
    EXPECT_EQ(nib->getZoomRate(), 100);
}

}  // namespace
