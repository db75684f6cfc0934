// The preset popup over real sets: opened from a drop-layout list's button, a pick in it reaches
// the opener and Esc takes the old selection back; the preview strip's heights; the menu's
// entries for the set and the list; the gradient and tone attribute rows; the stored layout.
#include "palette/ui/preset_popup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <qpa/qwindowsysteminterface.h>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/pen_method.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/preset_previews.h"
#include "palette/ui/preset_list_views.h"
#include "tests/qt_app.h"

namespace {

struct PresetPopupTest : ::testing::Test {
    QApplication& app = TestApp();
    // The popups and the shared gradient shape are stored in the profile: left as found.
    CAppProfile saved = AppProfile();
    void SetUp() override
    {
        // A fresh profile: nothing stored for the popups yet.
        CAppProfile& p = AppProfile();
        p.PopBrushListType = p.PopPenNibListType = p.PopGradListType = p.PopToneListType = -1;
        p.PopGradPrevType = p.PopTonePrevType = -1;
        p.PopBrushListSize = p.PopPenNibListSize = p.PopGradListSize = p.PopToneListSize = TSizeShort{};
    }
    void TearDown() override
    {
        AppProfile() = saved;
        SetPresetSetCommands({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The default gradient set with a list over it that opens the popup.
    CGradMngr gradSet{false};
    TGradientListView gradOpener;
    QPointer<TPresetPopupForm> OpenGradientPopup()
    {
        EXPECT_TRUE(gradSet.makeDefault());
        gradOpener.setSupportCommand(lvcSelect);
        gradOpener.Attach(&gradSet);
        return TPresetPopupForm::CreateGradientPopup(&gradOpener, &gradSet);
    }
};

// The first point of the list's drop button, from the right edge inwards.
QPoint DropButtonPoint(const TkVListView& list)
{
    const int y = list.height() / 2;
    for (int x = list.width() - 1; x >= 0; --x)
        if (const_cast<TkVListView&>(list).IsCheckArea(x, y) == lhDropButton) return {x, y};
    return {-1, -1};
}

TEST_F(PresetPopupTest, DropButtonOpensThePopupAndEscTakesTheOldPickBack)
{
    CPenMethodMngr set;
    ASSERT_TRUE(set.makeDefault());
    ASSERT_GE(set.Count(), 3);
    TPenMethodListView drop;
    drop.setSupportCommand(lvcSelect | lvcEditDialog);
    drop.setListType(lvDrop);
    drop.resize(120, 32);
    drop.Attach(&set);
    drop.show();
    set.setCurIndex(0);
    drop.setPaintMode(drop.PaintMode());
    int changes = 0;
    drop.OnChange = [&] { ++changes; };

    for (const bool accept : {false, true}) {
        const QPoint at = DropButtonPoint(drop);
        ASSERT_GE(at.x(), 0);
        QTest::mouseClick(&drop, Qt::LeftButton, {}, at);
        auto* popup = dynamic_cast<TPresetPopupForm*>(drop.PopupForm());
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->OldIndex(), 0);
        auto* list = dynamic_cast<TPenMethodListView*>(popup->ListView());
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->ShowAll());
        // A brush of another mode picked in the popup: the opener follows at once.
        int other = 1;
        while (other < set.Count() && list->PenMtdType() == [&] {
                   uint8_t m = 0;
                   PenMethodObjToPaintMode(*set.getObj(other), m);
                   return PaintModeToPenMethodType(m);
               }())
            ++other;
        ASSERT_LT(other, set.Count());
        changes = 0;
        list->SelectItem(other, true);
        EXPECT_EQ(set.getCurIndex(), other);
        EXPECT_GT(changes, 0);
        EXPECT_EQ(drop.GetPenMtdObjRef(drop.SelectIndex()), set.getObj(other));
        if (accept)
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->CloseGlyphRect().center());
        else
            QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(drop.PopupForm(), nullptr);
        // Cancelled: the brush the popup opened with is back, and the list's mode with it.
        EXPECT_EQ(set.getCurIndex(), accept ? other : 0);
        EXPECT_EQ(drop.GetPenMtdObjRef(drop.SelectIndex()), set.getObj(accept ? other : 0));
        set.setCurIndex(0);
        drop.SelectItem(drop.IndexToRow(0), false);
    }
}

TEST_F(PresetPopupTest, PreviewHeightsResizeTheFormAroundAFixedList)
{
    QPointer<TPresetPopupForm> f = OpenGradientPopup();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SupportPreview());
    EXPECT_EQ(f->PreviewHeight(), pphDefault);
    // The strip is 120 pixels below the list at the default height.
    EXPECT_EQ(f->ClientSize().height() - f->ListRect().height(), 120);
    const int h0 = f->height(), list0 = f->ListRect().height();
    f->setPreviewHeight(pphNone);
    EXPECT_EQ(f->height(), h0 - 100);
    EXPECT_TRUE(f->Preview()->isHidden());
    EXPECT_FALSE(f->UsePreview());
    const int hNone = f->height();
    f->setPreviewHeight(pphLarge);
    EXPECT_EQ(f->height(), hNone + 196);
    EXPECT_FALSE(f->Preview()->isHidden());
    EXPECT_EQ(f->Preview()->height(), 192);
    EXPECT_EQ(f->Preview()->geometry().bottom() + 1, TPresetPopupForm::kFrame + f->ClientSize().height() - 2);
    f->setPreviewHeight(pphSmall);
    EXPECT_EQ(f->ListRect().height(), list0);
    EXPECT_EQ(f->minimumHeight(), f->height());
    TPresetPopupForm::DestroyGradientPopup(f);
    EXPECT_EQ(f, nullptr);
    // The popup's layout and preview height wait in the profile for the next one.
    EXPECT_EQ(AppProfile().PopGradPrevType, pphSmall);
    EXPECT_EQ(AppProfile().PopGradListType, lvIconM);
}

// The mouse as the window system hands it to the popup, at a point of the screen.
void SystemMouse(QWidget* top, QPoint global, Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type)
{
    static ulong time = 7000000;
    time += 20;
    QWindowSystemInterface::handleMouseEvent(top->windowHandle(), time, top->mapFromGlobal(QPointF(global)),
                                             QPointF(global), state, button, type, Qt::NoModifier);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The popup's frame sizes it from each edge and corner, as a window's sizing frame does, never
// under its minimum; the pointer shows the way each part of the frame drags.
TEST_F(PresetPopupTest, TheSizingFrameDragsEveryEdgeAndCorner)
{
    QPointer<TPresetPopupForm> f = OpenGradientPopup();
    ASSERT_NE(f, nullptr);
    f->ShowPopUp(200, 150, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    const QRect start(200, 150, 300, 330);
    const int fr = TPresetPopupForm::kFrame;
    struct Case {
        const char* what;
        QPoint at;  // on the frame, from the window's top left corner
        QPoint by;
        Qt::CursorShape cursor;
        QRect want;
    };
    const QSize least = f->minimumSize();
    const Case cases[] = {
        {"right edge", {300 - fr / 2 - 1, 165}, {40, 9}, Qt::SizeHorCursor, {200, 150, 340, 330}},
        {"bottom edge", {150, 330 - 1}, {-7, 40}, Qt::SizeVerCursor, {200, 150, 300, 370}},
        {"left edge", {0, 165}, {-30, 5}, Qt::SizeHorCursor, {170, 150, 330, 330}},
        {"top edge", {150, fr - 1}, {3, -25}, Qt::SizeVerCursor, {200, 125, 300, 355}},
        {"bottom right corner", {300 - 1, 330 - 1}, {25, 35}, Qt::SizeFDiagCursor, {200, 150, 325, 365}},
        {"top left corner, on the top edge", {10, 1}, {-20, -15}, Qt::SizeFDiagCursor, {180, 135, 320, 345}},
        {"top right corner, on the right edge", {300 - 1, 12}, {15, 10}, Qt::SizeBDiagCursor, {200, 160, 315, 320}},
        {"bottom left corner", {2, 330 - 2}, {10, -10}, Qt::SizeBDiagCursor, {210, 150, 290, 320}},
        {"left edge past the minimum", {1, 165}, {1000, 0}, Qt::SizeHorCursor,
         {200 + 300 - least.width(), 150, least.width(), 330}},
        {"bottom edge past the minimum", {150, 330 - 1}, {0, -1000}, Qt::SizeVerCursor,
         {200, 150, 300, least.height()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->setGeometry(start);
        QApplication::processEvents();
        ASSERT_EQ(f->geometry(), start);
        const QPoint from = start.topLeft() + c.at;
        SystemMouse(f, from, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
        EXPECT_EQ(f->cursor().shape(), c.cursor);
        SystemMouse(f, from, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        for (int i = 1; i <= 4; ++i)
            SystemMouse(f, from + c.by * i / 4, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
        SystemMouse(f, from + c.by, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        QApplication::processEvents();
        EXPECT_EQ(f->geometry(), c.want);
        ASSERT_TRUE(f->isVisible());
        EXPECT_EQ(static_cast<QWidget*>(f->ListView())->geometry(), f->ListRect());
    }
    // Off the frame nothing sizes: the glyph column, under the close glyph.
    f->setGeometry(start);
    QApplication::processEvents();
    const QPoint glyphs = start.topLeft() + QPoint(f->MenuGlyphRect().center().x(), 100);
    SystemMouse(f, glyphs, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    EXPECT_NE(f->cursor().shape(), Qt::SizeHorCursor);
    SystemMouse(f, glyphs, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    SystemMouse(f, glyphs + QPoint(30, 30), Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
    SystemMouse(f, glyphs + QPoint(30, 30), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(f->geometry(), start);
    TPresetPopupForm::DestroyGradientPopup(f);
}

TEST_F(PresetPopupTest, MenuEntriesFollowTheListAndTheSetFile)
{
    CPenMethodMngr set;
    ASSERT_TRUE(set.makeDefault());
    // Keep one brush of the first brush's type only.
    uint8_t m0 = 0;
    PenMethodObjToPaintMode(*set.getObj(0), m0);
    for (int i = set.Count() - 1; i > 0; --i) {
        uint8_t m = 0;
        PenMethodObjToPaintMode(*set.getObj(i), m);
        if (PaintModeToPenMethodType(m) == PaintModeToPenMethodType(m0)) set.deleteMethod(i);
    }
    set.setCurIndex(0);
    set.setModified(false);
    TPenMethodListView opener;
    opener.setSupportCommand(lvcSelect);
    opener.Attach(&set);
    QPointer<TPresetPopupForm> f = TPresetPopupForm::CreatePenMethodPopup(&opener, &set);
    ASSERT_NE(f, nullptr);

    std::string path;
    std::vector<ePresetSetCommand> ran;
    SetPresetSetCommands({[&](ePresetSet s) { return s == psBrushes ? path : std::string(); },
                          [&](ePresetSet, ePresetSetCommand c) {
                              ran.push_back(c);
                              return true;
                          }});
    f->PresetPopupMenuPopup();
    EXPECT_EQ(f->ItemDelete()->text(), QString::fromUtf8("ブラシを削除(&R)..."));
    EXPECT_FALSE(f->ItemDelete()->isEnabled()) << "the only brush of its type";
    EXPECT_TRUE(f->DispAllEntry()->isVisible());
    EXPECT_FALSE(f->PreviewEntry(pphDefault)->isVisible());
    EXPECT_FALSE(f->LayoutEntry(lvDrop));
    EXPECT_TRUE(f->LayoutEntry(lvListS)->isChecked());
    EXPECT_EQ(f->SetEntry(pscRevert)->text(), QString::fromUtf8("ブラシ集を復帰(&V)..."));
    // Revert needs both a file on disk and changes to throw away.
    const std::string file = testing::TempDir() + "popup_brushes.pmt";
    ASSERT_TRUE(set.save(file));
    struct Case {
        const char* path;
        bool modified;
        bool enabled;
    } cases[] = {{"", true, false}, {"/nonexistent/x.pmt", true, false}, {file.c_str(), false, false},
                 {file.c_str(), true, true}};
    for (const Case& c : cases) {
        path = c.path;
        set.setModified(c.modified);
        f->PresetPopupMenuPopup();
        EXPECT_EQ(f->SetEntry(pscRevert)->isEnabled(), c.enabled) << c.path << " " << c.modified;
    }
    f->SetEntry(pscSave)->trigger();
    f->SetEntry(pscRevert)->trigger();
    EXPECT_EQ(ran, (std::vector<ePresetSetCommand>{pscSave, pscRevert}));
    // Show-all off: the popup's list shows the brushes of the current brush's type only.
    f->DispAllEntry()->setChecked(false);
    f->DispAllEntry()->trigger();
    auto* list = dynamic_cast<TPenMethodListView*>(f->ListView());
    EXPECT_EQ(list->ShowAll(), f->DispAllEntry()->isChecked());
    TPresetPopupForm::DestroyPenMethodPopup(f);
}

TEST_F(PresetPopupTest, DeleteAsksFirstAndDuplicateAppends)
{
    QPointer<TPresetPopupForm> f = OpenGradientPopup();
    ASSERT_NE(f, nullptr);
    const int n = gradSet.Count();
    f->PresetPopupMenuPopup();
    f->ItemDuplicate()->trigger();
    EXPECT_EQ(gradSet.Count(), n + 1);
    std::string asked;
    for (const int answer : {mrNo, mrYes}) {
        SetConfirmBox([&](std::string_view q, eConfirmButtons) {
            asked = q;
            return answer;
        });
        f->PresetPopupMenuPopup();
        ASSERT_TRUE(f->ItemDelete()->isEnabled());
        f->ItemDelete()->trigger();
    }
    SetConfirmBox(nullptr);
    EXPECT_EQ(asked, "選択されたグラデーションを削除してよろしいですか？");
    EXPECT_EQ(gradSet.Count(), n);
    TPresetPopupForm::DestroyGradientPopup(f);
}

TEST_F(PresetPopupTest, GradientRowWritesTheWorkingGradientAndTheCommonShape)
{
    CGradMngr set(true);
    ASSERT_TRUE(set.makeDefault());
    set.setCurGrad(set.getSpecialIdx());
    TGradientListView opener;
    opener.setSupportCommand(lvcSelect);
    opener.Attach(&set);
    QPointer<TPresetPopupForm> f = TPresetPopupForm::CreateGradientPopup(&opener, &set);
    ASSERT_NE(f, nullptr);
    // The special gradient carries no attributes of its own.
    EXPECT_FALSE(f->BtnGradRemind()->isEnabled());
    EXPECT_FALSE(f->BtnGradRemind()->Down());

    auto* list = dynamic_cast<TGradientListView*>(f->ListView());
    const int own = set.getSpecialIdx() == 0 ? 1 : 0;
    list->SelectItem(own, true);
    f->ReadGradAttr();
    EXPECT_TRUE(f->BtnGradRemind()->isEnabled());
    // Radial, returning, five times, shared by every gradient without its own.
    f->BtnGradRad()->setDown(true);
    f->BtnGradRet()->setDown(true);
    f->NumGradRep()->setValue(5.0f);
    const SGradAttr common = list->CommonAttr();
    EXPECT_EQ(common.gradType, gtRot);
    EXPECT_EQ(common.gradMap, gmReturn);
    EXPECT_EQ(common.gradRepCnt, 5);
    EXPECT_EQ(set.getCurModGrad()->getGradAttr().gradType, gtRot);
    EXPECT_FALSE(set.getGrad(own)->isEnbGradAttr());
    // Its own now: the selected gradient keeps them, the common shape stays.
    f->BtnGradRemind()->setDown(true);
    f->BtnGradCir()->setDown(true);
    EXPECT_TRUE(set.getGrad(own)->isEnbGradAttr());
    EXPECT_EQ(set.getGrad(own)->getGradAttr().gradType, gtGrade);
    EXPECT_EQ(list->CommonAttr().gradType, gtRot);
    // Reading back into the row puts the same controls down.
    f->ReadGradAttr();
    EXPECT_TRUE(f->BtnGradCir()->Down());
    EXPECT_TRUE(f->BtnGradRemind()->Down());
    EXPECT_EQ(f->NumGradRep()->Value(), 5.0f);
    TPresetPopupForm::DestroyGradientPopup(f);
}

TEST_F(PresetPopupTest, ToneRowRangesAndWrites)
{
    CToneMngr set;
    ASSERT_TRUE(set.makeDefault());
    // The coarsest tone the maker builds (pitch 128): its largest zoom, 127.5 x 100 / 128, is
    // below 100, so the scale still reaches 100.
    SToneAttr a;
    InitToneAttr(a);
    a.dpi = 128.0f;
    a.line = 1.0f;
    const int idx = set.appendTone(a, true, nullptr);
    ASSERT_GE(idx, 0);
    set.setCurPat(idx);
    ASSERT_EQ(set.getActiveTone()->getZoomRange().max, 99);
    TToneListView opener;
    opener.setSupportCommand(lvcSelect);
    opener.Attach(&set);
    QPointer<TPresetPopupForm> f = TPresetPopupForm::CreateTonePopup(&opener, &set);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->NumToneScl()->ValueMin(), float(std::min(set.getActiveTone()->getZoomRange().min, 100)));
    EXPECT_EQ(f->NumToneScl()->ValueMax(), 100.0f);
    // Offsets written from the row land in the selected tone and its working copy.
    set.setModified(false);
    f->NumToneX()->setValue(3.0f);
    f->BtnToneInvert()->setDown(true);
    EXPECT_EQ(set.getActiveTone()->Offset().x, 3);
    EXPECT_TRUE(set.getActiveTone()->Nega());
    EXPECT_TRUE(set.Modified());
    auto* preview = dynamic_cast<TTonePreview*>(f->Preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Tone(), set.getActiveTone());
    TPresetPopupForm::DestroyTonePopup(f);
}

TEST_F(PresetPopupTest, SwatchPopupHandsTheSetBack)
{
    TSwatchMngr palette;
    for (int i = 0; i < 5; ++i) palette.InsertItem(i, uint32_t(0xFF000000u | uint32_t(i * 40)));
    {
        TSwatchListView opener;
        opener.Attach(&palette);
        ASSERT_TRUE(opener.CreatePopupForm());
        auto* f = dynamic_cast<TPresetPopupForm*>(opener.PopupForm());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ListView()->ItemCount(), 5);
        EXPECT_EQ(f->ListView()->ListType(), lvIconS);
        opener.DestroyPopupForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        opener.Detach();
    }
    // Neither list freed the palette.
    EXPECT_EQ(palette.ItemCount(), 5);
}

}  // namespace
