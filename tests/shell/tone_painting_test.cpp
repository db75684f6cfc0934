// Painting through a screen tone in the real main window on the offscreen platform: a tone picked
// on the palette's tone switch, with the switch checked, lets paint through only where the tone is
// bright, stroke by stroke with the tone current when each stroke began, and the recording replays it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "brush/tone_mngr.h"
#include "controls/ui/item_picker.h"
#include "palette/tool_form_model.h"
#include "palette/ui/preset_switch.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

constexpr int32_t kW = 120, kH = 96;

// Picks item `index` from the switch's drop menu, as a person does.
void PickFromMenu(TPresetSwitch* sw, int index)
{
    SetMenuExecutor([index](QMenu& m, QPoint) { return m.actions().value(index); });
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->DropRect().center());
    SetMenuExecutor(nullptr);
}

// A horizontal stroke across the paper at paper row y.
void PaintRow(TDrawWindow* w, float y)
{
    std::vector<QPoint> pts;
    for (float x = 8.0f; x <= float(kW - 8); x += 4.0f) {
        const sFPos v = w->view().PaperPos2ViewPos({x, y}, 0);
        pts.emplace_back(int(v.x), int(v.y));
    }
    GuiSession::drag(w, pts);
    ASSERT_TRUE(GuiSession::settle(w));
}

struct SToneCount {
    int clear = 0, solid = 0, wrong = 0;
};

// Over the rows [y0, y1) and the columns the stroke fully covers: where the tone lets nothing
// through the paper must stay white, and where it lets everything through the pencil's black must
// land whole (solid = false: only some paint).
SToneCount CompareWithTone(const std::vector<uint32_t>& px, const CToneMngr& tones, int32_t y0, int32_t y1,
                           bool solid)
{
    SToneCount n;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = 24; x < kW - 24; ++x) {
            const uint32_t t = tones.effectScreenTone(x, y, 255), p = px[size_t(y * kW + x)];
            if (t == 0) {
                ++n.clear;
                if (p != 0xFFFFFFu) ++n.wrong;
            } else if (t == 255) {
                ++n.solid;
                if (solid ? p != 0 : p == 0xFFFFFFu) ++n.wrong;
            }
        }
    return n;
}

// The pencil paints through the tone picked first, the airbrush through the one picked after it;
// each stroke shows its own tone's pattern, and the saved recording renders the same picture.
TEST(TonePainting, BrushesPaintThroughTheSwitchedTone)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(kW, kH);
    ASSERT_NE(w, nullptr);
    CToneMngr& tones = p->Presets().ToneMngr();
    ASSERT_GE(tones.Count(), 2);
    TPresetSwitch* sw = p->ToneSwitch();

    PickFromMenu(sw, 1);
    ASSERT_EQ(tones.getCurIndex(), 1);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->CheckRect().center());
    ASSERT_TRUE(sw->Checked());

    p->SetToolMode(tdPencil5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 24.0f);
    const SToneCount pencil = CompareWithTone(MergedRGB(w), tones, 16, 32, true);
    EXPECT_GT(pencil.clear, 20);
    EXPECT_GT(pencil.solid, 20);
    EXPECT_EQ(pencil.wrong, 0);

    PickFromMenu(sw, 0);
    ASSERT_EQ(tones.getCurIndex(), 0);
    p->SetToolMode(tdAirBrush5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 70.0f);
    const std::vector<uint32_t> both = MergedRGB(w);
    const SToneCount air = CompareWithTone(both, tones, 64, 76, false);
    EXPECT_GT(air.clear, 20);
    EXPECT_GT(air.solid, 20);
    EXPECT_EQ(air.wrong, 0);
    // The pencil's rows kept the first tone's pattern.
    tones.setCurPat(1);
    EXPECT_EQ(CompareWithTone(both, tones, 16, 32, true).wrong, 0);
    tones.setCurPat(0);

    EXPECT_TRUE(ReplaysAsLive(s, w, "tone_strokes"));

    // With the switch off the same tone is present but the next stroke paints plain.
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->CheckRect().center());
    ASSERT_FALSE(sw->Checked());
    p->SetToolMode(tdPencil5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 48.0f);
    const std::vector<uint32_t> plain = MergedRGB(w);
    for (int32_t x = 24; x < kW - 24; ++x) EXPECT_EQ(plain[size_t(48 * kW + x)], 0u) << x;
}

}  // namespace
