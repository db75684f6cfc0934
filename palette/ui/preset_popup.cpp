/*
 * Shows one preset list (brushes, nibs, swatches, gradients or tones) in a frameless-style popup
 * that draws and resizes its own frame, with a close and a menu glyph beside the list. A Create
 * function builds the form, places the list, attaches the opener's set and, for gradients and
 * tones, fills a strip of attribute controls above a preview. Showing the form loads layout and
 * sizes from the profile, and hiding it stores them. The menu is built once, and its captions and
 * states are refreshed at each opening. Edits in the strip go through the list to the preview,
 * while FReading keeps values read from the list from being written back.
 */
#include "palette/ui/preset_popup.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/qt_graphic.h"
#include "palette/ui/preset_list_views.h"

namespace {

// One set of commands shared by every popup, made on first use. Its path and run hooks may be
// empty, so each caller tests the one it needs before calling it.
SPresetSetCommands& SetCommands()
{
    static SPresetSetCommands commands;
    return commands;
}

// The smallest client area: the list beside the glyph column.
constexpr int kMinClientWidth = 223;
// Neither the frame nor the attribute strip is counted here; updateMinimumSize adds both.
constexpr int kMinClientHeight = 97;
// The brush popup opens this much taller than its minimum, to show several rows of brushes.
constexpr int kBrushExtraHeight = 96;
// The glyph column's margin beside the list.
constexpr int kGlyphColumnGap = 4;

// Names of an item and of its set, by list kind.
struct SKindNames {
    // Both members point at string literals, so a copied SKindNames owns nothing.
    const char* item;
    const char* set;
};

// Fills both %s of the pattern: "%sを複製(&D)%s" with "ブラシ" and "" gives "ブラシを複製(&D)". A pattern with
// a single %s, like the delete question, ignores b. The result holds at most 255 bytes.
std::string Format(const char* pattern, const char* a, const char* b)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

QString Utf8(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundInt(float v) { return int(std::lround(v)); }

}  // namespace

void SetPresetSetCommands(SPresetSetCommands commands) { SetCommands() = std::move(commands); }

// Height of the preview alone. stripHeight adds 24 to it: 20 for the attribute row, 2 between row
// and preview, 2 below the preview.
int PopupPreviewPixels(TPopupPreviewHeight h)
{
    switch (h) {
        // With the preview hidden both gaps go as well: 24 - 4 leaves just the 20 pixels of the
        // attribute row. Code that sets a geometry from this value must test that it is positive
        // first.
        case pphNone: return -4;
        case pphSmall: return 48;
        case pphLarge: return 192;
        default: return 96;
    }
}

// ---------------------------------------------------------------- the form

TPresetPopupForm::TPresetPopupForm(QWidget* owner) : TPopupBaseForm(owner)
{
    setObjectName(QStringLiteral("PresetPopupForm"));
    // Qt does not erase the background any more, so paintEvent has to cover the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a button held, for the sizing cursors and the glyph highlights.
    setMouseTracking(true);
    updateMinimumSize();
    resize(minimumSize());
    buildMenu();
}

// The child widgets are deleted by the QWidget destructor, after this body, so the list can still
// be reached here.
TPresetPopupForm::~TPresetPopupForm()
{
    // The swatch list would otherwise free the opener's set with itself.
    if (auto* swatches = dynamic_cast<TSwatchListView*>(FListView)) swatches->Detach();
}

// In the window's own coordinates, not starting at 0, so it can be compared directly with mouse
// positions and used for child geometry.
QRect TPresetPopupForm::ClientRect() const { return rect().adjusted(kFrame, kFrame, -kFrame, -kFrame); }
QSize TPresetPopupForm::ClientSize() const { return ClientRect().size(); }
void TPresetPopupForm::setClientSize(QSize s) { resize(s.width() + 2 * kFrame, s.height() + 2 * kFrame); }

// 0 without a strip, else 20, 72, 120 or 216 pixels from the hidden to the large preview.
int TPresetPopupForm::stripHeight() const { return FSupportPreview ? 24 + PopupPreviewPixels(FPreviewHeight) : 0; }

// The glyph column keeps the full client height, while the strip takes its height from the list.
// Both sides stay at least 1 pixel, however small the window is.
QRect TPresetPopupForm::ListRect() const
{
    const QSize c = ClientSize();
    const int glyphW = AppearanceManager().GetArrowImage(6, gsNone).Width();
    return QRect(kFrame, kFrame, std::max(c.width() - glyphW - kGlyphColumnGap, 1),
                 std::max(c.height() - stripHeight(), 1));
}

// Painting, hover tests and clicks share this rectangle, so a change here moves all of them
// together.
QRect TPresetPopupForm::CloseGlyphRect() const
{
    const TMemoryGraphic& g = AppearanceManager().GetArrowImage(6, gsNone);
    return QRect(kFrame + ClientSize().width() - g.Width() - 2, kFrame + 2, g.Width(), g.Height());
}

QRect TPresetPopupForm::MenuGlyphRect() const
{
    const TMemoryGraphic& g = AppearanceManager().GetArrowImage(1, gsNone);
    return QRect(kFrame + ClientSize().width() - g.Width() - 2, kFrame + 20, g.Width(), g.Height());
}

// An empty result means that a press at pos does not size: it is inside the client area or outside
// the window. On the frame it gives one edge, or two near a corner; a press on the top frame with
// x below kCornerReach gives top and left.
Qt::Edges TPresetPopupForm::SizingEdges(QPoint pos) const
{
    if (!rect().contains(pos) || ClientRect().contains(pos)) return {};
    const int w = width(), h = height();
    Qt::Edges e;
    if (pos.x() < kFrame) e |= Qt::LeftEdge;
    else if (pos.x() >= w - kFrame) e |= Qt::RightEdge;
    if (pos.y() < kFrame) e |= Qt::TopEdge;
    else if (pos.y() >= h - kFrame) e |= Qt::BottomEdge;
    // Near a corner the frame on either side of it takes the corner.
    if (e & (Qt::LeftEdge | Qt::RightEdge)) {
        if (pos.y() < kCornerReach) e |= Qt::TopEdge;
        else if (pos.y() >= h - kCornerReach) e |= Qt::BottomEdge;
    }
    if (e & (Qt::TopEdge | Qt::BottomEdge)) {
        if (pos.x() < kCornerReach) e |= Qt::LeftEdge;
        else if (pos.x() >= w - kCornerReach) e |= Qt::RightEdge;
    }
    return e;
}

namespace {

// The window from start with the given edges moved by delta, never under the minimum: a left or
// top edge stops where the opposite one would have to move.
QRect SizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum)
{
    QRect g = start;
    // QRect's right is left + width - 1, hence the 1 in these limits. With left 100, width 300 and
    // a minimum width of 200, right is 399 and the left edge stops at 399 + 1 - 200 = 200, which
    // leaves a width of exactly 200. Dragging the right edge inwards stops at 100 + 200 - 1 = 299.
    if (edges & Qt::LeftEdge) g.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge) g.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge) g.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge) g.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    return g;
}

// Expects at least one edge; an empty set would come out as the vertical cursor. Left with top and
// right with bottom lie on the falling diagonal, the two other corners on the rising one.
Qt::CursorShape SizingCursor(Qt::Edges e)
{
    const bool h = e & (Qt::LeftEdge | Qt::RightEdge), v = e & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        const bool falling = (e & Qt::LeftEdge) ? bool(e & Qt::TopEdge) : bool(e & Qt::BottomEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return h ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

// The strip is added so that the list keeps its minimum height above it. Call this again whenever
// the strip appears or its preview changes height.
void TPresetPopupForm::updateMinimumSize()
{
    const int strip = FSupportPreview ? stripHeight() : 0;
    setMinimumSize(kMinClientWidth + 2 * kFrame, kMinClientHeight + strip + 2 * kFrame);
}

void TPresetPopupForm::layoutChildren()
{
    // Children that do not exist yet are skipped, so this may run at any stage of building the
    // form.
    const QRect list = ListRect();
    if (FListView) FListView->setGeometry(list);
    const QSize c = ClientSize();
    if (FSupportPreview) {
        const int p = PopupPreviewPixels(FPreviewHeight);
        const int stripTop = kFrame + c.height() - stripHeight();
        if (FRow) FRow->setGeometry(kFrame, stripTop, list.width(), 20);
        if (FPreview) {
            FPreview->setVisible(FPreviewHeight != pphNone);
            // A hidden preview has a negative height and keeps its old geometry. For 96 pixels the
            // strip is 120 high: the row takes its pixels 0 to 19, the preview 22 to 117, and 2
            // stay free below.
            if (p > 0) FPreview->setGeometry(kFrame, kFrame + c.height() - 2 - p, list.width(), p);
        }
    }
}

// Does nothing on a form without a strip, for the height already set, or for a value above
// pphLarge.
void TPresetPopupForm::setPreviewHeight(TPopupPreviewHeight h)
{
    if (!FSupportPreview || h == FPreviewHeight || h > pphLarge) return;
    // From small to large o - p is 48 - 192 = -144, so the window grows by 144; from medium to
    // hidden it shrinks by 96 + 4 = 100.
    const int o = PopupPreviewPixels(FPreviewHeight), p = PopupPreviewPixels(h);
    // The list keeps its size: the form gives or takes the difference.
    const int target = height() - (o - p);
    // The target height is worked out before this, because raising the minimum size can already
    // enlarge the window and height() would then count the difference twice.
    FPreviewHeight = h;
    updateMinimumSize();
    resize(width(), target);
    // A hidden window gets its resize event only when it is shown, so the children are laid out
    // here at once.
    layoutChildren();
    if (FListView) FListView->UpdateDisplayPosition(true);
}

void TPresetPopupForm::resizeEvent(QResizeEvent*)
{
    layoutChildren();
    update();
}

// The frame is drawn first and the glyphs are blended over it, in the states that the mouse
// handlers keep in FCloseState and FArrowState.
void TPresetPopupForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawRaisedFrame(p, rect(), ToQColor(SysColor32BtnFace));
    const QRect close = CloseGlyphRect(), menu = MenuGlyphRect();
    BlendGraphic(p, AppearanceManager().GetArrowImage(6, FCloseState), close.x(), close.y());
    BlendGraphic(p, AppearanceManager().GetArrowImage(1, FMenu ? FArrowState : gsDisabled), menu.x(), menu.y());
}

void TPresetPopupForm::mouseMoveEvent(QMouseEvent* e)
{
    if (FSizing) {
        // Worked out from the geometry at the press and the whole movement since then, so steps
        // swallowed at the minimum size don't add up to an offset. Global positions are needed
        // because the window itself moves under the mouse when its left or top edge is dragged.
        setGeometry(SizedGeometry(FSizingStart, FSizing, e->globalPosition().toPoint() - FSizingFrom, minimumSize()));
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (const Qt::Edges edges = SizingEdges(pos)) setCursor(SizingCursor(edges));
    else unsetCursor();
    const TGlyphState close = CloseGlyphRect().contains(pos) ? gsActive : gsNone;
    const TGlyphState arrow = MenuGlyphRect().contains(pos) ? gsActive : gsNone;
    // Repaints a glyph only when its state changes, not on every move.
    if (close != FCloseState) {
        FCloseState = close;
        update(CloseGlyphRect());
    }
    if (arrow != FArrowState) {
        FArrowState = arrow;
        update(MenuGlyphRect());
    }
}

// No move event reports a position once the mouse has left, so the highlights are taken off here.
void TPresetPopupForm::leaveEvent(QEvent*)
{
    FCloseState = FArrowState = gsNone;
    update();
}

void TPresetPopupForm::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    // The frame comes first: a press there starts sizing and never reaches the glyphs. Any other
    // press leaves FSizing empty, which the move and release handlers take as not sizing.
    FSizing = SizingEdges(pos);
    if (FSizing) {
        FSizingFrom = e->globalPosition().toPoint();
        FSizingStart = geometry();
        return;
    }
    FCloseDown = CloseGlyphRect().contains(pos);
    if (FMenu && MenuGlyphRect().contains(pos)) {
        // The open menu takes the mouse, so no move event would clear the highlight; it goes
        // before the menu opens.
        FArrowState = gsNone;
        update(MenuGlyphRect());
        // bottomLeft is still inside the glyph's rectangle; the extra pixel puts the menu just
        // below it.
        ExecPopupMenu(*FMenu, mapToGlobal(MenuGlyphRect().bottomLeft() + QPoint(0, 1)));
    }
}

void TPresetPopupForm::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    if (FSizing) {
        FSizing = {};
        return;
    }
    // Closing needs both the press and the release on the glyph, so sliding off it before letting
    // go cancels.
    const bool close = FCloseDown && CloseGlyphRect().contains(e->position().toPoint());
    FCloseDown = false;
    if (!close) return;
    // The close glyph counts as accepting. The result is set first so that it is in place when
    // ClosePopUp runs.
    setPopupResult(kPopupAccepted);
    ClosePopUp();
}

// A wheel turn that reaches the form, as over the frame or the glyph column, is handed on to the
// list.
void TPresetPopupForm::wheelEvent(QWheelEvent* e)
{
    if (FListView && FListView->Scroll(e->modifiers(), e->angleDelta().y(), e->globalPosition().toPoint()))
        e->accept();
}

void TPresetPopupForm::showEvent(QShowEvent*) { LoadSettings(); }
void TPresetPopupForm::hideEvent(QHideEvent*) { SaveSettings(); }

bool TPresetPopupForm::eventFilter(QObject* watched, QEvent* e)
{
    // The popup's own menu, the sliders of its number fields and its confirmations are parts of
    // it: a press there must not close it.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // The cast relies on the isWidgetType test above. Presses in the form itself are left to
        // the base class, which is why this is excluded although it is a TPopupBaseForm too.
        QWidget* top = static_cast<QWidget*>(watched)->window();
        if (top != this && (qobject_cast<QMenu*>(top) || dynamic_cast<TPopupBaseForm*>(top))) return false;
    }
    // While the form's menu is open the base class sees no events at all, so it can't close the
    // popup under the menu.
    if (FMenu && FMenu->isVisible()) return false;
    return TPopupBaseForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------- profile

int32_t* TPresetPopupForm::profileListType() const
{
    // Gives the profile's own field, so loading reads and storing writes the same place. Swatches
    // and forms of no known kind get nullptr, which callers take as nothing to load or store.
    CAppProfile& p = AppProfile();
    switch (FKind) {
        case pkBrush: return &p.PopBrushListType;
        case pkNib: return &p.PopPenNibListType;
        case pkGradient: return &p.PopGradListType;
        case pkTone: return &p.PopToneListType;
        default: return nullptr;
    }
}

// Null for swatches too, so their popup keeps the size it was created with.
TSizeShort* TPresetPopupForm::profileSize() const
{
    CAppProfile& p = AppProfile();
    switch (FKind) {
        case pkBrush: return &p.PopBrushListSize;
        case pkNib: return &p.PopPenNibListSize;
        case pkGradient: return &p.PopGradListSize;
        case pkTone: return &p.PopToneListSize;
        default: return nullptr;
    }
}

// Only the kinds with an attribute strip have a preview to remember.
int32_t* TPresetPopupForm::profilePreviewType() const
{
    CAppProfile& p = AppProfile();
    if (FKind == pkGradient) return &p.PopGradPrevType;
    if (FKind == pkTone) return &p.PopTonePrevType;
    return nullptr;
}

// Profile values are used only after a check; a bad one leaves what the Create function chose. The
// layout's range is tested before it is turned into a bit, and the list must offer that layout.
void TPresetPopupForm::LoadSettings()
{
    if (FListView == nullptr) return;
    if (const int32_t* t = profileListType(); t && *t >= 0 && *t < kListViewTypeCount &&
                                                (FListView->SupportType() & LvTypeBit(TListViewType(*t))))
        FListView->setListType(TListViewType(*t));
    // Must come before the size: it changes both the window's height and the minimum that the
    // stored size is held to.
    if (const int32_t* h = profilePreviewType(); h && *h >= 0 && *h <= pphLarge)
        setPreviewHeight(TPopupPreviewHeight(*h));
    // A stored side of 0 or less means no usable size. The stored size excludes the frame, so the
    // frame is taken off the minimum before the two are compared.
    if (const TSizeShort* s = profileSize(); s && s->cx > 0 && s->cy > 0)
        setClientSize(QSize(s->cx, s->cy).expandedTo(minimumSize() - QSize(2 * kFrame, 2 * kFrame)));
}

// Runs on each hide and from Release. It stores the client size without the frame, as LoadSettings
// expects it.
void TPresetPopupForm::SaveSettings()
{
    if (FListView == nullptr) return;
    storeListType();
    if (int32_t* h = profilePreviewType()) *h = FPreviewHeight;
    if (TSizeShort* s = profileSize()) {
        s->cx = int16_t(ClientSize().width());
        s->cy = int16_t(ClientSize().height());
    }
}

void TPresetPopupForm::storeListType() const
{
    if (int32_t* t = profileListType(); t && FListView) *t = FListView->ListType();
}

// ---------------------------------------------------------------- menu

void TPresetPopupForm::buildMenu()
{
    // The captions of the item and set commands are generic here and get the kind's names each
    // time the menu opens. These commands start disabled until PresetPopupMenuPopup has asked the
    // list.
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("PresetPopupMenu"));
    const auto add = [this](const char* caption) {
        QAction* a = FMenu->addAction(QString::fromUtf8(caption));
        return a;
    };
    FItemAppend = add("新規アイテム(&N)...");
    FItemDuplicate = add("アイテムを複製(&D)");
    FItemDelete = add("アイテムを削除(&R)...");
    FMenu->addSeparator();
    FItemEdit = add("アイテムを編集(&E)...");
    for (QAction* a : {FItemAppend, FItemDuplicate, FItemDelete, FItemEdit}) {
        a->setEnabled(false);
        QObject::connect(a, &QAction::triggered, this, [this, a] { menuItemChange(a); });
    }
    FMenu->addSeparator();
    FDispAllItem = add("全てのアイテムを表示(&L)");
    FDispAllItem->setCheckable(true);
    FDispAllItem->setChecked(true);
    // triggered fires for the user's choice but not for setChecked, so refreshing the check marks
    // at opening runs none of these handlers.
    QObject::connect(FDispAllItem, &QAction::triggered, this, [this] {
        FDispAll = FDispAllItem->isChecked();
        // Only the brush list can hide items this way; the entry is shown only when FUseDispAll is
        // set, as CreatePenMethodPopup does.
        if (auto* brushes = dynamic_cast<TPenMethodListView*>(FListView)) brushes->setShowAll(FDispAll);
    });
    FMenu->addSeparator();
    static const std::pair<TListViewType, const char*> kLayouts[] = {
        {lvText, "テキストを表示(&1)"},   {lvIconS, "アイコン(小)を表示(&2)"}, {lvIconM, "アイコンを表示(&3)"},
        {lvIconL, "アイコン(大)を表示(&4)"}, {lvListS, "リスト(小)を表示(&5)"}, {lvListM, "リストを表示(&6)"},
        {lvListL, "リスト(大)を表示(&7)"}};
    for (const auto& [type, caption] : kLayouts) {
        QAction* a = add(caption);
        // The layout entries form no exclusive group. A click may leave two checked, but the next
        // opening sets every mark from the list's actual layout.
        a->setCheckable(true);
        FLayoutItems[type] = a;
        // The type is copied into a capture of its own because a structured binding can't be
        // captured by name before C++20.
        QObject::connect(a, &QAction::triggered, this, [this, t = type] {
            if (FListView) FListView->setListType(t);
        });
    }
    FMenu->addSeparator();
    static const char* const kPreviews[] = {"プレビューを隠す(&H)", "プレビュー(小)を表示(&P)", "プレビューを表示(&I)",
                                            "プレビュー(大)を表示(&W)"};
    // The captions are indexed by the enum value, so kPreviews must stay in the order of
    // TPopupPreviewHeight; kSets below follows ePresetSetCommand in the same way.
    for (int h = pphNone; h <= pphLarge; ++h) {
        QAction* a = add(kPreviews[h]);
        a->setCheckable(true);
        FPreviewItems[h] = a;
        QObject::connect(a, &QAction::triggered, this, [this, h] { setPreviewHeight(TPopupPreviewHeight(h)); });
    }
    FMenu->addSeparator();
    static const char* const kSets[] = {"セットを復帰(&V)...", "セットを追加(&A)...", "セットを保存(&S)...",
                                        "セットの置き換え(&O)..."};
    for (int c = pscRevert; c <= pscReplace; ++c) {
        QAction* a = add(kSets[c]);
        a->setEnabled(false);
        FSetItems[c] = a;
        QObject::connect(a, &QAction::triggered, this, [this, c] { menuSetChange(ePresetSetCommand(c)); });
    }
    QObject::connect(FMenu, &QMenu::aboutToShow, this, [this] { PresetPopupMenuPopup(); });
}

namespace {

// Goes by the list's class, not by FKind, and falls back to general words for a class it doesn't
// know.
SKindNames NamesOf(const TkVListView* list)
{
    if (dynamic_cast<const TPenMethodListView*>(list)) return {"ブラシ", "ブラシ集"};
    if (dynamic_cast<const TPenNibListView*>(list)) return {"ペン先", "ペン先集"};
    if (dynamic_cast<const TSwatchListView*>(list)) return {"色", "色見本"};
    if (dynamic_cast<const TGradientListView*>(list)) return {"グラデーション", "グラデーション集"};
    if (dynamic_cast<const TToneListView*>(list)) return {"トーン", "トーン集"};
    return {"アイテム", "セット"};
}

}  // namespace

// Run by aboutToShow before every opening, so captions, enabling and check marks follow the list
// as it is then.
void TPresetPopupForm::PresetPopupMenuPopup()
{
    TkVListView* l = FListView;
    if (l == nullptr) return;
    const SKindNames names = NamesOf(l);
    const int32_t r = l->SelectIndex(), c = l->ItemCount();
    FItemAppend->setText(Utf8(Format("新規%s(&N)%s", names.item, "...")));
    // The index one past the last item asks whether a new item may go at the end.
    FItemAppend->setEnabled(l->CanPutItem(c));
    FItemDuplicate->setText(Utf8(Format("%sを複製(&D)%s", names.item, "")));
    FItemDuplicate->setEnabled(l->CanDuplicateItem(c, l, r));
    FItemDelete->setText(Utf8(Format("%sを削除(&R)%s", names.item, "...")));
    FItemDelete->setEnabled(l->CanDeleteItem(r));
    FItemEdit->setText(Utf8(Format("%sを編集(&E)%s", names.item, "...")));
    FItemEdit->setEnabled(l->CanEditItem(r));
    FDispAllItem->setVisible(FUseDispAll);
    FDispAllItem->setChecked(FDispAll);
    for (int t = 0; t < kListViewTypeCount; ++t) {
        // A layout without an entry in buildMenu's table has no action here.
        if (QAction* a = FLayoutItems[t]) {
            a->setVisible((l->SupportType() & LvTypeBit(TListViewType(t))) != 0);
            a->setChecked(l->ListType() == t);
        }
    }
    for (int h = pphNone; h <= pphLarge; ++h) {
        FPreviewItems[h]->setVisible(FSupportPreview);
        FPreviewItems[h]->setChecked(FPreviewHeight == h);
    }
    const bool known = FKind != pkOther;
    // A kind's number is one above that of its set, so kind 3 is set 2. The max keeps kind 0 from
    // giving -1, and known keeps the substitute from being used.
    const ePresetSet set = ePresetSet(std::max(0, int(FKind) - 1));
    std::string path;
    if (known && SetCommands().path) path = SetCommands().path(set);
    std::error_code ec;
    // The error_code form returns false instead of throwing when the path can't be examined.
    const bool onDisk = !path.empty() && std::filesystem::is_regular_file(path, ec);
    static const char* const kSetPatterns[] = {"%sを復帰(&V)%s", "%sを追加(&A)%s", "%sを保存(&S)%s",
                                               "%sを置き換え(&O)%s"};
    for (int cmd = pscRevert; cmd <= pscReplace; ++cmd) FSetItems[cmd]->setText(Utf8(Format(kSetPatterns[cmd], names.set, "...")));
    // Reverting needs both a stored file to go back to and changes to drop.
    FSetItems[pscRevert]->setEnabled(known && onDisk && l->Modified());
    FSetItems[pscAppend]->setEnabled(known && l->CanAppendItem(l, r));
    FSetItems[pscSave]->setEnabled(known);
    FSetItems[pscReplace]->setEnabled(known);
}

// Acts on the current selection without asking the list's Can methods again; the guard is the
// enabling done when the menu opened.
void TPresetPopupForm::menuItemChange(QAction* a)
{
    TkVListView* l = FListView;
    if (l == nullptr) return;
    const int32_t r = l->SelectIndex();
    if (a == FItemAppend) {
        l->CreateItem(true);
    } else if (a == FItemEdit) {
        l->EditItemValue(r);
    } else if (a == FItemDuplicate) {
        // The copy goes to the end of the list, not next to its original.
        l->DuplicateItem(l->ItemCount(), r, true);
    } else if (a == FItemDelete) {
        const std::string q = Format("選択された%sを削除してよろしいですか？", NamesOf(l).item, "");
        if (ConfirmMessage(q, eConfirmButtons::cbYesNo) == mrYes) l->DeleteItem(r, true);
    }
}

void TPresetPopupForm::menuSetChange(ePresetSetCommand c)
{
    // A form of kind pkOther has no set, and the subtraction below would give a number no set has.
    if (FKind == pkOther || FListView == nullptr || !SetCommands().run) return;
    const ePresetSet set = ePresetSet(int(FKind) - 1);
    // A command that returns false or a save is taken to leave the items as they were, so the
    // selection needs no renewal.
    if (!SetCommands().run(set, c) || c == pscSave) return;
    // After a revert, append or replace the same index may hold another item, so it is selected
    // anew.
    FListView->SelectItem(FListView->SelectIndex(), true);
}

// ---------------------------------------------------------------- attribute rows

void TPresetPopupForm::addStrip(bool gradient)
{
    // Has to run before the form is sized to its minimum and the list is placed, since both count
    // the strip. buildGradRow and buildToneRow fill FRow later.
    FSupportPreview = true;
    FRow = new QWidget(this);
    FRow->setObjectName(QStringLiteral("AttributeRow"));
    if (gradient) FPreview = new TGradientPreview(this);
    else FPreview = new TTonePreview(this);
    FPreview->setObjectName(QString::fromLatin1(gradient ? "FGradPreview" : "FTonePreview"));
    updateMinimumSize();
}

// Takes what it shows from the list, not from the controls, so the list must have the new values
// before this is called.
void TPresetPopupForm::refreshPreview()
{
    if (auto* p = dynamic_cast<TGradientPreview*>(FPreview)) {
        if (auto* list = dynamic_cast<TGradientListView*>(FListView)) p->SetGradient(list->AliasRef(), list->AliasAttr());
    } else if (auto* t = dynamic_cast<TTonePreview*>(FPreview)) {
        if (auto* list = dynamic_cast<TToneListView*>(FListView)) t->SetTone(list->GetSelectItemRef());
    }
}

namespace {

// right is exclusive: 2 and 22 make a button 20 wide. At top 2 and height 16 it ends within the 20
// pixel row.
TkVGlyphButton* RowButton(QWidget* row, int left, int right, TkVGlyphType glyph, const char* hint, int group,
                          bool allowAllUp)
{
    auto* b = new TkVGlyphButton(row);
    b->setGeometry(left, 2, right - left, 16);
    b->setGlyphType(glyph);
    b->setGroupIndex(group);
    b->setAllowAllUp(allowAllUp);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

TkVGlyphLabel* RowLabel(QWidget* row, int left, int right, TkVGlyphType glyph, const char* hint)
{
    auto* l = new TkVGlyphLabel(row);
    l->setGeometry(left, 2, right - left, 16);
    l->setGlyphType(glyph);
    l->setToolTip(QString::fromUtf8(hint));
    return l;
}

// Shows the value of num without decimals; 12.6 reads 13, the same as RoundInt makes of it when
// the attributes are written.
TNumLabelEditPopup* RowEdit(QWidget* row, int left, int right, TNumMngr* num, const char* hint)
{
    auto* e = new TNumLabelEditPopup(row);
    e->setGeometry(left, 2, right - left, 16);
    e->setAssociate(num);
    e->setFormatString("%1.0f");
    e->setToolTip(QString::fromUtf8(hint));
    return e;
}

}  // namespace

// The three gradient shapes share group 1 and may not all be up; the other buttons have a group
// each and may be up.
void TPresetPopupForm::buildGradRow()
{
    FNumGradRep = std::make_unique<TNumMngr>();
    FNumGradRep->SetValues(nullptr, 1.0f, 1.0f, 500.0f);
    FNumGradRep->setValueDefault(1.0f);
    FNumGradRep->setUseCenter(true);
    FNumGradRep->setValueCenter(50.0f);
    // The row's coordinates are the strip's: its controls stand 2 pixels below its top.
    FBtnGradLine = RowButton(FRow, 2, 22, kgGradLinear, "線形グラデーション", 1, false);
    FBtnGradRad = RowButton(FRow, 22, 42, kgGradRadial, "放射系グラデーション", 1, false);
    FBtnGradCir = RowButton(FRow, 42, 62, kgGradCircular, "円形グラデーション", 1, false);
    FBtnGradLine->setDown(true);
    FBtnGradRet = RowButton(FRow, 66, 86, kgGradReturn, "折り返して描画する", 2, true);
    FLblGradRep = RowLabel(FRow, 90, 106, kgGradRepeat, "繰り返し回数");
    FEdtGradRep = RowEdit(FRow, 108, 145, FNumGradRep.get(), "繰り返し回数");
    FBtnGradInf = RowButton(FRow, 147, 167, kgGradInfinity, "無限に繰り返す", 3, true);
    FBtnGradRemind = RowButton(FRow, 171, 191, kgGradRemind, "個別に設定を適用する", 4, true);
    // The handlers are attached after the first setDown, so setting up the row writes nothing to
    // the list. The number's handler below waits until last for the same reason.
    for (TkVGlyphButton* b : {FBtnGradLine, FBtnGradRad, FBtnGradCir, FBtnGradRet, FBtnGradInf, FBtnGradRemind})
        b->OnDown = [this] { writeGradAttr(); };
    for (const auto& [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {FBtnGradLine, "FBtnGradLine"}, {FBtnGradRad, "FBtnGradRad"}, {FBtnGradCir, "FBtnGradCir"},
             {FBtnGradRet, "FBtnGradRet"}, {FLblGradRep, "FLblGradRep"}, {FEdtGradRep, "FEdtGradRep"},
             {FBtnGradInf, "FBtnGradInf"}, {FBtnGradRemind, "FBtnGradRemind"}})
        w->setObjectName(QString::fromLatin1(name));
    FNumGradRep->setOnChange([this] { writeGradAttr(); });
}

void TPresetPopupForm::buildToneRow()
{
    // These ranges stand only until ReadToneAttr replaces them with those of the selected tone.
    FNumToneScl = std::make_unique<TNumMngr>();
    FNumToneScl->SetValues(nullptr, 100.0f, 1.0f, 200.0f);
    FNumToneScl->setValueDefault(100.0f);
    FNumToneScl->setUseCenter(true);
    FNumToneScl->setValueCenter(100.0f);
    FNumToneX = std::make_unique<TNumMngr>();
    FNumToneX->SetValues(nullptr, 0.0f, 0.0f, 99.0f);
    FNumToneY = std::make_unique<TNumMngr>();
    FNumToneY->SetValues(nullptr, 0.0f, 0.0f, 99.0f);
    FLblToneScl = RowLabel(FRow, 2, 18, kgZoom, "スケール");
    FEdtToneScl = RowEdit(FRow, 20, 57, FNumToneScl.get(), "スケール");
    FEdtToneScl->CenterLine = true;
    FLblToneX = RowLabel(FRow, 61, 77, kgOffsetX, "右にずらす");
    FEdtToneX = RowEdit(FRow, 79, 116, FNumToneX.get(), "右にずらす");
    FLblToneY = RowLabel(FRow, 120, 136, kgOffsetY, "下にずらす");
    FEdtToneY = RowEdit(FRow, 138, 175, FNumToneY.get(), "下にずらす");
    FBtnToneInvert = RowButton(FRow, 179, 197, kgInvert, "色調反転", 1, true);
    FBtnToneInvert->OnDown = [this] { writeToneAttr(); };
    for (const auto& [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {FLblToneScl, "FLblToneScl"}, {FEdtToneScl, "FEdtToneScl"}, {FLblToneX, "FLblToneX"},
             {FEdtToneX, "FEdtToneX"}, {FLblToneY, "FLblToneY"}, {FEdtToneY, "FEdtToneY"},
             {FBtnToneInvert, "FBtnToneInvert"}})
        w->setObjectName(QString::fromLatin1(name));
    // The three numbers and the invert button share one handler, which writes all values together.
    for (TNumMngr* n : {FNumToneScl.get(), FNumToneX.get(), FNumToneY.get()}) n->setOnChange([this] { writeToneAttr(); });
}

void TPresetPopupForm::ReadGradAttr()
{
    auto* list = dynamic_cast<TGradientListView*>(FListView);
    // The number manager is missing until buildGradRow has run; there are no controls to fill
    // before that.
    if (list == nullptr || FNumGradRep == nullptr) return;
    // Setting a control may call writeGradAttr. Without this flag the first call would write a mix
    // of the new values and the previous gradient's button states back to the list.
    FReading = true;
    const SGradAttr a = list->AliasAttr();
    FNumGradRep->setValue(float(a.gradRepCnt));
    FBtnGradInf->setDown(a.gradRep == grEndless);
    FBtnGradLine->setDown(a.gradType == gtLinear);
    FBtnGradRad->setDown(a.gradType == gtRot);
    FBtnGradCir->setDown(a.gradType == gtGrade);
    FBtnGradRet->setDown(a.gradMap == gmReturn);
    // While the set uses its special gradient, the button for individual settings is disabled and
    // up.
    const bool own = list->Manager() && !list->Manager()->isUsingSpecialGrad();
    FBtnGradRemind->setEnabled(own);
    FBtnGradRemind->setDown(own && a.enbAttr);
    refreshPreview();
    FReading = false;
}

// Builds the whole record from the controls, whichever of them changed. The count is kept even
// when repeating endlessly: 3 with the infinity button down is stored as 3 and grEndless, so
// releasing the button brings the 3 back.
void TPresetPopupForm::writeGradAttr()
{
    auto* list = dynamic_cast<TGradientListView*>(FListView);
    if (FReading || list == nullptr) return;
    SGradAttr a;
    a.enbAttr = FBtnGradRemind->Down();
    a.gradRepCnt = RoundInt(FNumGradRep->Value());
    a.gradRep = FBtnGradInf->Down() ? grEndless : grTimes;
    // With no shape button down the type becomes gtMaxNum.
    a.gradType = FBtnGradLine->Down() ? gtLinear : FBtnGradRad->Down() ? gtRot : FBtnGradCir->Down() ? gtGrade : gtMaxNum;
    a.gradMap = FBtnGradRet->Down() ? gmReturn : gmNormal;
    list->setAliasAttr(a);
    refreshPreview();
}

// Without a selected tone the controls and the preview stay as they are.
void TPresetPopupForm::ReadToneAttr()
{
    auto* list = dynamic_cast<TToneListView*>(FListView);
    const CPat8* tone = list ? list->GetSelectItemRef() : nullptr;
    if (tone == nullptr || FNumToneScl == nullptr) return;
    FReading = true;
    const sSize ofs = tone->getOfsSize();
    // The highest offset comes from the tone itself, so the ranges are set anew for each tone.
    FNumToneX->SetValues(nullptr, float(tone->Offset().x), 0.0f, float(ofs.x));
    FNumToneY->SetValues(nullptr, float(tone->Offset().y), 0.0f, float(ofs.y));
    const SPatZoomRange z = tone->getZoomRange();
    // The range always contains 100 and never goes above 200: a tone allowing 120 to 400 gets 100
    // to 200, one allowing 50 to 80 gets 50 to 100.
    FNumToneScl->SetValues(nullptr, float(tone->Zoom()), float(std::min(z.min, 100)), float(std::clamp(z.max, 100, 200)));
    FBtnToneInvert->setDown(tone->Nega());
    refreshPreview();
    FReading = false;
}

void TPresetPopupForm::writeToneAttr()
{
    auto* list = dynamic_cast<TToneListView*>(FListView);
    if (FReading || list == nullptr) return;
    list->SetAliasAttr(sPos{RoundInt(FNumToneX->Value()), RoundInt(FNumToneY->Value())}, RoundInt(FNumToneScl->Value()),
                       FBtnToneInvert->Down());
    // Comes after the list has the values, because the preview is drawn from the list's selected
    // tone.
    refreshPreview();
}

// ---------------------------------------------------------------- creation

void TPresetPopupForm::placeList(TkVListView* list, eKind kind)
{
    // Kind and list are set first: layoutChildren places the list through FListView, and the kind
    // decides which profile fields are used from here on.
    FKind = kind;
    FListView = list;
    list->setObjectName(QStringLiteral("FListView"));
    list->setSupportCommand(lvcSelect | lvcEditDialog);
    layoutChildren();
    list->show();
}

namespace {

// The kind's stored layout when the list offers it, else the fallback.
TListViewType StoredLayout(const TkVListView* list, int32_t stored, TListViewType fallback)
{
    // The stored number may be anything, so its range is tested before it is cast and made into a
    // bit.
    if (stored >= 0 && stored < kListViewTypeCount && (list->SupportType() & LvTypeBit(TListViewType(stored))))
        return TListViewType(stored);
    return fallback;
}

}  // namespace

// Gives nullptr for a missing or empty set, so the caller must check the result.
TPresetPopupForm* TPresetPopupForm::CreatePenMethodPopup(TPenMethodListView* view, CPenMethodMngr* mngr)
{
    if (mngr == nullptr || mngr->Count() == 0) return nullptr;
    auto* f = new TPresetPopupForm(view);
    f->resize(f->width(), f->minimumHeight() + kBrushExtraHeight);
    auto* list = new TPenMethodListView(f);
    f->placeList(list, pkBrush);
    list->Attach(mngr);
    list->setShowAll(true);
    uint8_t mode = 0;
    // The list gets the paint mode of the current brush; without a current brush, or one that maps
    // to no mode, it keeps its own.
    if (const CPenMethodObj* cur = mngr->getCurObj(); cur && PenMethodObjToPaintMode(*cur, mode)) list->setPaintMode(mode);
    f->FUseDispAll = true;
    list->setListType(StoredLayout(list, AppProfile().PopBrushListType, lvListS));
    // Read back from the list so that the menu's check mark agrees with what the list shows.
    f->FDispAll = list->ShowAll();
    list->UpdateDisplayPosition(true);
    // Taken last, once attaching and choosing the layout can no longer change the selection; it is
    // the index at opening.
    f->FOldIndex = list->SelectIndex();
    return f;
}

// The nib object passed in is not used; index alone chooses the row.
TPresetPopupForm* TPresetPopupForm::CreatePenNibPopup(QWidget* control, CPenShapeMngr* mngr, const CPenShapeObj*,
                                                      int32_t index)
{
    if (mngr == nullptr) return nullptr;
    auto* f = new TPresetPopupForm(control);
    auto* list = new TPenNibListView(f);
    f->placeList(list, pkNib);
    list->Attach(mngr);
    // Needs the attached set to tell which indexes exist. An invalid one, such as -1, leaves the
    // selection as it is after Attach.
    if (list->IsValidIndex(index)) list->SelectItem(index, false);
    list->setListType(StoredLayout(list, AppProfile().PopPenNibListType, lvIconM));
    list->UpdateDisplayPosition(true);
    f->FOldIndex = list->SelectIndex();
    return f;
}

TPresetPopupForm* TPresetPopupForm::CreateSwatchPopup(TSwatchListView* view, TSwatchMngr* mngr)
{
    if (mngr == nullptr) return nullptr;
    auto* f = new TPresetPopupForm(view);
    auto* list = new TSwatchListView(f);
    f->placeList(list, pkSwatch);
    // The layout is fixed, since the profile has no field for swatches.
    list->setListType(lvIconS);
    list->Attach(mngr);
    // view may be null; otherwise its selected row is taken over if this set has it.
    if (view && list->IsValidIndex(view->SelectIndex())) list->SelectItem(view->SelectIndex(), true);
    f->FOldIndex = list->SelectIndex();
    return f;
}

TPresetPopupForm* TPresetPopupForm::CreateGradientPopup(TGradientListView* view, CGradMngr* mngr)
{
    if (mngr == nullptr) return nullptr;
    auto* f = new TPresetPopupForm(view);
    f->addStrip(true);
    // The constructor sized the form before it had a strip, so it is sized again to the new
    // minimum.
    f->resize(f->minimumSize());
    auto* list = new TGradientListView(f);
    f->placeList(list, pkGradient);
    list->Attach(mngr);
    list->setListType(StoredLayout(list, AppProfile().PopGradListType, lvIconM));
    f->buildGradRow();
    f->layoutChildren();
    // Needs both the attached list, as the source of the values, and the built row, as without it
    // nothing is read.
    f->ReadGradAttr();
    f->FOldIndex = list->SelectIndex();
    return f;
}

TPresetPopupForm* TPresetPopupForm::CreateTonePopup(TToneListView* view, CToneMngr* mngr)
{
    if (mngr == nullptr) return nullptr;
    auto* f = new TPresetPopupForm(view);
    // The same order as for gradients: strip, size, list, set, row, then the values of the
    // selected tone.
    f->addStrip(false);
    f->resize(f->minimumSize());
    auto* list = new TToneListView(f);
    f->placeList(list, pkTone);
    list->Attach(mngr);
    list->setListType(StoredLayout(list, AppProfile().PopToneListType, lvIconM));
    f->buildToneRow();
    f->layoutChildren();
    f->ReadToneAttr();
    f->FOldIndex = list->SelectIndex();
    return f;
}

namespace {

// Takes the opener's pointer by reference and clears it at once, so a new popup can be made while
// the old one still waits for its deletion. A null pointer is left alone.
void Release(QPointer<TPresetPopupForm>& form, bool storeLayout)
{
    if (form == nullptr) return;
    // A form that is already hidden gets no hide event, so its settings are stored explicitly.
    if (storeLayout) form->SaveSettings();
    // The popup may be closing from inside its own event handling: it goes once that returns.
    form->hide();
    form->deleteLater();
    form = nullptr;
}

}  // namespace

void TPresetPopupForm::DestroyPenMethodPopup(QPointer<TPresetPopupForm>& form) { Release(form, true); }
void TPresetPopupForm::DestroyPenNibPopup(QPointer<TPresetPopupForm>& form) { Release(form, true); }
void TPresetPopupForm::DestroyGradientPopup(QPointer<TPresetPopupForm>& form) { Release(form, true); }
void TPresetPopupForm::DestroyTonePopup(QPointer<TPresetPopupForm>& form) { Release(form, true); }

void TPresetPopupForm::DestroySwatchPopup(QPointer<TPresetPopupForm>& form)
{
    // The list lets go of the opener's set now, not when the deferred deletion runs.
    if (form)
        if (auto* swatches = dynamic_cast<TSwatchListView*>(form->ListView())) swatches->Detach();
    // Swatches have no layout or size in the profile, so there is nothing to store. The destructor
    // detaches as well, for a form deleted without this call.
    Release(form, false);
}
