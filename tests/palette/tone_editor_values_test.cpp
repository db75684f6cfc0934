// The tone editor's values: the generated name (the same under every locale), the attributes made
// from the controls and back, and a tone that cannot be built refused with a warning.
#include "palette/tone_editor_values.h"

#include <gtest/gtest.h>

#include "base/warning.h"
#include "brush/pattern.h"
#include "brush/tone_mngr.h"
#include "tests/process_locale.h"

namespace {

struct ToneEditorValuesTest : ::testing::Test {
    void SetUp() override
    {
        ResetWarningLog();
        SetWarningBox([](std::string_view) {});
    }
    void TearDown() override { SetWarningBox(nullptr); }
};

TEST_F(ToneEditorValuesTest, GeneratedNamesFollowTheControls)
{
    struct Case {
        SToneEditorValues v;
        const char* name;
    };
    // Type 3 is the line; angles, densities and blurs are truncated, the pitch keeps 4 digits.
    const Case cases[] = {
        {{3, 8.0f, 10.0f, 45.0f, 10.0f, true, ""}, "線 8px 45° 10, 10%"},
        {{0, 12.5f, 33.9f, 89.9f, 0.4f, true, ""}, "円(網) 12.5px 89° 33, 0%"},
        {{9, 4.0f, 1.0f, 0.0f, 40.0f, true, ""}, "菱形 4px 0° 1, 40%"},
    };
    // The name is stored in the tone set: the same under a locale that writes a decimal comma.
    for (const char* name : {"C", kGermanLocale, kFrenchLocale}) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        for (const Case& c : cases) EXPECT_EQ(ToneAutoName(c.v), c.name) << name;
    }
}

TEST_F(ToneEditorValuesTest, AttributesFromTheControlsAndBack)
{
    const SToneEditorValues v{3, 8.0f, 10.0f, 45.0f, 10.5f, false, "mine"};
    const SToneAttr a = ToneAttrFromEditor(v);
    EXPECT_EQ(a.pattern, 3);
    EXPECT_EQ(a.dpi, 320.0f);
    EXPECT_EQ(a.line, 40.0f);
    EXPECT_EQ(a.band, 11);  // half rounds up
    EXPECT_EQ(a.name, "mine");
    const SToneEditorValues back = EditorValuesFromTone(a);
    EXPECT_EQ(back.lineWidth, 8.0f);
    EXPECT_EQ(back.blur, 11.0f);
    EXPECT_EQ(back.name, "mine");
    // A tone without lines shows the default pitch instead of a division by zero.
    SToneAttr none = a;
    none.line = 0.0f;
    EXPECT_EQ(EditorValuesFromTone(none).lineWidth, 8.0f);
}

TEST_F(ToneEditorValuesTest, ToneBuiltFromTheControlsOrRefused)
{
    CToneMngr tones;
    SToneEditorValues v{3, 8.0f, 10.0f, 45.0f, 10.0f, true, ""};
    std::unique_ptr<CPat8Tone> tone = BuildEditorTone(tones, v);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->Name(), "線 8px 45° 10, 10%");
    EXPECT_EQ(WarningCount(), 0);
    for (float pitch : {0.0f, -3.0f}) {
        v.lineWidth = pitch;
        EXPECT_EQ(BuildEditorTone(tones, v), nullptr);
    }
    v.lineWidth = 8.0f;
    v.type = 10;
    EXPECT_EQ(BuildEditorTone(tones, v), nullptr);
    EXPECT_EQ(WarningCount(), 3);
}

}  // namespace
