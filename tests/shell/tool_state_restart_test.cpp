// The tool in use and the opacity of each tool are found again after a quit and a start, as a
// person left them, every press through the window system's entry: the airbrush set to 80 % on
// the option pane is the current tool at the next start, shows 80 and paints the stroke it painted
// at 80 before the quit, pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

struct ToolSession : GuiSession {
    TSystemMouse mouse;

    ToolSession()
    {
        // Only the palette's memory can bring the opacity back: the brush's preset keeps its own.
        AppProfile().DrawToolAutoSave = false;
    }
    TNumLabelEdit* density() { return palette()->OptionView()->brushFrame()->row(eBrushControl::density).edit; }

    void clickKind(TToolKind kind)
    {
        TkVGlyphButton* b = palette()->KindButton(kind);
        mouse.click(b, {6, b->height() / 2});
    }

    // The field clicked, the digits typed into the editor it opens and taken with Return, all
    // through the window that has the keyboard.
    void type(TNumLabelEdit* field, const char* digits)
    {
        QWidget* top = field->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); }));
        mouse.click(field, {field->width() / 2, field->height() / 2});
        ASSERT_TRUE(field->IsEditing());
        CaptureNumEdit().selectAll();
        for (const char* c = digits; *c != '\0'; ++c)
            KeyClick(QGuiApplication::focusWindow(), Qt::Key_0 + (*c - '0'), 10 + uint32_t(*c == '0' ? 9 : *c - '1'),
                     uint32_t(*c), std::string(1, *c).c_str());
        KeyClick(QGuiApplication::focusWindow(), Qt::Key_Return, 36, 0xff0d, "\r");
        ASSERT_FALSE(field->IsEditing());
    }

    // One stroke across a fresh document at a clock that starts where every such stroke's does:
    // the pixels it painted. The document stays for its recording to be checked.
    std::vector<uint32_t> stroke(TDrawWindow*& w)
    {
        clock = 1000;
        w = newDocument(200, 120);
        if (w == nullptr) return {};
        const QPoint mid = w->canvas()->rect().center();
        mouse.drag(w, mid - QPoint(60, 0), mid + QPoint(60, 0));
        EXPECT_TRUE(GuiSession::settle(w));
        return MergedRGB(w);
    }
    std::vector<uint32_t> stroke()
    {
        TDrawWindow* w = nullptr;
        std::vector<uint32_t> px = stroke(w);
        if (w != nullptr) {
            w->setModified(false);
            w->close();
            QApplication::processEvents();
        }
        return px;
    }
};

TEST(ToolStateRestart, TheAirbrushAndItsOpacityComeBackAfterAQuit)
{
    ToolSession s;
    ASSERT_NE(s.palette(), nullptr);
    s.clickKind(tkAirBrush);
    ASSERT_EQ(s.palette()->ToolMode(), tdAirBrush5);
    const std::vector<uint32_t> full = s.stroke();
    s.type(s.density(), "80");
    ASSERT_FLOAT_EQ(s.palette()->Model().aliasParam().FDensity, 0.8f);
    const std::vector<uint32_t> at80 = s.stroke();
    ASSERT_NE(at80, full) << "80 % paints otherwise than 100 %";
    // The eraser keeps an opacity of its own, which the airbrush's does not disturb.
    s.clickKind(tkEraser);
    s.type(s.density(), "35");
    s.clickKind(tkAirBrush);
    ASSERT_EQ(s.density()->Caption(), QStringLiteral("80"));

    CtrlKeyClick(s.form->windowHandle(), Qt::Key_Q, 24, 'q', "\x11");
    ASSERT_FALSE(s.form->isVisible());
    s.restart();
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ToolMode(), tdAirBrush5);
    EXPECT_TRUE(p->KindButton(tkAirBrush)->Down());
    EXPECT_FALSE(p->KindButton(tkPencil)->Down());
    EXPECT_EQ(s.density()->Caption(), QStringLiteral("80"));
    TDrawWindow* w = nullptr;
    EXPECT_EQ(s.stroke(w), at80);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ReplaysAsLive(s, w, "airbrush_after_restart"));
    w->setModified(false);

    s.clickKind(tkEraser);
    EXPECT_EQ(s.density()->Caption(), QStringLiteral("35"));
    s.clickKind(tkAirBrush);
    EXPECT_EQ(s.density()->Caption(), QStringLiteral("80"));
}

}  // namespace
