// The tool palette of the real main window on the offscreen platform: tool buttons and detail menus,
// pen ends, the colour pane and its fields, the colour dialog, the preset sets it starts with, and
// strokes of several tools and colours that replay as they were painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <fstream>

#include "brush/paint_mode_tables.h"
#include "brush/tool_model.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/option_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

void ClickButton(TkVGlyphButton* b, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(b, Qt::LeftButton, mods, QPoint(6, b->height() / 2));
}

// Menus are answered by choosing the shown item whose data is `value`.
void ChooseByData(int value, bool& found)
{
    found = false;
    SetMenuExecutor([&found, value](QMenu& m, QPoint) -> QAction* {
        emit m.aboutToShow();
        for (QAction* a : m.actions())
            if (!a->isSeparator() && a->isVisible() && a->data().toInt() == value) {
                found = true;
                a->trigger();
                return a;
            }
        return nullptr;
    });
}

// Chooses the menu item of a detail through the button's arrow.
bool ChooseDetail(TToolForm& p, TToolKind kind, TToolDetail detail)
{
    bool found;
    ChooseByData(detail, found);
    TkVGlyphButton* b = p.KindButton(kind);
    QTest::mousePress(b, Qt::LeftButton, {}, b->DropRect().center());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->DropRect().center());
    SetMenuExecutor(nullptr);
    return found;
}

// A right click on a button: its popup menu opens at the pointer.
bool RightClickChoose(QWidget* b, int value)
{
    bool found;
    ChooseByData(value, found);
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), b->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(b, &e);
    SetMenuExecutor(nullptr);
    return found;
}

// What a tool detail must set up: its sub-kind, and for a brush its paint level and nib range.
void ExpectToolSetUp(GuiSession& s, TToolForm& p, TToolDetail d)
{
    ASSERT_EQ(p.ToolMode(), d);
    uint8_t sub = ToolDetailToSubKind(d);
    if (sub == kNoSubKind) sub = tskDrawLocus;
    EXPECT_EQ(p.ToolSubMode(), sub) << int(d);
    uint8_t pm;
    if (!ToolDetailToPaintMode(pm, d)) return;
    const TPaintLevel lv = PaintModeToPaintLevel(pm);
    const ePaintLevel want = lv == pl5 ? PAINT_LEVEL_kV5 : lv == pl4 ? PAINT_LEVEL_kV4 : PAINT_LEVEL_kV2;
    EXPECT_EQ(s.form->paintLevel(), want) << int(d);
    const bool blending = d == tdBlur4 || d == tdFingerTip4 || d == tdSpread4 || d == tdBlur3 || d == tdFingerTip3 ||
                          d == tdBurn4 || d == tdDodge4 || d == tdBurn3 || d == tdDodge3;
    EXPECT_EQ(p.NumNibRadius().ValueMax(), blending ? 200.0f : 500.0f) << int(d);
    EXPECT_EQ(p.NumNibRadius().ValueCenter(), blending ? 20.0f : 50.0f) << int(d);
    EXPECT_EQ(p.Model().aliasParam().Mode(), pm) << int(d);
}

TEST(ToolPalette, ButtonsAndMenusSetTheirTools)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    EXPECT_EQ(p->ToolMode(), tdPencil5);
    EXPECT_TRUE(p->KindButton(tkPencil)->Down());
    // Every button selects its kind's remembered detail.
    for (int k = 0; k < kToolKindCount; ++k) {
        TkVGlyphButton* b = p->KindButton(TToolKind(k));
        if (!b) continue;  // the ruler's button lives in its pane
        ClickButton(b);
        ExpectToolSetUp(s, *p, p->Selection().rememberedTool(TToolKind(k)));
        EXPECT_TRUE(b->Down());
        EXPECT_EQ(b->GlyphType(), ToolDetailToGlyph(p->ToolMode()));
    }
    // Every menu item selects its detail.
    for (int d = 0; d < kToolDetailCount; ++d) {
        const TToolKind kind = ToolKindOfDetail(TToolDetail(d));
        if (!p->DetailMenu(kind) || kind == tkGrabber) continue;
        ASSERT_TRUE(ChooseDetail(*p, kind, TToolDetail(d))) << d;
        ExpectToolSetUp(s, *p, TToolDetail(d));
    }
    // The detail menu is the button's context menu too.
    ASSERT_TRUE(RightClickChoose(p->KindButton(tkEraser), tdEraser4));
    ExpectToolSetUp(s, *p, tdEraser4);
    // Back to the newest pencil: the larger nib range again.
    ASSERT_TRUE(ChooseDetail(*p, tkPencil, tdPencil5));
    EXPECT_EQ(p->NumNibRadius().ValueMax(), 500.0f);
}

TEST(ToolPalette, AltClickStepsThroughTheKindsTools)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TkVGlyphButton* pencil = p->KindButton(tkPencil);
    ClickButton(pencil);
    ASSERT_EQ(p->ToolMode(), tdPencil5);
    ClickButton(pencil);  // a plain click on the current kind changes nothing
    EXPECT_EQ(p->ToolMode(), tdPencil5);
    const TToolDetail next = p->Selection().keys().nextDetail(tdPencil5);
    ASSERT_NE(next, tdPencil5);  // the pencils share their key in the default table
    ClickButton(pencil, Qt::AltModifier);
    EXPECT_EQ(p->ToolMode(), next);
    // On another kind's button Alt only selects that kind.
    ClickButton(p->KindButton(tkEraser), Qt::AltModifier);
    EXPECT_EQ(p->ToolMode(), p->Selection().rememberedTool(tkEraser));
}

TEST(ToolPalette, EraserEndSelectsTheEraserAndBack)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(80, 60);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ChooseDetail(*p, tkPencil, tdPencil4));
    static QPointingDevice* eraser = new QPointingDevice(
        QStringLiteral("test eraser"), 4243, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto tablet = [&](QPointingDevice* dev, QEvent::Type type, QPointF at, qreal prs) {
        QWidget* c = w->canvas();
        QTabletEvent e(type, dev, at, c->mapToGlobal(at), prs, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(c, &e);
    };
    tablet(eraser, QEvent::TabletPress, QPointF(20, 20), 0.5);
    tablet(eraser, QEvent::TabletRelease, QPointF(20, 20), 0.0);
    EXPECT_EQ(p->StylusSwitch(), ssTail);
    EXPECT_EQ(p->ToolMode(), tdEraser5);
    EXPECT_TRUE(p->KindButton(tkEraser)->Down());
    tablet(GuiSession::pen(), QEvent::TabletPress, QPointF(30, 30), 0.5);
    tablet(GuiSession::pen(), QEvent::TabletRelease, QPointF(30, 30), 0.0);
    EXPECT_EQ(p->StylusSwitch(), ssNib);
    EXPECT_EQ(p->ToolMode(), tdPencil4);  // the tip's own tool comes back
}

// Types a number into one of the colour pane's fields as a user does: a click, the digits, Enter.
// How many pixels of the picture have exactly this colour (a solid stroke's middle has it).
int CountColour(TDrawWindow* w, uint32_t rgb)
{
    int n = 0;
    for (uint32_t c : MergedRGB(w)) n += c == rgb;
    return n;
}

TEST(ToolPalette, TypedRGBPaintsExactlyAndHexFromTheDialog)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(640, 480);
    ASSERT_NE(w, nullptr);
    TColorPane& pane = *p->ColorPane();
    pane.ColSpaceChange(cpRGB);
    EXPECT_EQ(pane.LblCol(0)->text(), "R");
    TypeInto(pane.EdtCol(0), "200");
    TypeInto(pane.EdtCol(1), "40");
    TypeInto(pane.EdtCol(2), "10");
    EXPECT_EQ(p->ForegroundColor(), 0xC8280Au);
    EXPECT_EQ(p->Model().foreground(), 0xC8280Au);
    p->Model().SetPenRadius(6.0f);
    GuiSession::drag(w, {QPoint(60, 80), QPoint(120, 80), QPoint(180, 84), QPoint(240, 88)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_GT(CountColour(w, 0xC8280Au), 40);

    // The colour dialog from the colour pair: "ff8000" typed into its hexadecimal field.
    SetColorPickerExecutor([](TColorPickerValue& v) {
        TColorPickerForm dlg;
        dlg.setValue(v);
        dlg.EditSharp()->selectAll();
        QTest::keyClicks(dlg.EditSharp(), "ff8000");
        v = dlg.Value();
        return true;
    });
    QTest::mouseDClick(p->ToolCell(), Qt::LeftButton, {}, QPoint(8, 8));
    SetColorPickerExecutor(nullptr);
    EXPECT_EQ(p->ForegroundColor(), 0xFF8000u);
    EXPECT_EQ(p->Model().foreground(), 0xFF8000u);
    GuiSession::drag(w, {QPoint(60, 160), QPoint(120, 160), QPoint(180, 164), QPoint(240, 168)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_GT(CountColour(w, 0xFF8000u), 40);
}

TEST(ToolPalette, SamplerKindsSpacesAndARefreshThatWritesNothingBack)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TColorPane& pane = *p->ColorPane();
    // A colour whose components are no whole field values.
    TColorPickerValue v;
    RGBToPickerValue({0.301f, 0.6007f, 0.1234f}, v);
    pane.Sampler()->setColors(v);
    const TColorPickerValue before = p->ToolCell()->SelectColor();
    EXPECT_EQ(IsEqualPickerColor(before, v) == 2, false);
    pane.ToggleColSampChgS();
    pane.ToggleColSampChgS();
    pane.ColSpaceChange(cpHSL);
    pane.ColSpaceChange(cpRGB);
    EXPECT_NE(IsEqualPickerColor(p->ToolCell()->SelectColor(), before), 2);  // not one number moved
    EXPECT_FLOAT_EQ(pane.NumCol(0).Value(), std::trunc(0.301f * 255 + 0.5f));

    // Kinds keep their spaces; Alt on the ring-and-area button toggles HSV and HSL; a plain click
    // on the pressed button changes nothing.
    TkVGlyphButton* ring = pane.SamplerButton(2);
    ClickButton(ring);
    EXPECT_EQ(pane.Sampler()->Kind(), 2);
    const TColorPickerSpace first = pane.Sampler()->ColorSpace();
    ClickButton(ring);
    EXPECT_EQ(pane.Sampler()->ColorSpace(), first);
    ClickButton(ring, Qt::AltModifier);
    EXPECT_NE(pane.Sampler()->ColorSpace(), first);
    ClickButton(ring, Qt::AltModifier);
    EXPECT_EQ(pane.Sampler()->ColorSpace(), first);
    ClickButton(pane.SamplerButton(0));
    EXPECT_EQ(pane.Sampler()->ColorSpace(), cpRGB);  // the area kind's space came back
    // Hue fields: 360 wraps to 0, the arrows step by 3.
    pane.ColSpaceChange(cpHSV);
    EXPECT_EQ(pane.LblCol(2)->text(), "V");
    TypeInto(pane.EdtCol(0), "360");
    EXPECT_FLOAT_EQ(pane.NumCol(0).Value(), 0.0f);
    EXPECT_FLOAT_EQ(pane.NumCol(0).Amount(), 3.0f);

    // A hue taken from RGB lies below zero past 180 degrees: 32, 96, 192 shows 216, not 217, and
    // a saturation typed next keeps that hue.
    RGBToPickerValue({32 / 255.0f, 96 / 255.0f, 192 / 255.0f}, v);
    pane.Sampler()->setColors(v);
    EXPECT_FLOAT_EQ(pane.NumCol(0).Value(), 216.0f);
    TypeInto(pane.EdtCol(1), "50");
    const float hue = p->ToolCell()->SelectColor().hsv.h * 180.0f / float(M_PI);
    EXPECT_NEAR(std::fmod(hue + 360.0f, 360.0f), 216.0f, 1e-3f);

    // A right click on a kind button offers the spaces of the sampler shown.
    ClickButton(pane.SamplerButton(0));
    ASSERT_TRUE(RightClickChoose(pane.SamplerButton(0), cpLHS));
    EXPECT_EQ(pane.Sampler()->ColorSpace(), cpLHS);
    EXPECT_EQ(pane.LblCol(2)->text(), "L");
}

// The default brush set cut short and a tone set with a bad chunk: the palette starts with the
// built-in sets and says so once for each.
TEST(ToolPalette, DamagedDefaultSetsFallBackToTheBuiltInOnes)
{
    TestApp();
    const std::string dir = (std::filesystem::temp_directory_path() / ("kestrova_presets_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    {
        // Whole sets written by the built-in managers, then damaged.
        CPenMethodMngr pens;
        ASSERT_TRUE(pens.makeDefault());
        ASSERT_TRUE(pens.save(dir + "/default.pmt"));
        CToneMngr tones;
        ASSERT_TRUE(tones.makeDefault());
        ASSERT_TRUE(tones.save(dir + "/default.kts"));
    }
    const auto size = std::filesystem::file_size(dir + "/default.pmt");
    std::filesystem::resize_file(dir + "/default.pmt", size * 2 / 3);
    {
        // The first tone's chunk claims more bytes than the file has.
        std::fstream f(dir + "/default.kts", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        const size_t at = bytes.find("KPAT");
        ASSERT_NE(at, std::string::npos);
        f.seekp(std::streamoff(at + 4));
        const char huge[4] = {char(0xF0), char(0xFF), char(0xFF), 0x7F};
        f.write(huge, sizeof huge);
    }
    CAppProfile& prof = AppProfile();
    prof.brushFile = dir + "/default.pmt";
    prof.toneFile = dir + "/default.kts";
    {
        GuiSession s;
        TToolForm* p = s.palette();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->PresetFallbacks(), 2);
        EXPECT_EQ(s.warnings.size(), 2u);
        CPenMethodMngr builtIn;
        builtIn.makeDefault();
        EXPECT_EQ(p->Presets().PenMtdMngr().Count(), builtIn.Count());
        CToneMngr builtInTones;
        builtInTones.makeDefault();
        EXPECT_EQ(p->Presets().ToneMngr().Count(), builtInTones.Count());
        EXPECT_TRUE(p->Presets().PenMtdMngr().check());
    }
    prof.brushFile.clear();
    prof.toneFile.clear();
    std::filesystem::remove_all(dir);
}

// Strokes of the newest pencil, the eraser and an older-engine pencil in two colours: the saved
// recording renders to the picture the window shows.
TEST(ToolPalette, SessionOfSeveralToolsReplaysAsPainted)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(640, 480);
    ASSERT_NE(w, nullptr);
    p->setForegroundColor(0xC00000u);
    p->Model().SetPenRadius(5.0f);
    GuiSession::drag(w, {QPoint(60, 80), QPoint(120, 85), QPoint(180, 90), QPoint(240, 95)});
    ASSERT_TRUE(ChooseDetail(*p, tkPencil, tdPencil4));
    ASSERT_EQ(s.form->paintLevel(), PAINT_LEVEL_kV4);
    p->setForegroundColor(0x0000C0u);
    p->Model().SetPenRadius(4.0f);
    GuiSession::drag(w, {QPoint(60, 160), QPoint(120, 162), QPoint(180, 166), QPoint(240, 170)});
    ASSERT_TRUE(GuiSession::settle(w));
    const int red = CountColour(w, 0xC00000u), blue = CountColour(w, 0x0000C0u);
    EXPECT_GT(red, 40);
    EXPECT_GT(blue, 40);
    ClickButton(p->KindButton(tkEraser));
    ASSERT_EQ(p->ToolMode(), tdEraser5);
    p->Model().SetPenRadius(6.0f);
    GuiSession::drag(w, {QPoint(150, 50), QPoint(150, 100), QPoint(152, 150), QPoint(154, 200)});
    ASSERT_TRUE(GuiSession::settle(w));
    // The eraser took pixels of both strokes back to the paper.
    EXPECT_LT(CountColour(w, 0xC00000u), red);
    EXPECT_LT(CountColour(w, 0x0000C0u), blue);
    EXPECT_TRUE(ReplaysAsLive(s, w, "tools"));
}

// Each kind's last tool and the preset lists' layouts are found again after a restart: the older
// pencil is the current tool, the selection button (and its key) selects the ellipse, and an
// older burn and the gradient wait on their buttons.
TEST(ToolPalette, TheLastToolsAndListLayoutsAreFoundAgainAfterARestart)
{
    {
        GuiSession s;
        TToolForm* p = s.palette();
        ASSERT_NE(p, nullptr);
        WaitForPanes(*s.form);
        ASSERT_TRUE(ChooseDetail(*p, tkSelect, tdSelectEllipse));
        ASSERT_TRUE(ChooseDetail(*p, tkBurnDodge, tdBurn3));
        ASSERT_TRUE(ChooseDetail(*p, tkFillGradient, tdGradient));
        ASSERT_TRUE(ChooseDetail(*p, tkPencil, tdPencil3));
        TPresetWindows* sets = p->PresetWindows();
        sets->BrushPane()->List()->setListType(lvIconM);
        sets->NibPane()->List()->setListType(lvListL);
        sets->SwatchPane()->List()->setListType(lvIconS);
        s.form->close();
        // Through the stored profile, not only the one in memory.
        ASSERT_TRUE(SaveAppProfile(AppProfile()));
        AppProfile().ToolSubMode = 0;
        AppProfile().BrushListType = -1;
        ASSERT_TRUE(LoadAppProfile(AppProfile()));
    }
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    WaitForPanes(*s.form);
    ExpectToolSetUp(s, *p, tdPencil3);
    EXPECT_EQ(p->KindButton(tkPencil)->GlyphType(), ToolDetailToGlyph(tdPencil3));
    EXPECT_EQ(p->KindButton(tkSelect)->GlyphType(), ToolDetailToGlyph(tdSelectEllipse));
    EXPECT_EQ(p->KindButton(tkBurnDodge)->GlyphType(), ToolDetailToGlyph(tdBurn3));
    EXPECT_EQ(p->KindButton(tkFillGradient)->GlyphType(), ToolDetailToGlyph(tdGradient));
    TPresetWindows* sets = p->PresetWindows();
    EXPECT_EQ(sets->BrushPane()->List()->ListType(), lvIconM);
    EXPECT_EQ(sets->NibPane()->List()->ListType(), lvListL);
    EXPECT_EQ(sets->SwatchPane()->List()->ListType(), lvIconS);
    ClickButton(p->KindButton(tkBurnDodge));
    EXPECT_EQ(p->ToolMode(), tdBurn3);
    TDrawWindow* w = s.newDocument(80, 60);
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->canvas(), Qt::Key_M);
    EXPECT_EQ(p->ToolMode(), tdSelectEllipse);
}

}  // namespace

namespace {

// New document windows open in a cascade that starts right of the tool palette, not under it at
// the workspace's left edge.
TEST(ToolPalette, NewDocumentWindowsCascadeBesideThePalette)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    const int width = p->frameGeometry().width();
    ASSERT_GT(width, 20);
    TDrawWindow* first = s.newDocument(120, 90);
    TDrawWindow* second = s.newDocument(120, 90);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->pos(), QPoint(width, 0));
    EXPECT_EQ(second->pos(), QPoint(width + 24, 24));
}

}  // namespace
