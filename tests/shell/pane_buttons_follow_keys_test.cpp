// A pane button that shows a state a key switches shows the switch at once: the ruler pane's snap
// button follows Ctrl+; (snap) and the keys of the snap targets, its edit button the key of the
// ruler edit mode and the tool keys that end it, the layer pane's protect button the key of
// "protect transparency".
#include <gtest/gtest.h>

#include <QTest>

#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/tool_selection.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/ruler_pane.h"
#include "palette/ui/tool_form.h"
#include "platform/virtual_keys.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"

using namespace platform;

namespace {

enum : uint16_t { kProtectAlpha = 92, kSnapGrid = 224, kSnapRuler = 238, kRulerEditTool = 832 };

struct PaneKeySession : GuiSession {
    SLayoutInForce keys{UsKeys()};
    TPalettePanes* panes = nullptr;
    TDrawWindow* w = nullptr;

    PaneKeySession()
    {
        AppProfile().FloatFormCount = 0;
        panes = WaitForPanes(*form);
        w = newDocument(160, 120);
        PanesBoundTo(*form, w);
    }
    // Binds a function key no command has to a command, as the shortcut setup does.
    void bind(uint16_t command, int fkey)
    {
        CShortCutObj o;
        o.FCommand = command;
        o.FKey = uint16_t(vkF1 + fkey - 1);
        form->ShortCutMngr().appendObj(o);
        form->ShortCutMngr().setType();
        form->setShortCutKey();
        form->toolSelection().rebuildKeyTables();
    }
    void press(uint32_t code, int key, Qt::KeyboardModifiers mods)
    {
        form->activateWindow();
        w->canvas()->setFocus();
        QApplication::processEvents();
        PressKey(form->windowHandle(), code, key, mods);
        QApplication::processEvents();
    }
};

constexpr Qt::KeyboardModifiers kNone{}, kCtrl = Qt::ControlModifier;
// The function keys' codes on the X server's keyboard.
enum : uint32_t { kCodeF2 = 68, kCodeF3 = 69, kCodeF4 = 70, kCodeF11 = 95 };

TEST(PaneButtonsFollowKeys, RulerPaneSnapAndEditButtons)
{
    PaneKeySession s;
    ASSERT_NE(s.w, nullptr);
    TRulerPane* pane = s.panes->rulerPane();
    s.form->updateActions();
    s.form->actionByName(QStringLiteral("actRlrParallel"))->trigger();
    QApplication::processEvents();
    ASSERT_NE(s.w->document()->getActiveRulerData(), nullptr);
    s.bind(kSnapGrid, 2);
    s.bind(kSnapRuler, 3);
    s.bind(kRulerEditTool, 4);
    const auto snapShown = [&] { return pane->SnapButton()->Down(); };
    ASSERT_TRUE(snapShown());
    struct Step {
        const char* what;
        uint32_t code;
        int key;
        Qt::KeyboardModifiers mods;
        bool snap;
    } steps[] = {
        {"Ctrl+; turns snapping off", kCodeSemicolon, Qt::Key_Semicolon, kCtrl, false},
        {"Ctrl+; turns it on again", kCodeSemicolon, Qt::Key_Semicolon, kCtrl, true},
        {"the grid as the target", kCodeF2, Qt::Key_F2, kNone, false},
        {"the rulers as the target", kCodeF3, Qt::Key_F3, kNone, true},
    };
    for (const Step& st : steps) {
        s.press(st.code, st.key, st.mods);
        EXPECT_EQ(s.w->paneSnapRuler(), st.snap) << st.what;
        EXPECT_EQ(snapShown(), st.snap) << st.what;
    }
    // The ruler edit mode, begun by its button: another tool's key ends it, and its own key begins
    // and ends it.
    ASSERT_TRUE(pane->EditButton()->isEnabled());
    QTest::mouseClick(pane->EditButton(), Qt::LeftButton, {}, pane->EditButton()->rect().center());
    ASSERT_TRUE(s.form->toolSelection().rulerEditing());
    ASSERT_TRUE(pane->EditButton()->Down());
    const struct {
        const char* what;
        uint32_t code;
        int key;
        bool editing;
    } edits[] = {
        {"the pencil's key", kCodeA, Qt::Key_A, false},
        {"the ruler edit key", kCodeF4, Qt::Key_F4, true},
        {"the ruler edit key again", kCodeF4, Qt::Key_F4, false},
    };
    for (const auto& e : edits) {
        s.press(e.code, e.key, kNone);
        EXPECT_EQ(s.form->toolSelection().rulerEditing(), e.editing) << e.what;
        EXPECT_EQ(pane->EditButton()->Down(), e.editing) << e.what;
    }
}

TEST(PaneButtonsFollowKeys, LayerPaneProtectButton)
{
    PaneKeySession s;
    ASSERT_NE(s.w, nullptr);
    s.bind(kProtectAlpha, 11);
    TLayerPane* pane = s.panes->layerPane();
    for (const bool on : {true, false}) {
        s.press(kCodeF11, Qt::Key_F11, kNone);
        EXPECT_EQ(s.w->document()->getActiveLayerData()->MaskProtected(), on);
        EXPECT_EQ(pane->ProtectButton()->Down(), on);
    }
}

}  // namespace
