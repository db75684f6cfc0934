// The canvas cursors: every numbered picture loads with its hot spot, the tables give each brush
// and tool its number as the profile chooses, and the real window shows them for the tool in
// force, the magic wand's and the selections' variants for the keys and the place, and the
// user's cursor file for the brushes.
#include <gtest/gtest.h>

#include <fstream>

#include "base/profile.h"
#include "brush/tool_model.h"
#include "palette/tool_form_model.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "window/ui/canvas_cursors.h"

namespace {

void Put16(std::string& b, uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); }
void Put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// A 32 x 32 cursor of 32-bit pixels, hot spot (3, 4).
std::string CursorFile()
{
    std::string dib;
    Put32(dib, 40);
    Put32(dib, 32);
    Put32(dib, 64);
    Put16(dib, 1);
    Put16(dib, 32);
    for (int i = 0; i < 6; ++i) Put32(dib, 0);
    for (int i = 0; i < 32 * 32; ++i) Put32(dib, i % 3 ? 0xFF00FF00u : 0x00000000u);
    for (int i = 0; i < 32 * 4; ++i) dib += char(0);
    std::string f;
    Put16(f, 0);
    Put16(f, 2);
    Put16(f, 1);
    f += char(32), f += char(32), f += char(0), f += char(0);
    Put16(f, 3);
    Put16(f, 4);
    Put32(f, uint32_t(dib.size()));
    Put32(f, 22);
    return f + dib;
}

TEST(CanvasCursors, EveryNumberedPictureLoadsWithItsHotSpot)
{
    TestApp();
    int loaded = 0;
    for (int32_t n = 5; n <= 55; ++n) {
        int32_t x = 0, y = 0;
        const bool has = CanvasCursorHotSpot(n, x, y);
        EXPECT_EQ(has, n != 38 && n != 54) << n;
        const QCursor& c = CanvasCursor(n);
        if (!has) {
            EXPECT_EQ(c.shape(), Qt::ArrowCursor) << n;
            continue;
        }
        ASSERT_EQ(c.shape(), Qt::BitmapCursor) << n;
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32)) << n;
        EXPECT_EQ(c.hotSpot(), QPoint(x, y)) << n;
        // The hot spot lies on the picture's ink or right beside it.
        const QImage img = c.pixmap().toImage();
        int near = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (img.rect().contains(x + dx, y + dy) && qAlpha(img.pixel(x + dx, y + dy)) > 0) ++near;
        EXPECT_GT(near, 0) << n;
        ++loaded;
    }
    EXPECT_EQ(CanvasCursor(kCursorHidden).shape(), Qt::BlankCursor);
    EXPECT_EQ(loaded, 49);
}

TEST(CanvasCursors, TablesFollowTheProfile)
{
    TestApp();
    CAppProfile p;
    struct Case {
        int32_t drawCursor, otherCursor;
        uint8_t mode, sub;
        int32_t brush, tool;
    };
    for (const Case c : {Case{0, 0, pmSpread4, tskSeedFill, 18, 21}, Case{0, 0, pmBlur1, tskMagicWand, 16, 22},
                         Case{1, 0, pmPencil5, tskLayerDragMove, 34, 26}, Case{0, 1, pmDodge4, tskSeedFill, 20, 34},
                         Case{0, 1, pmAirBrush5, tskChangePenSize, 15, 5}, Case{0, 0, pmEraser5, tskRuler, 13, 54},
                         Case{0, 1, pmPencil3, tskTrim, 12, 34}, Case{0, 0, pmPencil3, tskZoomOut, 12, 33}}) {
        p.DrawToolCursor = c.drawCursor;
        p.OtherToolCursor = c.otherCursor;
        EXPECT_EQ(BrushCursorOf(p, c.mode), c.brush) << int(c.mode);
        EXPECT_EQ(ToolCursorOf(p, c.sub), c.tool) << int(c.sub);
    }
    // The user's cursor file goes to every brush, unless the detail cursors are chosen; a file that
    // is not a cursor is not taken.
    const std::string path = (std::filesystem::temp_directory_path() / "kestrova_cursor_test.cur").string();
    std::ofstream(path, std::ios::binary) << CursorFile();
    p.CursorFile = path;
    p.DrawToolCursor = 0;
    EXPECT_EQ(BrushCursorOf(p, pmPencil5), kCursorUser);
    EXPECT_EQ(CanvasCursor(kCursorUser).hotSpot(), QPoint(3, 4));
    p.DrawToolCursor = 1;
    EXPECT_EQ(BrushCursorOf(p, pmPencil5), kCursorDetail);
    const std::string bad = path + ".bad";
    std::ofstream(bad, std::ios::binary) << CursorFile().substr(0, 60);
    p.CursorFile = bad;
    p.DrawToolCursor = 0;
    EXPECT_EQ(BrushCursorOf(p, pmPencil5), 12);
    std::filesystem::remove(path);
    std::filesystem::remove(bad);
}

TEST(CanvasCursors, TheWindowShowsTheCursorOfTheToolInForce)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_TRUE(p && w);
    CAppProfile& prof = AppProfile();
    prof.BrushGhost = false;
    prof.DrawToolCursor = 0;
    prof.OtherToolCursor = 0;
    prof.CursorFile.clear();
    QWidget* c = w->canvas();
    c->setFocus();
    struct Case {
        TToolDetail tool;
        int32_t cursor;
    };
    for (const Case k : {Case{tdPencil5, 12}, Case{tdZoom, 32}, Case{tdGrabberPosition, 31}, Case{tdSpuit, 28},
                         Case{tdSelectRectangle, 5}, Case{tdMagicWand, 22}, Case{tdSeedFill, 21}}) {
        p->SetToolMode(k.tool);
        EXPECT_EQ(w->cursorNumber(), k.cursor) << int(k.tool);
        EXPECT_EQ(c->cursor().shape(), Qt::BitmapCursor);
    }
    // The brush outline without its centre hides the cursor.
    prof.BrushGhost = true;
    prof.ShowGhostCenter = false;
    p->SetToolMode(tdPencil5);
    EXPECT_EQ(w->cursorNumber(), kCursorHidden);
    prof.BrushGhost = false;

    // With a selection the selection tools show their combine variants and the move over it.
    p->SetToolMode(tdSelectRectangle);
    GuiSession::drag(w, {QPoint(40, 40), QPoint(80, 70), QPoint(120, 100)});
    ASSERT_TRUE(w->document()->hasActiveMaskImage());
    QTest::mouseMove(c, QPoint(80, 70));
    EXPECT_EQ(w->cursorNumber(), kCursorDrag);
    QTest::mouseMove(c, QPoint(250, 150));
    EXPECT_EQ(w->cursorNumber(), kCursorSelect);
    QTest::keyPress(c, Qt::Key_Shift, Qt::ShiftModifier);
    w->UpdateControls();
    EXPECT_EQ(w->cursorNumber(), kCursorSelectPlus);
    p->SetToolMode(tdMagicWand);
    w->UpdateControls();
    EXPECT_EQ(w->cursorNumber(), 23);
    QTest::keyRelease(c, Qt::Key_Shift, Qt::NoModifier);
    w->UpdateControls();
    EXPECT_EQ(w->cursorNumber(), kCursorMagicWand);

    // The detail choice for the other tools.
    prof.OtherToolCursor = 1;
    p->SetToolMode(tdSeedFill);
    EXPECT_EQ(w->cursorNumber(), kCursorDetail);
    prof.OtherToolCursor = 0;
}

}  // namespace
