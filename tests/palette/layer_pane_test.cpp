// The layer and mask panes on a recording document: an opacity scrub is one recorded change back
// to where it began, a refresh never writes the opacity, the blend mode and the buttons record
// their commands, and nothing is offered while the document refuses edits.
#include "palette/ui/layer_pane.h"

#include <gtest/gtest.h>

#include <QTest>

#include "brush/paint_mode_tables.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "tests/controls/pane_window_fake.h"
#include "tests/qt_app.h"

namespace {

TEST(LayerPaneOpacity, PercentAndByteRoundHalfUp)
{
    struct Case {
        float percent;
        uint8_t byte;
    } cases[] = {{0, 0}, {1, 3}, {50, 128}, {78, 199}, {99, 252}, {100, 255}, {-5, 0}, {140, 255}};
    for (const Case& c : cases) EXPECT_EQ(OpacityPercentToByte(c.percent), c.byte) << c.percent;
    for (int b : {0, 1, 2, 127, 128, 199, 200, 254, 255})
        EXPECT_EQ(OpacityByteToPercent(uint8_t(b)), int32_t(std::trunc(b * 100.0 / 255.0 + 0.5))) << b;
}

struct LayerPaneTest : ::testing::Test {
    QApplication& app = TestApp();
    TFakePaneWindow win;
    std::unique_ptr<TLayerPane> pane;

    void SetUp() override
    {
        ASSERT_TRUE(win.paper->eventLayerAdd(win.flow(), 1, 64, 48, LM_STD, 255, true, false));
        SPaneHooks hooks;
        hooks.altHeld = [] { return false; };
        hooks.confirmDelete = [](const char*) { return true; };
        pane = std::make_unique<TLayerPane>(hooks);
        pane->resize(220, 300);
        pane->show();
        pane->SetWindow(&win);
    }
    void TearDown() override { pane->SetWindow(nullptr); }
    CLayerData& active() { return *win.paper->getActiveLayerData(); }
    void click(TItemPicker* b)
    {
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
};

TEST_F(LayerPaneTest, AnOpacityScrubRecordsOneChangeThatUndoesToItsStart)
{
    const uint32_t before = win.eventCount();
    pane->DensityStart();
    for (float v : {90.f, 70.f, 55.f, 40.f}) pane->Opacity().setValue(v);
    // The layer follows the scrub live, unrecorded.
    EXPECT_EQ(active().Trans(), OpacityPercentToByte(40));
    EXPECT_EQ(win.eventCount(), before);
    pane->DensityEnd();
    EXPECT_EQ(win.eventCount(), before + 1);
    EXPECT_EQ(win.lastEvent(), ecLayer_Property_Blend_Opacity);
    EXPECT_EQ(active().Trans(), 102);
    ASSERT_TRUE(win.undo());
    EXPECT_EQ(active().Trans(), 255);
    // A scrub that ends where it began records nothing.
    pane->DensityStart();
    pane->Opacity().setValue(30.f);
    pane->Opacity().setValue(100.f);
    pane->DensityEnd();
    EXPECT_EQ(win.eventCount(), before);
}

TEST_F(LayerPaneTest, ARefreshNeverWritesTheOpacityBack)
{
    // 200 shows as 78 %, which reads back as 199: the refresh must not make it so.
    win.paper->SetLayerTrans(win.paper->ActiveLayer(), 200);
    const uint32_t before = win.eventCount();
    pane->UpdateLayerView();
    EXPECT_EQ(pane->Opacity().Value(), 78.f);
    ASSERT_TRUE(win.paper->EventLayerActive(&win.flow(), 0));
    pane->UpdateLayerView();
    ASSERT_TRUE(win.paper->EventLayerActive(&win.flow(), 1));
    pane->UpdateLayerView();
    EXPECT_EQ(active().Trans(), 200);
    EXPECT_NE(win.lastEvent(), ecLayer_Property_Blend_Opacity);
    EXPECT_LE(win.eventCount(), before + 2);  // the activations at most
}

TEST_F(LayerPaneTest, BlendModeAndButtonsRecordTheirCommands)
{
    const int32_t layers = win.layers().getLayerCount();
    pane->BlendDrop()->setBlendMode(bmMultiple);
    EXPECT_EQ(active().Mode(), BlendModeToLayerMode(bmMultiple));
    EXPECT_EQ(win.lastEvent(), ecLayer_Property_Blend_Mode);
    click(pane->NewButton());
    EXPECT_EQ(win.layers().getLayerCount(), layers + 1);
    click(pane->NewSetButton());
    EXPECT_GT(win.layers().getLayerCount(), layers + 1);
    const int32_t withSet = win.layers().getLayerCount();
    ASSERT_TRUE(win.paper->EventLayerActive(&win.flow(), 0));
    pane->UpdateLayerView();
    click(pane->DeleteButton());
    EXPECT_EQ(win.layers().getLayerCount(), withSet - 1);
}

TEST_F(LayerPaneTest, NothingIsOfferedWhileTheDocumentRefusesEdits)
{
    win.accept = false;
    pane->UpdateLayerView();
    EXPECT_FALSE(pane->NewButton()->isEnabled());
    EXPECT_FALSE(pane->DeleteButton()->isEnabled());
    EXPECT_FALSE(pane->List()->isEnabled());
    const uint32_t before = win.eventCount();
    pane->BlendDrop()->setBlendMode(bmScreen);
    // What was refused is not left showing: the pane shows the layer as it is.
    EXPECT_EQ(pane->BlendDrop()->BlendMode(), LayerModeToBlendMode(active().Mode()));
    pane->DensityStart();
    pane->Opacity().setValue(10.f);
    pane->DensityEnd();
    EXPECT_EQ(win.eventCount(), before);
    EXPECT_EQ(active().Trans(), 255);
    EXPECT_EQ(pane->Opacity().Value(), 100.f);
    // Without a window the pane shows the defaults.
    pane->SetWindow(nullptr);
    EXPECT_EQ(pane->Opacity().Value(), 100.f);
    EXPECT_FALSE(pane->BlendDrop()->isEnabled());
}

}  // namespace
