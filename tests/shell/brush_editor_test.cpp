// The brush editor in the real main window: opened by a double click on a brush of the brush pane,
// edited through its fields, applied and closed; the palette then paints with the edited brush and
// the recording renders as the window painted. Close without Apply changes nothing, and an edit
// keeps the values no page of the editor shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/tab_strip.h"
#include "palette/tool_form_model.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/nib_shape_frame.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

void DoubleClickRow(TkVListView* list, int32_t row)
{
    list->UpdateDisplayFirst(row, true);
    const TRect r = list->GetItemRect(row);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - list->scrollPosition());
    QTest::mouseClick(list, Qt::LeftButton, {}, at);
    QTest::mouseDClick(list, Qt::LeftButton, {}, at);
}

// Types a number into a field as a person does: select all, type, Enter.
void TypeNumber(TNumEdit* e, const char* text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
    QTest::keyClick(e, Qt::Key_Return);
}

// Runs fn on the brush editor once it is shown (from inside its modal loop).
void WhenEditorShows(std::function<void(TFormBrushEditor&)> fn)
{
    QTimer::singleShot(0, [fn] {
        auto* ed = dynamic_cast<TFormBrushEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(ed, nullptr);
        fn(*ed);
        // A failed check must not leave the modal loop running.
        if (ed->isVisible()) ed->ButtonCancel()->click();
    });
}

std::unique_ptr<TPaintParam> PresetParam(CPenMethodMngr& set, int index)
{
    bool ok = false;
    auto p = std::make_unique<TPaintParam>(set.getObj(index), ok);
    EXPECT_TRUE(ok);
    return p;
}

struct BrushEditorSession {
    GuiSession s;
    TToolForm* p = s.palette();
    TPenMethodListView* list = p->PresetWindows()->BrushPane()->List();
    CPenMethodMngr& set = p->Presets().PenMtdMngr();
    BrushEditorSession()
    {
        p->PresetWindows()->BrushWindow()->show();
        list->resize(200, 300);
    }
};

TEST(BrushEditor, EditApplyAndPaintWithTheEditedBrush)
{
    BrushEditorSession b;
    TDrawWindow* w = b.s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    b.list->setPaintMode(pmPencil5);
    const int32_t row = b.list->SelectIndex();
    const int index = b.list->RowToIndex(row);
    bool sawApplyEnabled = false;
    WhenEditorShows([&](TFormBrushEditor& ed) {
        EXPECT_EQ(ed.windowTitle(), QString::fromUtf8("ブラシエディタ"));
        EXPECT_EQ(ed.PenMtdList()->SelectIndex(), index);
        EXPECT_FALSE(ed.ButtonOK()->isEnabled());
        TypeNumber(ed.GrpPenMtd()->Density().edit, "40");
        ed.Tab()->setActiveIndex(1);
        EXPECT_TRUE(ed.GrpPenNib()->isVisible());
        TypeNumber(ed.GrpPenNib()->Radius().edit, "9.5");
        sawApplyEnabled = ed.ButtonOK()->isEnabled();
        // The sample stroke shows the brush being edited.
        TBrushStrokePreview check;
        check.resize(ed.StrokePreview()->size());
        check.SetColor(b.p->ForegroundColor());
        check.SetPaintParam(ed.WorkParam());
        EXPECT_EQ(ed.StrokePreview()->PreviewImage().getColor(60, ed.StrokePreview()->height() / 2),
                  check.PreviewImage().getColor(60, check.height() / 2));
        QTest::mouseClick(ed.ButtonOK(), Qt::LeftButton);
        EXPECT_TRUE(ed.isVisible());
        EXPECT_FALSE(ed.ButtonOK()->isEnabled());
        QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton);
    });
    DoubleClickRow(b.list, row);
    EXPECT_TRUE(sawApplyEnabled);
    const auto preset = PresetParam(b.set, index);
    EXPECT_FLOAT_EQ(preset->FDensity, 0.4f);
    EXPECT_FLOAT_EQ(preset->FRadius, 9.5f);
    EXPECT_TRUE(b.set.Modified());
    // The palette paints with the applied brush.
    const TPaintParam& alias = b.p->Model().aliasParam();
    EXPECT_EQ(alias.Mode(), pmPencil5);
    EXPECT_FLOAT_EQ(alias.FDensity, 0.4f);
    EXPECT_FLOAT_EQ(alias.FRadius, 9.5f);
    b.p->setForegroundColor(0x2040C0u);
    GuiSession::drag(w, {QPoint(30, 60), QPoint(120, 80), QPoint(250, 100)});
    ASSERT_TRUE(GuiSession::settle(w));
    int inked = 0;
    for (uint32_t c : MergedRGB(w)) inked += c != 0xFFFFFFu;
    EXPECT_GT(inked, 200);
    EXPECT_TRUE(ReplaysAsLive(b.s, w, "brush_editor"));
}

TEST(BrushEditor, CloseWithoutApplyLeavesTheSetAsItWas)
{
    BrushEditorSession b;
    b.list->setPaintMode(pmWaterColor5);
    const int32_t row = b.list->SelectIndex();
    const int index = b.list->RowToIndex(row);
    const auto before = PresetParam(b.set, index);
    WhenEditorShows([&](TFormBrushEditor& ed) {
        TypeNumber(ed.GrpPenMtd()->Density().edit, "12");
        EXPECT_TRUE(ed.ButtonOK()->isEnabled());
        QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton);
    });
    DoubleClickRow(b.list, row);
    const auto after = PresetParam(b.set, index);
    EXPECT_EQ(after->FDensity, before->FDensity);
    EXPECT_EQ(after->FRadius, before->FRadius);
    EXPECT_FALSE(b.set.Modified());
    EXPECT_EQ(b.p->Model().aliasParam().FDensity, before->FDensity);
}

TEST(BrushEditor, AnEditKeepsWhatNoPageShows)
{
    BrushEditorSession b;
    b.list->setPaintMode(pmPencil5);
    // A second pencil, so that this one may change its type.
    ASSERT_TRUE(b.list->DuplicateItem(b.list, b.list->GetItemCount(), b.list->SelectIndex(), true));
    const int32_t row = b.list->SelectIndex();
    const int index = b.list->RowToIndex(row);
    // The brush paints through a gradient and a tone, with whole-draw and dense radii set.
    {
        auto p = PresetParam(b.set, index);
        p->FUseGradient = true;
        p->FUseTone = true;
        p->FWholeDrawRadius = 3.0f;
        p->FHiDensityRadius = 5.0f;
        ASSERT_TRUE(p->Write(b.set.getObj(index)));
        const auto back = PresetParam(b.set, index);
        ASSERT_TRUE(back->FUseGradient && back->FUseTone);
    }
    WhenEditorShows([&](TFormBrushEditor& ed) {
        TypeNumber(ed.GrpPenMtd()->Density().edit, "55");
        QTest::mouseClick(ed.ButtonOK(), Qt::LeftButton);
        // A change of type keeps what the new type can use: the water colour takes both.
        QComboBox* type = ed.GrpPenMtd()->CmbType();
        EXPECT_TRUE(type->isEnabled());
        type->setCurrentIndex(2);
        EXPECT_EQ(ed.WorkParam().Mode(), pmWaterColor5);
        EXPECT_TRUE(ed.WorkParam().FUseGradient);
        EXPECT_TRUE(ed.WorkParam().FUseTone);
        QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton);
    });
    DoubleClickRow(b.list, row);
    const auto after = PresetParam(b.set, index);
    EXPECT_FLOAT_EQ(after->FDensity, 0.55f);
    EXPECT_TRUE(after->FUseGradient);
    EXPECT_TRUE(after->FUseTone);
    EXPECT_FLOAT_EQ(after->FWholeDrawRadius, 3.0f);
    EXPECT_FLOAT_EQ(after->FHiDensityRadius, 5.0f);
}

TEST(BrushEditor, NibEditorShowsOnlyTheNibFrame)
{
    BrushEditorSession b;
    CPenShapeMngr& nibs = b.p->Presets().PenNibMngr();
    nibs.setCurIndex(0);
    WhenEditorShows([&](TFormBrushEditor& ed) {
        EXPECT_EQ(ed.windowTitle(), QString::fromUtf8("ペン先エディタ"));
        EXPECT_EQ(ed.Tab(), nullptr);
        EXPECT_TRUE(ed.GrpPenNib()->isVisible());
        EXPECT_FALSE(ed.GrpPenMtd()->isVisible());
        EXPECT_TRUE(ed.NibPreview()->isVisible());
        TypeNumber(ed.GrpPenNib()->Radius().edit, "21");
        QTest::mouseClick(ed.ButtonOK(), Qt::LeftButton);
        QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditPenNibItem());
    EXPECT_FLOAT_EQ(nibs.getObj(0)->RealRadius(), 21.0f);
    EXPECT_TRUE(nibs.Modified());
}

}  // namespace

namespace {

TEST(BrushEditor, NewNibOpensTheNibEditorOnItsCopy)
{
    BrushEditorSession b;
    CPenShapeMngr& nibs = b.p->Presets().PenNibMngr();
    const int n = nibs.Count();
    int shownRow = -1;
    WhenEditorShows([&](TFormBrushEditor& ed) {
        EXPECT_EQ(ed.windowTitle(), QString::fromUtf8("ペン先エディタ"));
        shownRow = ed.PenNibList()->SelectIndex();
        QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton);
    });
    b.p->PresetWindows()->NibPane()->BtnNewClick();
    EXPECT_EQ(nibs.Count(), n + 1);
    EXPECT_EQ(shownRow, n);
}

TEST(BrushEditor, NewNibFromALevelTwoBrushKeepsItsFalloffInTheNewerForm)
{
    BrushEditorSession b;
    CPenShapeMngr& nibs = b.p->Presets().PenNibMngr();
    TPenNibPane* pane = b.p->PresetWindows()->NibPane();
    struct Case {
        int tool;
        uint8_t airMap;
        uint8_t mapType;
        int32_t flatRate;
    };
    const Case cases[] = {
        // The old flat profile is a round top flat all the way.
        {tdAirBrush3, pamFlat, GMAP_ROUNDTOP, 1000},
        {tdAirBrush3, pamPinTop, GMAP_PINTOP, 0},
        // A current brush's nib already is in the newer form.
        {tdAirBrush5, pamCircle, GMAP_CIRCLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.airMap));
        b.p->SetToolMode(TToolDetail(c.tool));
        b.p->Model().aliasParam().FAirMap = c.airMap;
        const int n = nibs.Count();
        WhenEditorShows([](TFormBrushEditor& ed) { QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton); });
        pane->BtnNewClick();
        ASSERT_EQ(nibs.Count(), n + 1);
        EXPECT_EQ(nibs.getObj(n)->getGradeMap().mapType, c.mapType);
        EXPECT_EQ(nibs.getObj(n)->getGradeMap().flatRate, c.flatRate);
    }
    // With the brush's own nib shown as a row, the new nib is a copy of the selected row.
    pane->List()->setUseAlias(true);
    pane->List()->SelectItem(1, true);
    b.p->Model().aliasParam().FRadius = 77.0f;
    const int n = nibs.Count();
    WhenEditorShows([](TFormBrushEditor& ed) { QTest::mouseClick(ed.ButtonCancel(), Qt::LeftButton); });
    pane->BtnNewClick();
    ASSERT_EQ(nibs.Count(), n + 1);
    EXPECT_EQ(nibs.getObj(n)->getGradeMap().mapType, nibs.getObj(0)->getGradeMap().mapType);
    EXPECT_FLOAT_EQ(nibs.getObj(n)->RealRadius(), nibs.getObj(0)->RealRadius());
}

}  // namespace
