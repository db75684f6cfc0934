// The filter menu as a user works it: a dialog opened from the menu previews on the canvas after
// the input rests, Cancel puts the layer back exactly, OK leaves one undo step with the pixels a
// repeat of the same values gives, Ctrl+F repeats and Ctrl+Alt+F asks again; every entry of the
// menu runs, and the session renders unattended to the picture the window shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "aids/ui/color_range_dialog.h"
#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "controls/appearance.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/list_view.h"
#include "filters/core/filter_commands.h"
#include "filters/core/filter_records.h"
#include "filters/ui/filter_form.h"
#include "filters/ui/filter_widgets.h"
#include "filters/ui/preview_frame_model.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/file_dialog.h"
#include "tests/shell/document_menus_fixture.h"
#include "tests/shell/switch_clicks.h"
#include "window/ui/canvas_cursors.h"

namespace {

using namespace doc_menus;

constexpr int32_t kFilterFirst = 161, kFilterLast = 201, kFilterRepeat = 160;
constexpr int32_t kGaussian = 175, kLevels = 161;

std::vector<uint32_t> LayerPixels(TDrawWindow* w, int32_t layer)
{
    return State(w, false).layers[size_t(layer)].pixels;
}

// Answers the next filter dialog with fn once it is on the screen; counts the dialogs answered.
struct DialogScript {
    int answered = 0;
    void next(std::function<void(TFormFilter&)> fn)
    {
        QTimer::singleShot(0, [this, fn] {
            auto* f = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
            if (!f) {
                ADD_FAILURE() << "no filter dialog";
                return;
            }
            // The first preview runs once the dialog is shown.
            QTest::qWait(20);
            ++answered;
            fn(*f);
        });
    }
};

// A recorded document: two filled boxes on its layer and an ellipse selection over them, all
// through events, so that its recording renders without the test's help.
TDrawWindow* PaintedWindow(GuiSession& s, int32_t w = 96, int32_t h = 72)
{
    TDrawWindow* win = s.newDocument(w, h);
    if (!win) return nullptr;
    const auto select = [&](sFPos a, sFPos b, bool ellipse) {
        std::lock_guard lk(win->documentLock());
        TPaper& p = *win->document();
        return ellipse ? p.eventSelectEllipse(p.getActiveFlow(), p.ActiveLayer(), 0, a, b, matNew, true)
                       : p.eventSelectRect(p.getActiveFlow(), p.ActiveLayer(), a, b, matNew, true);
    };
    const float fw = float(w), fh = float(h);
    if (!select({fw * 0.1f, fh * 0.1f}, {fw * 0.6f, fh * 0.7f}, false)) return nullptr;
    s.form->tool().SetForegroundColor(0x00C04020u);
    s.form->execute(54);
    if (!select({fw * 0.4f, fh * 0.3f}, {fw * 0.9f, fh * 0.9f}, true)) return nullptr;
    s.form->tool().SetForegroundColor(0x002090E0u);
    s.form->execute(54);
    if (!select({fw * 0.2f, fh * 0.15f}, {fw * 0.8f, fh * 0.85f}, true)) return nullptr;
    GuiSession::settle(win);
    return win;
}

void ClickOk(TFormFilter& f) { QTest::mouseClick(f.ButtonOK(), Qt::LeftButton); }
void ClickCancel(TFormFilter& f) { QTest::mouseClick(f.ButtonCancel(), Qt::LeftButton); }

TEST(FilterMenuGui, GaussianBlurPreviewsAppliesUndoesAndRepeats)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    TDrawWindow* w = PaintedWindow(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    const int32_t layer = p.ActiveLayer();
    const std::vector<uint32_t> original = LayerPixels(w, layer);
    const int32_t steps = UndoSteps(p);
    s.form->updateActions();
    EXPECT_FALSE(s.form->action(kFilterRepeat)->isEnabled());
    EXPECT_EQ(s.form->action(kFilterRepeat)->text().toStdString(), "フィルタの再実行(&L)\tCtrl+F");

    DialogScript script;
    // Cancel after a preview: the layer is exactly what it was and nothing is recorded.
    script.next([&](TFormFilter& f) {
        EXPECT_TRUE(f.CheckBoxPreview()->isChecked());
        CFilterDialogModel& m = f.Model();
        m.SetValue(m.Find("EditA"), 3.5f);
        EXPECT_TRUE(f.TimerUpdate()->isActive());
        WaitUntil([&] { return LayerPixels(w, layer) != original; });
        EXPECT_NE(LayerPixels(w, layer), original) << "the canvas shows the preview";
        ClickCancel(f);
    });
    s.form->execute(kGaussian);
    EXPECT_EQ(script.answered, 1);
    EXPECT_EQ(LayerPixels(w, layer), original);
    EXPECT_EQ(UndoSteps(p), steps);

    // OK: one undo step.
    script.next([&](TFormFilter& f) {
        CFilterDialogModel& m = f.Model();
        m.SetValue(m.Find("EditA"), 1.6f);
        QTest::qWait(int(kFilterUpdateMs) + 60);
        ClickOk(f);
    });
    s.form->execute(kGaussian);
    const std::vector<uint32_t> blurred = LayerPixels(w, layer);
    EXPECT_NE(blurred, original);
    EXPECT_EQ(UndoSteps(p), steps + 1);
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(kFilterRepeat)->isEnabled());
    // The entry names the filter and still shows its key.
    EXPECT_EQ(s.form->action(kFilterRepeat)->text().toStdString(), "ぼかし(ガウス)(&L)\tCtrl+F");
    s.form->execute(cmdEditUndo);
    EXPECT_EQ(LayerPixels(w, layer), original);
    s.form->execute(cmdEditRedo);
    EXPECT_EQ(LayerPixels(w, layer), blurred);
    // Without the dialog the filter runs the whole radius remembered at OK: 2, not 1.6.
    s.form->execute(cmdEditUndo);
    QTest::keyClick(w->canvas(), Qt::Key_F, Qt::ControlModifier);
    const std::vector<uint32_t> repeated = LayerPixels(w, layer);
    EXPECT_NE(repeated, blurred);
    EXPECT_NE(repeated, original);
    EXPECT_EQ(UndoSteps(p), steps + 1);
    // Ctrl+Alt+F asks for the values again, opening at that radius, whose OK gives the same pixels.
    s.form->execute(cmdEditUndo);
    script.next([&](TFormFilter& f) {
        EXPECT_FLOAT_EQ(f.Model().Value(f.Model().Find("EditA")), 2.0f);
        QTest::qWait(int(kFilterUpdateMs) + 60);
        ClickOk(f);
    });
    QTest::keyClick(w->canvas(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(script.answered, 3);
    EXPECT_EQ(LayerPixels(w, layer), repeated);
    EXPECT_EQ(UndoSteps(p), steps + 1);
    // Ctrl+F again blurs the blur.
    QTest::keyClick(w->canvas(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_NE(LayerPixels(w, layer), repeated);
    EXPECT_EQ(UndoSteps(p), steps + 2);
    EXPECT_TRUE(ReplaysAsLive(s, w, "gauss"));
    ClearLastFilter();
}

TEST(FilterMenuGui, EveryEntryRunsAndTheSessionReplays)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    TDrawWindow* w = PaintedWindow(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    DialogScript script;
    int dialogs = 0;
    for (int32_t id = kFilterFirst; id <= kFilterLast; ++id) {
        SCOPED_TRACE(id);
        s.form->updateActions();
        ASSERT_TRUE(s.form->action(id)->isEnabled());
        const int32_t steps = UndoSteps(p);
        const bool hasDialog = CreateFilterDialogModel(EFilterCommand(id - kFilterFirst)) != nullptr;
        bool changes = true;
        if (hasDialog) {
            script.next([&](TFormFilter& f) {
                // A dialog that cannot give a record (no gradient) has OK disabled.
                changes = f.ButtonOK()->isEnabled();
                if (changes) ClickOk(f);
                else ClickCancel(f);
            });
        }
        const int before = script.answered;
        s.form->execute(id);
        EXPECT_EQ(script.answered, before + (hasDialog ? 1 : 0));
        dialogs += hasDialog ? 1 : 0;
        EXPECT_EQ(UndoSteps(p), steps + (changes ? 1 : 0));
    }
    EXPECT_GT(dialogs, 20);
    EXPECT_TRUE(ReplaysAsLive(s, w, "every"));
    ClearLastFilter();
}

TEST(FilterMenuGui, LevelsOnALargeLayerPreviewsInItsPaneAndCancelsExactly)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    TDrawWindow* w = s.newDocument(4000, 4000);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        FillBox(*p.getLayerData(p.ActiveLayer()), {1000, 1200, 900, 700}, 0xFF806040u);
        ASSERT_TRUE(SetSelection(p, {900, 1100, 600, 500}));
        p.makeMergedImage();
    }
    GuiSession::settle(w);
    const int32_t layer = w->document()->ActiveLayer();
    const std::vector<uint32_t> original = LayerPixels(w, layer);
    DialogScript script;
    script.next([&](TFormFilter& f) {
        CFilterDialogModel& m = f.Model();
        m.SetValue(m.Find("EditIMin"), 60);
        // The preview waits out its pause and then runs over 16 million pixels: on a loaded
        // machine that may take a while, so the test waits for it rather than for a fixed time.
        WaitUntil([&] { return LayerPixels(w, layer) != original; });
        EXPECT_NE(LayerPixels(w, layer), original);
        ClickCancel(f);
    });
    s.form->execute(kLevels);
    EXPECT_EQ(script.answered, 1);
    EXPECT_EQ(LayerPixels(w, layer), original);

    // The Gaussian blur's pane: fitted to the whole layer at its smallest, 1600 % at its largest,
    // and dragged over the picture.
    script.next([&](TFormFilter& f) {
        ASSERT_NE(f.Preview(), nullptr);
        CPreviewFrameModel& pane = f.Preview()->Model();
        EXPECT_LT(pane.Num1.ValueMin(), kPreviewZoomMin);
        EXPECT_EQ(pane.Num1.ValueMax(), kPreviewZoomMax);
        pane.Num1.setValue(pane.Num1.ValueMin());
        EXPECT_GE(pane.SrcAdjWidth(), 3990);
        pane.Num1.setValue(kPreviewZoomMax);
        const sBox shown = pane.SourceBox();
        EXPECT_LE(shown.w, 14);
        QWidget* box = f.Preview()->PaintBox();
        const QPoint c = box->rect().center();
        QTest::mousePress(box, Qt::LeftButton, {}, c);
        QTest::mouseMove(box, c + QPoint(-80, -48));
        QTest::mouseRelease(box, Qt::LeftButton, {}, c + QPoint(-80, -48));
        EXPECT_EQ(pane.SrcLeft(), shown.x + 5);
        EXPECT_EQ(pane.SrcTop(), shown.y + 3);
        ClickCancel(f);
    });
    s.form->execute(kGaussian);
    EXPECT_EQ(script.answered, 2);
    EXPECT_EQ(LayerPixels(w, layer), original);
    ClearLastFilter();
}

TEST(FilterMenuGui, ColourRangePicksOnThePreviewAndSelects)
{
    ClearLastFilter();
    ColorRangeMemory() = SColorRangeMemory{};
    GuiSession s;
    TDrawWindow* w = PaintedWindow(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    const int32_t steps = UndoSteps(p);
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* f = dynamic_cast<TFormColorMask*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        answered = true;
        CColorRangeDialogModel& m = f->Model();
        // A click on the blue of the selection preview, then Shift and a click on the red adds it.
        const sBox b = m.PreviewBox();
        const QPoint blue(b.x + b.w * 7 / 10, b.y + b.h * 7 / 10), red(b.x + b.w / 5, b.y + b.h / 5);
        // Over the previews, the program's eyedroppers of the pick mode.
        const auto shows = [&](int32_t number) {
            return f->SelectionPreview()->cursor().pixmap().toImage() == CanvasCursor(number).pixmap().toImage() &&
                   !CanvasCursor(number).pixmap().isNull();
        };
        EXPECT_TRUE(shows(kCursorSpuit));
        QTest::mouseClick(f->SelectionPreview(), Qt::LeftButton, {}, blue);
        ASSERT_EQ(m.Picks().Count(), 1);
        EXPECT_EQ(m.CurColor() & 0x00FFFFFFu, 0x002090E0u);
        m.SetKeys(true, false);
        EXPECT_TRUE(shows(kCursorSpuitPlus));
        m.SetKeys(false, true);
        EXPECT_TRUE(shows(kCursorSpuitMinus));
        m.SetKeys(true, false);
        QTest::mouseClick(f->SelectionPreview(), Qt::LeftButton, Qt::ShiftModifier, red);
        m.SetKeys(false, false);
        EXPECT_EQ(m.Picks().Count(), 2);
        EXPECT_EQ(m.CurColor() & 0x00FFFFFFu, 0x00C04020u);
        // In move mode the hand stands over both previews; back in new mode, the eyedroppers.
        QList<QRadioButton*> modes = f->findChild<QWidget*>(QStringLiteral("RadioGroupM"))->findChildren<QRadioButton*>();
        ASSERT_EQ(modes.size(), 4);
        QWidget* layerBox = f->findChild<QWidget*>(QStringLiteral("PaintBox1"));
        ASSERT_NE(layerBox, nullptr);
        QTest::mouseClick(modes[3], Qt::LeftButton);
        EXPECT_EQ(layerBox->cursor().shape(), Qt::OpenHandCursor);
        EXPECT_EQ(f->SelectionPreview()->cursor().shape(), Qt::OpenHandCursor);
        QTest::mouseClick(modes[0], Qt::LeftButton);
        EXPECT_TRUE(shows(kCursorSpuit));
        EXPECT_EQ(layerBox->cursor().pixmap().toImage(), f->SelectionPreview()->cursor().pixmap().toImage());
        m.NumR.setValue(10);
        QTest::mouseClick(f->ButtonOK(), Qt::LeftButton);
    });
    s.form->execute(131);
    EXPECT_TRUE(answered);
    EXPECT_EQ(UndoSteps(p), steps + 1);
    EXPECT_EQ(ColorRangeMemory().tolerance, 10);
    // Within the selection there was, the new one holds both colours and nothing of the white.
    {
        std::lock_guard lk(w->documentLock());
        const CMaskData* m = p.__getMaskMngr()->getActiveMask();
        ASSERT_NE(m, nullptr);
        const sSize size = p.PaperSize();
        EXPECT_EQ(m->getMaskValue(size.x * 7 / 10, size.y * 7 / 10), 255);
        EXPECT_EQ(m->getMaskValue(size.x * 35 / 100, size.y * 35 / 100), 255);
        EXPECT_EQ(m->getMaskValue(size.x * 3 / 10, size.y * 3 / 4), 0);
        EXPECT_EQ(m->getMaskValue(size.x / 5, size.y / 5), 0);
    }
    // A filter through that selection shows it in the picture the recording renders.
    s.form->execute(166);
    EXPECT_TRUE(ReplaysAsLive(s, w, "range"));
    ClearLastFilter();
    ColorRangeMemory() = SColorRangeMemory{};
}

// A copy of the set's first gradient laid left to right by attributes of its own: a top stop of
// black, opaque or clear, to a clear white end.
int32_t AddGradient(CGradMngr& set, uint8_t topOpacity)
{
    const int32_t i = set.duplicateGrad(0);
    CGradObj* g = set.getGrad(i);
    if (g == nullptr) return -1;
    CColorSlotGroup& stops = g->getColorSlotGroup();
    stops.setSlotColor(stops.TopIndex(), sRGBA{{0, 0, 0, topOpacity}}, true);
    stops.setSlotColor(stops.EndIndex(), sRGBA{{255, 255, 255, 0}}, true);
    SGradAttr linear;
    linear.enbAttr = true;
    g->copyGradAttr(linear);
    return stops.refresh() ? i : -1;
}

// Item i's cell in the list's own coordinates.
QRect Cell(const TkVListView& list, int32_t i)
{
    const TRect r = list.GetItemRect(i);
    const TRect& inner = list.geometry().inner;
    return {inner.Left + r.Left, inner.Top + r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

// The square of 4 x 4 pixels, counted from the cell's top-left, that a point of a cell lies in:
// white or #CCCCCC.
QRgb Square(QPoint inCell) { return (inCell.x() / 4 + inCell.y() / 4) % 2 == 0 ? 0xFFFFFFu : 0xCCCCCCu; }

// The part of item i's cell that shows the checkerboard, in the cell's coordinates: every pixel of
// the cell that is white or #CCCCCC must be of the square it lies in, and together they must fill
// the rectangle they span. An empty rectangle when they do not, or when the cell is not in view. In
// the list layouts only the picture at the row's left end is looked at.
QRect CheckerPart(const TkVListView& list, const QImage& shown, int32_t i)
{
    const QRect cell = Cell(list, i);
    if (!shown.rect().contains(cell)) return {};
    const int width = IsListLayout(list.ListType()) ? cell.height() : cell.width();
    QRect span;
    int count = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = shown.pixel(cell.topLeft() + QPoint(x, y)) & 0xFFFFFFu;
            if (c != 0xFFFFFFu && c != 0xCCCCCCu) continue;
            if (c != Square({x, y})) return {};
            span |= QRect(x, y, 1, 1);
            ++count;
        }
    return count == span.width() * span.height() ? span : QRect();
}

// The layout chosen from the gradient map's list menu, as a right click on the list opens it; the
// entries checked when it opened.
std::string ChooseLayout(TSystemMouse& mouse, TkVListView& list, const char* entry)
{
    std::string checked;
    SetMenuExecutor([&](QMenu& menu, QPoint) -> QAction* {
        emit menu.aboutToShow();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->isChecked()) checked += a->text().toStdString();
            if (a->text() == QString::fromUtf8(entry)) chosen = a;
        }
        if (chosen) chosen->trigger();
        return chosen;
    });
    mouse.click(&list, {list.width() / 2, list.height() / 2}, Qt::RightButton);
    SetMenuExecutor(nullptr);
    return checked;
}

// In the list's layout: the clear gradient's whole picture shows the squares; the other's black end
// is black and its clear end shows the squares of the same place. Each is looked at while the other
// is selected, whose frame would cover the picture's edge.
void ShowsSquaresAndBlack(TkVListView& list, int32_t clear, int32_t black)
{
    list.SelectItem(black, true);
    const QRect picture = CheckerPart(list, list.grab().toImage(), clear);
    const int32_t side = list.GetPreviewSize(clear).x;
    ASSERT_EQ(picture.width(), side);
    ASSERT_EQ(picture.height(), side);
    list.SelectItem(clear, true);
    const QImage shown = list.grab().toImage();
    const QRect cell = Cell(list, black);
    ASSERT_TRUE(shown.rect().contains(cell)) << "not in view";
    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        const QPoint blackEnd(picture.left(), y), clearEnd(picture.right(), y);
        ASSERT_EQ(shown.pixel(cell.topLeft() + blackEnd) & 0xFFFFFFu, 0u) << "black end, row " << y;
        ASSERT_EQ(shown.pixel(cell.topLeft() + clearEnd) & 0xFFFFFFu, Square(clearEnd)) << "clear end, row " << y;
    }
}

// The gradient map's list is the palette's list of gradients, its layout chosen from the dialog's
// menu: in each layout with pictures a clear gradient shows the white and #CCCCCC squares of 4 x 4
// pixels counted from its cell's top-left over its whole picture, and one with an opaque black end
// shows that end black. A picture of one size scaled into every layout showed squares of other
// sizes, greys between them and a black of #010101.
TEST(FilterMenuGui, TheGradientMapsListDrawsEachCellAtItsOwnSizeInEveryLayout)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    CGradMngr& set = s.palette()->Presets().GradMngr();
    const int32_t was = set.getCurIndex();
    const int32_t clear = AddGradient(set, 0), black = AddGradient(set, 255);
    ASSERT_GE(clear, 0);
    ASSERT_GE(black, 0);
    const struct {
        const char* entry;
        TListViewType type;
    } layouts[] = {
        {"リスト小を表示(&2)", lvListS},   {"リストを表示(&3)", lvListM},   {"リスト大を表示(&4)", lvListL},
        {"アイコン小を表示(&5)", lvIconS}, {"アイコンを表示(&6)", lvIconM}, {"アイコン大を表示(&7)", lvIconL},
    };
    TSystemMouse mouse;
    DialogScript script;
    script.next([&](TFormFilter& f) {
        auto* list = f.findChild<TkVListView*>(QStringLiteral("ListG"));
        EXPECT_NE(list, nullptr);
        // The list opens in the icons.
        std::string shown = "アイコンを表示(&6)";
        for (const auto& l : layouts) {
            if (list == nullptr) break;
            SCOPED_TRACE(l.entry);
            EXPECT_EQ(ChooseLayout(mouse, *list, l.entry), shown);
            shown = l.entry;
            EXPECT_EQ(list->ListType(), l.type);
            ShowsSquaresAndBlack(*list, clear, black);
        }
        // A row clicked is the set's current gradient and, at once, the one the preview maps onto.
        if (list != nullptr) {
            mouse.click(list, ItemPoint(*list, black));
            EXPECT_EQ(set.getCurIndex(), black);
            EXPECT_EQ(static_cast<const sFltObjGradientMap*>(f.Model().GetCurParam())->crsg,
                      &set.getGrad(black)->getColorSlotGroup());
        }
        ClickCancel(f);
    });
    s.form->execute(kFilterFirst + fcGradientMap);
    EXPECT_EQ(script.answered, 1);
    EXPECT_EQ(set.getCurIndex(), was);
}


// At 100 % the pane shows the layer pixel for pixel, centred in its box inside a one-pixel frame
// on the button face, from the moment it opens: a 200 x 150 layer once spread over the whole
// 206 x 206 box until the zoom was touched.
TEST(FilterMenuGui, ThePaneShowsTheLayerOneToOneCentredWhenItOpens)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    TDrawWindow* w = PaintedWindow(s, 200, 150);
    ASSERT_NE(w, nullptr);
    DialogScript script;
    for (EFilterCommand cmd : {fcNoise, fcMosaic, fcGaussianBlur, fcCustom, fcTiles}) {
        SCOPED_TRACE(int(cmd));
        script.next([&](TFormFilter& f) {
            TFilterPreviewFrame* pane = f.Preview();
            ASSERT_NE(pane, nullptr);
            const CPreviewFrameModel& m = pane->Model();
            EXPECT_FLOAT_EQ(m.Num1.Value(), 100.0f);
            EXPECT_EQ(QRect(m.DstLeft(), m.DstTop(), m.DstWidth(), m.DstHeight()), QRect(4, 29, 200, 150));
            EXPECT_EQ(m.SourceBox().w, 200);
            EXPECT_EQ(m.SourceBox().h, 150);
            // The picture is the source box unscaled.
            ASSERT_EQ(m.DstTC().Width(), m.SrcTC().Width());
            ASSERT_EQ(m.DstTC().Height(), m.SrcTC().Height());
            int differ = 0;
            for (int32_t y = 0; y < m.SrcTC().Height(); ++y)
                for (int32_t x = 0; x < m.SrcTC().Width(); ++x)
                    differ += m.DstTC().pixelAt(x, y)->all != m.SrcTC().pixelAt(x, y)->all;
            EXPECT_EQ(differ, 0);
            // What the paint box shows: the face, the frame around the picture, the picture.
            const QImage shown = pane->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), QSize(208, 208));
            const QRgb face = SysColor32BtnFace.bgra | 0xFF000000u, frame = SysColor32WindowFrame.bgra | 0xFF000000u;
            const QRect border(3, 28, 202, 152);
            int wrong = 0;
            for (int y = 0; y < 208; ++y)
                for (int x = 0; x < 208; ++x) {
                    const QRgb c = shown.pixel(x, y);
                    const bool onFrame = border.contains(x, y) && !border.adjusted(1, 1, -1, -1).contains(x, y);
                    if (!border.contains(x, y)) wrong += c != face;
                    else if (onFrame) wrong += c != frame;
                    else wrong += c != (m.ViewTC().pixelAt(x, y)->all | 0xFF000000u);
                }
            EXPECT_EQ(wrong, 0);
            ClickCancel(f);
        });
        s.form->execute(kFilterFirst + int32_t(cmd));
    }
    EXPECT_EQ(script.answered, 5);
    ClearLastFilter();
}

// The floor's texture buttons open the file dialog of plain pictures: BMP, JPEG and PNG.
TEST(FilterMenuGui, TheFloorsTextureDialogOffersBmpJpegAndPngOnly)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    QStringList offered;
    int kind = -1;
    DialogScript script;
    script.next([&](TFormFilter& f) {
        for (const char* button : {"Btn1", "Btn3"}) {
            QTimer::singleShot(0, [&] {
                auto* d = dynamic_cast<TPreviewFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(d, nullptr);
                kind = int(d->kind());
                offered = d->nameFilters();
                d->reject();
            });
            QTest::mouseClick(f.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
            EXPECT_EQ(kind, int(ofGeneralImagesR)) << button;
            ASSERT_EQ(offered.size(), 3) << offered.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(offered[0].startsWith(QStringLiteral("BMP")));
            EXPECT_TRUE(offered[1].startsWith(QStringLiteral("JPEG")));
            EXPECT_TRUE(offered[2].startsWith(QStringLiteral("PNG")));
            offered.clear();
        }
        ClickCancel(f);
    });
    s.form->execute(kFilterFirst + int32_t(fcFloor));
    EXPECT_EQ(script.answered, 1);
}

// The palette's gradient switch shows the gradient the gradient map uses while its dialog is open,
// and the one put back as soon as the dialog goes, without the pointer passing over it.
TEST(FilterMenuGui, TheGradientSwitchFollowsTheGradientMapDialog)
{
    ResetFilterDialogMemory();
    ClearLastFilter();
    GuiSession s;
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    CGradMngr& set = s.palette()->Presets().GradMngr();
    const int32_t black = AddGradient(set, 255);
    ASSERT_GE(black, 0);
    ASSERT_TRUE(set.setCurGrad(0) == 0);
    TkVListView* sw = s.palette()->GradientSwitch();
    QApplication::processEvents();
    // What the switch shows, and what it would show drawn afresh.
    const auto shown = [sw] { return sw->grab().toImage(); };
    const auto fresh = [sw] {
        sw->UpdateDisplayPosition(true);
        sw->DrawItems();
        return sw->grab().toImage();
    };
    const QImage first = shown();
    EXPECT_EQ(first, fresh());
    DialogScript script;
    script.next([&](TFormFilter& f) {
        auto* list = f.findChild<TkVListView*>(QStringLiteral("ListG"));
        ASSERT_NE(list, nullptr);
        list->SelectItem(black, true);
        QApplication::processEvents();
        EXPECT_EQ(set.getCurIndex(), black);
        const QImage during = shown();
        EXPECT_NE(during, first);
        EXPECT_EQ(during, fresh());
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    s.form->execute(kFilterFirst + int32_t(fcGradientMap));
    EXPECT_EQ(script.answered, 1);
    EXPECT_EQ(set.getCurIndex(), 0);
    QApplication::processEvents();
    EXPECT_EQ(shown(), first);
    ClearLastFilter();
}

}  // namespace
