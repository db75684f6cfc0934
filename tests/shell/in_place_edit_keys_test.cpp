// The keys of the palette's in-place number edits and of its popup sliders, in the main window as
// the window system delivers them: Tab goes on to the next field's edit and Shift+Tab back, no
// menu or action key runs while a field is edited or a slider pops up, and Tab closes the slider.
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <vector>

#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/view_panes.h"
#include "shell/command_table.h"
#include "tests/shell/system_input.h"

namespace {

// A click on w where its window takes it, that window activated first as a window manager does.
void ClickAt(QWidget* w, QPoint at)
{
    ASSERT_NO_FATAL_FAILURE(KeyboardToWindowOf(w));
    SystemClick(w, at);
    QApplication::processEvents();
}

// Digits typed into the window with the keyboard.
void Type(const char* digits)
{
    for (const char* d = digits; *d; ++d) SystemKey(Qt::Key_0 + (*d - '0'), QString(QChar(*d)));
}

struct SPanesSession : GuiSession {
    TToolForm* tools = nullptr;
    TPalettePanes* panes = nullptr;
    TDrawWindow* w = nullptr;
    std::vector<int32_t> ran;  // the menu commands asked for, none of them run
    SPanesSession()
    {
        AppProfile().FloatFormCount = 0;
        tools = palette();
        panes = WaitForPanes(*form);
        w = newDocument(200, 150);
        PanesBoundTo(*form, w);
        form->setCommandObserver([this](int32_t id) {
            ran.push_back(id);
            return false;
        });
    }
};

// A field with the in-place edit: where its text is clicked, and the model it edits.
struct SField {
    QWidget* field;
    QPoint text;
    TNumMngr* model;
};

SField Field(TNumLabelEdit* e) { return {e, e->rect().center(), e->Associate()}; }
SField Field(TNumLabelEditPopup* e) { return {e, e->LabelRect().center(), e->Associate()}; }

// Tab takes the number typed and goes on to the next field's edit, which takes the next number at
// Return; Shift+Tab goes back the other way. The colour pane's H, S and V go round; the
// navigator's zoom and rotation lead to each other.
TEST(InPlaceEditKeys, TabTakesTheNumberAndEditsTheNextField)
{
    SPanesSession s;
    ASSERT_NE(s.w, nullptr);
    TColorPane& colour = *s.tools->ColorPane();
    TNavigatorPane& nav = *s.panes->navigator();
    struct SCase {
        const char* name;
        std::function<void()> show;
        SField from, next;
        const char *first, *second;
        float firstValue, secondValue;
    } cases[] = {
        {"H to S", [&] { ShowDockView(s.tools->ColorDockView()); }, Field(colour.EdtCol(0)), Field(colour.EdtCol(1)),
         "51", "40", 51, 40},
        {"V round to H", [&] { ShowDockView(s.tools->ColorDockView()); }, Field(colour.EdtCol(2)),
         Field(colour.EdtCol(0)), "70", "200", 70, 200},
        {"zoom to rotation", [&] { ShowDockView(&nav); }, Field(nav.EdtDispScale()), Field(nav.EdtDispRot()), "200",
         "30", 200, 30},
    };
    TCaptureNumEdit& ed = CaptureNumEdit();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ASSERT_NO_FATAL_FAILURE(ClickAt(c.from.field, c.from.text));
        ASSERT_TRUE(ed.isVisible());
        ASSERT_EQ(ed.Associate(), c.from.model);
        Type(c.first);
        SystemKey(Qt::Key_Tab, "\t");
        EXPECT_FLOAT_EQ(c.from.model->Value(), c.firstValue);
        ASSERT_TRUE(ed.isVisible());
        ASSERT_EQ(ed.Associate(), c.next.model);
        EXPECT_EQ(QApplication::focusWidget(), &ed);
        Type(c.second);
        // Shift+Tab takes this one too and goes back, where Esc leaves the first as it was.
        SystemKey(Qt::Key_Backtab, "\t", Qt::ShiftModifier);
        EXPECT_FLOAT_EQ(c.next.model->Value(), c.secondValue);
        ASSERT_TRUE(ed.isVisible());
        EXPECT_EQ(ed.Associate(), c.from.model);
        SystemKey(Qt::Key_Escape, "\x1b");
        EXPECT_FALSE(ed.isVisible());
        EXPECT_FLOAT_EQ(c.from.model->Value(), c.firstValue);
        EXPECT_FLOAT_EQ(c.next.model->Value(), c.secondValue);
        // No key reached the main window on the way: the palette stays.
        EXPECT_TRUE(s.tools->isVisible());
    }
    EXPECT_FLOAT_EQ(s.w->view().FViewDegree, -30.0f);
    EXPECT_EQ(s.ran, std::vector<int32_t>{});
}

// While a field is edited in place, no key with Ctrl or Alt runs a menu command or an action: not
// the layer opacity's, not H's. The edit goes on and takes Return.
TEST(InPlaceEditKeys, CtrlAndAltKeysRunNothingWhileAFieldIsEdited)
{
    SPanesSession s;
    ASSERT_NE(s.w, nullptr);
    TLayerPane& layers = *s.panes->layerPane();
    TColorPane& colour = *s.tools->ColorPane();
    const struct {
        const char* name;
        std::function<void()> show;
        SField field;
    } fields[] = {
        {"layer opacity", [&] { ShowDockView(&layers); }, Field(layers.OpacityEdit())},
        {"H", [&] { ShowDockView(s.tools->ColorDockView()); }, Field(colour.EdtCol(0))},
    };
    const struct {
        int key;
        uint32_t code;
        Qt::KeyboardModifiers mods;
    } keys[] = {
        {Qt::Key_N, 57, Qt::ControlModifier},  // new document
        {Qt::Key_K, 45, Qt::ControlModifier},  // preferences
        {Qt::Key_N, 57, Qt::ControlModifier | Qt::ShiftModifier},  // new layer
        {Qt::Key_F, 41, Qt::AltModifier},  // the file menu
        {Qt::Key_2, 11, Qt::ControlModifier},  // the navigator
    };
    TCaptureNumEdit& ed = CaptureNumEdit();
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        f.show();
        ASSERT_NO_FATAL_FAILURE(ClickAt(f.field.field, f.field.text));
        ASSERT_TRUE(ed.isVisible());
        Type("3");
        for (const auto& k : keys) {
            const char text[2] = {char(k.key), 0};
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                QWindowSystemInterface::handleExtendedKeyEvent(QGuiApplication::focusWindow(), t, k.key, k.mods,
                                                               k.code, uint32_t(text[0] | 0x20), 0, text);
            QWindowSystemInterface::flushWindowSystemEvents();
            EXPECT_EQ(s.ran, std::vector<int32_t>{}) << text;
            EXPECT_TRUE(ed.isVisible()) << text;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        SystemKey(Qt::Key_Return, "\r");
        EXPECT_FALSE(ed.isVisible());
        EXPECT_FLOAT_EQ(f.field.model->Value(), 3.0f);
    }
}

// The layer opacity's slider popped up takes the keys: Ctrl+N runs nothing, and Tab closes it
// keeping the value, as Enter does, without running what Tab does elsewhere (the palette stays).
TEST(InPlaceEditKeys, APoppedUpSliderTakesTheKeys)
{
    SPanesSession s;
    ASSERT_NE(s.w, nullptr);
    TLayerPane& layers = *s.panes->layerPane();
    ShowDockView(&layers);
    TNumLabelEditPopup* opacity = layers.OpacityEdit();
    ASSERT_NO_FATAL_FAILURE(ClickAt(opacity, opacity->ButtonRect().center()));
    TTrackPopupForm* popup = opacity->PopupForm();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Down());
    // The slider set to a quarter, as a drag on it does.
    popup->TrackBar()->setPosition(0.25f);
    const float set = opacity->Associate()->Value();
    QWindow* keys = layers.window()->windowHandle();
    CtrlKeyClick(keys, Qt::Key_N, 57, 'n', "\x0e");
    EXPECT_EQ(s.ran, std::vector<int32_t>{});
    EXPECT_EQ(s.form->drawWindows().size(), 1u);
    ASSERT_EQ(opacity->PopupForm(), popup);
    EXPECT_TRUE(popup->Down());
    KeyClick(keys, Qt::Key_Tab, 23, 0xff09, "\t");
    EXPECT_EQ(opacity->PopupForm(), nullptr);
    EXPECT_FLOAT_EQ(opacity->Associate()->Value(), set);
    EXPECT_TRUE(s.tools->isVisible());
    EXPECT_TRUE(layers.isVisible());
    // With the slider gone the keys are the main window's again.
    CtrlKeyClick(keys, Qt::Key_N, 57, 'n', "\x0e");
    EXPECT_EQ(s.ran, std::vector<int32_t>{int32_t(cmdFileNew)});
}

}  // namespace
