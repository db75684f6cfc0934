// Painting through a screen tone in the real main window on the offscreen platform: a tone picked
// in the popup of the palette's tone switch, with the switch checked, lets paint through only where
// the tone is bright, stroke by stroke with the tone current when each stroke began, and the
// recording replays it; a tone scaled and moved in the tone editor paints so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "brush/pattern.h"
#include "brush/tone_mngr.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "palette/tool_form_model.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/tone_editor.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/switch_clicks.h"
#include "tests/shell/replay_check.h"

namespace {

constexpr int32_t kW = 120, kH = 96;

// Picks item `index` in the popup of the switch's drop button, as a person does.
void PickInPopup(TSystemMouse& mouse, TkVListView* sw, int index)
{
    TPresetPopupForm* popup = OpenPopup(mouse, *sw);
    ASSERT_NE(popup, nullptr);
    const QPoint at = ItemPoint(*popup->ListView(), index);
    ASSERT_GE(at.x(), 0);
    mouse.click(popup->ListView(), at);
    ClosePopup(mouse, popup);
}

void ClickCheck(TSystemMouse& mouse, TkVListView* sw) { mouse.click(sw, HitPoint(*sw, lhCheck)); }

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
    TToneListView* sw = p->ToneSwitch();
    TSystemMouse mouse;

    PickInPopup(mouse, sw, 1);
    ASSERT_EQ(tones.getCurIndex(), 1);
    ClickCheck(mouse, sw);
    ASSERT_TRUE(sw->Checked());

    p->SetToolMode(tdPencil5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 24.0f);
    const SToneCount pencil = CompareWithTone(MergedRGB(w), tones, 16, 32, true);
    EXPECT_GT(pencil.clear, 20);
    EXPECT_GT(pencil.solid, 20);
    EXPECT_EQ(pencil.wrong, 0);

    PickInPopup(mouse, sw, 0);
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
    ClickCheck(mouse, sw);
    ASSERT_FALSE(sw->Checked());
    p->SetToolMode(tdPencil5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 48.0f);
    const std::vector<uint32_t> plain = MergedRGB(w);
    for (int32_t x = 24; x < kW - 24; ++x) EXPECT_EQ(plain[size_t(48 * kW + x)], 0u) << x;
}

// The tone doubled in size and moved 3 pixels right in the tone editor, opened by a double click
// on the switch, is the tone the next stroke paints through, and the recording renders it so.
TEST(TonePainting, AToneScaledAndMovedInItsEditorPaintsSoAndReplays)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(kW, kH);
    ASSERT_NE(w, nullptr);
    CToneMngr& tones = p->Presets().ToneMngr();
    TToneListView* sw = p->ToneSwitch();
    TSystemMouse mouse;
    ClickCheck(mouse, sw);
    ASSERT_TRUE(sw->Checked());
    const CPat8* tone = sw->GetSelectItemRef();
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->Zoom(), 100);
    // What the tone lets through before the edit, over the rows the stroke covers.
    std::vector<uint32_t> before;
    for (int32_t y = 16; y < 32; ++y)
        for (int32_t x = 24; x < kW - 24; ++x) before.push_back(tones.effectScreenTone(x, y, 255));

    const bool shown = ShowsModal([&] { mouse.doubleClick(sw, HitPoint(*sw, lhItem)); }, [&](QWidget* d) {
        auto* ed = dynamic_cast<TFormToneEditor*>(d);
        ASSERT_NE(ed, nullptr);
        for (const auto& [num, text] : {std::pair{&ed->NumScale(), "200"}, std::pair{&ed->NumLeft(), "3"}}) {
            TNumEdit* field = nullptr;
            // The fields carry no meta-object of their own: the toolkit's lookup would hand back
            // every line edit as one.
            for (QLineEdit* line : ed->findChildren<QLineEdit*>())
                if (auto* e = dynamic_cast<TNumEdit*>(line); e && e->Associate() == num) field = e;
            ASSERT_NE(field, nullptr);
            mouse.click(field, field->rect().center());
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        }
        mouse.click(ed->ButtonOK(), ed->ButtonOK()->rect().center());
    });
    ASSERT_TRUE(shown);
    tone = sw->GetSelectItemRef();
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->Zoom(), 200);
    EXPECT_EQ(tone->Offset().x, 3);

    p->SetToolMode(tdPencil5);
    p->SetPenRadius(16.0f);
    PaintRow(w, 24.0f);
    const std::vector<uint32_t> px = MergedRGB(w);
    const SToneCount scaled = CompareWithTone(px, tones, 16, 32, true);
    EXPECT_GT(scaled.clear, 20);
    EXPECT_GT(scaled.solid, 20);
    EXPECT_EQ(scaled.wrong, 0);
    // Not the tone as it was: where the old one held paint back, paint landed, and the reverse.
    int differs = 0;
    for (int32_t y = 16, i = 0; y < 32; ++y)
        for (int32_t x = 24; x < kW - 24; ++x, ++i) {
            const uint32_t t = before[size_t(i)], q = px[size_t(y * kW + x)];
            differs += (t == 0 && q != 0xFFFFFFu) || (t == 255 && q == 0xFFFFFFu);
        }
    EXPECT_GT(differs, 20);

    // The same tone back to its own size in the popup's scale field, typed in place: the tone keeps
    // its identity, so the recording carries only its new scale.
    TPresetPopupForm* popup = OpenPopup(mouse, *sw);
    ASSERT_NE(popup, nullptr);
    TNumLabelEditPopup* field = nullptr;
    for (QWidget* widget : popup->findChildren<QWidget*>())
        if (auto* e = dynamic_cast<TNumLabelEditPopup*>(widget); e && e->Associate() == popup->NumToneScl()) field = e;
    ASSERT_NE(field, nullptr);
    mouse.click(field, field->LabelRect().center());
    auto* typed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(typed, nullptr);
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, "100");
    mouse.click(popup->Preview(), popup->Preview()->rect().center());
    ASSERT_EQ(tone->Zoom(), 100);
    ClosePopup(mouse, popup);
    PaintRow(w, 70.0f);
    const SToneCount unscaled = CompareWithTone(MergedRGB(w), tones, 64, 76, true);
    EXPECT_GT(unscaled.clear, 20);
    EXPECT_GT(unscaled.solid, 20);
    EXPECT_EQ(unscaled.wrong, 0);
    EXPECT_TRUE(ReplaysAsLive(s, w, "scaled_tone"));
}

}  // namespace
