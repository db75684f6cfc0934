// The gradient editor on a real gradient set: splits, flips, copies and exchanges through its
// commands, the control and join point panels, shape edits that reach the set at once, Apply
// writing the stops into the preset, and a damaged gradient checked before it is shown.
#include "palette/ui/gradient_editor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/gradient_edit.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/value_dialog.h"
#include "tests/qt_app.h"

namespace {

struct GradientEditorTest : ::testing::Test {
    QApplication& app = TestApp();
    // Shared shapes are stored in the profile: each test leaves it as it found it.
    CAppProfile saved = AppProfile();
    CGradMngr set{false};
    void SetUp() override { ASSERT_TRUE(set.makeDefault()); }
    void TearDown() override { AppProfile() = saved; }
};

TColorPickerValue Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(b, g, r, 255), v);
    return v;
}

TEST_F(GradientEditorTest, SplitFlipCopyAndExchange)
{
    TFormGradEditor ed(set);
    TGradientStops& s = ed.GradEdit()->Stops();
    const int32_t n0 = s.Count();
    ASSERT_EQ(n0, 2);
    // Split into 4 adds three stops and enables Apply.
    ed.ActSplit[4]->trigger();
    ASSERT_EQ(s.Count(), 5);
    EXPECT_TRUE(ed.ButtonOK()->isEnabled());
    // The working gradient follows every edit.
    EXPECT_EQ(set.getCurModGrad()->getColorSlotGroup().EnabledCount(), 5);
    // A united pair survives the flip.
    s.setSelectIndex(2);
    ed.ActUnionR->trigger();
    ASSERT_EQ(s.GetUnion(2), geuRight);
    ed.BtnFlip->click();
    EXPECT_EQ(s.GetUnion(1), geuRight);
    EXPECT_EQ(s.GetUnion(2), geuLeft);
    // Copy the right neighbour's colour into stop 3, then exchange it with its left one (the
    // pair's second member).
    s.setSelectIndex(3);
    s.SetColor(Rgb(10, 200, 30), 4);
    ed.ActCopyR1->trigger();
    EXPECT_EQ(PickerValueToColor32(s.GetColor(3), 255).bgra, MakeColor32(30, 200, 10, 255).bgra);
    const TColor32 left = PickerValueToColor32(s.GetColor(2), 255);
    ed.ActExchangeL1->trigger();
    EXPECT_EQ(PickerValueToColor32(s.GetColor(2), 255).bgra, MakeColor32(30, 200, 10, 255).bgra);
    EXPECT_EQ(PickerValueToColor32(s.GetColor(3), 255).bgra, left.bgra);
}

TEST_F(GradientEditorTest, TheCustomSplitAsksForAtMostTheRoomLeft)
{
    TFormGradEditor ed(set);
    TGradientStops& s = ed.GradEdit()->Stops();
    s.Capacity = 7;
    float offered = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<TFormSplit*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        offered = dlg->NumValue().ValueMax();
        dlg->NumValue().setValue(3);
        dlg->accept();
    });
    ed.ActSplit[0]->trigger();
    EXPECT_EQ(offered, 5.0f);
    EXPECT_EQ(s.Count(), 4);
}

TEST_F(GradientEditorTest, TheSplitButtonOpensItsCountsUnderItOnAnyPressAndHasNoClick)
{
    TFormGradEditor ed(set);
    ed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    QMenu* opened = nullptr;
    QPoint at;
    int count = 0;
    SetMenuExecutor([&](QMenu& m, QPoint p) {
        opened = &m;
        at = p;
        ++count;
        return nullptr;
    });
    // A plain button: no arrow of a menu button beside its caption.
    EXPECT_EQ(ed.BtnSplit->menu(), nullptr);
    const QPoint corner = ed.BtnSplit->mapToGlobal(QPoint(0, ed.BtnSplit->height()));
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(b));
        opened = nullptr;
        QTest::mousePress(ed.BtnSplit, b, {}, QPoint(20, 5));
        QTest::mouseRelease(ed.BtnSplit, b, {}, QPoint(20, 5));
        EXPECT_EQ(opened, ed.PopSplit);
        EXPECT_EQ(at, corner);
        EXPECT_FALSE(ed.BtnSplit->isDown());
    }
    // Keys press nothing: the button has no click of its own.
    count = 0;
    ed.BtnSplit->setFocus();
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return}) QTest::keyClick(ed.BtnSplit, k);
    EXPECT_EQ(count, 0);
    // Disabled, a press opens nothing.
    ed.BtnSplit->setEnabled(false);
    QTest::mousePress(ed.BtnSplit, Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseRelease(ed.BtnSplit, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(count, 0);
    SetMenuExecutor(nullptr);
}

TEST_F(GradientEditorTest, TheJoinPointsCopiesNeedTheNeighbourTheyCopyFrom)
{
    TFormGradEditor ed(set);
    TGradientStops& s = ed.GradEdit()->Stops();
    s.InsertPos(false, 0.5f);
    ASSERT_EQ(s.Count(), 3);
    struct Case {
        int32_t select;
        bool left, right;
    };
    // The exchanges stay offered whatever is selected.
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.select);
        s.setSelectIndex(c.select);
        emit ed.PopColor->aboutToShow();
        EXPECT_EQ(ed.ActCopyL2->isEnabled(), c.left);
        EXPECT_EQ(ed.ActCopyR2->isEnabled(), c.right);
        EXPECT_TRUE(ed.ActExchangeL2->isEnabled());
        EXPECT_TRUE(ed.ActExchangeR2->isEnabled());
        emit ed.PopPosition->aboutToShow();
        EXPECT_EQ(ed.ActCopyL1->isEnabled(), c.left);
        EXPECT_EQ(ed.ActCopyR1->isEnabled(), c.right);
    }
}

TEST_F(GradientEditorTest, ControlAndJoinPointPanels)
{
    TFormGradEditor ed(set);
    TGradientStops& s = ed.GradEdit()->Stops();
    // The end stops do not move.
    for (int32_t end : {0, s.Count() - 1}) {
        s.setSelectIndex(end);
        EXPECT_FALSE(ed.EdtPosition->isEnabled());
        EXPECT_FALSE(ed.BtnCenter->isEnabled());
    }
    s.InsertPos(false, 0.3f);
    s.InsertPos(false, 0.6f);
    s.SetColor(Rgb(255, 0, 0), 1);
    s.SetColor(Rgb(0, 0, 255), 2);
    ASSERT_TRUE(s.UnionRight(1));
    // The pair's second stop selected: the first shows as the control point, the second as the
    // join point.
    s.setSelectIndex(2);
    EXPECT_EQ(s.SelectIndex(), 1);
    EXPECT_TRUE(ed.EdtPosition->isEnabled());
    EXPECT_FLOAT_EQ(ed.NumPosition.Value(), 60.0f);
    EXPECT_EQ(PickerValueToColor32(ed.FColorCellL->SelectColor(), 255).bgra, MakeColor32(0, 0, 255, 255).bgra);
    EXPECT_TRUE(ed.BtnDisunion->isEnabled());
    EXPECT_EQ(PickerValueToColor32(ed.FColorCellR->SelectColor(), 255).bgra, MakeColor32(255, 0, 0, 255).bgra);
    // The join point turned foreground, then fixed again with the right cell's colour; the
    // control point stays as it was.
    ed.RadRFore->click();
    EXPECT_EQ(s.GetType(2), gepForeground);
    EXPECT_FALSE(ed.FColorCellR->isEnabled());
    ed.RadRFixed->click();
    EXPECT_EQ(s.GetType(2), gepCustom);
    EXPECT_TRUE(ed.FColorCellR->isEnabled());
    EXPECT_EQ(PickerValueToColor32(s.GetColor(2), 255).bgra, PickerValueToColor32(ed.FColorCellR->SelectColor(), 255).bgra);
    ed.FColorCellR->setSelectColor(Rgb(0, 128, 0));
    EXPECT_EQ(PickerValueToColor32(s.GetColor(2), 255).bgra, MakeColor32(0, 128, 0, 255).bgra);
    EXPECT_EQ(PickerValueToColor32(s.GetColor(1), 255).bgra, MakeColor32(0, 0, 255, 255).bgra);
    // The left opacity edit moves the slider and the stop.
    ed.NumLOpaque.setValue(25.0f);
    EXPECT_FLOAT_EQ(s.GetOpaque(1), 0.25f);
    EXPECT_FLOAT_EQ(ed.FTrkLOpaque->Position(), 0.25f);
    // Separated, the stop after the one selected is selected.
    ed.BtnDisunion->click();
    EXPECT_EQ(s.GetUnion(1), geuNone);
    EXPECT_EQ(s.SelectIndex(), 2);
    EXPECT_FALSE(ed.BtnDisunion->isEnabled());
}

// The join buttons act whenever they are drawn enabled, whatever a menu's commands were left at
// when one last opened: here the split menu opened (and closed with Esc) over the first stop, which
// joins with nothing.
TEST_F(GradientEditorTest, TheJoinButtonsActFromAFreshSelectionWithoutAMenuOpened)
{
    enum eButton : uint8_t { kUnionR, kUnionL, kDisunion };
    struct Case {
        eButton button;
        float select;  // where the stop to act on is clicked
        TGradientEditUnion after;  // the join state of stop 1 afterwards
    };
    for (const Case& c : {Case{kUnionR, 0.5f, geuRight}, Case{kUnionL, 0.75f, geuRight}, Case{kDisunion, 0.75f, geuNone}}) {
        SCOPED_TRACE(int(c.button));
        CGradMngr fresh{false};
        ASSERT_TRUE(fresh.makeDefault());
        TFormGradEditor ed(fresh);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
        TGradientEdit* bar = ed.GradEdit();
        TGradientStops& s = bar->Stops();
        // The marker of position p: the track starts half a marker in and is the bar less 15 pixels.
        const auto at = [bar](float p) {
            return QPoint(7 + int(std::lround(p * float(bar->width() - 15))), bar->height() / 2);
        };
        QTest::mouseClick(bar, Qt::LeftButton, {}, at(0.5f));
        QTest::mouseClick(bar, Qt::LeftButton, {}, at(0.75f));
        ASSERT_EQ(s.Count(), 4);
        if (c.button == kDisunion) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, at(0.5f));
            QTest::mouseClick(ed.BtnUnionR, Qt::LeftButton);
            ASSERT_EQ(s.GetUnion(1), geuRight);
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, at(0.0f));
        ASSERT_EQ(s.SelectIndex(), 0);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            opened = menu == ed.PopSplit;
            if (menu) QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mousePress(ed.BtnSplit, Qt::LeftButton, {}, QPoint(20, 5));
        ASSERT_TRUE(opened);
        ASSERT_EQ(s.Count(), 4);

        QTest::mouseClick(bar, Qt::LeftButton, {}, at(c.select));
        QPushButton* b = c.button == kUnionR ? ed.BtnUnionR : c.button == kUnionL ? ed.BtnUnionL : ed.BtnDisunion;
        ASSERT_TRUE(b->isEnabled());
        ed.setApplyEnabled(false);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(s.GetUnion(1), c.after);
        EXPECT_TRUE(ed.ButtonOK()->isEnabled());
    }
}

TEST_F(GradientEditorTest, SharedShapeReachesTheSetAtOnceOwnShapeWaitsForApply)
{
    TFormGradEditor ed(set);
    ASSERT_FALSE(ed.ChkUnique->isChecked());
    ASSERT_FALSE(ed.ButtonOK()->isEnabled());
    ed.CmbType->setCurrentIndex(gtGrade);
    emit ed.CmbType->activated(gtGrade);
    // Every gradient without a shape of its own changed; Apply stays as it was.
    for (int i = 0; i < set.Count(); ++i) EXPECT_EQ(set.getGrad(i)->getGradAttr().gradType, gtGrade) << i;
    EXPECT_EQ(set.CommonAttr().gradType, gtGrade);
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    ed.ChkUnique->click();
    EXPECT_TRUE(ed.ButtonOK()->isEnabled());
    EXPECT_TRUE(set.getCurGrad()->isEnbGradAttr());
}

TEST_F(GradientEditorTest, ApplyWritesTheStopsAnotherPickDiscardsThem)
{
    TFormGradEditor ed(set);
    const int32_t sel = ed.GradList()->SelectIndex();
    TGradientStops& s = ed.GradEdit()->Stops();
    ed.ActSplit[2]->trigger();
    ed.EdtName->setText(QStringLiteral("mine"));
    emit ed.EdtName->textEdited(QStringLiteral("mine"));
    EXPECT_EQ(set.getGrad(sel)->getColorSlotGroup().EnabledCount(), 2) << "not before Apply";
    ed.ButtonOK()->click();
    EXPECT_EQ(set.getGrad(sel)->getColorSlotGroup().EnabledCount(), 3);
    EXPECT_EQ(set.getGrad(sel)->getColorSlotGroup().getName(), "mine");
    EXPECT_TRUE(set.Modified());
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    // Unapplied edits go when another gradient is picked.
    ed.ActSplit[3]->trigger();
    const int32_t other = sel == 0 ? 1 : 0;
    ed.GradList()->SelectItem(other, true);
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    ed.GradList()->SelectItem(sel, true);
    EXPECT_EQ(s.Count(), 3);
}

TEST_F(GradientEditorTest, ADamagedGradientIsShownChecked)
{
    // A stored flag on the last inner stop would pair it with the fixed end.
    CGradObj* g = set.getCurGrad();
    CColorSlotGroup& csg = g->getColorSlotGroup();
    sCRSlot a = *csg.getSlot(0), b = *csg.getSlot(csg.EndIndex());
    sCRSlot mid = a;
    a.width = 30000;
    mid.width = 65536 - 30000;
    mid.unionFlag = 0;
    b.width = 0;
    CColorSlotGroup damaged;
    damaged.setColor(0, a);
    damaged.setColor(1, mid);
    damaged.setColor(2, b);
    ASSERT_TRUE(damaged.refresh());
    ASSERT_TRUE(damaged.CopyAll(&csg));
    set.setCurGrad(set.getCurIndex());
    TFormGradEditor ed(set);
    const TGradientStops& s = ed.GradEdit()->Stops();
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.GetUnion(1), geuNone);
}

}  // namespace
