// The preset editors' common window on a tone set: Apply stays open and Close answers OK, the
// menu follows the list and the set, a set saved and reverted from the editor reaches the set
// the palette holds.
#include "palette/ui/preset_editor_base.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <filesystem>

#include "brush/tone_mngr.h"
#include "controls/ui/tab_strip.h"
#include "palette/ui/preset_list_views.h"
#include "tests/qt_app.h"

namespace {

// The smallest editor on a tone set: it supplies the list and the kind of set, and counts the
// calls of the two hooks around ShowModal().
class TToneTestEditor : public TFormPresetEditor {
public:
    explicit TToneTestEditor(CToneMngr& tones)
    {
        // The editor is the list's parent, so Qt deletes the list with it.
        FList = new TToneListView(this);
        FList->setGeometry(BoxListView);
        FList->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
        FList->setListType(lvListS);
        FList->Attach(&tones);
        UpdatePathLabel();
    }
    TkVListView* ListView() const override { return FList; }
    int before = 0, after = 0;

protected:
    int PresetSet() const override { return psTones; }
    void BeforeShowModal() override { ++before; }
    void AfterShowModal() override { ++after; }

private:
    TToneListView* FList;
};

// Members are built in the order they are declared, so the application exists before anything else
// here. The context is registered by address and its callback captures the fixture, which is why
// the destructor must unregister it.
struct EditorBaseTest : ::testing::Test {
    QApplication& app = TestApp();
    TToolPresets presets;
    SPresetEditorContext ctx;
    std::string answer;
    EditorBaseTest()
    {
        EXPECT_TRUE(presets.ToneMngr().makeDefault());
        ctx.presets = &presets;
        // Takes the place of the file dialog: it hands out answer for loading and saving alike,
        // and reports a cancelled choice while answer is empty.
        ctx.askFile = [this](ePresetSet, bool, std::string& path) {
            path = answer;
            return !answer.empty();
        };
        SetPresetEditorContext(&ctx);
    }
    ~EditorBaseTest() override { SetPresetEditorContext(nullptr); }
};

TEST_F(EditorBaseTest, ApplyStaysOpenCloseAnswersOkTheFrameCancels)
{
    TToneTestEditor ed(presets.ToneMngr());
    EXPECT_EQ(ed.ButtonOK()->text(), QString::fromUtf8("適用(&A)"));
    EXPECT_FALSE(ed.ButtonOK()->isEnabled());
    int result = -1;
    // ShowModal() blocks until the window closes, so the clicks are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, &ed, [&] {
        ed.setApplyEnabled(true);
        ed.ButtonOK()->click();
        EXPECT_TRUE(ed.isVisible());
        EXPECT_FALSE(ed.ButtonOK()->isEnabled());
        EXPECT_TRUE(ed.PathLabel()->Modified());
        // After an Apply this button ends the dialog with kModalOk, not with kModalCancel.
        ed.ButtonCancel()->click();
    });
    result = ed.ShowModal();
    EXPECT_EQ(result, kModalOk);
    EXPECT_EQ(ed.before, 1);
    EXPECT_EQ(ed.after, 1);
    // Closing the window itself answers cancel. The same editor is shown a second time, and
    // AfterShowModal() runs on this path as well.
    QTimer::singleShot(0, &ed, [&] { ed.close(); });
    EXPECT_EQ(ed.ShowModal(), kModalCancel);
    EXPECT_EQ(ed.after, 2);
}

TEST_F(EditorBaseTest, MenuFollowsTheListAndTheSet)
{
    TToneTestEditor ed(presets.ToneMngr());
    TkVListView* l = ed.ListView();
    // The actions take their state from the list and the set when the menu pops up, so this call
    // has to come before they are checked, and again after a change.
    ed.PopupPopup();
    // Tone lists offer every grid layout; the current one is checked.
    EXPECT_TRUE(ed.MenuDisp(lvIconL)->isVisible());
    EXPECT_TRUE(ed.MenuDisp(lvListS)->isChecked());
    ed.MenuDispClick(lvIconL);
    EXPECT_EQ(l->ListType(), lvIconL);
    // Nothing to revert to: the set came from no file and is unchanged.
    EXPECT_FALSE(ed.MenuSetRevert()->isEnabled());
    EXPECT_TRUE(ed.MenuSetSave()->isEnabled());
    const int n = l->ItemCount();
    ed.MenuItemDuplicateClick();
    EXPECT_EQ(l->ItemCount(), n + 1);
    // The copy lands in the last row and becomes the selection, so the delete that follows removes
    // it and brings the count back to n.
    EXPECT_EQ(l->SelectIndex(), n);
    ed.MenuItemDeleteClick();
    EXPECT_EQ(l->ItemCount(), n);

    // Saved from the editor, changed, reverted: the palette's own set follows.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "preset_editor_base";
    std::filesystem::create_directories(dir);
    answer = (dir / "tones.kts").string();
    ed.MenuSetSaveClick();
    EXPECT_EQ(ed.Path(), answer);
    EXPECT_FALSE(ed.PathLabel()->Modified());
    // One tone more than the saved file holds: the set now counts as changed and has a file, which
    // is what revert needs.
    ed.MenuItemDuplicateClick();
    ed.PopupPopup();
    EXPECT_TRUE(ed.MenuSetRevert()->isEnabled());
    // The handler tells its commands apart by the action passed in. Revert replaces the n + 1
    // tones with the n of the file and selects the first; append below adds the file's n to those,
    // giving 2n.
    ed.MenuSetLoadClick(ed.MenuSetRevert());
    EXPECT_EQ(presets.ToneMngr().Count(), n);
    EXPECT_EQ(l->SelectIndex(), 0);
    ed.MenuSetLoadClick(ed.MenuSetAppend());
    EXPECT_EQ(presets.ToneMngr().Count(), 2 * n);
    EXPECT_TRUE(ed.PathLabel()->Modified());
}

TEST_F(EditorBaseTest, UnsupportedLayoutIsHiddenAndChangesNothing)
{
    CPenShapeMngr nibs;
    ASSERT_TRUE(nibs.makeDefault());
    // PresetSet() is left as the base class has it, so this editor names no set. The nibs are
    // declared before the editor and therefore outlive the list attached to them.
    struct TNibEditor : TFormPresetEditor {
        TPenNibListView* list = new TPenNibListView(this);
        TkVListView* ListView() const override { return list; }
    } ed;
    ed.list->Attach(&nibs);
    ed.PopupPopup();
    EXPECT_FALSE(ed.MenuDisp(lvText)->isVisible());
    const TListViewType before = ed.list->ListType();
    // The handler is called directly, since a hidden entry cannot be clicked; it has to refuse the
    // layout by itself.
    ed.MenuDispClick(lvText);
    EXPECT_EQ(ed.list->ListType(), before);
    // No set known: the set commands stay off.
    EXPECT_FALSE(ed.MenuSetSave()->isEnabled());
}

}  // namespace
