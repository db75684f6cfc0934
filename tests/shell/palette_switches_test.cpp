// The gradient and screen-tone switches at the palette's foot, pressed as a person presses them:
// the drop button opens the set's popup with the items' names, the attribute row and the preview;
// a pick there is the switch's item; a double click on the current item, on the switch or in its
// popup, opens the item's editor; the popup's layout, preview height and size are kept in the
// profile and found again.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPushButton>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/tone_maker.h"
#include "brush/tone_mngr.h"
#include "controls/ui/preset_previews.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_option_frames.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/tone_editor.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/switch_clicks.h"

namespace {

enum class ESwitch { gradient, tone };

struct PaletteSwitches : ::testing::Test {
    // The popups' stored layouts are the profile's: each test starts with none and leaves it as found.
    CAppProfile saved = AppProfile();
    PaletteSwitches() { ForgetPopups(); }
    static void ForgetPopups()
    {
        CAppProfile& p = AppProfile();
        p.PopGradListType = p.PopToneListType = p.PopGradPrevType = p.PopTonePrevType = -1;
        p.PopGradListSize = p.PopToneListSize = TSizeShort{};
    }
    ~PaletteSwitches() override { AppProfile() = saved; }

    static TkVListView* Switch(TToolForm& p, ESwitch which)
    {
        if (which == ESwitch::gradient) return p.GradientSwitch();
        return p.ToneSwitch();
    }
    // The names of the set the switch shows, in order.
    static std::vector<std::string> SetNames(TToolForm& p, ESwitch which)
    {
        std::vector<std::string> names;
        if (which == ESwitch::gradient) {
            const CGradMngr& g = p.Presets().GradMngr();
            for (int i = 0; i < g.Count(); ++i) names.push_back(g.getGrad(i)->getColorSlotGroup().getName());
        } else {
            const CToneMngr& t = p.Presets().ToneMngr();
            for (int i = 0; i < t.Count(); ++i) names.push_back(t.getPattern(i)->Name());
        }
        return names;
    }
    static int Current(TToolForm& p, ESwitch which)
    {
        return which == ESwitch::gradient ? p.Presets().GradMngr().getCurIndex() : p.Presets().ToneMngr().getCurIndex();
    }
};

const char* NameOf(ESwitch w) { return w == ESwitch::gradient ? "gradient" : "tone"; }

// A widget's pixels as it paints itself.
QImage Shown(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The grey of each pixel of the middle row of a switch's item cell, left to right, a few pixels in
// from the cell's frame.
std::vector<int> SwatchRow(TkVListView& sw)
{
    const QImage img = Shown(&sw);
    const int y = sw.height() / 2;
    std::vector<int> row;
    for (int x = 0; x < sw.width(); ++x)
        if (sw.IsCheckArea(x, y) == lhItem) row.push_back(qGray(img.pixel(x, y)));
    const size_t inset = std::min<size_t>(4, row.size() / 2);
    return std::vector<int>(row.begin() + std::ptrdiff_t(inset), row.end() - std::ptrdiff_t(inset));
}

// Whether the greys only rise (or only fall) along the row: a single run of the gradient.
bool OneRun(const std::vector<int>& row)
{
    bool up = true, down = true;
    for (size_t i = 1; i < row.size(); ++i) {
        up = up && row[i] >= row[i - 1];
        down = down && row[i] <= row[i - 1];
    }
    return up || down;
}

// The share of dark pixels (grey below 128) in a switch's item cell, or in a preview's content.
double DarkShare(const QImage& img, const std::function<bool(int, int)>& inside)
{
    int dark = 0, all = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (inside(x, y)) {
                ++all;
                if (qGray(img.pixel(x, y)) < 128) ++dark;
            }
    return all == 0 ? -1.0 : double(dark) / all;
}

double SwatchDarkShare(TkVListView& sw)
{
    return DarkShare(Shown(&sw), [&](int x, int y) { return sw.IsCheckArea(x, y) == lhItem; });
}

double StripDarkShare(TPresetPopupForm& popup)
{
    auto* preview = static_cast<TPresetPreview*>(popup.Preview());
    const TRect r = preview->PreviewRect();
    return DarkShare(Shown(preview), [&](int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; });
}

// The drop button opens the set's popup: every item by name, the attribute row filled from the
// current item, the preview strip, and the menu named for the set; a pick there becomes the
// switch's item, and the popup closes accepted with its close glyph.
TEST_F(PaletteSwitches, TheDropOpensThePopupOfTheSetAndAPickThereIsTheSwitchsItem)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    // Tones named as a person names them (the built-in ones have no names).
    CToneMngr& tones = p->Presets().ToneMngr();
    for (const char* name : {"網点 10%", "線 20%"}) {
        SToneAttr a;
        InitToneAttr(a);
        a.dpi = 320;
        a.line = 40;
        a.percent = 20;
        a.genName = false;
        a.name = name;
        ASSERT_GE(tones.appendTone(a, true, nullptr), 0);
    }
    for (const ESwitch which : {ESwitch::gradient, ESwitch::tone}) {
        SCOPED_TRACE(NameOf(which));
        TkVListView* sw = Switch(*p, which);
        EXPECT_EQ(static_cast<QWidget*>(sw)->geometry(), which == ESwitch::gradient ? QRect(1, 226, 54, 32) : QRect(1, 262, 54, 32));
        const std::vector<std::string> names = SetNames(*p, which);
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(sw->SelectIndex(), Current(*p, which));

        TPresetPopupForm* popup = OpenPopup(mouse, *sw);
        ASSERT_NE(popup, nullptr);
        TkVListView* list = popup->ListView();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ListType(), lvIconM);
        ASSERT_EQ(list->ItemCount(), int(names.size()));
        // The pointer over an item names it.
        for (int i = 0; i < list->ItemCount(); ++i) {
            const QPoint at = ItemPoint(*list, i);
            ASSERT_GE(at.x(), 0) << i;
            mouse.move(list, at);
            EXPECT_TRUE(list->toolTip().startsWith(QString::fromStdString(names[size_t(i)]))) << i;
        }
        ASSERT_NE(popup->Preview(), nullptr);
        EXPECT_TRUE(popup->Preview()->isVisible());
        EXPECT_EQ(popup->Preview()->height(), 96);
        popup->PresetPopupMenuPopup();
        if (which == ESwitch::gradient) {
            ASSERT_NE(popup->NumGradRep(), nullptr);
            const SGradAttr a = p->GradientSwitch()->AliasAttr();
            EXPECT_EQ(popup->NumGradRep()->Value(), float(a.gradRepCnt));
            EXPECT_EQ(popup->BtnGradLine()->Down(), a.gradType == gtLinear);
            EXPECT_EQ(popup->ItemEdit()->text(), QString::fromUtf8("グラデーションを編集(&E)..."));
            EXPECT_EQ(popup->SetEntry(pscSave)->text(), QString::fromUtf8("グラデーション集を保存(&S)..."));
        } else {
            ASSERT_NE(popup->NumToneScl(), nullptr);
            const CPat8* tone = p->ToneSwitch()->GetSelectItemRef();
            ASSERT_NE(tone, nullptr);
            EXPECT_EQ(popup->NumToneScl()->Value(), float(tone->Zoom()));
            EXPECT_EQ(popup->NumToneX()->Value(), float(tone->Offset().x));
            EXPECT_EQ(popup->BtnToneInvert()->Down(), tone->Nega());
            EXPECT_EQ(popup->ItemEdit()->text(), QString::fromUtf8("トーンを編集(&E)..."));
            EXPECT_EQ(popup->SetEntry(pscSave)->text(), QString::fromUtf8("トーン集を保存(&S)..."));
        }
        for (QAction* a : {popup->ItemAppend(), popup->ItemDuplicate(), popup->ItemDelete(), popup->ItemEdit(),
                           popup->SetEntry(pscAppend), popup->SetEntry(pscSave), popup->SetEntry(pscReplace)})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        for (const TPopupPreviewHeight h : {pphNone, pphSmall, pphDefault, pphLarge})
            EXPECT_TRUE(popup->PreviewEntry(h)->isVisible());

        const int other = sw->SelectIndex() == 1 ? 0 : 1;
        const QPoint at = ItemPoint(*list, other);
        ASSERT_GE(at.x(), 0);
        mouse.click(list, at);
        EXPECT_EQ(Current(*p, which), other);
        EXPECT_EQ(sw->SelectIndex(), other);
        ClosePopup(mouse, popup);
        EXPECT_EQ(sw->PopupForm(), nullptr);
        EXPECT_EQ(Current(*p, which), other);
    }
}

// A double click on the current item opens its editor on that item, on the switch and in the
// popup alike; the popup is still there, and usable, when the editor closes.
TEST_F(PaletteSwitches, ADoubleClickOnTheCurrentItemOpensItsEditor)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    struct Case {
        ESwitch which;
        bool inPopup;
        const char* title;
    } cases[] = {{ESwitch::tone, false, "トーンエディタ"},
                 {ESwitch::tone, true, "トーンエディタ"},
                 {ESwitch::gradient, false, "グラデーションエディタ"},
                 {ESwitch::gradient, true, "グラデーションエディタ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.which)) + (c.inPopup ? " popup" : " switch"));
        TkVListView* sw = Switch(*p, c.which);
        sw->SelectItem(1, true);
        TPresetPopupForm* popup = c.inPopup ? OpenPopup(mouse, *sw) : nullptr;
        ASSERT_EQ(popup != nullptr, c.inPopup);
        TkVListView* on = c.inPopup ? popup->ListView() : sw;
        const QPoint at = ItemPoint(*on, 1);
        ASSERT_GE(at.x(), 0);
        QString title;
        int editing = -1;
        const bool shown = ShowsModal([&] { mouse.doubleClick(on, at); },
                                      [&](QWidget* d) {
                                          title = d->windowTitle();
                                          if (auto* t = dynamic_cast<TFormToneEditor*>(d)) editing = t->ListView()->SelectIndex();
                                          if (auto* g = dynamic_cast<TFormGradEditor*>(d)) editing = g->ListView()->SelectIndex();
                                      });
        EXPECT_TRUE(shown);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(editing, 1);
        EXPECT_EQ(Current(*p, c.which), 1);
        if (c.inPopup) {
            ASSERT_EQ(sw->PopupForm(), popup);
            EXPECT_TRUE(popup->isVisible());
            const QPoint first = ItemPoint(*popup->ListView(), 0);
            ASSERT_GE(first.x(), 0);
            mouse.click(popup->ListView(), first);
            EXPECT_EQ(sw->SelectIndex(), 0);
            ClosePopup(mouse, popup);
        }
        // A single click does not open it.
        EXPECT_FALSE(ShowsModal([&] { mouse.click(sw, HitPoint(*sw, lhItem)); }));
    }
}

// A new gradient made from the popup's menu, turned round in its editor and applied there, is what
// the popup's strip and the switch show once the editor closes, not the gradient it was copied from.
TEST_F(PaletteSwitches, ANewGradientEditedAndAppliedIsWhatTheStripShows)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    TGradientListView* sw = p->GradientSwitch();
    const CGradMngr& set = p->Presets().GradMngr();
    const int count = set.Count();
    TPresetPopupForm* popup = OpenPopup(mouse, *sw);
    ASSERT_NE(popup, nullptr);
    // The strip's left end against its right end, along its middle row.
    const auto leftMinusRight = [&] {
        auto* preview = static_cast<TPresetPreview*>(popup->Preview());
        const TRect r = preview->PreviewRect();
        const QImage img = Shown(preview);
        const int y = (r.Top + r.Bottom) / 2;
        return qGray(img.pixel(r.Left + 2, y)) - qGray(img.pixel(r.Right - 3, y));
    };
    // The set's first gradient runs from the dark foreground to white.
    ASSERT_LT(leftMinusRight(), -128);
    ASSERT_LT(SwatchRow(*sw).front() - SwatchRow(*sw).back(), -128);
    const bool shown = ShowsModal([&] { ChooseFromPopupMenu(mouse, popup, popup->ItemAppend()); },
                                  [&](QWidget* d) {
                                      auto* ed = dynamic_cast<TFormGradEditor*>(d);
                                      ASSERT_NE(ed, nullptr);
                                      mouse.click(ed->BtnFlip, ed->BtnFlip->rect().center());
                                      ASSERT_TRUE(ed->ButtonOK()->isEnabled());
                                      mouse.click(ed->ButtonOK(), ed->ButtonOK()->rect().center());
                                  });
    ASSERT_TRUE(shown);
    ASSERT_EQ(set.Count(), count + 1);
    EXPECT_EQ(set.getCurIndex(), count);
    ASSERT_EQ(sw->PopupForm(), popup);
    EXPECT_GT(leftMinusRight(), 128);
    EXPECT_GT(SwatchRow(*sw).front() - SwatchRow(*sw).back(), 128);
    ClosePopup(mouse, popup);
}

// The attributes changed in the popup's row are what the switch's swatch shows at once, as strokes
// will use them: a gradient without attributes of its own turns striped with return and endless
// repetition and plain again without them, as a switch made afresh on the set shows it; a tone
// turned negative is shown dark where it was light, as the popup's strip shows it.
TEST_F(PaletteSwitches, TheSwatchShowsTheAttributesChangedInThePopupAtOnce)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    TGradientListView* sw = p->GradientSwitch();
    CGradMngr& set = p->Presets().GradMngr();
    ASSERT_FALSE(set.getCurGrad()->getGradAttr().enbAttr);
    TPresetPopupForm* popup = OpenPopup(mouse, *sw);
    ASSERT_NE(popup, nullptr);
    const auto press = [&](TkVGlyphButton* b) { mouse.click(b, b->rect().center()); };
    struct Step {
        const char* what;
        std::function<void()> act;
        bool striped;
    } steps[] = {{"return on", [&] { press(popup->BtnGradRet()); }, true},
                 {"endless on", [&] { press(popup->BtnGradInf()); }, true},
                 {"count 3", [&] { popup->NumGradRep()->setValue(3.0f); }, true},
                 {"return off", [&] { press(popup->BtnGradRet()); }, true},
                 {"endless off, count 1", [&] { press(popup->BtnGradInf()), popup->NumGradRep()->setValue(1.0f); }, false}};
    const auto check = [&](bool striped) {
        const SGradAttr a = p->Model().gradientAttr();
        EXPECT_EQ(a.gradMap == gmReturn || a.gradRep == grEndless || a.gradRepCnt > 1, striped);
        EXPECT_EQ(OneRun(SwatchRow(*sw)), !striped);
        TGradientListView fresh(p);
        fresh.setSupportCommand(lvcSelect | lvcEditDialog);
        fresh.setListType(lvCheckDrop);
        fresh.setGeometry(static_cast<QWidget*>(sw)->geometry());
        fresh.Attach(&set);
        EXPECT_EQ(Shown(sw), Shown(&fresh));
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        check(step.striped);
    }
    ClosePopup(mouse, popup);
    // The gradient tool's own return button, in the option pane, reaches the swatch as well.
    p->SetToolMode(tdGradient);
    TkVGlyphButton* ret = p->OptionView()->gradationFrame()->FBtnReturn;
    press(ret);
    check(true);
    press(ret);
    check(false);

    TToneListView* tone = p->ToneSwitch();
    popup = OpenPopup(mouse, *tone);
    ASSERT_NE(popup, nullptr);
    const double plain = SwatchDarkShare(*tone);
    ASSERT_LT(plain, 0.5);
    EXPECT_NEAR(plain, StripDarkShare(*popup), 0.15);
    // The tone's own cell in the popup's list turns over with it.
    TkVListView& list = *popup->ListView();
    const int32_t current = list.SelectIndex();
    const auto cellDarkShare = [&] {
        return DarkShare(Shown(&list), [&](int x, int y) {
            return list.IsCheckArea(x, y) == lhItem && list.PointToIndex(x, y) == current;
        });
    };
    const double cell = cellDarkShare();
    ASSERT_LT(cell, 0.5);
    press(popup->BtnToneInvert());
    ASSERT_TRUE(tone->GetSelectItemRef()->Nega());
    EXPECT_GT(SwatchDarkShare(*tone), 0.5);
    EXPECT_NEAR(SwatchDarkShare(*tone), StripDarkShare(*popup), 0.15);
    EXPECT_GT(cellDarkShare(), 1.0 - cell - 0.15);
    ClosePopup(mouse, popup);
}

// The popup's layout, preview height and size chosen through its menu and its frame are stored in
// the profile when it closes, saved with it, read back, and taken by the next popup of the kind.
TEST_F(PaletteSwitches, ThePopupsLayoutPreviewAndSizeAreStoredAndReadBack)
{
    struct Case {
        ESwitch which;
        TListViewType layout;
        TPopupPreviewHeight preview;
        QSize size;
    } cases[] = {{ESwitch::gradient, lvListS, pphSmall, QSize(300, 250)},
                 {ESwitch::tone, lvText, pphLarge, QSize(260, 420)}};
    {
        GuiSession s;
        TToolForm* p = s.palette();
        ASSERT_NE(p, nullptr);
        TSystemMouse mouse;
        for (const Case& c : cases) {
            SCOPED_TRACE(NameOf(c.which));
            TPresetPopupForm* popup = OpenPopup(mouse, *Switch(*p, c.which));
            ASSERT_NE(popup, nullptr);
            ChooseFromPopupMenu(mouse, popup, popup->LayoutEntry(c.layout));
            ChooseFromPopupMenu(mouse, popup, popup->PreviewEntry(c.preview));
            popup->setClientSize(c.size);
            ClosePopup(mouse, popup);
        }
        const CAppProfile& p1 = AppProfile();
        EXPECT_EQ(p1.PopGradListType, lvListS);
        EXPECT_EQ(p1.PopGradPrevType, pphSmall);
        EXPECT_EQ(p1.PopGradListSize.cx, 300);
        EXPECT_EQ(p1.PopGradListSize.cy, 250);
        EXPECT_EQ(p1.PopToneListType, lvText);
        EXPECT_EQ(p1.PopTonePrevType, pphLarge);
        EXPECT_EQ(p1.PopToneListSize.cx, 260);
        EXPECT_EQ(p1.PopToneListSize.cy, 420);
        s.form->close();
        ASSERT_TRUE(SaveAppProfile(AppProfile()));
        ForgetPopups();
        ASSERT_TRUE(LoadAppProfile(AppProfile()));
    }
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.which));
        TPresetPopupForm* popup = OpenPopup(mouse, *Switch(*p, c.which));
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->ListView()->ListType(), c.layout);
        EXPECT_EQ(popup->PreviewHeight(), c.preview);
        EXPECT_EQ(popup->ClientSize(), c.size);
        ClosePopup(mouse, popup);
    }
}

// A stop made transparent shows the checkerboard through it in every list of gradients: the
// palette's switch, the popup's list in each layout that shows the gradients, the option pane's
// list and the editor's list; the opaque gradient it was copied from shows none.
TEST_F(PaletteSwitches, AStopsTransparencyShowsTheCheckerboardInEveryListOfGradients)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TSystemMouse mouse;
    CGradMngr& set = p->Presets().GradMngr();
    // The set's first gradient runs from the foreground colour to white; its copy's white end gets
    // an opacity of 0, as the editor's 不透明度 gives it.
    const int32_t opaque = 0;
    const int32_t clear = set.duplicateGrad(opaque);
    ASSERT_GT(clear, opaque);
    CColorSlotGroup& stops = set.getGrad(clear)->getColorSlotGroup();
    sCRSlot end = *stops.getSlot(stops.EndIndex());
    end.opaque = 0;
    ASSERT_TRUE(stops.setColor(stops.EndIndex(), end));
    ASSERT_TRUE(stops.refresh());

    // Both items where the list shows them, each selected in turn for the lists that show only the
    // selected one.
    const auto check = [&](TkVListView& list, const std::string& where) {
        for (const int32_t i : {opaque, clear}) {
            SCOPED_TRACE(where + (i == clear ? ": the gradient with a transparent end" : ": the opaque gradient"));
            list.SelectItem(i, true);
            ASSERT_GE(ItemPoint(list, i).x(), 0) << "not in view";
            EXPECT_EQ(ItemShowsCheckerboard(list, i), i == clear);
        }
    };
    TGradientListView* sw = p->GradientSwitch();
    check(*sw, "the palette's switch");

    TPresetPopupForm* popup = OpenPopup(mouse, *sw);
    ASSERT_NE(popup, nullptr);
    TkVListView& list = *popup->ListView();
    for (const TListViewType t : {lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvDrop, lvDropMulti}) {
        list.setListType(t);
        check(list, "the popup's list in layout " + std::to_string(int(t)));
    }
    ClosePopup(mouse, popup);

    p->SetToolMode(tdGradient);
    check(*p->OptionView()->gradationFrame()->FDrpGrad, "the option pane's list");

    TFormGradEditor editor(set);
    editor.show();
    check(*editor.GradList(), "the editor's list");

    // A gradient clear from end to end shows the squares themselves: white and #CCCCCC, one above the
    // other in a column of the switch's item.
    const int32_t invisible = set.duplicateGrad(clear);
    CColorSlotGroup& all = set.getGrad(invisible)->getColorSlotGroup();
    for (const int32_t i : {all.TopIndex(), all.EndIndex()}) {
        sCRSlot s = *all.getSlot(i);
        s.opaque = 0;
        ASSERT_TRUE(all.setColor(i, s));
    }
    ASSERT_TRUE(all.refresh());
    sw->SelectItem(invisible, true);
    const QImage shown = Shown(sw);
    bool squares = false;
    for (int x = 0; x < sw->width() && !squares; ++x)
        for (int y = 0; y + 4 < sw->height() && !squares; ++y)
            squares = sw->IsCheckArea(x, y) == lhItem && sw->IsCheckArea(x, y + 4) == lhItem &&
                      (shown.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu && (shown.pixel(x, y + 4) & 0xFFFFFFu) == 0xCCCCCCu;
    EXPECT_TRUE(squares);
}

}  // namespace
