// The filter dialogs without their windows: the record each builds from its controls, the values
// it remembers at OK (and keeps at Cancel), and the record a repeat without the dialog builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "filters/core/filter_commands.h"
#include "filters/ui/filter_dialog_model.h"
#include "filters/ui/filter_dialog_source.h"
#include "filters/ui/filter_dialog_units.h"
#include "filters/ui/levels_controls.h"
#include "tests/filters/filter_fixture.h"

namespace {

// One input as a user gives it: a number typed, a box checked, an item chosen, a button pressed.
struct SInput {
    std::string name;
    std::variant<float, bool, int, std::monostate> value;
};
using Inputs = std::vector<SInput>;

void Give(CFilterDialogModel& m, const SInput& in)
{
    const int id = m.Find(in.name);
    ASSERT_GE(id, 0) << in.name;
    if (const float* v = std::get_if<float>(&in.value)) m.SetValue(id, *v);
    else if (const bool* b = std::get_if<bool>(&in.value)) m.SetCheck(id, *b);
    else if (const int* i = std::get_if<int>(&in.value)) m.SetIndex(id, *i);
    else m.Click(id);
}

// The words of the record of the filter's kind.
std::vector<uint32_t> Words(EFilterCommand cmd, const SFilterParams& p)
{
    switch (cmd) {
        case fcBrightnessContrast: case fcColorHalftone: case fcDiffuse: case fcEmboss: case fcColorBalance:
        case fcHueSaturation: case fcNoise: case fcScale: case fcTiles: case fcPlasma:
            return {p.obj4.data.begin(), p.obj4.data.end()};
        case fcLevels: case fcCloudsRocks: return {p.obj6.data.begin(), p.obj6.data.end()};
        default: return {p.obj2.data.begin(), p.obj2.data.end()};
    }
}

// The program's source of parameters with the dialog answered by the test; it keeps the record
// it handed over.
struct DialogAnswers : IFilterParamSource {
    TFilterDialogSource inner;
    Inputs inputs;
    bool ok = true;
    std::vector<uint32_t> last;
    int shown = 0;
    std::function<void(CFilterDialogModel&)> onOpen;

    DialogAnswers()
    {
        inner.showModal = [this](CFilterDialogModel& m) {
            ++shown;
            m.FormShow();
            if (onOpen) onOpen(m);
            for (const SInput& in : inputs) Give(m, in);
            if (!ok || !m.CanOK()) return 0;
            m.ButtonOK();
            return 1;
        };
    }
    bool filterParams(EFilterCommand cmd, CFlt4Core& run, bool useLast, SFilterParams& out) override
    {
        const bool r = inner.filterParams(cmd, run, useLast, out);
        if (r) last = Words(cmd, out);
        return r;
    }
    uint32_t foregroundColor() override { return 0x00102030u; }
    uint32_t backgroundColor() override { return 0x00F0E0D0u; }
};

class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFilterDialogMemory();
        ClearLastFilter();
        SetFilterParamSource(&src);
        ASSERT_TRUE(d.begin(40, 30));
    }
    void TearDown() override
    {
        SetFilterParamSource(nullptr);
        ClearLastFilter();
        ResetFilterDialogMemory();
    }
    std::vector<uint32_t> Run(EFilterCommand cmd, const Inputs& inputs, bool ok = true)
    {
        src.inputs = inputs;
        src.ok = ok;
        src.last = {};
        const bool ran = ExecFilter(cmd, d.target(), d.layer(), false);
        EXPECT_EQ(ran, ok);
        return src.last;
    }
    std::vector<uint32_t> Repeat()
    {
        src.last = {};
        EXPECT_TRUE(RepeatLastFilter(d.target(), d.layer(), true));
        return src.last;
    }

    FilterDoc d;
    DialogAnswers src;
};

constexpr uint32_t W(int32_t v) { return uint32_t(v); }
constexpr uint32_t F(float v) { return FloatWord(v); }

struct SRecordCase {
    EFilterCommand cmd;
    Inputs inputs;
    std::vector<uint32_t> record;
    // What the repeat runs where it differs from the record.
    std::vector<uint32_t> repeat = {};
};

TEST_F(FilterDialogs, EachDialogBuildsItsRecordAndARepeatRunsItAgain)
{
    const SRecordCase cases[] = {
        {fcBrightnessContrast, {{"EditB", 30.f}, {"EditC", -20.f}, {"ChkL", true}}, {30, W(-20), 1, 0}},
        // The light's angle is stored negated, by the dialog and by the repeat alike.
        {fcEmboss, {{"EditA", 120.f}, {"EditH", 2.5f}, {"EditM", 150.f}}, {W(-120), F(2.5f), 150, 0}},
        // The hue wraps into -180..180.
        {fcHueSaturation, {{"EditH", 200.f}, {"EditS", -50.f}, {"EditL", 10.f}, {"ChkL", true}},
         {W(-160), W(-50), 10, PackBytes(0, 1, 0, 0)}},
        {fcMosaic, {{"EditL", 7.4f}}, {7, 0}},
        {fcMedian, {{"EditL", 5.f}}, {5, 0}},
        {fcMotionBlur, {{"EditA", -30.f}, {"EditM", 12.f}}, {12u | 2u << 8 | 0xFFE2u << 16, 0}},
        {fcPolarCoordinates, {{"RadM", 1}}, {1, 0}},
        {fcPosterize, {{"EditL", 6.f}}, {6, 0}},
        {fcTwirl, {{"EditA", -90.f}}, {0xFFA6u | 1u << 16, 0}},
        // The phase in radians, rounded once to Single.
        {fcWave, {{"EditV", 3.f}, {"EditH", 4.f}, {"EditE", 20.f}, {"EditO", 30.f}, {"EditA", 28.f}},
         {PackBytes(4, 3, 30, 20), F(float(28 * std::numbers::pi / 180))}},
        {fcSharpenCustom, {{"EditA", 0.5f}}, {F(0.5f), 0}},
        {fcColorHalftone, {{"EditD", 12.f}, {"EditR", 190.f}, {"EditG", -45.f}, {"EditB", 5.f}},
         {12, W(-170), W(-45), 5}},
        // The radius typed is applied; the repeat runs the whole number nearest it, 0 included.
        {fcGaussianBlur, {{"EditA", 1.6f}}, {F(1.6f), 0}, {F(2.0f), 0}},
        {fcGaussianBlur, {{"EditA", 0.3f}}, {F(0.3f), 0}, {F(0.0f), 0}},
    };
    for (const SRecordCase& c : cases) {
        SCOPED_TRACE(FilterCommandName(c.cmd));
        EXPECT_EQ(Run(c.cmd, c.inputs), c.record);
        EXPECT_EQ(Repeat(), c.repeat.empty() ? c.record : c.repeat);
    }
}

TEST_F(FilterDialogs, CancelKeepsTheRememberedValuesAndTheLayer)
{
    ASSERT_EQ(Run(fcPosterize, {{"EditL", 6.f}}), (std::vector<uint32_t>{6, 0}));
    const std::vector<uint32_t> before = d.pixels();
    const uint32_t events = d.paper->__getEventMngr()->getEventCnt();
    Run(fcPosterize, {{"EditL", 9.f}}, false);
    EXPECT_EQ(d.pixels(), before);
    EXPECT_EQ(d.paper->__getEventMngr()->getEventCnt(), events);
    EXPECT_EQ(Repeat(), (std::vector<uint32_t>{6, 0}));
    // The dialog opens at the values of the last OK.
    src.onOpen = [](CFilterDialogModel& m) { EXPECT_EQ(m.Value(m.Find("EditL")), 6.f); };
    Run(fcPosterize, {}, false);
}

TEST_F(FilterDialogs, DialogsThatOpenAtTheirDefaults)
{
    Run(fcBrightnessContrast, {{"EditB", 30.f}, {"EditC", -20.f}});
    src.onOpen = [](CFilterDialogModel& m) {
        EXPECT_EQ(m.Value(m.Find("EditB")), 0.f);
        EXPECT_EQ(m.Value(m.Find("EditC")), 0.f);
    };
    Run(fcBrightnessContrast, {}, false);
    // The repeat without the dialog still applies what was given.
    EXPECT_EQ(Repeat(), (std::vector<uint32_t>{30, W(-20), 0, 0}));

    src.onOpen = nullptr;
    Run(fcRotate, {{"EditA", 45.f}});
    src.onOpen = [](CFilterDialogModel& m) { EXPECT_EQ(m.Value(m.Find("EditA")), 0.f); };
    Run(fcRotate, {}, false);
    EXPECT_EQ(Repeat()[0], F(-45.f));
}

TEST_F(FilterDialogs, LinkedControls)
{
    // Colour balance with the sliders synchronised: one value sets all three.
    EXPECT_EQ(Run(fcColorBalance, {{"ChkS", true}, {"EditR", 1.5f}}),
              (std::vector<uint32_t>{F(1.5f), F(1.5f), F(1.5f), 0}));
    // Monotone limits the saturation to 0..100 and reads it again from the unmoved slider.
    src.onOpen = [](CFilterDialogModel& m) {
        const int s = m.Find("EditS");
        m.SetCheck(m.Find("ChkM"), true);
        EXPECT_EQ(m.Value(s), 50.f);
        m.SetCheck(m.Find("ChkM"), false);
        EXPECT_EQ(m.Value(s), 0.f);
    };
    Run(fcHueSaturation, {}, false);
    // The reset button of brightness and contrast.
    src.onOpen = nullptr;
    EXPECT_EQ(Run(fcBrightnessContrast, {{"EditB", 40.f}, {"ChkL", true}, {"ButtonD", std::monostate{}}}),
              (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(FilterDialogs, PreviewsFollowTheDebounceAndTheSwitch)
{
    uint32_t now = 5000;
    int checked = 0;
    const std::vector<uint32_t> before = d.pixels();
    src.onOpen = [&](CFilterDialogModel& m) {
        m.SetClock([&] { return now; });
        // Opened with the preview on: the layer shows the remembered values already.
        const std::vector<uint32_t> first = d.pixels();
        EXPECT_NE(first, before);
        const int a = m.Find("EditL");
        m.SetValue(a, 3);
        EXPECT_TRUE(m.TimerEnabled());
        now += 50;
        m.TimerUpdateTimer();
        EXPECT_EQ(d.pixels(), first) << "no preview before the input rested";
        m.SetValue(a, 5);
        now += 99;
        m.TimerUpdateTimer();
        EXPECT_EQ(d.pixels(), first);
        now += 1;
        m.TimerUpdateTimer();
        EXPECT_FALSE(m.TimerEnabled());
        const std::vector<uint32_t> five = d.pixels();
        EXPECT_NE(five, first);
        // The switch off puts the layer back; on again shows the same values once more.
        m.CheckBoxPreviewClick(false);
        EXPECT_EQ(d.pixels(), before);
        m.CheckBoxPreviewClick(true);
        EXPECT_EQ(d.pixels(), five);
        ++checked;
    };
    Run(fcPosterize, {}, false);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(d.pixels(), before);
    // OK leaves exactly what a direct run of the same record leaves.
    src.onOpen = nullptr;
    Run(fcPosterize, {{"EditL", 5.f}});
    const std::vector<uint32_t> viaDialog = d.pixels();
    FilterDoc e;
    ASSERT_TRUE(e.begin(40, 30));
    SetFilterParamSource(nullptr);
    struct Fixed : IFilterParamSource {
        bool filterParams(EFilterCommand, CFlt4Core&, bool, SFilterParams& out) override
        {
            out.obj2.data = {5, 0};
            return true;
        }
        uint32_t foregroundColor() override { return 0; }
        uint32_t backgroundColor() override { return 0; }
    } fixed;
    SetFilterParamSource(&fixed);
    ASSERT_TRUE(ExecFilter(fcPosterize, e.target(), e.layer(), false));
    EXPECT_EQ(e.pixels(), viaDialog);
    SetFilterParamSource(&src);
}

// The layer holds exactly these colours, opaque, over the whole layer of 40 x 30.
void Paint(FilterDoc& d, const std::vector<uint32_t>& colors)
{
    CBlockVMTC& img = *d.layerData().Image();
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            img.setPixel(x, y, colors[size_t(y * img.Width() + x) % colors.size()] | 0xFF000000u);
    d.layerData().updateMipmapCaches();
    d.paper->RefreshFlow(d.paper->getActiveFlow(), d.layer(), false);
}

TEST_F(FilterDialogs, AutomaticLevelsAndThresholdFollowTheHistogram)
{
    // Red 40..200, green 10..11, blue 250 only; luminance therefore within a known range.
    Paint(d, {0x00280AFAu, 0x00C80BFAu, 0x00640AFAu});
    // Input black and white per channel from the histogram: the composite keeps 0..255; linear is
    // on from the start.
    EXPECT_EQ(Run(fcLevels, {{"ButtonA", std::monostate{}}}),
              (std::vector<uint32_t>{PackBytes(0, 40, 10, 249), PackBytes(100, 100, 100, 100),
                                     PackBytes(255, 200, 11, 251), 0, PackBytes(255, 255, 255, 255), 1}));
    // The threshold in the middle of the luminance range; the repeat keeps byte 1 clear.
    Paint(d, {0x00280AFAu, 0x00C80BFAu, 0x00640AFAu});
    const auto luma = [](uint32_t c) {
        return ((c >> 16 & 0xFF) * 19595 + (c >> 8 & 0xFF) * 38469 + (c & 0xFF) * 7472) >> 16;
    };
    const uint32_t lo = luma(0x00280AFAu), hi = luma(0x00C80BFAu);
    EXPECT_EQ(Run(fcThreshold, {{"ButtonA", std::monostate{}}}),
              (std::vector<uint32_t>{PackBytes(uint8_t((lo + hi - 1) / 2 + 1), 1, 0, 0), 0}));
    EXPECT_EQ(Repeat(), (std::vector<uint32_t>{(lo + hi - 1) / 2 + 1, 0}));
}

TEST(Histogram, CountsPastTheSingleFloatLimit)
{
    // 4100 x 4100 opaque pixels of one colour: more than 2^24 whole pixels in one bar.
    constexpr int32_t side = 4100;
    TMTC tc(side, side);
    tc.fillAll(0xFF336699u);
    CMaskData none(0);
    CHistogram h;
    ASSERT_TRUE(h.SetParams(&tc, {0, 0}, {0, 0, side, side}, &none));
    EXPECT_EQ(h.Weight(0, 0x33), double(side) * side);
    EXPECT_EQ(h.Weight(2, 0x99), double(side) * side);
    EXPECT_EQ(h.Sum(), double(side) * side);
    EXPECT_EQ(h.MinR(), 0x33);
    EXPECT_EQ(h.MaxB(), 0x99);
    EXPECT_EQ(h.Levels(1), 1);
    EXPECT_EQ(h.BarHeight(0, 0x33), 100);
}

TEST_F(FilterDialogs, HostileValuesEndCleanly)
{
    // A selection of one pixel: every dialog at its values runs, or refuses, and nothing else
    // of the layer changes.
    SetFeatheredSelection(*d.paper, 10, 10, 1);
    const std::vector<uint32_t> before = d.pixels();
    for (int c = 0; c < fcCount; ++c) {
        const EFilterCommand cmd = EFilterCommand(c);
        if (!CreateFilterDialogModel(cmd)) continue;
        SCOPED_TRACE(FilterCommandName(cmd));
        src.inputs.clear();
        src.ok = true;
        ExecFilter(cmd, d.target(), d.layer(), false);
        const std::vector<uint32_t> after = d.pixels();
        for (size_t i = 0; i < after.size(); ++i) {
            if (i != size_t(10 * 40 + 10)) {
                ASSERT_EQ(after[i], before[i]) << i;
            }
        }
    }
    // The largest values on a small layer.
    SetFeatheredSelection(*d.paper, 20, 15, 100);
    for (const auto& [cmd, inputs] : std::vector<std::pair<EFilterCommand, Inputs>>{
             {fcGaussianBlur, {{"EditA", 1e6f}}},
             {fcMosaic, {{"EditL", 1e6f}}},
             {fcMotionBlur, {{"EditM", 1e6f}, {"EditA", -1e6f}}},
             {fcMedian, {{"EditL", 1e6f}}},
             {fcTiles, {{"EditW", 0.f}}},
             {fcCloudsRocks, {{"EditW", 0.f}, {"EditH", 1e6f}}},
         }) {
        SCOPED_TRACE(FilterCommandName(cmd));
        Run(cmd, inputs);
    }
    // A floor texture from a damaged picture: its warning, and the dialog goes on without it.
    const std::string bad = ::testing::TempDir() + "/damaged.png";
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xff";
        std::fwrite(bytes, 1, sizeof bytes, f);
        std::fclose(f);
    }
    std::vector<std::string> warnings;
    FilterDialogEnv().askImagePath = [&](std::string& path) {
        path = bad;
        return true;
    };
    FilterDialogEnv().warn = [&](const std::string& t) { warnings.push_back(t); };
    Run(fcFloor, {{"Btn1", std::monostate{}}});
    FilterDialogEnv() = SFilterDialogEnv{};
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged.png"), std::string::npos);
}

}  // namespace
