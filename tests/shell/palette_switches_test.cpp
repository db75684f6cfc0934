// The gradient and screen-tone switches at the palette's foot, pressed as a person presses them:
// the drop button opens the set's popup with the items' names, the attribute row and the preview;
// a pick there is the switch's item; a double click on the current item, on the switch or in its
// popup, opens the item's editor; the popup's layout, preview height and size are kept in the
// profile and found again.
#include <gtest/gtest.h>

#include <QAction>

#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/tone_maker.h"
#include "brush/tone_mngr.h"
#include "controls/ui/preset_previews.h"
#include "palette/ui/gradient_editor.h"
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

}  // namespace
