// The brush editor's pages on their own: the brush type list of each engine generation and what
// the type frame collects, the nib frame's falloff buttons, radius range, image nib and
// anti-aliasing by mode, and a nib image whose data is short of its size.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/warning.h"
#include "brush/paint_param.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/tab_strip.h"
#include "image/tmtc.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/nib_shape_frame.h"
#include "palette/ui/tone_editor.h"
#include "tests/qt_app.h"

namespace {

struct FramesTest : ::testing::Test {
    QApplication& app = TestApp();
    std::vector<std::string> warnings;
    FramesTest()
    {
        SetWarningMode(eWarningMode::wmInteractive);
        SetWarningBox([this](std::string_view t) { warnings.emplace_back(t); });
    }
    ~FramesTest() override { SetWarningBox(nullptr); }
};

TEST_F(FramesTest, TypeListOfEachGenerationAndWhatIsCollected)
{
    struct Case {
        uint8_t mode;
        int items;
        const char* first;
        int selected;
    };
    const Case cases[] = {
        {pmAirBrush3, 8, "鉛筆 - 3互換", 3},
        {pmSpread4, 9, "鉛筆 - 4互換", 6},
        {pmWaterColor5, 4, "鉛筆", 2},
    };
    for (const Case& c : cases) {
        TFramePenMtdEditor f;
        TPaintParam p(c.mode);
        p.FItemName = "mine";
        p.FDensity = 0.3f;
        ASSERT_TRUE(f.SetPaintParam(&p));
        EXPECT_EQ(f.CmbType()->count(), c.items) << int(c.mode);
        EXPECT_EQ(f.CmbType()->itemText(0).toStdString(), c.first);
        EXPECT_EQ(f.CmbType()->currentIndex(), c.selected);
        EXPECT_EQ(f.GetSelectedMode(), c.mode);
        TPaintParam out(c.mode);
        ASSERT_TRUE(f.GetPaintParam(&out));
        EXPECT_EQ(out.FItemName, "mine");
        EXPECT_FLOAT_EQ(out.FDensity, 0.3f);
    }
    // The oldest level shows the version-3 list with nothing chosen and collects a current pencil.
    TFramePenMtdEditor f;
    TPaintParam old(pmBlur1);
    f.SetPaintParam(&old);
    EXPECT_EQ(f.CmbType()->count(), 8);
    EXPECT_EQ(f.CmbType()->currentIndex(), -1);
    TPaintParam out(pmBlur1);
    f.GetPaintParam(&out);
    EXPECT_EQ(out.Mode(), pmPencil5);
    EXPECT_FALSE(f.BtnIconRemove()->isEnabled());
}

TEST_F(FramesTest, TypeWithoutSpacingDisablesItAndKeepsItsDefault)
{
    TFramePenMtdEditor f;
    TPaintParam p(pmAirBrush3);
    f.SetPaintParam(&p);
    EXPECT_TRUE(f.Space().edit->isEnabled());
    f.CmbType()->setCurrentIndex(0);  // the pencil of the same generation has no spacing
    EXPECT_FALSE(f.Space().edit->isEnabled());
    EXPECT_NE(f.EffectLabel(0)->text().toStdString(), "効果1(&1)");
    f.Space().setValue(150);
    TPaintParam out(pmAirBrush3);
    f.GetPaintParam(&out);
    EXPECT_EQ(out.Mode(), pmPencil3);
    EXPECT_EQ(out.Space(), TPaintParam(pmPencil3).Space());
}

TEST_F(FramesTest, FalloffButtonsAndRadiusRangeFollowTheMode)
{
    struct Case {
        uint8_t mode;
        uint8_t map;
        float flat, add;
        int buttons;
        uint8_t mapOut;
        float flatOut;
        float radiusMax;
    };
    const Case cases[] = {
        // Level 4 has no flat button: the same profile as a round top flat all the way.
        {pmAirBrush4, pamFlat, 0.0f, 0.0f, 6, pamRoundTop, 100.0f, 500.0f},
        // Level 2: gamma shows as pin-top.
        {pmAirBrush3, pamGamma, 0.0f, 0.0f, 5, pamPinTop, 0.0f, 500.0f},
        // Smooth-edge modes: circle or flat only.
        {pmEraser3, pamLinear, 0.0f, 0.0f, 2, pamFlat, 0.0f, 500.0f},
        // Blending modes stop at 200 px.
        {pmBlur4, pamLinear, 0.0f, 0.0f, 6, pamLinear, 0.0f, 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TFramePenNibEditor f;
        TPaintParam p(c.mode);
        p.FAirMap = c.map;
        p.FFlat = c.flat;
        p.FAdd = c.add;
        f.SetPaintParam(&p);
        int shown = 0;
        for (int m = 0; m < kPaintAirMapCount; ++m)
            if (f.MapButton(TPaintAirMap(m)) && !f.MapButton(TPaintAirMap(m))->isHidden()) ++shown;
        EXPECT_EQ(shown, c.buttons);
        EXPECT_EQ(f.AirMapControl()->AirMap(), c.mapOut);
        EXPECT_FLOAT_EQ(f.Flat().value(), c.flatOut);
        EXPECT_EQ(f.Radius().num.ValueMax(), c.radiusMax);
    }
    // Level 2 keeps no flat value of its own: a flat of 100 % left in the frame is the flat profile.
    {
        TFramePenNibEditor f;
        f.Flat().setValue(100);
        TPaintParam p(pmAirBrush3);
        f.SetPaintParam(&p);
        EXPECT_EQ(f.AirMapControl()->AirMap(), pamFlat);
    }
    // Choosing flat on a smooth-edge mode collects no smooth edge; circle collects one.
    TFramePenNibEditor f;
    TPaintParam e(pmEraser3);
    f.SetPaintParam(&e);
    f.MapButton(pamCircle)->setDown(true);
    f.GetPaintParam(&e);
    EXPECT_TRUE(e.FSmoothEdge);
    f.MapButton(pamFlat)->setDown(true);
    f.GetPaintParam(&e);
    EXPECT_FALSE(e.FSmoothEdge);
    // Without anti-aliasing in the mode the box and its glyph are disabled and the box shown checked.
    EXPECT_FALSE(f.ChkAntiAlias()->isEnabled());
    EXPECT_FALSE(f.LblAntiAlias()->isEnabled());
    EXPECT_TRUE(f.ChkAntiAlias()->isChecked());
    TPaintParam pencil(pmPencil5);
    f.SetPaintParam(&pencil);
    EXPECT_TRUE(f.LblAntiAlias()->isEnabled());
}

TEST_F(FramesTest, FlatAndLiftAreFieldsBesideTheCurveTheShapeRowsHaveSliders)
{
    TFramePenNibEditor f;
    TPaintParam p(pmAirBrush5);
    f.SetPaintParam(&p);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    for (TEditorValueRow* r : {&f.Radius(), &f.MinRad(), &f.Aspect(), &f.Degree()}) EXPECT_NE(r->bar, nullptr);
    struct Case {
        TEditorValueRow* row;
        const char* typed;
        float flat, add;
    };
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    for (const Case& c : {Case{&f.Flat(), "40", 0.4f, 0.0f}, Case{&f.Add(), "25", 0.4f, 0.25f}}) {
        SCOPED_TRACE(c.typed);
        // No slider: the field sits right after the glyph.
        EXPECT_EQ(c.row->bar, nullptr);
        EXPECT_LT(c.row->edit->geometry().left(), c.row->glyph->geometry().right() + 8);
        c.row->edit->setFocus();
        c.row->edit->selectAll();
        const int before = changes;
        QTest::keyClicks(c.row->edit, c.typed);
        EXPECT_GT(changes, before);
        EXPECT_FLOAT_EQ(f.AirMapControl()->Flat(), c.flat);
        EXPECT_FLOAT_EQ(f.AirMapControl()->Add(), c.add);
    }
    // The curve dragged: both fields follow, and the edit is reported once.
    const int before = changes;
    f.AirMapControl()->SetParams(pamLinear, 0.75f, 0.5f);
    EXPECT_FLOAT_EQ(f.Flat().value(), 75.0f);
    EXPECT_FLOAT_EQ(f.Add().value(), 50.0f);
    EXPECT_EQ(changes, before + 1);
    f.GetPaintParam(&p);
    EXPECT_FLOAT_EQ(p.FFlat, 0.75f);
    EXPECT_FLOAT_EQ(p.FAdd, 0.5f);
    // Without flat in the mode its field and glyph are disabled with it.
    TPaintParam pencil(pmPencil3);
    f.SetPaintParam(&pencil);
    EXPECT_FALSE(f.Flat().edit->isEnabled());
    EXPECT_FALSE(f.Flat().glyph->isEnabled());
}

TEST_F(FramesTest, EachSwitchCarriesItsGlyphBesideIt)
{
    TFramePenMtdEditor m;
    TFramePenNibEditor n;
    const struct {
        TkVGlyphLabel* glyph;
        QWidget* box;
        TkVGlyphType type;
    } cases[] = {{m.LblPrsRadius(), m.ChkPrsRadius(), kgPrsRadius},
                 {m.LblPrsDensity(), m.ChkPrsDensity(), kgPrsDensity},
                 {n.LblAntiAlias(), n.ChkAntiAlias(), kgAntiAlias}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(c.glyph->GlyphType(), c.type);
        EXPECT_EQ(c.glyph->size(), QSize(16, 16));
        // Left of its box, on its row, without covering it.
        EXPECT_LE(c.glyph->geometry().right(), c.box->geometry().left());
        EXPECT_TRUE(c.box->geometry().contains(c.box->geometry().left(), c.glyph->geometry().center().y()));
    }
}

// The nib editor's frame takes the tab strip's place as well: the anti-alias switch and its glyph
// go down with its bottom edge, on the bottom row as on the brush editor's nib page.
TEST_F(FramesTest, TheAntiAliasSwitchKeepsToTheBottomRowOfBothEditors)
{
    struct SPlace {
        int frameTop, frameHeight;
        QRect box, glyph;
    };
    const auto place = [](TBrushEditorType t) {
        TFormBrushEditor ed;
        ed.setEditorType(t);
        ed.show();
        // The brush editor shows the nib frame on its second page.
        if (ed.Tab()) ed.Tab()->setActiveIndex(1);
        const TFramePenNibEditor* f = ed.GrpPenNib();
        EXPECT_TRUE(f->isVisible());
        return SPlace{f->y(), f->height(), f->ChkAntiAlias()->geometry(), f->LblAntiAlias()->geometry()};
    };
    const SPlace brush = place(beEditPenMtd), nib = place(beEditPenNib);
    ASSERT_LT(nib.frameTop, brush.frameTop);
    ASSERT_EQ(nib.frameTop + nib.frameHeight, brush.frameTop + brush.frameHeight);
    for (const SPlace& p : {brush, nib}) {
        SCOPED_TRACE(p.frameHeight);
        EXPECT_EQ(p.frameHeight - p.box.top(), 24);
        EXPECT_EQ(p.frameHeight - p.glyph.top(), 22);
        EXPECT_EQ(p.box.left(), 24);
        EXPECT_EQ(p.glyph.left(), 4);
        EXPECT_LE(p.box.bottom(), p.frameHeight - 1);
    }
}

TEST_F(FramesTest, NibAngleIsADialThatPointsTheWayOfTheAngle)
{
    TFramePenNibEditor f;
    f.show();
    TGraphicTrackbar* dial = f.Degree().bar;
    ASSERT_EQ(dial->Orientation(), gtClockWise);
    ASSERT_EQ(dial->width(), dial->height());
    TPaintParam p(pmPencil5);
    p.FRotation = 90;
    f.SetPaintParam(&p);
    EXPECT_FLOAT_EQ(dial->Position(), 0.75f);
    // A turn of the dial is a turn of the nib: top is 0 degrees, right 90, left -90.
    const int c = dial->width() / 2, e = dial->width() - 1;
    struct Case {
        QPoint at;
        float degree;
    };
    for (const Case& k : {Case{{c, 0}, 0.0f}, Case{{e, c}, 90.0f}, Case{{0, c}, -90.0f}}) {
        QTest::mousePress(dial, Qt::LeftButton, {}, k.at);
        QTest::mouseRelease(dial, Qt::LeftButton, {}, k.at);
        EXPECT_NEAR(f.Degree().value(), k.degree, 1.0f);
        TPaintParam out(pmPencil5);
        f.GetPaintParam(&out);
        EXPECT_NEAR(out.FRotation, k.degree, 1.0f);
    }
}

TEST_F(FramesTest, ImageNibSwitchesTheSizeFieldAndShortDataIsRefused)
{
    TFramePenNibEditor f;
    TPaintParam p(pmPencil5);
    p.FRadius = 7;
    f.SetPaintParam(&p);
    EXPECT_EQ(f.RadiusUnit()->text(), "px");
    TMTC img(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) img.pixelAt(x, y)->all = x < 10 ? 0xFF000000u : 0xFFFFFFFFu;
    ASSERT_TRUE(f.SetShapeTC(&img));
    EXPECT_EQ(f.RadiusUnit()->text(), "%");
    EXPECT_EQ(f.NumScale().Value(), 100.0f);
    TPaintParam out(pmPencil5);
    f.GetPaintParam(&out);
    ASSERT_TRUE(out.UseShapeImage());
    EXPECT_EQ(out.ShapeImageWidth(), 20);
    EXPECT_EQ(out.ShapeImage()[0], 255);  // black is full coverage
    EXPECT_EQ(out.ShapeImage()[15], 0);
    f.BtnShapeRemoveClick();
    EXPECT_EQ(f.RadiusUnit()->text(), "px");
    EXPECT_EQ(f.Radius().value(), 1.0f);

    // An image nib stored with fewer bytes than its size: refused, the nib stays round.
    const std::vector<uint8_t> data(20 * 10 - 1, 128);
    EXPECT_FALSE(f.HasShapeImage());
    f.SetShapeData(data.data(), data.size(), 20, 10);
    EXPECT_FALSE(f.HasShapeImage());
    EXPECT_EQ(warnings.size(), 1u);
    f.SetShapeData(data.data(), data.size(), 199, 1);
    EXPECT_TRUE(f.HasShapeImage());
}

// An image file an editor cannot read (damaged, or gone) is refused with one warning naming it,
// whether the brush icon, the nib shape or a tone's bitmap asked for it.
TEST_F(FramesTest, AnImageFileThatCannotBeReadIsRefusedWithOneWarning)
{
    const std::string damaged = ::testing::TempDir() + "editor_damaged.png";
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n not an image";
    const std::string missing = ::testing::TempDir() + "editor_missing.png";
    std::remove(missing.c_str());
    TFramePenMtdEditor type;
    TFramePenNibEditor nib;
    TFormToneEditor tone;
    const std::pair<const char*, std::function<bool(const std::string&)>> loads[] = {
        {"icon", [&](const std::string& p) { return type.LoadIcon(p); }},
        {"nib", [&](const std::string& p) { return nib.LoadShape(p); }},
        {"tone", [&](const std::string& p) { return tone.LoadBitmap(p); }},
    };
    for (const auto& [what, load] : loads)
        for (const std::string& path : {damaged, missing}) {
            warnings.clear();
            EXPECT_FALSE(load(path)) << what << " " << path;
            ASSERT_EQ(warnings.size(), 1u) << what << " " << path;
            EXPECT_EQ(warnings[0], "画像ファイルを開くことができませんでした\r    path = " + path) << what;
        }
}

}  // namespace
