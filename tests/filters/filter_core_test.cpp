// The filter run: effective rectangle, selection coverage, final run with its event and undo,
// previews and their restore, and the record layouts of the filter events.
#include <gtest/gtest.h>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/core/filter_helpers.h"
#include "tests/filters/filter_fixture.h"

namespace {

TEST(FilterRecords, BlocksRoundTripAtTheirStoredSizes)
{
    SFltCustom c;
    // The entries run from -400 to 488, so a block that lost the sign or kept a single byte per
    // entry would not come back equal.
    for (int i = 0; i < 25; ++i) c.matrix[size_t(i)] = i * 37 - 400;
    c.scale = -7;
    c.offset = 12;
    const std::vector<uint8_t> cb = EncodeFltCustom(c);
    ASSERT_EQ(cb.size(), kFltCustomSize);
    SFltCustom c2;
    ASSERT_TRUE(DecodeFltCustom(cb.data(), cb.size(), c2));
    EXPECT_EQ(c2, c);
    // A block one byte short is refused as a whole rather than decoded in part.
    EXPECT_FALSE(DecodeFltCustom(cb.data(), cb.size() - 1, c2));

    SFltLight l;
    l.kind = flkSpot, l.power = 180, l.color = 0xFFFCF9E9, l.range = 200, l.posx = 0.25f, l.posy = -0.5f;
    l.posz = 50, l.theta = 1.5f, l.phi = 0.25f, l.wide = 10;
    const std::vector<uint8_t> lb = EncodeFltLight(l);
    ASSERT_EQ(lb.size(), kFltLightSize);
    SFltLight l2;
    ASSERT_TRUE(DecodeFltLight(lb.data(), lb.size(), l2));
    EXPECT_TRUE(FltLightEqual(l, l2));

    SFltFloorParam f;
    InitFltFloorParam(f);
    f.x = -3, f.y = 1.5f, f.eye2scr = 100, f.farcol = 0xFF102030, f.texEnbFlag = 3, f.texTypeFlag = 2;
    f.version = 3, f.tex1h = 0xBEEF;
    const std::vector<uint8_t> fb = EncodeFltFloorParam(f);
    ASSERT_EQ(fb.size(), kFltFloorParamSize);
    // Fields lie at their offsets of the event: the far colour at 36, the draw distance at 46.
    EXPECT_EQ(fb[36], 0x30);
    // Values are stored low byte first, so 0xFF102030 begins with 0x30. The 30 at offset 46 was
    // not set above: it is the default from InitFltFloorParam.
    EXPECT_EQ(fb[46], 30);
    EXPECT_EQ(fb[53] | fb[54] << 8, 0xBEEF);
    SFltFloorParam f2;
    ASSERT_TRUE(DecodeFltFloorParam(fb.data(), fb.size(), f2));
    // Comparing the bytes encoded again covers the whole block at once, including fields the test
    // did not set.
    EXPECT_EQ(EncodeFltFloorParam(f2), fb);
    EXPECT_TRUE(FltFloorHasTex1(f2));
    EXPECT_FALSE(FltFloorHasTex0(f2));

    // A block whose lengths do not fit 16 bits cannot be described by the event.
    sFltObjComplex x;
    EXPECT_TRUE(InitFltObjComplex(x, 1, 108));
    EXPECT_EQ(x.allLen, 108);
    // x still holds the length 108 from the call before, so the 0 shows that a failed init clears
    // the length instead of leaving the old one.
    EXPECT_FALSE(InitFltObjComplex(x, 2, 40000));
    EXPECT_EQ(x.allLen, 0);
}

TEST(FilterHelpers, IntegerHelpersAndRounding)
{
    // The % operator gives -1 for -1 % 5, which would be an invalid index; the helper moves it
    // into 0 to 4.
    EXPECT_EQ(ModPositive(-1, 5), 4);
    EXPECT_EQ(ModPositive(-5, 5), 0);
    EXPECT_EQ(ModPositive(7, 5), 2);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    // Adding 0.5 and rounding down would give -2 here. Halves go away from zero on both sides.
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(-2.4), -2);
}

TEST(FilterCore, EffectiveRectangleFollowsTheSelection)
{
    FilterDoc d;
    ASSERT_TRUE(d.begin(40, 30, false));
    sRect r;
    ASSERT_TRUE(GetFilterRect(d.layerData(), d.paper->__getMaskMngr()->getActiveMask(), r));
    // With no selection set, the rectangle is the whole layer.
    EXPECT_EQ(r, (sRect{0, 0, 40, 30}));
    // A centre of (10, 8) and a radius of 6 give columns 5 to 15 and rows 3 to 13, because the
    // mask has already fallen to 0 at distance 6. Right and bottom are exclusive, hence 16 and 14.
    SetFeatheredSelection(*d.paper, 10.0f, 8.0f, 6.0f);
    ASSERT_TRUE(GetFilterRect(d.layerData(), d.paper->__getMaskMngr()->getActiveMask(), r));
    // Only the non-zero mask values count, clipped to the layer.
    EXPECT_EQ(r, (sRect{5, 3, 16, 14}));
    SetFeatheredSelection(*d.paper, -20.0f, -20.0f, 5.0f);
    EXPECT_FALSE(GetFilterRect(d.layerData(), d.paper->__getMaskMngr()->getActiveMask(), r));
    // A selection that misses the layer: no run, nothing recorded.
    const uint32_t events = d.paper->__getEventMngr()->getEventCnt();
    EXPECT_FALSE(ReplayFilterInvert(d.target(), d.layer(), true));
    EXPECT_EQ(d.paper->__getEventMngr()->getEventCnt(), events);
}

TEST(FilterCore, FinalRunRecordsOneEventAndUndoRestoresTheLayer)
{
    FilterDoc d;
    ASSERT_TRUE(d.begin(48, 36));
    SetFeatheredSelection(*d.paper, 24.0f, 18.0f, 14.0f);
    const std::vector<uint32_t> before = d.pixels();
    CEventMngr& m = *d.paper->__getEventMngr();
    // The counts are read after the selection is made, so the differences below belong to the
    // filter run alone.
    const uint32_t events = m.getEventCnt();
    const int32_t undos = d.paper->getUndoMngr()->getUndoCnt();
    ASSERT_TRUE(ReplayFilterInvert(d.target(), d.layer(), true));
    const std::vector<uint32_t> after = d.pixels();
    EXPECT_EQ(m.getEventCnt(), events + 1);
    EXPECT_EQ(d.paper->getUndoMngr()->getUndoCnt(), undos + 1);
    EXPECT_TRUE(d.paper->Modified());
    // Inside the selection the colours changed, alpha stayed; outside nothing changed.
    int changed = 0;
    const sSize sz = d.paper->PaperSize();
    for (int32_t y = 0; y < sz.y; ++y)
        for (int32_t x = 0; x < sz.x; ++x) {
            const size_t i = size_t(y) * size_t(sz.x) + size_t(x);
            EXPECT_EQ(after[i] >> 24, before[i] >> 24);
            // A mask value of 0 or less is outside, and there the pixel must be identical. Inside,
            // changes are merely counted, because a faint edge value can round to no change at
            // all.
            const int32_t v = d.paper->__getMaskMngr()->getActiveMask()->getMaskValue(x, y);
            if (v <= 0) EXPECT_EQ(after[i], before[i]) << x << "," << y;
            else changed += after[i] != before[i];
        }
    EXPECT_GT(changed, 100);
    // The working image follows the filtered layer.
    EXPECT_EQ(d.paper->getActiveFlow().Image().getColor(24, 18), d.layerData().Image()->getColor(24, 18));

    sRect rect;
    udUpdateType type;
    ASSERT_TRUE(d.paper->eventLayerUndo(d.paper->getActiveFlow(), d.layer(), rect, type));
    EXPECT_EQ(d.pixels(), before);
    ASSERT_TRUE(d.paper->eventLayerRedo(d.paper->getActiveFlow(), d.layer(), rect, type));
    EXPECT_EQ(d.pixels(), after);
}

TEST(FilterCore, PlaybackRunChangesTheLayerOnly)
{
    FilterDoc d;
    ASSERT_TRUE(d.begin(32, 24));
    CEventMngr& m = *d.paper->__getEventMngr();
    const uint32_t events = m.getEventCnt();
    const int32_t undos = d.paper->getUndoMngr()->getUndoCnt();
    // Clears whatever setting up the document left in the flag, so the check at the end speaks for
    // the filter run. With false as its last argument the run adds no event and no undo step.
    d.paper->setModified(false);
    const std::vector<uint32_t> before = d.pixels();
    ASSERT_TRUE(ReplayFilterFlipHorizontal(d.target(), d.layer(), false));
    EXPECT_NE(d.pixels(), before);
    EXPECT_EQ(m.getEventCnt(), events);
    EXPECT_EQ(d.paper->getUndoMngr()->getUndoCnt(), undos);
    EXPECT_FALSE(d.paper->Modified());
}

TEST(FilterCore, PreviewsRevertToTheBackupAndTheFinalRunEqualsOneApplication)
{
    FilterDoc d;
    ASSERT_TRUE(d.begin(40, 28));
    const std::vector<uint32_t> before = d.pixels();
    CFlt4Core core(d.paper, nullptr, &d.paper->getActiveFlow(), d.layer(), PosterizeFilter4, true);
    ASSERT_TRUE(core.CheckParams());
    sFltObj2 r;
    r.data[0] = 3;
    ASSERT_TRUE(core.Updates(&r, kFltObj2Size));
    r.data[0] = 5;
    // The second preview has to start from the backup. Applied on top of the first, it would see
    // just 3 levels per channel and could not produce 5.
    ASSERT_TRUE(core.Updates(&r, kFltObj2Size));
    EXPECT_TRUE(core.IsDirty());
    EXPECT_NE(d.pixels(), before);
    EXPECT_TRUE(core.Revert(true));
    EXPECT_EQ(d.pixels(), before);
    // Revert reports whether there was a preview to take back, so a second call in a row returns
    // false.
    EXPECT_FALSE(core.Revert(true));
    // A preview with a record of the wrong size is refused and leaves the layer restored.
    ASSERT_TRUE(core.Updates(&r, kFltObj2Size));
    // The preview on show is taken back before the refusal, so the caller finds the original
    // layer, not the last good preview.
    EXPECT_FALSE(core.Updates(&r, kFltObj4Size));
    EXPECT_EQ(d.pixels(), before);
    EXPECT_FALSE(core.IsDirty());
    ASSERT_TRUE(core.EventFilter(27, r));
    const std::vector<uint32_t> once = d.pixels();

    FilterDoc e;
    ASSERT_TRUE(e.begin(40, 28));
    // A fresh document with the same start content gets one run with 5 levels. Equal pixels prove
    // that the earlier previews left no trace in the final run.
    ASSERT_TRUE(ReplayFilterPosterize(e.target(), e.layer(), 5, false));
    EXPECT_EQ(e.pixels(), once);
}

TEST(FilterCore, RecordedWordsAreTheRecord)
{
    FilterDoc d;
    ASSERT_TRUE(d.begin(24, 24));
    CEventMngr& m = *d.paper->__getEventMngr();
    // The log already holds events from the setup, so its length is noted here and reading starts
    // at that point.
    const uint32_t start = m.getCurLength();
    ASSERT_TRUE(ReplayFilterMotionBlur(d.target(), d.layer(), 7, 2, -150, 0, true));
    // The event: group 33, code 4, layer, mask, the distance, the layout and the angle.
    std::vector<uint8_t> bytes(m.getCurLength() - start);
    m.readAt(start, bytes.data(), uint32_t(bytes.size()));
    // -150 is stored as the 16-bit value 0xFF6A, low byte first; as a 32-bit value the two bytes
    // after it would be 0xFF, not 0.
    const std::vector<uint8_t> want = {33, 4, 0, 0, 0, 0, 7, 2, 0x6A, 0xFF, 0, 0, 0, 0};
    ASSERT_GE(bytes.size(), want.size());
    // The expected bytes are matched against the end of what was added, so data in front of them
    // does not matter. The size check above keeps the start of the comparison inside the buffer.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.end() - ptrdiff_t(want.size())));
}

}  // namespace
