// The execute commands, the parameter source of the filters with dialogs and the repeat record.
#include <gtest/gtest.h>

#include "filters/core/filter_commands.h"
#include "tests/filters/filter_fixture.h"

namespace {

// Hands out fixed parameters, or cancels.
class TestSource : public IFilterParamSource {
public:
    bool cancel = false;
    int asked = 0;
    bool lastUseLast = false;
    bool filterParams(EFilterCommand cmd, CFlt4Core&, bool useLast, SFilterParams& out) override
    {
        ++asked;
        lastUseLast = useLast;
        if (cancel) return false;
        if (cmd == fcPosterize) out.obj2.data = {3, 0};
        if (cmd == fcMosaic) out.obj2.data = {4, 0};
        return true;
    }
    uint32_t foregroundColor() override { return 0x00102030u; }
    uint32_t backgroundColor() override { return 0x00F0E0D0u; }
};

class FilterCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearLastFilter();
        SetFilterParamSource(nullptr);
        ASSERT_TRUE(d.begin(30, 24));
    }
    void TearDown() override
    {
        SetFilterParamSource(nullptr);
        ClearLastFilter();
    }
    FilterDoc d;
};

TEST_F(FilterCommands, AFilterBecomesTheLastOnlyOnceItRan)
{
    EXPECT_FALSE(HasLastFilter());
    EXPECT_EQ(GetRepeatCaption(), "");
    ASSERT_TRUE(ExecFilter(fcInvert, d.target(), d.layer(), false));
    EXPECT_EQ(GetLastFilterName(), "色調反転");
    EXPECT_EQ(GetRepeatCaption(), "色調反転(&L)");
    // Without a parameter source a filter with a dialog cannot run, and the last filter stays.
    EXPECT_FALSE(ExecFilter(fcPosterize, d.target(), d.layer(), true));
    EXPECT_EQ(GetLastFilterName(), "色調反転");
    TestSource src;
    SetFilterParamSource(&src);
    src.cancel = true;
    const uint32_t events = d.paper->__getEventMngr()->getEventCnt();
    EXPECT_FALSE(ExecFilter(fcPosterize, d.target(), d.layer(), false));
    EXPECT_EQ(d.paper->__getEventMngr()->getEventCnt(), events);
    EXPECT_EQ(GetLastFilterName(), "色調反転");
    src.cancel = false;
    ASSERT_TRUE(ExecFilter(fcPosterize, d.target(), d.layer(), false));
    EXPECT_EQ(GetLastFilterName(), "ポスタリゼーション");
    // Density to alpha never becomes the last filter.
    ASSERT_TRUE(ExecFilterDensityToAlpha(d.target(), d.layer(), 0x000000));
    EXPECT_EQ(GetLastFilterName(), "ポスタリゼーション");
}

TEST_F(FilterCommands, RepeatRunsTheLastFilterWithItsRememberedValues)
{
    TestSource src;
    SetFilterParamSource(&src);
    ASSERT_TRUE(ExecFilter(fcMosaic, d.target(), d.layer(), false));
    EXPECT_FALSE(src.lastUseLast);
    const std::vector<uint32_t> once = d.pixels();
    ASSERT_TRUE(RepeatLastFilter(d.target(), d.layer(), true));
    EXPECT_TRUE(src.lastUseLast);
    EXPECT_EQ(src.asked, 2);
    // A mosaic of a mosaic with the same cells is the same picture; one event more.
    EXPECT_EQ(d.pixels(), once);
    // Filters without parameters repeat whatever the flag.
    ASSERT_TRUE(ExecFilter(fcFlipHorizontal, d.target(), d.layer(), true));
    ASSERT_TRUE(RepeatLastFilter(d.target(), d.layer(), false));
    EXPECT_EQ(d.pixels(), once);
    // Clouds take the colour pane's colours.
    ASSERT_TRUE(ExecFilter(fcClouds, d.target(), d.layer(), false));
    EXPECT_EQ(GetLastFilterName(), "雲模様");
    EXPECT_NE(d.pixels(), once);
}

}  // namespace
