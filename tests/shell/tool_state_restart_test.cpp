// The tool in use and the opacity of each tool are found again after a quit and a start, as a
// person left them, every press through the window system's entry: the airbrush set to 80 % on
// the option pane is the current tool at the next start, shows 80 and paints the stroke it painted
// at 80 before the quit, pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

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
    TNumLabelEdit* maxRadius() { return palette()->OptionView()->brushFrame()->row(eBrushControl::maxRadius).edit; }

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
        for (const char* c = digits; *c != '\0'; ++c) {
            if (*c == '.') {
                KeyClick(QGuiApplication::focusWindow(), Qt::Key_Period, 60, '.', ".");
                continue;
            }
            KeyClick(QGuiApplication::focusWindow(), Qt::Key_0 + (*c - '0'), 10 + uint32_t(*c == '0' ? 9 : *c - '1'),
                     uint32_t(*c), std::string(1, *c).c_str());
        }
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

// The pencil set to 4.5 px before a quit is the pencil of the next start that names a picture on its
// command line, and the picture's window fits the workspace of the maximised window it opens in, as
// a window made there later does: the picture opens once the palette has its brushes and the window
// its shown size.
TEST(ToolStateRestart, APictureNamedAtStartOpensInTheShownWorkspaceWithTheBrushKept)
{
    ToolSession s;
    // The radius goes into the pencil's preset as it is set.
    AppProfile().DrawToolAutoSave = true;
    ASSERT_NE(s.palette(), nullptr);
    ASSERT_TRUE(s.palette()->Presets().SaveSet(psBrushes, s.dir + "/default.pmt"));
    ASSERT_EQ(s.palette()->ToolMode(), tdPencil5);
    s.type(s.maxRadius(), "4.5");
    ASSERT_FLOAT_EQ(s.palette()->Model().aliasParam().FRadius, 4.5f);
    // The quit writes the changed brush set over its file.
    AppProfile().PresetSaveAsQuit = 1;
    CtrlKeyClick(s.form->windowHandle(), Qt::Key_Q, 24, 'q', "\x11");
    ASSERT_FALSE(s.form->isVisible());

    QImage big(2000, 1500, QImage::Format_RGB32);
    big.fill(QColor(40, 90, 160));
    const std::string picture = s.dir + "/big.png";
    ASSERT_TRUE(big.save(QString::fromStdString(picture)));
    // The window's bounds before it was maximised: the designed ones, smaller than the screen.
    AppProfile().mainWinSizeW = AppProfile().mainWinSizeH = 0;
    s.restart({{picture}, true});
    ASSERT_TRUE(WaitUntil([&] { return s.form->AC() != nullptr; }));
    TDrawWindow* opened = s.form->AC();
    EXPECT_EQ(opened->filePath(), picture);
    ASSERT_TRUE(s.form->isMaximized());
    EXPECT_EQ(s.palette()->ToolMode(), tdPencil5);
    EXPECT_FLOAT_EQ(s.palette()->Model().aliasParam().FRadius, 4.5f);
    EXPECT_EQ(s.maxRadius()->Caption(), QStringLiteral("4.5"));

    const QSize fitted = opened->size();
    const QRect workspace = s.form->workspace();
    EXPECT_GT(fitted.width(), 632);
    EXPECT_LE(fitted.width(), workspace.width());
    EXPECT_LE(fitted.height(), workspace.height());
    TDrawWindow* made = s.newDocument(2000, 1500);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, opened);
    EXPECT_EQ(made->size(), fitted);
}

}  // namespace
