#include "brush/grad_mngr.h"

#include <gtest/gtest.h>

#include <tuple>

#include "brush/gradient_set_file.h"
#include "tests/brush/preset_fixture.h"

namespace {

using GradMngr = PresetFileTest;

sRGBA Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    sRGBA c;
    c.R = r, c.G = g, c.B = b, c.A = a;
    return c;
}

TEST_F(GradMngr, SpecialGradientAndCommonAttributes)
{
    CGradMngr plain(false);
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_EQ(plain.getSpecialIdx(), -1);

    AppProfile().gradType = 7;  // out of range in the profile: linear
    AppProfile().gradRepCnt = 0;
    CGradMngr m(true);
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(m.getSpecialIdx(), 0);
    EXPECT_EQ(m.getGrad(0)->getColorSlotGroup().getName(), "** 2色固定 **");
    EXPECT_EQ(m.CommonAttr().gradType, gtLinear);
    EXPECT_EQ(m.CommonAttr().gradRepCnt, 1);

    SGradAttr a;
    a.gradType = gtRot;
    a.gradRepCnt = 4;
    m.SetCommonAttr(a);
    EXPECT_EQ(m.getSpecialGrad()->getGradAttr().gradType, gtRot);
    EXPECT_EQ(AppProfile().gradType, int(gtRot));
    EXPECT_EQ(AppProfile().gradRepCnt, 4);
    plain.SetCommonAttr(a);
    m.useSpecialIndex(false);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.CommonAttr().gradType, gtLinear);  // comAttr was never written while special

    ASSERT_TRUE(plain.makeDefault());
    ASSERT_EQ(plain.Count(), 4);
    EXPECT_EQ(plain.getCurIndex(), 0);
    EXPECT_FALSE(plain.Modified());
    // Gradients without attributes of their own took the common ones; a change of attributes
    // without own attributes does not mark the set modified.
    EXPECT_EQ(plain.getGrad(2)->getGradAttr().gradType, gtLinear);
    SGradAttr common;
    EXPECT_TRUE(plain.changeGradAttr(1, common, false));
    EXPECT_FALSE(plain.Modified());
    common.enbAttr = true;
    EXPECT_TRUE(plain.changeGradAttr(1, common, true));
    EXPECT_TRUE(plain.Modified());
}

TEST_F(GradMngr, BuiltInGradientsAndRecolouring)
{
    CGradMngr m(false);
    ASSERT_TRUE(m.makeDefault());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.getGrad(i)->getColorSlotGroup().getName(), "untitled" + std::to_string(i + 1));
    // The fourth: three flat bands with sharp edges.
    const CColorSlotGroup& bands = m.getGrad(3)->getColorSlotGroup();
    EXPECT_EQ(bands.getColor(10000), 0xFFFF0000u);
    EXPECT_EQ(bands.getColor(30000), 0xFF00FF00u);
    EXPECT_EQ(bands.getColor(60000), 0xFF0000FFu);
    // Only stops tagged foreground or background follow the colours.
    ASSERT_EQ(m.appendGrad(Rgba(0, 0, 0, kGradTagFore), Rgba(0, 0, 0, kGradTagBack)), 4);
    ASSERT_TRUE(m.setColors(Rgba(10, 20, 30, 9), Rgba(40, 50, 60, 9)));
    EXPECT_EQ(m.getGrad(4)->getColorSlotGroup().getSlot(0)->col.all, Rgba(10, 20, 30, kGradTagFore).all);
    EXPECT_EQ(m.getGrad(4)->getColorSlotGroup().getSlot(1)->col.all, Rgba(40, 50, 60, kGradTagBack).all);
    EXPECT_EQ(m.getGrad(0)->getColorSlotGroup().getSlot(0)->col.all, Rgba(0, 0, 0, kGradTagOwn).all);

    m.setCurGrad(2);
    ASSERT_TRUE(m.deleteGrad(0));
    EXPECT_EQ(m.getCurIndex(), 1);
    EXPECT_EQ(m.getCurGrad()->getColorSlotGroup().getName(), "untitled3");
    while (m.Count() > 0) m.deleteGrad(0);
    EXPECT_EQ(m.getCurGrad(), nullptr);
    EXPECT_EQ(m.getCurModGrad(), nullptr);
}

using GradientSetFile = PresetFileTest;

// Two gradients of the user's, one with attributes and a name of its own, behind the special one.
void FillSample(CGradMngr& m)
{
    ASSERT_TRUE(m.makeDefault());
    const int first = m.hasSpecialGrad() ? 1 : 0;
    while (m.Count() > first + 3) m.deleteGrad(m.Count() - 1);
    m.getGrad(first + 1)->getColorSlotGroup().setName("Fives");
    SGradAttr a;
    a.enbAttr = true;
    a.gradType = gtGrade;
    a.gradMap = gmReturn;
    a.gradRep = grEndless;
    a.gradRepCnt = 3;
    m.changeGradAttr(first + 2, a, false);
    m.getGrad(first + 2)->getColorSlotGroup().setName("グラデ");
}

TEST_F(GradientSetFile, RoundTripAndLayout)
{
    CGradMngr out(true);
    FillSample(out);
    ASSERT_EQ(out.Count(), 4);  // the special one and three
    out.setCurGrad(3);
    const std::string path = Path("set.kgs");
    ASSERT_EQ(SaveGradientSet(path, out), 0);

    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> c = WalkChunks(b);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].tag, "GRST");
    EXPECT_EQ(Le16(b, 8), 2u);
    EXPECT_EQ(Le16(b, 10), 3u);
    EXPECT_EQ(Le16(b, 12), 0u);
    EXPECT_EQ(Le16(b, 16), 2u);  // the list index less the special one
    EXPECT_EQ(int16_t(Le16(b, 18)), 0);
    EXPECT_EQ(c[2].size, 28u + 12u + 2u * 24u);  // "Fives": 10 bytes and 2 of padding
    EXPECT_EQ(Le16(b, c[2].at + 8 + 28 + 10), 0u);
    EXPECT_EQ(Le16(b, c[3].at + 8 + 4), uint32_t(gtGrade));

    CGradMngr in(false);
    ASSERT_EQ(LoadGradientSet(path, in, false), 0);
    ASSERT_EQ(in.Count(), 3);
    EXPECT_EQ(in.getCurIndex(), 0);  // a second-version set starts on its first gradient, whatever it stored
    EXPECT_EQ(in.getGrad(1)->getColorSlotGroup().getName(), "Fives");
    EXPECT_EQ(in.getGrad(2)->getColorSlotGroup().getName(), "グラデ");
    const SGradAttr& a = in.getGrad(2)->getGradAttr();
    EXPECT_TRUE(a.enbAttr);
    EXPECT_EQ(a.gradType, gtGrade);
    EXPECT_EQ(a.gradMap, gmReturn);
    EXPECT_EQ(a.gradRep, grEndless);
    EXPECT_EQ(a.gradRepCnt, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(in.getGrad(i)->getColorSlotGroup().compare(out.getGrad(i + 1)->getColorSlotGroup())) << i;
    EXPECT_FALSE(in.Modified());

    // Saved while the special gradient was current: the first loaded gradient is current.
    out.setCurGrad(0);
    ASSERT_EQ(SaveGradientSet(path, out), 0);
    in.setCurGrad(2);
    ASSERT_EQ(LoadGradientSet(path, in, false), 0);
    EXPECT_EQ(in.getCurIndex(), 0);

    CGradMngr onlySpecial(true);
    EXPECT_EQ(SaveGradientSet(Path("none.kgs"), onlySpecial), 37);
}

TEST_F(GradientSetFile, OlderAndDamagedSets)
{
    CGradMngr out(false);
    FillSample(out);
    out.setCurGrad(1);
    const std::string path = Path("set.kgs");
    ASSERT_EQ(SaveGradientSet(path, out), 0);
    const std::vector<uint8_t> b = ReadBytes(path);
    const std::vector<SChunkAt> c = WalkChunks(b);
    auto load = [&](const std::vector<uint8_t>& bytes, CGradMngr& in) {
        WriteBytes(path, bytes);
        ResetWarningLog();
        return LoadGradientSet(path, in, false);
    };
    {  // a first-version set: a foreground-to-background gradient in front, the index moved with it
        std::vector<uint8_t> v1 = b;
        Put16(v1, 8, 1);
        AppProfile().colorFG.all = 0x00112233u;
        CGradMngr in(false);
        ASSERT_EQ(load(v1, in), 0);
        ASSERT_EQ(in.Count(), 4);
        EXPECT_EQ(in.getCurIndex(), 2);
        EXPECT_EQ(in.getGrad(0)->getColorSlotGroup().getSlot(0)->col.all, Rgba(0x11, 0x22, 0x33, kGradTagFore).all);
        // Saved while the special gradient was current it starts on its first; an index beyond
        // the list stops at its end.
        struct Case {
            uint16_t flags, stored;
            int current;
        };
        for (const Case& k : {Case{1, 1, 0}, Case{0, 2, 3}, Case{0, 40, 3}}) {
            Put16(v1, 12, k.flags);
            Put16(v1, 16, k.stored);
            CGradMngr again(false);
            ASSERT_EQ(load(v1, again), 0);
            EXPECT_EQ(again.getCurIndex(), k.current) << k.flags << " " << k.stored;
        }
    }
    {  // room for two and a half stops reads two; a type of 7 reads as linear
        std::vector<uint8_t> bad = b;
        const size_t g = c[1].at;  // "untitled1": two stops
        Put16(bad, g + 8 + 4, 7);
        bad.insert(bad.begin() + long(g + 8 + c[1].size), 12, 0);
        Put32(bad, g + 4, c[1].size + 12);
        CGradMngr in(false);
        ASSERT_EQ(load(bad, in), 0);
        ASSERT_EQ(in.Count(), 3);
        EXPECT_EQ(in.getGrad(0)->getColorSlotGroup().EnabledCount(), 2);
        EXPECT_EQ(in.getGrad(0)->getGradAttr().gradType, gtLinear);
    }
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each spoils one gradient; the others load and the count warning tells.
    const size_t s = c[2].at + 8 + 28 + 12;  // "Fives"' first stop
    const Case spoilt[] = {
        {"negative width", [&](auto& v) { Put32(v, s + 12, 0xFFFFFF00u); }},
        {"no stop enabled", [&](auto& v) { v[s] = v[s + 24] = 0; }},
        {"chunk version 3", [&](auto& v) { Put16(v, c[2].at + 10, 3); }},
        {"one stop", [&](auto& v) { Put32(v, c[3].at + 4, 28 + 8 + 24); }},
    };
    for (const Case& k : spoilt) {
        std::vector<uint8_t> bad = b;
        k.damage(bad);
        CGradMngr in(false);
        const int code = load(bad, in);
        EXPECT_TRUE(code == 0 || code == 10) << k.what << " " << code;
        EXPECT_EQ(in.Count(), 2) << k.what;
        EXPECT_EQ(LastWarningText(), "1個のグラデーション集が読み込めませんでした") << k.what;
    }
    for (const auto& [at, value, code] : {std::tuple{8, 3, 12}, std::tuple{10, 0, 37}}) {
        std::vector<uint8_t> bad = b;
        Put16(bad, size_t(at), uint32_t(value));
        CGradMngr in(false);
        EXPECT_EQ(load(bad, in), code) << at;
    }
}

TEST_F(GradientSetFile, SurvivesTruncationAndCorruption)
{
    CGradMngr out(false);
    FillSample(out);
    const std::string good = Path("good.kgs");
    ASSERT_EQ(SaveGradientSet(good, out), 0);
    CGradMngr in(false);
    SweepDamagedFile(ReadBytes(good), [&](TStream& s) { return LoadGradientSet(s, good, in, false); }, [&] {
        for (int i = 0; i < in.Count(); ++i) {
            const CColorSlotGroup& g = in.getGrad(i)->getColorSlotGroup();
            EXPECT_TRUE(g.isPacked());
            g.getColor(30000);
        }
    });
}

TEST_F(GradientSetFile, LoadDefaultMakesTheFourGradients)
{
    CAppProfile& prof = AppProfile();
    prof.presetPath = Path("user");
    prof.UseInstaller = false;
    prof.gradFile.clear();
    CGradMngr m(false);
    EXPECT_TRUE(m.loadDefault(true));
    EXPECT_EQ(m.Count(), 4);
    EXPECT_TRUE(prof.gradFile.empty());
}

}  // namespace
