// The rulers and the free transform in a document window, driven as a user drives them: the
// menus, the ruler tool on the canvas with the modifier keys, a stroke held on a vanishing line,
// a transform dragged by its handles and ended by the keys; each session's recording renders to
// the live picture and rebuilds the live rulers.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <thread>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "image/block_vmtc.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "controls/ui/num_edits.h"
#include <QCheckBox>
#include <QLabel>
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "palette/ui/ruler_pane.h"
#include "tests/shell/pane_points.h"
#include "tests/shell/replay_check.h"

namespace {

int32_t Id(const char* name) { return FindAction(name)->id; }

bool Enabled(GuiSession& s, const char* name)
{
    s.form->updateActions();
    return s.form->actionByName(name)->isEnabled();
}

QPoint ViewOf(TDrawWindow* w, sFPos p)
{
    const sFPos v = w->view().PaperPos2ViewPos(p, 0);
    return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
}

void Drag(TDrawWindow* w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
{
    QWidget* c = w->canvas();
    QTest::mouseMove(c, from);
    QTest::mousePress(c, Qt::LeftButton, mods, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint p = from + (to - from) * i / 4;
        QMouseEvent e(QEvent::MouseMove, p, c->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(c, &e);
    }
    QTest::mouseRelease(c, Qt::LeftButton, mods, to);
}

std::vector<uint8_t> RulerBody(const TRulerData& r)
{
    uint8_t body[kPersBodySize] = {};
    size_t n = kPersBodySize;
    if (r.rulerType() == typeRulerParallel) {
        WriteParallelRecord(static_cast<const TParallelData&>(r).rulerData(), body);
        n = kParallelRecordSize;
    } else if (r.rulerType() == typeRulerRadiation) {
        WriteRadiantRecord(static_cast<const TRadiantData&>(r).rulerData(), body);
        n = kRadiantRecordSize;
    } else {
        static_cast<const TPerspectiveData&>(r).writeBody(body);
    }
    std::vector<uint8_t> v(body, body + n);
    v.push_back(r.rulerType());
    v.push_back(r.dens());
    v.push_back(r.visible());
    v.insert(v.end(), r.title().begin(), r.title().end());
    return v;
}

std::vector<std::vector<uint8_t>> Rulers(const TPaper& p)
{
    std::vector<std::vector<uint8_t>> out;
    const TRulerMngr& m = *p.__getRulerMngr();
    for (int32_t i = 0; i < m.count(); ++i) out.push_back(RulerBody(*m.getRulerData(i)));
    return out;
}

// The window's recording rendered unattended; the played document's rulers.
std::vector<std::vector<uint8_t>> PlayedRulers(GuiSession& s, TDrawWindow* w, const std::string& name)
{
    const std::string ke5 = s.dir + "/" + name + "_rulers.ke5";
    EXPECT_TRUE(w->exportEventFile(ke5, false));
    SRenderOptions o;
    o.render = true;
    o.outDir = s.dir + "/rulers_" + name;
    std::filesystem::create_directories(o.outDir);
    TPaper* played = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&played);
    EXPECT_EQ(RunRenderMode(*doc, o, ke5).code, kRenderDone);
    return Rulers(*played);
}

TEST(CanvasRulersGui, EachRulerFromTheMenuAndItsListCommands)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 240);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    const int32_t before = p.__getRulerMngr()->count();
    struct Kind {
        const char* action;
        TRulerType type;
    };
    for (const Kind k : {Kind{"actRlrParallel", typeRulerParallel}, Kind{"actRlrRadiant", typeRulerRadiation},
                         Kind{"actRlrOnePointPers", typeRulerPersOne}, Kind{"actRlrTwoPointPers", typeRulerPersTwo},
                         Kind{"actRlrThreePointPers", typeRulerPersThree}}) {
        w->setModified(false);
        ASSERT_TRUE(Enabled(s, k.action)) << k.action;
        s.form->execute(Id(k.action));
        EXPECT_EQ(p.getActiveRulerData()->rulerType(), k.type) << k.action;
        EXPECT_TRUE(w->isModified());
        EXPECT_TRUE(w->rulers().isSnapRuler());
    }
    EXPECT_EQ(p.__getRulerMngr()->count(), before + 5);
    s.form->execute(Id("actRlrDup"));
    EXPECT_EQ(p.__getRulerMngr()->count(), before + 6);
    EXPECT_EQ(p.getActiveRulerData()->rulerType(), typeRulerPersThree);
    // Renamed through the dialog, answered as a user answers it.
    WhenModalShows([](QWidget* d) {
        d->findChild<QLineEdit*>(QStringLiteral("EditRulerName"))->setText(QString::fromUtf8("街角"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(w->doRulerNameWin());
    EXPECT_EQ(p.getActiveRulerData()->title(), "街角");
    s.form->execute(Id("actRlrDel"));
    EXPECT_EQ(p.__getRulerMngr()->count(), before + 5);
    // A hidden active ruler takes duplicate and delete away; creation stays.
    p.getActiveRulerData()->setVisible(false);
    EXPECT_FALSE(Enabled(s, "actRlrDup"));
    EXPECT_FALSE(Enabled(s, "actRlrDel"));
    EXPECT_TRUE(Enabled(s, "actRlrParallel"));
    p.getActiveRulerData()->setVisible(true);
    // Undo takes the deletion back.
    s.form->execute(cmdEditUndo);
    EXPECT_EQ(p.__getRulerMngr()->count(), before + 6);
    EXPECT_EQ(PlayedRulers(s, w, "menu"), Rulers(p));
    // No ruler entries while a transform holds the document.
    s.form->execute(Id("ActLyrTrans"));
    EXPECT_FALSE(Enabled(s, "actRlrParallel"));
    QTest::keyClick(w->canvas(), Qt::Key_Escape);
    EXPECT_TRUE(Enabled(s, "actRlrParallel"));
}

// Every ruler shown and deleted in the ruler pane, then new ones from the ruler menu: the list
// takes them, and a duplicate takes no number from the next new ruler's title. The recording
// rebuilds the same rulers, titles and all.
TEST(CanvasRulersGui, RulersAreMadeAfterEveryOneWasDeletedAndADuplicateTakesNoNumber)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(160, 120);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    ShowPaneAt(*panes, pidRuler, {320, 40});
    TRulerPane* pane = panes->rulerPane();
    TRulerListView* list = pane->List();
    TPaper& p = *w->document();
    const TRulerMngr& m = *p.__getRulerMngr();
    while (m.count() > 0) {
        QTest::mouseClick(list, Qt::LeftButton, {}, RowPoint(list, m.activeIndex()));
        ASSERT_TRUE(p.getActiveRulerData()->visible());
        const int32_t n = m.count();
        s.answers.push_back(mrYes);
        QTest::mouseClick(pane->DeleteButton(), Qt::LeftButton);
        ASSERT_EQ(m.count(), n - 1);
    }
    EXPECT_EQ(list->ItemCount(), 0);
    for (const char* action : {"actRlrParallel", "actRlrDup", "actRlrParallel"}) {
        ASSERT_TRUE(Enabled(s, action)) << action;
        s.form->execute(Id(action));
    }
    ASSERT_EQ(m.count(), 3);
    const std::string first = m.getRulerData(0)->title();
    ASSERT_EQ(first.rfind("定規", 0), 0u);
    const int number = std::stoi(first.substr(std::string("定規").size()));
    EXPECT_EQ(m.getRulerData(1)->title(), first);
    EXPECT_EQ(m.getRulerData(2)->title(), "定規" + std::to_string(number + 1));
    EXPECT_EQ(m.activeIndex(), 2);
    EXPECT_EQ(list->ItemCount(), 3);
    EXPECT_EQ(PlayedRulers(s, w, "emptied"), Rulers(p));
}

// The properties dialog answered as a user answers it: text typed into a field, then a button.
void AnswerRulerOptions(const char* field, const char* text, const char* button)
{
    WhenModalShows([=](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        const QString t = QString::fromUtf8(text);
        bool ascii = true;
        for (QChar c : t) ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, t);
        else
            edit->setText(t);
        QTest::keyClick(edit, Qt::Key_Tab);
        QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
}

TEST(CanvasRulersGui, PropertiesDialogCommitsOnlyWhatChanged)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 240);
    ASSERT_NE(w, nullptr);
    s.form->execute(Id("actRlrParallel"));
    TPaper& p = *w->document();
    auto* r = static_cast<TParallelData*>(p.getActiveRulerData());
    ASSERT_TRUE(Enabled(s, "actRlrProperty"));
    const uint32_t before = p.__getEventMngr()->getCurLength();
    // Cancelled after a change: nothing recorded, nothing left in the working record.
    AnswerRulerOptions("edtSpace", "120", "btnCancel");
    EXPECT_FALSE(w->doRulerOptionWin());
    EXPECT_EQ(r->rulerData().space, 50);
    EXPECT_EQ(r->tmpRulerData(), r->rulerData());
    EXPECT_EQ(p.__getEventMngr()->getCurLength(), before);
    // OK without a change records nothing either, whatever the opacity.
    p.Rulers().eventRulerChangeDens(p.__getRulerMngr()->activeIndex(), 15, false);
    AnswerRulerOptions("edtName", r->title().c_str(), "btnOK");
    EXPECT_FALSE(w->doRulerOptionWin());
    EXPECT_EQ(r->dens(), 15);
    EXPECT_EQ(p.__getEventMngr()->getCurLength(), before);
    // A new opacity is one recorded option change.
    AnswerRulerOptions("edtOpacity", "80", "btnOK");
    EXPECT_TRUE(w->doRulerOptionWin());
    EXPECT_EQ(r->dens(), 204);
    EXPECT_EQ(r->tmpDens(), 204);
    EXPECT_GT(p.__getEventMngr()->getCurLength(), before);
    EXPECT_EQ(PlayedRulers(s, w, "options"), Rulers(p));
    // A perspective ruler's dialog opens on its own frame and its name is recorded.
    s.form->execute(Id("actRlrOnePointPers"));
    AnswerRulerOptions("edtName", "地平", "btnOK");
    EXPECT_TRUE(w->doRulerOptionWin());
    EXPECT_EQ(p.getActiveRulerData()->title(), "地平");
}

// A document of 400 x 300 with a two-point perspective ruler and the ruler tool taken up.
TDrawWindow* TwoPointRulerDocument(GuiSession& s)
{
    TDrawWindow* w = s.newDocument(400, 300);
    if (!w || !GuiSession::settle(w)) return nullptr;
    s.form->execute(Id("actRlrTwoPointPers"));
    s.form->toolSelection().setToolMode(tdRuler);
    if (s.form->tool().FToolSubMode != tskRuler || !GuiSession::settle(w)) return nullptr;
    return w;
}

TEST(CanvasRulersGui, PerspectiveHandlesDraggedWithShiftCtrlAndAlt)
{
    GuiSession s;
    TDrawWindow* w = TwoPointRulerDocument(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    auto* r = static_cast<TPerspectiveData*>(p.getActiveRulerData());

    // The eye point with Shift keeps to an axis.
    const sFPos e0 = r->FEyeLevel.movePoint.pos;
    const QPoint ev = ViewOf(w, e0);
    Drag(w, ev, ev + QPoint(30, 7), Qt::ShiftModifier);
    const sFPos e1 = r->FEyeLevel.movePoint.pos;
    EXPECT_NE(e1.x, e0.x);
    EXPECT_EQ(e1.y, e0.y);
    // A vanishing point stays on the horizon.
    const sFPos v0 = r->FVanishingPoints[1].vanishingPoint.pos;
    Drag(w, ViewOf(w, v0), ViewOf(w, v0) + QPoint(-25, 40));
    EXPECT_NE(r->FVanishingPoints[1].vanishingPoint.pos.x, v0.x);
    EXPECT_NEAR(r->FVanishingPoints[1].vanishingPoint.pos.y, v0.y, 0.01);
    // A floor corner with Ctrl, a height point with Alt.
    const std::vector<std::vector<uint8_t>> before = Rulers(p);
    Drag(w, ViewOf(w, r->FGridPoint.floorPoint3.pos), ViewOf(w, r->FGridPoint.floorPoint3.pos) + QPoint(14, 9),
         Qt::ControlModifier);
    EXPECT_NE(Rulers(p), before);
    Drag(w, ViewOf(w, r->FGridPoint.heightPoint1.pos), ViewOf(w, r->FGridPoint.heightPoint1.pos) + QPoint(2, -16),
         Qt::AltModifier);
    EXPECT_TRUE(w->isModified());
    EXPECT_EQ(PlayedRulers(s, w, "pers"), Rulers(p));
    EXPECT_TRUE(ReplaysAsLive(s, w, "pers"));
}

// Undo and redo of a perspective ruler's edit show the ruler they leave at once: the overlay is
// the one a view rebuilt afresh shows, a press finds the eye point where it is now, and the ruler
// pane reads the angle the step left.
TEST(CanvasRulersGui, UndoAndRedoOfAPerspectiveEditShowTheRulerTheyLeave)
{
    GuiSession s;
    TDrawWindow* w = TwoPointRulerDocument(s);
    ASSERT_NE(w, nullptr);
    auto* r = static_cast<TPerspectiveData*>(w->document()->getActiveRulerData());
    QWidget* c = w->canvas();
    // What the canvas shows, and whether a view rebuilt afresh shows the same.
    auto showsAsRebuilt = [&] {
        EXPECT_TRUE(GuiSession::settle(w));
        const QImage shown = c->grab().toImage();
        w->rulers().viewChanged();
        c->update();
        EXPECT_TRUE(GuiSession::settle(w));
        return shown == c->grab().toImage();
    };

    const sFPos e0 = r->FEyeLevel.movePoint.pos;
    const QPoint ev = ViewOf(w, e0);
    Drag(w, ev, ev + QPoint(0, 40));
    const sFPos e1 = r->FEyeLevel.movePoint.pos;
    ASSERT_GT(e1.y, e0.y + 30.0f);
    for (const int cmd : {cmdEditUndo, cmdEditRedo, cmdEditUndo}) {
        s.form->execute(cmd);
        EXPECT_EQ(r->FEyeLevel.movePoint.pos.y, cmd == cmdEditUndo ? e0.y : e1.y);
        EXPECT_TRUE(showsAsRebuilt()) << cmd;
    }
    // The eye point, approached and pressed where the undo put it back, is taken.
    QTest::mouseMove(c, ev + QPoint(3, 3));
    Drag(w, ev, ev + QPoint(0, 40));
    EXPECT_EQ(r->FEyeLevel.movePoint.pos.y, e1.y);
    s.form->execute(cmdEditUndo);

    // The angle turned in the pane, undone and redone: the pane follows.
    TToolOptionForm* o = s.form->toolOptions();
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->shown(), TToolOptionForm::eShown::ruler);
    TRulerOptionValues& rv = o->rulerValues();
    const double a0 = rv.numRot.Value();
    rv.RulerTrackBarMouseDown(TRulerOptionValues::sndRotBar);
    rv.numRot.setValue(61.7);
    rv.RulerTrackBarMouseUp(TRulerOptionValues::sndRotBar);
    ASSERT_NEAR(rv.numRot.Value(), 61.7, 1e-3);
    s.form->execute(cmdEditUndo);
    EXPECT_NEAR(rv.numRot.Value(), a0, 1e-3);
    EXPECT_TRUE(showsAsRebuilt());
    s.form->execute(cmdEditRedo);
    EXPECT_NEAR(rv.numRot.Value(), 61.7, 1e-3);
    EXPECT_TRUE(showsAsRebuilt());
}

TEST(CanvasRulersGui, AStrokeSnapsToAVanishingLine)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(Id("actRlrTwoPointPers"));
    TPaper& p = *w->document();
    auto* r = static_cast<TPerspectiveData*>(p.getActiveRulerData());
    const sFPos vp = r->FVanishingPoints[0].vanishingPoint.pos;
    s.form->tool().SetForegroundColor(0x00000000);
    s.form->tool().SetPenRadius(1.0f);
    // A wobbly stroke heading for the first vanishing point from (200, 220).
    const sFPos start{200.0f, 220.0f};
    const double len = std::hypot(vp.x - start.x, vp.y - start.y);
    const double ux = (vp.x - start.x) / len, uy = (vp.y - start.y) / len;
    std::vector<QPoint> path;
    for (int i = 0; i <= 12; ++i) {
        // Straight at first, so that the first move picks the guide; then wobbling.
        const double t = 8.0 * i, wob = i < 3 ? 0.0 : (i % 2 ? 4.0 : -4.0);
        path.push_back(ViewOf(w, {float(start.x + ux * t - uy * wob), float(start.y + uy * t + ux * wob)}));
    }
    GuiSession::drag(w, path);
    ASSERT_TRUE(GuiSession::settle(w));
    // Every painted pixel lies on the guide from the start to the vanishing point.
    std::lock_guard lk(w->documentLock());
    const CBlockVMTC& img = *p.getLayerData(0)->Image();
    int32_t painted = 0;
    double worst = 0;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            if ((img.getColor(x, y) & 0xFFFFFF) == 0xFFFFFF || (img.getColor(x, y) >> 24) == 0) continue;
            ++painted;
            const double dx = x + 0.5 - start.x, dy = y + 0.5 - start.y;
            worst = std::max(worst, std::fabs(dx * uy - dy * ux));
        }
    EXPECT_GT(painted, 40);
    EXPECT_LT(worst, 3.0);
}

TEST(CanvasTransformGui, ScaledRotatedAndDistortedByHandlesAppliedAndCancelled)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 240);
    ASSERT_NE(w, nullptr);
    s.form->tool().SetForegroundColor(0x002080C0);
    s.form->tool().SetPenRadius(8.0f);
    GuiSession::drag(w, {ViewOf(w, {80, 80}), ViewOf(w, {150, 120}), ViewOf(w, {200, 90})});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> painted = MergedRGB(w);
    TPaper& p = *w->document();

    // Cancelled: Esc leaves the picture.
    ASSERT_TRUE(Enabled(s, "ActLyrTrans"));
    s.form->execute(Id("ActLyrTrans"));
    ASSERT_TRUE(w->isFreeTransform());
    EXPECT_EQ(s.form->tool().FToolSubMode, tskTransformSelectionWithLayer);
    TSelectTransform* t = p.getSelectTransform();
    Drag(w, ViewOf(w, t->getViewMarkerPoint(kMarkerBottomRight)),
         ViewOf(w, t->getViewMarkerPoint(kMarkerBottomRight)) + QPoint(30, 20));
    EXPECT_GT(t->scaleW(), 100.0f);
    QTest::keyClick(w->canvas(), Qt::Key_Escape);
    EXPECT_FALSE(w->isFreeTransform());
    EXPECT_EQ(s.form->tool().FToolSubMode, tskDrawLocus);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), painted);

    // Applied: scaled by a corner, turned from outside the frame, distorted with Ctrl, then the
    // option frame's numbers, and Enter.
    s.form->execute(Id("ActLyrTrans"));
    t = p.getSelectTransform();
    ASSERT_NE(t, nullptr);
    Drag(w, ViewOf(w, t->getViewMarkerPoint(kMarkerTopLeft)),
         ViewOf(w, t->getViewMarkerPoint(kMarkerTopLeft)) + QPoint(-20, -10));
    const sFPos tr = t->getViewMarkerPoint(kMarkerTopRight);
    Drag(w, ViewOf(w, {tr.x + 20, tr.y - 20}), ViewOf(w, {tr.x + 35, tr.y}));
    EXPECT_NE(t->frameAngle(), 0.0f);
    // The view shows the turned layer while the transform waits for its end.
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), painted);
    Drag(w, ViewOf(w, t->getViewMarkerPoint(kMarkerBottomLeft)),
         ViewOf(w, t->getViewMarkerPoint(kMarkerBottomLeft)) + QPoint(-12, 6), Qt::ControlModifier);
    EXPECT_TRUE(w->transformParam(TRANSFORM_SCALE, 120.0f, 90.0f, t->lastOptAngle()));
    EXPECT_TRUE(w->TransformFlipLR());
    QTest::keyClick(w->canvas(), Qt::Key_Return);
    EXPECT_FALSE(w->isFreeTransform());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), painted);
    EXPECT_TRUE(w->isModified());
    EXPECT_TRUE(ReplaysAsLive(s, w, "transform"));
    s.form->execute(cmdEditUndo);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), painted);
}

// Typed into a numeric field of an option frame, opened by a click and ended by Tab as a user ends it.
void TypeInto(TNumLabelEdit* field, const char* text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    TCaptureNumEdit& ed = CaptureNumEdit();
    ASSERT_TRUE(ed.isVisible());
    ed.selectAll();
    QTest::keyClicks(&ed, QString::fromLatin1(text));
    QTest::keyClick(&ed, Qt::Key_Tab);
}

TEST(CanvasTransformGui, TransformedByTheOptionFrameAndTheRulerFrameFollowsTheTool)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 240);
    ASSERT_NE(w, nullptr);
    s.form->tool().SetPenRadius(8.0f);
    GuiSession::drag(w, {ViewOf(w, {60, 60}), ViewOf(w, {160, 120})});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> painted = MergedRGB(w);
    s.form->execute(Id("ActLyrTrans"));
    TToolOptionForm* o = s.form->toolOptions();
    ASSERT_NE(o, nullptr);
    // The frames are the palette's option pane's.
    ASSERT_NE(s.form->toolForm(), nullptr);
    EXPECT_EQ(o, s.form->toolForm()->OptionView()->toolOptions());
    EXPECT_EQ(o->shown(), TToolOptionForm::eShown::transform);
    TFrameOptFreeTransform* f = o->transformFrame();
    EXPECT_EQ(o->transformValues().NumMngrX.ValueMax(), 450);
    // A drag of a corner shows in the frame without coming back.
    TSelectTransform* t = w->document()->getSelectTransform();
    Drag(w, ViewOf(w, t->getViewMarkerPoint(kMarkerRight)), ViewOf(w, t->getViewMarkerPoint(kMarkerRight)) + QPoint(20, 0));
    EXPECT_NEAR(o->transformValues().NumMngrWidth.Value(), t->scaleW(), 1e-3);
    EXPECT_GT(t->scaleW(), 100.0f);
    // Typed: the aspect fixed, a width, then a rotation; applied by the frame's button.
    f->chkFix->setChecked(true);
    TypeInto(f->edtWidth, "150");
    EXPECT_NEAR(t->scaleW(), 150.0f, 1e-3);
    EXPECT_NEAR(t->scaleH(), 150.0f, 1e-3);
    TypeInto(f->edtRot, "30");
    EXPECT_NEAR(t->frameAngle(), 0.5235988f, 1e-4);
    QTest::mouseClick(f->btnOk, Qt::LeftButton);
    EXPECT_FALSE(w->isFreeTransform());
    EXPECT_EQ(o->shown(), TToolOptionForm::eShown::none);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), painted);
    EXPECT_TRUE(ReplaysAsLive(s, w, "frame"));
    // Cancelled by the frame: nothing changes.
    const std::vector<uint32_t> applied = MergedRGB(w);
    s.form->execute(Id("ActLyrTrans"));
    TypeInto(o->transformFrame()->edtHeight, "40");
    QTest::mouseClick(o->transformFrame()->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), applied);

    // The ruler tool shows the ruler frame; its opacity typed and ended is one recorded change.
    s.form->execute(Id("actRlrParallel"));
    s.form->toolSelection().setToolMode(tdRuler);
    EXPECT_EQ(o->shown(), TToolOptionForm::eShown::ruler);
    TFrameOptRuler* rf = o->rulerFrame();
    EXPECT_TRUE(rf->tbrRot->isVisibleTo(o));
    EXPECT_FALSE(rf->chkLockHeight->isVisibleTo(o));
    TRulerOptionValues& rv = o->rulerValues();
    rv.RulerTrackBarMouseDown(TRulerOptionValues::sndOpacityBar);
    rv.numOpacity.setValue(80);
    rv.RulerTrackBarMouseUp(TRulerOptionValues::sndOpacityBar);
    EXPECT_EQ(w->document()->getActiveRulerData()->dens(), 204);
    EXPECT_EQ(rf->lblOpacityValue->text(), QStringLiteral("80"));
    s.form->toolSelection().setToolMode(tdPencil5);
    EXPECT_EQ(o->shown(), TToolOptionForm::eShown::none);
}

TEST(CanvasTransformGui, ATransformEndsOnceWhileItWaitsForTheMergeThread)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 160);
    ASSERT_NE(w, nullptr);
    s.form->tool().SetPenRadius(6.0f);
    GuiSession::drag(w, {ViewOf(w, {40, 40}), ViewOf(w, {120, 90})});
    ASSERT_TRUE(GuiSession::settle(w));
    TPaper& p = *w->document();
    s.form->execute(Id("ActLyrTrans"));
    TSelectTransform* t = p.getSelectTransform();
    ASSERT_NE(t, nullptr);
    Drag(w, ViewOf(w, t->getViewMarkerPoint(kMarkerBottomRight)),
         ViewOf(w, t->getViewMarkerPoint(kMarkerBottomRight)) + QPoint(25, 15));
    ASSERT_TRUE(GuiSession::settle(w));
    const uint32_t events = p.__getEventMngr()->getCurLength();
    // A merge pass runs; meanwhile Enter, Esc and a close arrive.
    w->mergeThread().threadUpdateEvent().reset();
    QCoreApplication::postEvent(w->canvas(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(w->canvas(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    std::atomic<bool> released{false};
    std::thread pass([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        released = true;
        w->mergeThread().threadUpdateEvent().set();
    });
    EXPECT_TRUE(w->transformEnd(true));
    pass.join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(w->isFreeTransform());
    const uint32_t after = p.__getEventMngr()->getCurLength();
    EXPECT_GT(after, events);
    // The keys that waited find no transform: nothing more is recorded or ended.
    QApplication::processEvents();
    EXPECT_FALSE(w->transformEnd(false));
    EXPECT_EQ(p.__getEventMngr()->getCurLength(), after);
    EXPECT_TRUE(ReplaysAsLive(s, w, "ends_once"));
}

TEST(CanvasTransformGui, AutoScrollStepsOnlyOutsideTheInnerBorder)
{
    struct Case {
        sPos pos;
        bool scroll;
        sPos step;
    };
    const sSize vp{400, 300};
    for (const Case c : {Case{{-100, 150}, true, {64, 0}}, Case{{6, 150}, true, {40, 0}},
                         Case{{390, 150}, true, {-28, 0}}, Case{{200, 150}, false, {0, 0}},
                         Case{{200, 290}, true, {0, -28}}}) {
        bool scroll = false;
        const sPos step = TDrawWindow::CalcAutoScrollStep(c.pos, vp, scroll);
        EXPECT_EQ(scroll, c.scroll);
        EXPECT_EQ(step.x, c.step.x);
        EXPECT_EQ(step.y, c.step.y);
    }
}

// A perspective ruler's handles show as the ruler tool is taken up and go as another tool is:
// the eye point's ring 37 pixels out beside the eye point, the floor corner's blue mark, and with
// the pencil neither, the lines alone, as a view rebuilt afresh shows them.
TEST(CanvasRulersGui, APerspectiveRulersHandlesFollowTheRulerTool)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(Id("actRlrTwoPointPers"));
    ASSERT_TRUE(GuiSession::settle(w));
    const QImage lines = w->canvas()->grab().toImage();
    auto* r = static_cast<TPerspectiveData*>(w->document()->getActiveRulerData());
    const sFPos e = w->view().PaperPos2ViewPos(r->FEyeLevel.movePoint.pos, 0);
    const sFPos f = w->view().PaperPos2ViewPos(r->FGridPoint.floorPoint2.pos, 0);
    const QPoint ring(int(std::trunc(e.x)), int(std::trunc(e.y)) - 37);
    const QPoint corner(int(std::trunc(f.x)), int(std::trunc(f.y)));
    ASSERT_TRUE(QRect(QPoint(0, 0), lines.size()).contains(ring));
    ASSERT_TRUE(QRect(QPoint(0, 0), lines.size()).contains(corner));
    EXPECT_EQ(lines.pixel(ring) & 0xFFFFFFu, 0xFFFFFFu);

    s.form->toolSelection().setToolMode(tdRuler);
    ASSERT_TRUE(GuiSession::settle(w));
    const QImage marked = w->canvas()->grab().toImage();
    EXPECT_NE(marked.pixel(ring), lines.pixel(ring));
    EXPECT_NE(marked.pixel(corner), lines.pixel(corner));
    const QRgb blue = marked.pixel(corner);
    EXPECT_LT(qRed(blue), qBlue(blue));
    w->rulers().viewChanged();
    w->canvas()->update();
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(w->canvas()->grab().toImage(), marked);

    s.form->toolSelection().setToolMode(tdPencil5);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(w->canvas()->grab().toImage(), lines);
}

}  // namespace
