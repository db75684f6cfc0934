// The preset-file dialog: the default sets on the left and empty ones on the right, items copied
// across and saved through the menu, revert only for a changed set with a file, the layouts a
// kind does not take, and nothing written when the dialog closes on changed sets.
#include "palette/ui/preset_file_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "controls/ui/list_view.h"
#include "controls/ui/tab_strip.h"
#include "tests/qt_app.h"

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct PresetFileDialogTest : ::testing::Test {
    QApplication& app = TestApp();
    std::string answer;
    std::vector<bool> asked;  // save or open, in order
    TFormPresetFile::TAskFile ask = [this](ePresetSet, bool save, std::string& path) {
        asked.push_back(save);
        path = answer;
        return !answer.empty();
    };
    std::string dir = testing::TempDir() + "preset_file_dialog/";
    void SetUp() override { std::filesystem::create_directories(dir); }
};

TEST_F(PresetFileDialogTest, CopyAcrossAndSaveTheRightSet)
{
    TFormPresetFile dlg(ask);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("プリセットファイルの編集"));
    ASSERT_EQ(dlg.Type(), psBrushes);
    EXPECT_GT(dlg.ListView(TFormPresetFile::sdLeft)->ItemCount(), 2);
    dlg.ShowPage(psGradients);
    TkVListView* left = dlg.ListView(TFormPresetFile::sdLeft);
    TkVListView* right = dlg.ListView(TFormPresetFile::sdRight);
    ASSERT_GT(left->ItemCount(), 2);
    EXPECT_EQ(right->ItemCount(), 0);
    // Nothing to save on an empty side.
    dlg.PopupPopup(TFormPresetFile::sdRight);
    EXPECT_FALSE(dlg.MenuSetSave->isEnabled());
    EXPECT_FALSE(dlg.MenuSetRevert->isEnabled());
    // Two gradients dragged across (the lists copy between sets of one kind).
    ASSERT_TRUE(left->DuplicateItem(right, -1, 0, true));
    ASSERT_TRUE(left->DuplicateItem(right, -1, 1, true));
    ASSERT_EQ(right->ItemCount(), 2);
    answer = dir + "two.kgs";
    dlg.PopupPopup(TFormPresetFile::sdRight);
    ASSERT_TRUE(dlg.MenuSetSave->isEnabled());
    dlg.MenuSetSave->trigger();
    ASSERT_EQ(asked, std::vector<bool>{true});
    CGradMngr back(false);
    ASSERT_TRUE(back.load(answer, false));
    ASSERT_EQ(back.Count(), 2);
    auto& leftSet = static_cast<CGradMngr&>(dlg.Set(TFormPresetFile::sdLeft, psGradients));
    EXPECT_TRUE(back.getGrad(1)->getColorSlotGroup().compare(leftSet.getGrad(1)->getColorSlotGroup()));
    // Revert wants a changed set whose file is there.
    dlg.PopupPopup(TFormPresetFile::sdRight);
    EXPECT_FALSE(dlg.MenuSetRevert->isEnabled());
    ASSERT_TRUE(left->DuplicateItem(right, -1, 2, true));
    dlg.PopupPopup(TFormPresetFile::sdRight);
    ASSERT_TRUE(dlg.MenuSetRevert->isEnabled());
    dlg.MenuSetRevert->trigger();
    EXPECT_EQ(right->ItemCount(), 2);
    // Appended from the file: four.
    dlg.PopupPopup(TFormPresetFile::sdRight);
    dlg.MenuSetAppend->trigger();
    EXPECT_EQ(right->ItemCount(), 4);
    EXPECT_EQ(dlg.PathLabel(TFormPresetFile::sdRight)->Path().toStdString(), answer);
}

TEST_F(PresetFileDialogTest, PagesAndTheLayoutsEachKindTakes)
{
    TFormPresetFile dlg(ask);
    // A small-icon layout chosen on the brush page.
    dlg.PopupPopup(TFormPresetFile::sdLeft);
    dlg.MenuDisp[lvIconS]->trigger();
    EXPECT_EQ(dlg.ListView(TFormPresetFile::sdLeft)->ListType(), lvIconS);
    dlg.LstPage()->setCurrentRow(psSwatches);
    ASSERT_EQ(dlg.Type(), psSwatches);
    EXPECT_EQ(dlg.ListView(TFormPresetFile::sdLeft)->ListType(), lvListL);
    EXPECT_EQ(dlg.ListView(TFormPresetFile::sdRight)->ListType(), lvListS);
    dlg.PopupPopup(TFormPresetFile::sdLeft);
    EXPECT_FALSE(dlg.MenuDisp[lvIconS]->isVisible());
    EXPECT_FALSE(dlg.MenuDisp[lvIconM]->isVisible());
    dlg.ShowPage(psNibs);
    EXPECT_EQ(dlg.ListView(TFormPresetFile::sdLeft)->ListType(), lvListM);
    EXPECT_GT(dlg.ListView(TFormPresetFile::sdLeft)->ItemCount(), 0);
    for (int t = 0; t < kPresetSetCount; ++t) {
        dlg.ShowPage(ePresetSet(t));
        EXPECT_NE(dlg.Preview(TFormPresetFile::sdLeft), nullptr);
        EXPECT_EQ(dlg.ListView(TFormPresetFile::sdRight)->ItemCount(), 0) << t;
    }
}

TEST_F(PresetFileDialogTest, ClosingOnChangedSetsWritesNothing)
{
    answer = dir + "kept.kgs";
    {
        TFormPresetFile dlg(ask);
        dlg.ShowPage(psGradients);
        TkVListView* left = dlg.ListView(TFormPresetFile::sdLeft);
        dlg.PopupPopup(TFormPresetFile::sdLeft);
        dlg.MenuSetSave->trigger();
        ASSERT_TRUE(std::filesystem::exists(answer));
        const std::string saved = Bytes(answer);
        dlg.PopupPopup(TFormPresetFile::sdLeft);
        dlg.MenuItemDuplicate->trigger();
        EXPECT_TRUE(dlg.Set(TFormPresetFile::sdLeft, psGradients).Modified());
        EXPECT_TRUE(dlg.PathLabel(TFormPresetFile::sdLeft)->Modified());
        (void)left;
        dlg.reject();
        EXPECT_EQ(Bytes(answer), saved);
    }
    CGradMngr back(false);
    ASSERT_TRUE(back.load(answer, false));
}

}  // namespace
