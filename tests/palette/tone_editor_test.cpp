// The tone editor on a set of its own: the generated name, typing a name, Apply replacing the
// selected tone in the palette's set, an image turned into a tone and back, the negative flag, and
// a tone that cannot be built leaving the previous one with a warning.
#include "palette/ui/tone_editor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "base/warning.h"
#include "brush/pattern.h"
#include "brush/tone_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/tab_strip.h"
#include "image/tmtc.h"
#include "image/channel.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/preset_list_views.h"
#include "tests/qt_app.h"

namespace {

struct ToneEditorTest : ::testing::Test {
    QApplication& app = TestApp();
    TToolPresets presets;
    SPresetEditorContext ctx;
    std::vector<std::string> warnings;
    ToneEditorTest()
    {
        // Two generated tones and one image pattern.
        CToneMngr& set = presets.ToneMngr();
        EXPECT_TRUE(set.makeDefault());
        set.reset();
        for (int pattern : {tptRound, tptLine}) {
            SToneAttr a;
            InitToneAttr(a);
            a.pattern = pattern;
            a.dpi = 320;
            a.line = 40;
            a.percent = 20;
            EXPECT_GE(set.appendTone(a, true, nullptr), 0);
        }
        EXPECT_GE(set.appendPattern(64, 64, 8, 2), 0);
        set.setCurPat(0);
        set.setModified(false);
        ctx.presets = &presets;
        SetPresetEditorContext(&ctx);
        SetWarningMode(eWarningMode::wmInteractive);
        SetWarningBox([this](std::string_view t) { warnings.emplace_back(t); });
    }
    ~ToneEditorTest() override
    {
        SetWarningBox(nullptr);
        SetPresetEditorContext(nullptr);
    }
};

TEST_F(ToneEditorTest, GeneratedNameAndTypedName)
{
    TFormToneEditor ed;
    ed.ChkAutoName()->setChecked(true);
    ed.CmbType()->setCurrentIndex(tptLine);
    ed.LineWidth().num.setValue(8);
    ed.Degree().num.setValue(45);
    ed.Density().num.setValue(10);
    ed.Blur().num.setValue(10);
    EXPECT_EQ(ed.EdtName()->text().toStdString(), "線 8px 45° 10, 10%");
    ASSERT_NE(ed.ToneObj(), nullptr);
    EXPECT_EQ(ed.ToneObj()->Name(), "線 8px 45° 10, 10%");
    EXPECT_EQ(ed.Preview()->Tone(), ed.ToneObj());
    EXPECT_TRUE(ed.ButtonOK()->isEnabled());
    // Typing a name ends the automatic naming.
    ed.EdtName()->setFocus();
    QTest::keyClicks(ed.EdtName(), "x");
    EXPECT_FALSE(ed.ChkAutoName()->isChecked());
    ed.Density().num.setValue(30);
    EXPECT_EQ(ed.ToneObj()->Name(), "線 8px 45° 10, 10%x");
}

TEST_F(ToneEditorTest, ApplyReplacesTheSelectedToneOfTheSet)
{
    CToneMngr& set = presets.ToneMngr();
    const int n = set.Count();
    TFormToneEditor ed;
    ed.ToneList()->SelectItem(1, true);
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    ed.CmbType()->setCurrentIndex(tptCross);
    ed.Density().num.setValue(42);
    ed.ChkInvert()->setChecked(true);
    QTest::mouseClick(ed.ButtonOK(), Qt::LeftButton);
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    ASSERT_EQ(set.Count(), n);
    const CPat8Tone* t = set.getToneObj(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Tone().pattern, tptCross);
    EXPECT_EQ(t->Tone().percent, 42.0f);
    EXPECT_TRUE(t->Nega());
    EXPECT_NE(t, ed.ToneObj());
    EXPECT_TRUE(set.Modified());
    EXPECT_TRUE(ed.PathLabel()->Modified());
    // Selecting it again shows what was applied, the negative flag checked.
    ed.ToneList()->SelectItem(0, true);
    EXPECT_FALSE(ed.ChkInvert()->isChecked());
    ed.ToneList()->SelectItem(1, true);
    EXPECT_TRUE(ed.ChkInvert()->isChecked());
    EXPECT_EQ(ed.Density().value(), 42.0f);
    EXPECT_LE(ed.NumScale().ValueMax(), 200.0f);
    EXPECT_LE(ed.NumScale().ValueMin(), 100.0f);
}

TEST_F(ToneEditorTest, ImageToneAndBackToAPattern)
{
    CToneMngr& set = presets.ToneMngr();
    TFormToneEditor ed;
    // Larger than the image box, so that the thumbnail is a reduction.
    TMTC img(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) img.pixelAt(x, y)->all = (x + y) % 4 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
    ASSERT_TRUE(ed.CreateBitmapTone(&img, "dots"));
    EXPECT_FALSE(ed.IsPatternTone());
    // Every pattern control greys, each caption with its control.
    const auto patternControls = [&ed] {
        std::vector<QWidget*> all{ed.StaticType(), ed.CmbType(), ed.ChkAutoName()};
        for (TEditorValueRow* r : {&ed.Density(), &ed.Degree(), &ed.Blur(), &ed.LineWidth()})
            for (QWidget* w : {static_cast<QWidget*>(r->label), static_cast<QWidget*>(r->edit),
                               static_cast<QWidget*>(r->unit), static_cast<QWidget*>(r->bar)})
                all.push_back(w);
        return all;
    };
    for (QWidget* w : patternControls()) EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(ed.BtnShapeRemove()->isEnabled());
    // The image box shows the tone through the thumbnail sampling.
    const TMTC& shown = ed.BoxShape()->shown();
    TMTC expect(shown.Width(), shown.Height());
    for (int y = 0; y < expect.Height(); ++y)
        for (int x = 0; x < expect.Width(); ++x) expect.pixelAt(x, y)->all = shown.pixelAt(0, 0)->all;
    ASSERT_LT(shown.Width(), 64);
    TChannel ink(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) *ink.seek(x, y) = (x + y) % 4 == 0 ? 255 : 0;
    DrawToneThumbnail(expect, ink);
    for (int y = 0; y < expect.Height(); ++y)
        for (int x = 0; x < expect.Width(); ++x) ASSERT_EQ(shown.pixelAt(x, y)->all, expect.pixelAt(x, y)->all);
    QTest::mouseClick(ed.ButtonOK(), Qt::LeftButton);
    const CPatObj* applied = set.getPattern(ed.ToneList()->SelectIndex());
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(dynamic_cast<const CPat8Tone*>(applied), nullptr);
    EXPECT_EQ(applied->Name(), "dots");
    // Dark pixels put ink: the pattern holds full coverage where the picture is black.
    EXPECT_EQ(*static_cast<const CPat8*>(applied)->Image().seek(0, 0), 255);
    EXPECT_EQ(*static_cast<const CPat8*>(applied)->Image().seek(1, 0), 0);
    ed.BtnShapeRemoveClick();
    EXPECT_TRUE(ed.IsPatternTone());
    for (QWidget* w : patternControls()) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(ed.ChkAutoName()->isChecked());
    ASSERT_NE(dynamic_cast<const CPat8Tone*>(ed.ToneObj()), nullptr);
    EXPECT_EQ(ed.EdtName()->text().toStdString(), ed.ToneObj()->Name());
}

// Each thumbnail pixel is 255 minus the truncated mean of 4 x 4 samples stepped in 1/1024 pixels;
// pixels outside the centred picture keep what the work held.
TEST(ToneThumbnail, FourByFourSamplesOnAFixedPointGrid)
{
    constexpr uint32_t kOld = 0xFF123456u;
    struct Case {
        int cw, ch;
        std::vector<uint8_t> bytes;
        int ww, wh;
        std::vector<int> grey;  // expected bytes, -1 for untouched
    };
    auto ramp = [](int w, int h, int dx, int dy) {
        std::vector<uint8_t> v;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) v.push_back(uint8_t(x * dx + y * dy));
        return v;
    };
    const Case cases[] = {
        // Wide: the width fills, one row of four made of 2 x 3 source blocks.
        {8, 3, ramp(8, 3, 10, 80), 4, 2, {190, 170, 150, 130, -1, -1, -1, -1}},
        // Tall: the height fills, one centred column.
        {2, 8, ramp(2, 8, 100, 10), 4, 4, {-1, 200, -1, -1, -1, 180, -1, -1, -1, 160, -1, -1, -1, 140, -1, -1}},
        // Sub-steps of 384 split 3 pixels over 2; means of 12.5 and 25.5 truncate.
        {3, 1, {10, 20, 31}, 2, 2, {243, 230, -1, -1}},
        // Small enough: its own size, centred.
        {2, 1, {0, 255}, 4, 3, {-1, -1, -1, -1, -1, 255, 0, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cw * 100 + c.ch);
        TChannel ch(c.cw, c.ch);
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x) *ch.seek(x, y) = c.bytes[size_t(y * c.cw + x)];
        TMTC work(c.ww, c.wh);
        for (int y = 0; y < c.wh; ++y)
            for (int x = 0; x < c.ww; ++x) work.pixelAt(x, y)->all = kOld;
        DrawToneThumbnail(work, ch);
        for (int y = 0; y < c.wh; ++y)
            for (int x = 0; x < c.ww; ++x) {
                const int g = c.grey[size_t(y * c.ww + x)];
                EXPECT_EQ(work.pixelAt(x, y)->all, g < 0 ? kOld : 0xFF000000u | uint32_t(g) * 0x010101u)
                    << x << "," << y;
            }
    }
}

TEST_F(ToneEditorTest, AToneThatCannotBeBuiltKeepsThePreviousOne)
{
    TFormToneEditor ed;
    ed.Density().num.setValue(20);
    const CPat8* before = ed.ToneObj();
    ASSERT_NE(before, nullptr);
    ed.CmbType()->setCurrentIndex(-1);
    EXPECT_EQ(ed.ToneObj(), before);
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
