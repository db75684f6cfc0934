/*
 * Pins how brush settings become scaled integers, how records are packed into bytes, and what the
 * falloff tables hold for given parameters. The round trip appends six records to one buffer and
 * reads them back through one shared position, so the reads must follow the order of the writes.
 */
#include "brush/engine_records.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineRecords, FixedPointSetters) {
    SPenParam pp;
    InitPenParam(pp, 2.125f);
    EXPECT_EQ(pp.radius, 212);  // 212.5: ties to even
    struct Case {
        float v;
        int32_t degree;
    };
    // Degrees are stored in tenths and wrapped: 359.96 rounds to 3600 and becomes 0, and 725 gives
    // 7250 - 2 * 3600 = 50. Negative angles are offset by 3601, so -100 tenths is stored as 3501.
    for (const Case& c : {Case{-0.05f, 0}, Case{-10.0f, 3501}, Case{359.96f, 0}, Case{725.0f, 50}}) {
        SetPenParamDegree(pp, c.v);
        EXPECT_EQ(pp.degree, c.degree) << c.v;
    }
    SetPenParamFlatRate(pp, 1.2f);
    EXPECT_EQ(pp.flatRate, 1000);
    SGradeMapParam gm;
    SetGradeMapAddRate(gm, -0.1f);
    EXPECT_EQ(gm.addRate, 0);
    SStrokeParam sp;
    EXPECT_TRUE(SetStrokeParamSpacing(sp, 0.123f));
    // Only two decimals survive: 0.123 is stored as 120 thousandths, not 123.
    EXPECT_EQ(sp.spacing, 120);
    EXPECT_FALSE(SetStrokeParamOpaque(sp, 1.0f));
    SPenAttr attr;
    // A false return does not mean the flag is off: IsAntiOff reports true right after it.
    EXPECT_FALSE(SetAntiOff(attr, true));
    EXPECT_TRUE(IsAntiOff(attr));
}

TEST(EngineRecords, StoredRecordsRoundTripFieldByField) {
    std::vector<uint8_t> buf;
    const SStrokeData sd{1.5f, -2.25f, 0.75f};
    const SPenParam pp{1234, 500, 3599, 250};
    const SPenAttr pa{1};
    const SGradeMapParam gm{GMAP_PINTOP, 300, 40};
    SPenRenderAttr ra;
    ra.renderMode = PRMODE_WC;
    ra.renderType = 1;
    // The 16-bit halves differ (0x28 and 0x14), so a reader that swapped them would not give back
    // the same value.
    ra.param1.all = 0x00280014u;
    ra.param2.all = 7;
    SStrokeParam st;
    st.enbPrsOpaque = true;
    st.spacing = 55;
    st.interpolateType = iptLinear;
    st.strokeVersion = -3;
    WriteStrokeData(buf, sd);
    WritePenParam(buf, pp);
    WritePenAttr(buf, pa);
    WriteGradeMapParam(buf, gm);
    WritePenRenderAttr(buf, ra);
    WriteStrokeParam(buf, st);
    ASSERT_EQ(buf.size(), size_t(kStrokeDataBytes + kPenParamBytes + kPenAttrBytes + kGradeMapParamBytes +
                                 kPenRenderAttrBytes + kStrokeParamBytes));
    EXPECT_EQ(buf[kStrokeDataBytes], 0xD2);  // radius 1234 little-endian
    EXPECT_EQ(buf[kStrokeDataBytes + 1], 0x04);

    size_t pos = 0;
    SStrokeData sd2;
    SPenParam pp2;
    SPenAttr pa2;
    SGradeMapParam gm2;
    SPenRenderAttr ra2;
    SStrokeParam st2;
    ASSERT_TRUE(ReadStrokeData(buf.data(), buf.size(), pos, sd2));
    ASSERT_TRUE(ReadPenParam(buf.data(), buf.size(), pos, pp2));
    ASSERT_TRUE(ReadPenAttr(buf.data(), buf.size(), pos, pa2));
    ASSERT_TRUE(ReadGradeMapParam(buf.data(), buf.size(), pos, gm2));
    ASSERT_TRUE(ReadPenRenderAttr(buf.data(), buf.size(), pos, ra2));
    ASSERT_TRUE(ReadStrokeParam(buf.data(), buf.size(), pos, st2));
    EXPECT_EQ(pos, buf.size());
    EXPECT_EQ(sd2.y, sd.y);
    EXPECT_TRUE(PenParamEqual(pp2, pp));
    EXPECT_TRUE(PenAttrEqual(pa2, pa));
    EXPECT_TRUE(GradeMapParamEqual(gm2, gm));
    EXPECT_EQ(ra2, ra);
    EXPECT_EQ(st2.enbPrsOpaque, true);
    EXPECT_EQ(st2.spacing, 55);
    EXPECT_EQ(st2.interpolateType, iptLinear);
    EXPECT_EQ(st2.strokeVersion, -3);
    // Every truncation is refused without reading past the end.
    for (size_t n = 0; n < kStrokeParamBytes; ++n) {
        size_t p = 0;
        // The stroke record was written last, so it starts kStrokeParamBytes before the end. A
        // refused read must also leave the position where it was.
        EXPECT_FALSE(ReadStrokeParam(buf.data() + buf.size() - kStrokeParamBytes, n, p, st2));
        EXPECT_EQ(p, 0u);
    }
}

TEST(EngineRecords, OlderFalloffTable) {
    CGradeMapObj map(1024);
    ASSERT_TRUE(map.isEnable());
    EXPECT_EQ(map.getMapTable()[0], 16711680);
    EXPECT_EQ(map.getMapTable()[1023], 0);
    map.setParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(map.getMapTable()[i], 16711680);
    for (uint8_t t = 0; t < GMAP_MAX_NUM; ++t) {
        map.setParam(SGradeMapParam{t, 0, 500});
        // 16711680 is 255 * 65536, so its half is exactly 8355840 and the integer division drops
        // nothing. The last entry must reach it for each map type.
        EXPECT_EQ(map.getMapTable()[1023], 16711680 / 2) << int(t);
        EXPECT_EQ(map.getSqMapTable()[1023], 16711680 / 2) << int(t);
    }
    CGradeMapObj none(0);
    EXPECT_FALSE(none.isEnable());
}

}  // namespace
