// The number fields and the keyboard focus of the option frames, as a person meets them through the
// window system: the free transform's fields are labels that a click turns into the number editor,
// which Return, Esc and Tab end as the other frames' fields end; a press on a frame's background or
// on a unit label takes the keyboard away from the frame's fields and boxes; and a transform typed
// into the frame records what the window shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <mutex>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "aids/ui/ruler_dialogs.h"
#include "controls/appearance.h"
#include "controls/ui/category_panel.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "document/paper.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_option_frames.h"
#include "palette/ui/transform_ruler_frames.h"
#include "shell/command_table.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

// A key pressed and let go in the window that has the keyboard.
void Key(int key, const QString& text = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, {}, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void Keys(const char* digits)
{
    for (const char* c = digits; *c; ++c) Key(Qt::Key_0 + (*c - '0'), QString(QChar(*c)));
}

// Gives the keyboard to the window of w and waits until the window system says so.
bool ActivateWindowOf(QWidget* w)
{
    QWidget* top = w->window();
    top->activateWindow();
    return QTest::qWaitFor([top] { return QGuiApplication::focusWindow() == top->windowHandle(); });
}

// A point of w where no child of it lies: its own background.
QPoint Background(QWidget* w)
{
    for (int y = w->height() - 3; y > 2; --y)
        for (int x = 3; x < w->width() - 3; ++x)
            if (w->childAt(x, y) == nullptr) return {x, y};
    ADD_FAILURE() << "no background on " << w->objectName().toStdString();
    return {-1, -1};
}

// The label of the text given among the children of w.
QLabel* LabelOf(QWidget* w, const char* text)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8(text) && l->isVisible()) return l;
    ADD_FAILURE() << "no label " << text;
    return nullptr;
}

float AngleOf(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->frameAngle() * 180.0f / float(M_PI);
}

float ScaleWOf(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->scaleW();
}

struct SFrameSession : SToolSession {
    TSystemMouse mouse;
    QWindow* top = s.form->windowHandle();

    SFrameSession() : SToolSession(240, 180) {}

    TFrameOptFreeTransform* frame() const { return p->OptionView()->toolOptions()->transformFrame(); }
    TTransformOptionValues& values() const { return p->OptionView()->toolOptions()->transformValues(); }

    // Two boxes on a layer of their own, which a turn or a flip moves.
    void draw()
    {
        ASSERT_TRUE(w->createLayer(LM_STD));
        p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 40, 30), V(w, 90, 150));
        mouse.drag(w, V(w, 150, 60), V(w, 200, 100));
        ASSERT_TRUE(GuiSession::settle(w));
    }
    void startTransform()
    {
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(w->isFreeTransform());
        ASSERT_TRUE(frame()->isVisible());
        ASSERT_TRUE(GuiSession::settle(w));
    }
    // A click on the label, the editor that opens over it filled with digits.
    void type(TNumLabelEdit* e, const char* digits)
    {
        ASSERT_TRUE(ActivateWindowOf(e));
        mouse.click(e, e->rect().center());
        ASSERT_TRUE(e->IsEditing()) << e->objectName().toStdString();
        CaptureNumEdit().selectAll();
        Keys(digits);
    }
};

// The transform's five fields are labels, white in a grey frame, until a click opens the editor
// over one; Return takes the text and the label shows the number taken in the field's pattern,
// held to the range; Esc puts back the value the field had when the edit began, and the frame with
// it, though each digit typed turned the frame meanwhile; Tab takes the text and, with no field to
// go on to, leaves the keyboard with the frame, so that Space then presses no button. The transform
// applied records the picture the window shows.
TEST(OptionFrameFields, TheTransformFieldsAreLabelsEditedInPlace)
{
    SFrameSession t;
    t.draw();
    t.startTransform();
    TFrameOptFreeTransform* f = t.frame();
    TDrawWindow* w = t.w;

    for (TNumLabelEdit* e : {f->edtX, f->edtY, f->edtWidth, f->edtHeight, f->edtRot}) {
        const QImage look = e->grab().toImage();
        EXPECT_EQ(QColor(look.pixel(0, e->height() / 2)), ToQColor(SysColor32GrayText)) << e->objectName().toStdString();
        EXPECT_EQ(QColor(look.pixel(1, 1)), QColor(Qt::white)) << e->objectName().toStdString();
    }

    struct SCase {
        const char* name;
        TNumLabelEdit* field;
        const char* typed;
        int end;
        const char* shown;
        float value;
    };
    TTransformOptionValues& v = t.values();
    const SCase cases[] = {
        {"rotation past its end", f->edtRot, "400", Qt::Key_Return, "180.0", 180.0f},
        {"width past its end", f->edtWidth, "5000", Qt::Key_Return, "1600.0", 1600.0f},
        {"width", f->edtWidth, "70", Qt::Key_Return, "70.0", 70.0f},
        {"height, whole", f->edtHeight, "40", Qt::Key_Return, "40", 40.0f},
        {"rotation by Tab", f->edtRot, "30", Qt::Key_Tab, "30.0", 30.0f},
        {"pivot by Tab", f->edtX, "100", Qt::Key_Tab, "100.0", 100.0f},
        {"rotation cancelled", f->edtRot, "400", Qt::Key_Escape, "30.0", 30.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = c.field->Associate()->Value();
        t.type(c.field, c.typed);
        if (c.field == f->edtRot) {
            EXPECT_NEAR(AngleOf(w), std::min(std::stof(c.typed), 180.0f), 1e-3f) << "as typed";
        }
        Key(c.end, c.end == Qt::Key_Return ? QStringLiteral("\r") : c.end == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        EXPECT_FALSE(CaptureNumEdit().isVisible());
        if (c.end == Qt::Key_Escape) {
            EXPECT_EQ(c.field->Associate()->Value(), before);
            EXPECT_EQ(c.field->Caption(), QString::fromStdString(FormatNumber(c.field->FormatString(), before)));
            if (c.field == f->edtRot) {
                EXPECT_NEAR(AngleOf(w), before, 1e-3f) << "the frame turned back";
            }
        } else {
            EXPECT_EQ(c.field->Associate()->Value(), c.value);
            EXPECT_EQ(c.field->Caption(), QString::fromUtf8(c.shown));
        }
        if (c.field == f->edtWidth) {
            EXPECT_NEAR(ScaleWOf(w), v.NumMngrWidth.Value(), 1e-3f);
        }
        // Nothing of the frame that a key would press or toggle has the keyboard.
        EXPECT_EQ(QApplication::focusWidget(), f);
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> shown = MergedRGB(w);
        Key(Qt::Key_Space, QStringLiteral(" "));
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), shown) << "Space flipped the picture";
    }
    EXPECT_NEAR(AngleOf(w), 30.0f, 1e-3f);
    t.mouse.click(f->btnOk, f->btnOk->rect().center());
    ASSERT_FALSE(w->isFreeTransform());
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "typed_transform"));
}

// The pivot's fields grow with the paper a transform runs on: each shows the widest pivot of its
// range whole.
TEST(OptionFrameFields, ThePivotFieldsShowTheWidestPivotOfTheirPaper)
{
    TestApp();
    TToolOptionForm o(nullptr);
    o.showTransform(30000, 20000, 15000.0f, 10000.0f);
    for (TNumLabelEdit* e : {o.transformFrame()->edtX, o.transformFrame()->edtY}) {
        const TNumMngr& m = *e->Associate();
        const QString widest = WidestNumberText(e->fontMetrics(), e->FormatString(), m.ValueMin(), m.ValueMax());
        EXPECT_LE(e->fontMetrics().horizontalAdvance(widest), e->TextRoom()) << e->objectName().toStdString();
    }
}

// A press on a frame's background or on a unit label, while a field is edited or a box or button
// has the keyboard: the field takes what was typed and the keyboard leaves the fields, boxes and
// buttons, for the pane holding the fill, seed, select and grabber frames, and for the transform
// and gradient frames themselves.
TEST(OptionFrameFields, APressOnTheBackgroundTakesTheKeyboardFromTheFields)
{
    SFrameSession t;
    t.draw();
    TOptionView* view = t.p->OptionView();

    // The transform's pivot, ended by a press on the frame, on a group's background and on "px".
    t.startTransform();
    TFrameOptFreeTransform* f = t.frame();
    auto* datum = qobject_cast<QGroupBox*>(f->edtX->parentWidget());
    ASSERT_NE(datum, nullptr);
    const struct {
        QWidget* on;
        const char* typed;
    } transformPresses[] = {{f, "123"}, {datum, "124"}, {LabelOf(datum, "px"), "125"}};
    for (const auto& c : transformPresses) {
        SCOPED_TRACE(c.typed);
        const QPoint at = c.on == f || c.on == datum ? Background(c.on) : c.on->rect().center();
        t.type(f->edtX, c.typed);
        t.mouse.click(c.on, at);
        EXPECT_FALSE(CaptureNumEdit().isVisible());
        EXPECT_EQ(f->edtX->Caption(), QString::fromLatin1(c.typed) + QStringLiteral(".0"));
        EXPECT_EQ(t.values().NumMngrX.Value(), std::stof(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), f);
        // A button that took the keyboard by its click gives it up as well.
        t.mouse.click(f->ButtonFlipLR, f->ButtonFlipLR->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), f->ButtonFlipLR);
        t.mouse.click(c.on, at);
        EXPECT_EQ(QApplication::focusWidget(), f);
    }
    // The check box gives the keyboard to the frame as it toggles.
    t.mouse.click(f->chkFix, QPoint(6, f->chkFix->height() / 2));
    EXPECT_TRUE(f->chkFix->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), f);
    t.mouse.click(f->chkFix, QPoint(6, f->chkFix->height() / 2));
    t.mouse.click(f->btnCancel, f->btnCancel->rect().center());
    ASSERT_FALSE(t.w->isFreeTransform());

    // A field of the other frames, typed into and ended by a press on the frame or a unit label.
    struct SFieldCase {
        const char* name;
        TToolDetail tool;
        TOptValueRow* row;
        QWidget* frame;
        QWidget* pressOn;
        QWidget* keyboardTo;
    };
    TFrameOptFillFigure* fill = view->fillFigureFrame();
    TFrameOptSeedFill* seed = view->seedFillFrame();
    TFrameOptGradation* grad = view->gradationFrame();
    QWidget* gradBody = grad->ScrollBox1->widget();
    const SFieldCase fields[] = {
        {"fill, on %", tdFillRectangle, fill->FDens.get(), fill, fill->FDens->unit, view},
        {"fill, on the background", tdFillRectangle, fill->FDens.get(), fill, fill, view},
        {"seed, on the background", tdSeedFill, seed->FColorDiff.get(), seed, seed, view},
        {"gradient, on %", tdGradient, grad->FDens.get(), grad, grad->FDens->unit, grad},
        {"gradient, under the list", tdGradient, grad->FRepeat.get(), grad, gradBody, grad},
    };
    int typed = 40;
    for (const SFieldCase& c : fields) {
        SCOPED_TRACE(c.name);
        t.p->SetToolMode(c.tool);
        ASSERT_TRUE(c.frame->isVisible());
        const std::string digits = std::to_string(++typed);
        t.type(c.row->edit, digits.c_str());
        t.mouse.click(c.pressOn, c.pressOn == c.row->unit ? c.pressOn->rect().center() : Background(c.pressOn));
        EXPECT_FALSE(CaptureNumEdit().isVisible());
        EXPECT_EQ(c.row->num.Value(), float(typed));
        EXPECT_EQ(QApplication::focusWidget(), c.keyboardTo);
    }

    // A box that took the keyboard by a click gives it up to a press on the frame's background.
    t.p->SetToolMode(tdSelectRectangle);
    TFrameOptSelect* select = view->selectFrame();
    const bool aspect = select->chkFixRaito->isChecked();
    ASSERT_TRUE(ActivateWindowOf(select));
    t.mouse.click(select->chkFixRaito, QPoint(6, select->chkFixRaito->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), select->chkFixRaito);
    t.mouse.click(select, Background(select));
    EXPECT_EQ(QApplication::focusWidget(), view);
    t.mouse.click(select->chkFixRaito, QPoint(6, select->chkFixRaito->height() / 2));
    EXPECT_EQ(select->chkFixRaito->isChecked(), aspect);

    t.p->SetToolMode(tdGrabberPosition);
    TFrameOptGrabber* grabber = view->grabberFrame();
    const int size = grabber->cmbSize->currentIndex();
    t.mouse.click(grabber->cmbSize, grabber->cmbSize->rect().center());
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grabber->cmbSize; }));
    t.mouse.click(grabber, Background(grabber));
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(grabber->cmbSize->currentIndex(), size);
}

// The ruler frame's "高さを固定" toggles by the mouse only: Space on the box leaves it as it is, and a
// press on the frame's background or on one of its labels takes the keyboard to the frame, where
// Space leaves the box alone too.
TEST(OptionFrameFields, TheRulerLockBoxTakesNoSpace)
{
    SFrameSession t;
    t.s.form->execute(FindAction("actRlrOnePointPers")->id);
    t.p->SetToolMode(tdRuler);
    TFrameOptRuler* rf = t.p->OptionView()->toolOptions()->rulerFrame();
    QCheckBox* lock = rf->chkLockHeight;
    ASSERT_TRUE(lock->isVisible());
    ASSERT_TRUE(ActivateWindowOf(rf));
    const struct {
        const char* what;
        QWidget* on;
    } presses[] = {{"the background", rf}, {"角度", LabelOf(rf, "角度")}, {"°", LabelOf(rf, "°")},
                   {"the value", rf->lblOpacityValue}};
    for (const auto& c : presses) {
        SCOPED_TRACE(c.what);
        t.mouse.click(lock, QPoint(6, lock->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), lock);
        const bool was = lock->isChecked();
        Key(Qt::Key_Space, QStringLiteral(" "));
        EXPECT_EQ(lock->isChecked(), was);
        t.mouse.click(c.on, c.on == rf ? Background(rf) : c.on->rect().center());
        EXPECT_EQ(QApplication::focusWidget(), rf);
        Key(Qt::Key_Space, QStringLiteral(" "));
        EXPECT_EQ(lock->isChecked(), was);
    }
}

// Enter in a number field of the ruler properties ends the typing and takes the keyboard to the
// frame's group box; the dialog stays open, and OK then keeps what was typed. A click on a label of
// the frame or on its background takes the keyboard to the frame.
TEST(OptionFrameFields, EnterInARulerPropertyFieldKeepsTheDialogOpen)
{
    SFrameSession t;
    TParallelData parallel(false);
    parallel.setDens(77);
    TPerspectiveData pers(false);
    pers.initTwoPointParam({0, 0, 400, 300});
    const struct {
        const char* field;
        TRulerData* ruler;
        const char* label;  // pressed afterwards
        std::function<bool()> kept;
    } rows[] = {
        {"edtOpacity", &parallel, "不透明度 ：", [&] { return parallel.tmpDens() == 153; }},
        {"edtSpace", &parallel, "間隔 ：", [&] { return parallel.tmpRulerData().space == 60; }},
        {"edtWall2Opacity", &pers, "壁2 ：", [&] { return (pers.FTmpGridPoint.wall2Color >> 24) == 153; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.field);
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            auto* edit = d->findChild<TNumEdit*>(QString::fromLatin1(r.field));
            ASSERT_NE(edit, nullptr);
            QWidget* frame = edit->parentWidget();
            ASSERT_TRUE(ActivateWindowOf(edit));
            t.mouse.click(edit, edit->rect().center());
            ASSERT_EQ(QApplication::focusWidget(), edit);
            edit->selectAll();
            Keys("60");
            Key(Qt::Key_Return, QStringLiteral("\r"));
            stayed = d->isVisible();
            ASSERT_TRUE(stayed);
            EXPECT_EQ(QApplication::focusWidget(), frame->parentWidget());
            EXPECT_EQ(edit->text(), QStringLiteral("60"));
            t.mouse.click(edit, edit->rect().center());
            t.mouse.click(LabelOf(frame, r.label), LabelOf(frame, r.label)->rect().center());
            EXPECT_EQ(QApplication::focusWidget(), frame);
            t.mouse.click(edit, edit->rect().center());
            t.mouse.click(frame, Background(frame));
            EXPECT_EQ(QApplication::focusWidget(), frame);
            auto* ok = d->findChild<QPushButton*>(QStringLiteral("btnOK"));
            t.mouse.click(ok, ok->rect().center());
        });
        std::string title;
        bool modify = false;
        ASSERT_TRUE(ShowRulerOptionDialog(*r.ruler, title, modify, nullptr, nullptr));
        EXPECT_TRUE(r.kept());
    }
}

// The brush frame's fields end the same way: a press on the gap between a slider and its field or
// on a unit label takes what was typed, and the keyboard goes to the brush values' own frame, or to
// the panel holding the stroke settings. The wheel over the panels scrolls them a header's height a
// notch.
TEST(OptionFrameFields, APressInTheBrushFrameTakesTheKeyboardFromItsFields)
{
    SFrameSession t;
    t.p->SetToolMode(tdPencil5);
    TFrameOptBrushUtil* f = t.p->OptionView()->brushFrame();
    ASSERT_TRUE(f->isVisible());
    QWidget* values = f->panel(0)->Content();
    struct SCase {
        const char* name;
        eBrushControl control;
        bool onUnit;
        const char* typed;
        QWidget* keyboardTo;
    };
    const SCase cases[] = {
        {"density, on %", eBrushControl::density, true, "41", values},
        {"density, beside the field", eBrushControl::density, false, "42", values},
        {"spacing, on %", eBrushControl::spacing, true, "43", values},
        {"smoothing, beside the field", eBrushControl::smoothLevel, false, "7", f->panel(2)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TOptValueRow& r = f->row(c.control);
        f->group()->ensureWidgetVisible(r.edit, 0, 8);
        QApplication::processEvents();
        t.type(r.edit, c.typed);
        QWidget* on = c.onUnit ? static_cast<QWidget*>(r.unit) : r.edit->parentWidget();
        const QPoint at = c.onUnit ? r.unit->rect().center() : QPoint(r.edit->x() - 1, r.edit->y() + 8);
        ASSERT_TRUE(c.onUnit || on->childAt(at) == nullptr);
        t.mouse.click(on, at);
        EXPECT_FALSE(CaptureNumEdit().isVisible());
        EXPECT_EQ(r.num.Value(), std::stof(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), c.keyboardTo);
    }

    QScrollBar* bar = f->group()->verticalScrollBar();
    ASSERT_GE(bar->maximum(), 2 * TCategoryPanel::kHeaderHeight);
    bar->setValue(0);
    // A notch down, half a notch twice from a fine wheel, then back up past the top.
    const struct {
        int delta, value;
    } turns[] = {{-120, 18}, {-60, 18}, {-60, 36}, {120, 18}, {240, 0}};
    for (const auto& turn : turns) {
        SystemWheel(f->group(), turn.delta);
        EXPECT_EQ(bar->value(), turn.value) << turn.delta;
    }
}

}  // namespace
