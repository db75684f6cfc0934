// The panes' settings in the main window: what the user sets through the navigator's and the
// loupe's menus, the lists' layouts and the colour sampler is found again at the next start through
// the stored profile, damaged stored values start with the defaults, and the navigator's size
// dialog hands back its rounded, range-held values.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "controls/loupe_image.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/base_form.h"
#include "palette/tool_form_model.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/view_panes.h"
#include "shell/ui/navigator_size_dialog.h"
#include "tests/shell/gui_fixture.h"

namespace {

// Emits aboutToShow by hand, so whatever the menu updates on opening has run before its items are
// read. Only the menu's own items are searched, not submenus, and the caption must equal the text
// exactly, "&" and mnemonic included.
QAction* Item(QMenu* menu, const char* caption)
{
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(caption)) return a;
    ADD_FAILURE() << caption;
    return nullptr;
}

// Runs two sessions one after the other: the first sits in its own block so that it is gone before
// the second is built, and the process-wide profile is what carries the settings across.
TEST(PaneSettings, WhatTheUserSetIsFoundAgainAfterARestart)
{
    {
        GuiSession s;
        AppProfile().FloatFormCount = 0;
        TPalettePanes* panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        TNavigatorPane* nav = panes->navigator();
        QMenu* navMenu = nav->PopupMenu();
        ASSERT_NE(navMenu, nullptr);
        Item(navMenu, "64 x 64(&2)")->trigger();
        EXPECT_TRUE(nav->forced());
        EXPECT_TRUE(Item(navMenu, "64 x 64(&2)")->isChecked());
        EXPECT_FALSE(Item(navMenu, "最大サイズを指定しない(&0)")->isChecked());
        // A size of the user's: the custom item is checked, no fixed one.
        nav->askMaxSize = [](sSize& size) { return size = {100, 48}, true; };
        // The askMaxSize hook set above answers instead of a modal dialog: it writes 100 x 48
        // through its reference, and the comma expression then returns true, meaning accepted.
        Item(navMenu, "最大サイズの指定...(&C)")->trigger();
        EXPECT_EQ(nav->forceSize(), (sSize{100, 48}));
        EXPECT_TRUE(Item(navMenu, "最大サイズの指定...(&C)")->isChecked());
        EXPECT_FALSE(Item(navMenu, "64 x 64(&2)")->isChecked());
        const bool counter = nav->counterRotate();
        Item(navMenu, "プレビューでの回転を反転する(&R)")->trigger();
        // Compared with the value before the click, so the check holds whichever way the setting
        // started.
        EXPECT_NE(nav->counterRotate(), counter);

        TLoupePane* loupe = panes->loupePane();
        Item(loupe->PopupMenu(), "&800%")->trigger();
        // The loupe's magnification is the inverse of the percentage in its menu: 800% is 100 /
        // 800 = 0.125.
        EXPECT_FLOAT_EQ(loupe->loupe().Magnification(), 0.125f);
        EXPECT_TRUE(Item(loupe->PopupMenu(), "&800%")->isChecked());
        const bool grid = loupe->loupe().Grid();
        Item(loupe->PopupMenu(), "中心線を表示(&C)")->trigger();
        EXPECT_NE(loupe->loupe().Grid(), grid);

        panes->layerPane()->List()->setListType(lvListL);
        panes->maskPane()->List()->setListType(lvIconL);
        panes->rulerPane()->SetListType(lvListM);
        TColorPane* colors = s.form->toolForm()->ColorPane();
        ASSERT_NE(colors, nullptr);
        colors->SetColSampKind(3, nullptr);
        colors->ColSpaceChange(cpLHS);
        s.form->close();
        // Through the stored profile, not only the one in memory.
        ASSERT_TRUE(SaveAppProfile(AppProfile()));
        // These three are overwritten with values other than those just set, so the loupe, sampler
        // and layer list checks below pass only if the load brings the stored ones back. A further
        // setting to be proved through the file needs the same treatment here.
        AppProfile().LoupeMagnification = 0;
        AppProfile().ColorSampler = 0;
        AppProfile().LayerListType = -1;
        ASSERT_TRUE(LoadAppProfile(AppProfile()));
    }
    GuiSession s;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    EXPECT_TRUE(panes->navigator()->forced());
    EXPECT_EQ(panes->navigator()->forceSize(), (sSize{100, 48}));
    EXPECT_FLOAT_EQ(panes->loupePane()->loupe().Magnification(), 0.125f);
    EXPECT_EQ(panes->layerPane()->List()->ListType(), lvListL);
    EXPECT_EQ(panes->maskPane()->List()->ListType(), lvIconL);
    EXPECT_EQ(panes->rulerPane()->List()->ListType(), lvListM);
    // The direction was not set in the first session; it follows from the layout, since list rows
    // run bottom-up.
    EXPECT_EQ(panes->rulerPane()->List()->Direction(), lvdBottomUp);
    const TColorPane* colors = s.form->toolForm()->ColorPane();
    EXPECT_EQ(colors->Sampler()->Kind(), 3);
    EXPECT_EQ(colors->Sampler()->ColorSpace(), cpLHS);
    EXPECT_TRUE(colors->SamplerButton(3)->Down());
}

// The colour pair comes back from the stored profile as it was left, the background as well as the
// foreground, and a quit with nothing changed writes it back unchanged: setting the foreground first
// wrote the pair, with the background still white, into the profile the background was then read from.
TEST(PaneSettings, BothColoursOfThePairAreFoundAgainAfterARestart)
{
    // The process id in the name keeps test processes running side by side out of each other's
    // file.
    const std::string ini =
        (std::filesystem::temp_directory_path() / ("kestrova_colors_" + std::to_string(getpid()) + ".ini")).string();
    // Clears what an earlier run with the same id may have left, since a failed ASSERT returns
    // before the removal at the end.
    std::filesystem::remove(ini);
    platform::SetRegistryFile(ini);
    // Opens the key anew on each call, so that no key is held across the later change of registry
    // file.
    const auto colorKey = [] { return platform::RegistryKey::Open(std::string(kProfileKey) + "\\color", true); };
    // The colours carry a full top byte and do not fit a signed int as written: 0xFFFF0000 is
    // stored as -65536. The reads at the end cast back to unsigned before comparing.
    colorKey()->WriteInt("fgCol", int32_t(0xFFFF0000u));
    colorKey()->WriteInt("bgCol", int32_t(0xFF0000FFu));
    ASSERT_TRUE(LoadAppProfile(AppProfile()));
    GuiSession s;
    TToolForm* palette = s.palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->ForegroundColor() & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(palette->BackgroundColor() & 0xFFFFFFu, 0x0000FFu);
    s.form->close();
    // Names the file again after the session has run, so that the save and the reads below go to
    // it whatever the registry file is by now.
    platform::SetRegistryFile(ini);
    ASSERT_TRUE(SaveAppProfile(AppProfile()));
    // A missing value reads as 0, which matches neither colour and so fails the check.
    EXPECT_EQ(uint32_t(colorKey()->ReadInt("fgCol").value_or(0)), 0xFFFF0000u);
    EXPECT_EQ(uint32_t(colorKey()->ReadInt("bgCol").value_or(0)), 0xFF0000FFu);
    std::filesystem::remove(ini);
}

// The bad values go straight into the profile in memory, before the session is built, because the
// panes take their settings from it as they start.
TEST(PaneSettings, DamagedStoredValuesStartWithTheDefaults)
{
    CAppProfile& p = AppProfile();
    // Packs 200 into the upper half and 3 into the lower: 200 * 65536 + 3 = 13107203. The check
    // below asks only for a kind within 0..3.
    p.ColorSampler = 200 << 16 | 3;
    p.LoupeMagnification = 3;
    p.NavigatorContains = {30000, 30000};
    p.LayerListType = 99;
    p.MaskListType = -7;
    // A real layout, but not one the ruler list may start with; likewise the pencil's last tool
    // below is a real tool of another group.
    p.RulerListType = lvListL;
    p.GrabberSize = 9;
    p.ToolMode = 200;
    p.LastTool = {-3, 99};
    p.LastTools[tkPencil] = tdEraser4;
    p.ToolDensities[tkPencil] = 1000;
    GuiSession s;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TToolForm* palette = s.palette();
    EXPECT_EQ(palette->ToolMode(), tdPencil5);
    EXPECT_FLOAT_EQ(palette->Model().aliasParam().FDensity, 1.0f);
    // An oversized limit is dropped altogether, not cut down to the largest allowed.
    EXPECT_FALSE(panes->navigator()->forced());
    EXPECT_FLOAT_EQ(panes->loupePane()->loupe().Magnification(), 0.5f);
    EXPECT_LE(int(panes->layerPane()->List()->ListType()), int(lvText));
    EXPECT_NE(panes->rulerPane()->List()->ListType(), lvListL);
    const int kind = s.form->toolForm()->ColorPane()->Sampler()->Kind();
    EXPECT_TRUE(kind >= 0 && kind <= 3);
    // Opens a document and lets events run for 60 ms, so that the window also works with what
    // became of the values that have no check of their own.
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    QTest::qWait(60);
}

// The popup sliders of the navigator's zoom and the layer opacity open upright or across as the
// preferences say, at start and at once after the preferences dialog.
TEST(PaneSettings, ThePopupSlidersOpenAsThePreferencesSay)
{
    AppProfile().UseVertSlider = true;
    GuiSession s;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    TNumLabelEditPopup* const edits[] = {panes->navigator()->EdtDispScale(), panes->layerPane()->OpacityEdit()};
    // Opens the field's popup, reads its slider and closes it again. Orientation and shape must
    // agree; gtClockWise stands for any other outcome, such as no popup, or a slider marked
    // vertical that is wider than high.
    auto opensAs = [](TNumLabelEditPopup* e) {
        QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
        TTrackPopupForm* popup = e->PopupForm();
        if (!popup) return gtClockWise;
        const TGraphicTrackbarOrientation o = popup->TrackBar()->Orientation();
        const QSize size = popup->TrackBar()->size();
        QTest::keyClick(popup, Qt::Key_Escape);
        QTest::qWait(20);
        return o == gtVertical && size.height() > size.width() ? gtVertical
               : o == gtHorizontal && size.width() > size.height() ? gtHorizontal
                                                                   : gtClockWise;
    };
    for (TNumLabelEditPopup* e : edits) EXPECT_EQ(opensAs(e), gtVertical);

    // Queued before the command is triggered, because the modal dialog holds up the trigger call;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* vertical = dlg->findChild<QCheckBox*>(QStringLiteral("ChkVerticalPopup"));
        ASSERT_NE(vertical, nullptr);
        ASSERT_TRUE(vertical->isChecked());
        vertical->setChecked(false);
        auto* ok = dynamic_cast<TDialogBaseForm*>(dlg);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok->ButtonOK(), Qt::LeftButton);
    });
    s.form->action(cmdEditPreferences)->trigger();
    EXPECT_FALSE(AppProfile().UseVertSlider);
    // The same two edits as before, not rebuilt ones, so the changed preference has to reach panes
    // already open.
    for (TNumLabelEditPopup* e : edits) EXPECT_EQ(opensAs(e), gtHorizontal);
    // The profile outlives this test, so the value set at its start is put back.
    AppProfile().UseVertSlider = true;
}

// The size dialog: typed sides are held to 16..256, a slider position between two pixels rounds
// half up, Cancel leaves the size alone.
TEST(NavigatorSizeDialog, SidesAreHeldToTheirRangeAndRounded)
{
    // No session is built here, and widgets need an application object before they can be made.
    TestApp();
    const struct {
        const char* width;
        const char* height;
        bool ok;
        sSize expect;
    } cases[] = {
        {"100", "48", true, {100, 48}},
        {"8", "300", true, {16, 256}},
        {"99", "99", false, {32, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<TFormForce*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("最大サイズの指定"));
            EXPECT_EQ(dlg->NumWidth().Value(), 32.0f);
            for (auto [edit, text] : {std::pair{dlg->WidthRow().Edit(), c.width}, {dlg->HeightRow().Edit(), c.height}}) {
                // Selecting everything makes the typed text replace the old number instead of
                // joining it; Tab then leaves the field, so the entry is complete before the
                // dialog is closed.
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            QTest::keyClick(dlg->HeightRow().Edit(), c.ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        // Starts at 32 x 64, which the cancelled case must still hold although 99 was typed into
        // both fields.
        sSize size{32, 64};
        EXPECT_EQ(ShowMaxSizeDialog(size, nullptr), c.ok);
        EXPECT_EQ(size, c.expect);
    }
    // The slider and the field follow each other; 100.5 comes back as 101.
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<TFormForce*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        // The slider runs from 0 to 1 over the 240 pixels between 16 and 256, so 100.5 sits at
        // 84.5 / 240, about 0.352.
        dlg->WidthRow().Track()->setPosition((100.5f - 16.0f) / 240.0f);
        EXPECT_NEAR(dlg->NumWidth().Value(), 100.5f, 1e-3f);
        // The other direction: the field is set and the slider must follow, 256 being its far end.
        dlg->NumHeight().setValue(256.0f);
        EXPECT_FLOAT_EQ(dlg->HeightRow().Track()->Position(), 1.0f);
        QTest::keyClick(dlg->WidthRow().Edit(), Qt::Key_Return);
    });
    sSize size{16, 16};
    ASSERT_TRUE(ShowMaxSizeDialog(size, nullptr));
    // 101 also tells half up from rounding to even, which would give 100.
    EXPECT_EQ(size, (sSize{101, 256}));
}

}  // namespace
