/*
 * Shows a document's selection masks or its rulers as rows of the generic list widget and turns
 * list gestures into document events. Neither list keeps a copy of the rows: count, names and
 * active index are read from the document on request, so Attach has to supply window and document
 * first, and after Detach the list is simply empty. A change such as a move passes the base
 * class's check and accepting(), runs as a lambda inside the window's runPaneEvent, and is then
 * announced to the window and the list's listeners. Mouse presses still go through the base
 * handler, with FIgnoreAreaType raised while certain modifiers give the click another meaning.
 */
#include "controls/ui/mask_ruler_list_view.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>

#include "aids/ruler_data.h"
#include "controls/list_glyphs.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "image/utils_keys.h"

namespace {

// Reported for each row while the window takes no edits, so index, name and value are all fixed
// until accepting() holds again.
constexpr TListViewItemTypes kLocked = lviFixedIndex | lviFixedName | lviFixedValue;

}  // namespace

// ================================================================ masks

TMaskListView::TMaskListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeRange(lvIconS, lvText));
    setListType(lvListM);
}

// Also serves as the null check: once this is true, callers use FDrawWindow and FPaper without
// testing them again.
bool TMaskListView::accepting() const
{
    return FDrawWindow && FPaper && FDrawWindow->paneCanEdit(false, false, true);
}

// FPaper has to be set before the rest, because the selected index, the row count and the previews
// are all read through it. A null window is allowed and gives an empty list.
void TMaskListView::Attach(IPaneWindow* window)
{
    FDrawWindow = window;
    FPaper = window ? window->paneDocument() : nullptr;
    // Without permission to select, GetSelectIndex() would give -1, so the first row is taken as
    // the last used one, or -1 if there are no rows.
    FLastIndex = allows(lvcSelect) ? GetSelectIndex() : (GetItemCount() > 0 ? 0 : -1);
    rebuildPreviews();
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

// Hands back the window it was attached to, or null if there was none. Unlike Attach, it does not
// call OnChangeManager.
IPaneWindow* TMaskListView::Detach()
{
    IPaneWindow* w = FDrawWindow;
    FDrawWindow = nullptr;
    FPaper = nullptr;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return w;
}

CMaskData* TMaskListView::GetItemRef(int32_t row) const
{
    return FPaper ? FPaper->getMaskData(row) : nullptr;
}

CMaskData* TMaskListView::GetSelectItemRef() const { return FPaper ? FPaper->getActiveMaskData() : nullptr; }

int32_t TMaskListView::GetItemCount() const { return FPaper ? FPaper->getMaskCount() : 0; }

std::string TMaskListView::GetItemName(int32_t row) const
{
    const CMaskData* md = GetItemRef(row);
    return md ? md->Caption() : std::string();
}

void TMaskListView::SetItemName(int32_t row, const std::string& name)
{
    // An unchanged name stops here, so that no event is run for it. accepting() must be passed
    // before FDrawWindow is used below.
    if (!IsValidIndex(row) || name == GetItemName(row) || !accepting()) return;
    FDrawWindow->runPaneEvent(
        [&](TPaper& p, TFlowImage& f) { return p.eventSelectName(f, p.ActiveLayer(), row, name, true); });
    FDrawWindow->paneSetModified(true);
    setModified(true);
    DoChange();
}

TListViewItemTypes TMaskListView::GetItemType(int32_t) const { return accepting() ? 0 : kLocked; }

int32_t TMaskListView::GetSelectIndex() const
{
    return allows(lvcSelect) && FPaper ? FPaper->getActiveMaskIndex() : -1;
}

void TMaskListView::SetSelectIndex(int32_t row)
{
    if (row == GetSelectIndex() || !allows(lvcSelect) || !IsValidIndex(row)) return;
    // Like every gesture here, only into a document that takes edits: one that plays events must
    // not get an activation recorded in the middle of its stream.
    if (!accepting()) return;
    // Key-only mode is ended before the activation runs as an event of its own.
    if (FDrawWindow->paneInKeyOnly()) FDrawWindow->paneEndKeyOnly();
    if (FDrawWindow->runPaneEvent(
            [&](TPaper& p, TFlowImage& f) { return p.eventSelectActivate(f, p.ActiveLayer(), row, true); }))
        FDrawWindow->paneSelectionChanged();
    FLastIndex = row;
    DoChange();
}

// Renders each mask's preview anew to fit a square whose side is the unshrunk preview height of
// the list. It must run again whenever that height changes, as SetItemSize does.
void TMaskListView::rebuildPreviews()
{
    if (FPaper == nullptr) return;
    const int32_t side = PreviewMax();
    SetMaskPreviewMax(side);
    const sSize ps = FPaper->PaperSize();
    for (int32_t i = 0; i < FPaper->getMaskCount(); ++i)
        if (CMaskData* md = FPaper->getMaskData(i)) md->makePreview(ps.x, ps.y, side, side);
}

void TMaskListView::SetItemSize(sSize size)
{
    const sSize before = GetItemSize();
    TkVListView::SetItemSize(size);
    // Compares the size the base class really stored, not the one requested, so a request that
    // changes nothing does not cost a rebuild of all previews.
    if (GetItemSize() == before || FPaper == nullptr) return;
    rebuildPreviews();
    UpdateDisplayPosition(true);
}

// Shrinks the shorter side to keep the mask's proportions. With a 48 x 48 cell preview and a mask
// preview of 64 x 32, y becomes 32 * 48 / 64 = 24. The division rounds down, so a very thin mask
// can reach 0, which DrawPreviewIcon answers by drawing nothing. PreviewMax() calls the base
// version, so this shrinking never feeds back into the side used to build previews.
sSize TMaskListView::GetPreviewSize(int32_t row) const
{
    sSize s = TkVListView::GetPreviewSize(row);
    const CMaskData* md = GetItemRef(row);
    if (md == nullptr || !md->hasMask()) return s;
    const TTC& pv = md->Preview();
    const int32_t pw = pv.Width(), ph = pv.Height();
    if (pw > ph && pw > 0)
        s.y = ph * s.y / pw;
    else if (ph > pw && ph > 0)
        s.x = pw * s.x / ph;
    return s;
}

// While MouseDown holds FIgnoreAreaType, a hit on an item is reported as lhOwn, so the base
// handler does not see an ordinary item click. Other hits pass unchanged.
TListHit TMaskListView::IsCheckArea(int32_t x, int32_t y) const
{
    const TListHit h = TkVListView::IsCheckArea(x, y);
    return FIgnoreAreaType && h == lhItem ? lhOwn : h;
}

void TMaskListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus)
{
    const CMaskData* md = GetItemRef(row);
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (md == nullptr || w <= 0 || h <= 0) return;
    if (!md->hasMask()) {
        // A mask entry without mask data is shown as a plain grey field.
        img.FillRectangle(r, SysColor32GrayText, BlendReplace, BlendReplace);
        return;
    }
    // The preview laid at full strength on an empty image of the square's size; its colour goes
    // into the square.
    TMTC square(w, h);
    if (!square.isEnable()) return;
    square.PixelFill(0);
    const TTC& pv = md->Preview();
    pv.bltEx(square, 0, 0, 255);
    for (int32_t y = 0; y < h; ++y) {
        // Hides the parameter of the same name; the mask was already looked up above, so the row
        // index is no longer needed here.
        TColor32* row = img.GetScanLine(r.Top + y);
        if (row == nullptr) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = r.Left + x;
            // Columns outside the image are skipped like missing scan lines, so a cell that is
            // only partly on the image can still be drawn.
            if (dx < 0 || dx >= img.Width()) continue;
            // Only the colour bits are replaced and the target keeps its alpha: 0xFF102030 under a
            // square pixel 0x80AABBCC becomes 0xFFAABBCC.
            row[dx].bgra = (row[dx].bgra & 0xFF000000u) | (square.getColor(x, y) & 0x00FFFFFFu);
        }
    }
}

bool TMaskListView::CanMoveItem(int32_t dst, int32_t src) { return TkVListView::CanMoveItem(dst, src) && accepting(); }

bool TMaskListView::CanAppendItem(TkVListView* srcView, int32_t src)
{
    return TkVListView::CanAppendItem(srcView, src) && accepting();
}

bool TMaskListView::CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    // Only rows of this same list may be inserted, since the events used here address masks by
    // index within one document.
    return TkVListView::CanInsertItem(dst, srcView, src) && srcView == this && accepting();
}

bool TMaskListView::CanDeleteItem(int32_t row)
{
    // The last remaining mask cannot be deleted.
    return TkVListView::CanDeleteItem(row) && accepting() && GetItemCount() > 1;
}

bool TMaskListView::CanDuplicateItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    return TkVListView::CanDuplicateItem(dst, srcView, src) && srcView == this && accepting();
}

// New masks are not made through the list, so the request is always declined.
bool TMaskListView::CreateItem(bool) { return false; }

bool TMaskListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    const bool done = FDrawWindow->runPaneEvent(
        [&](TPaper& p, TFlowImage& f) { return p.eventSelectRemove(f, p.ActiveLayer(), row, true); });
    if (done) FDrawWindow->paneSelectionChanged();
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

// dst names the gap before a row, and an invalid dst means the end of the list. Taking src out
// shifts the later rows down by one, so a move downwards lands at dst - 1: src 1 and dst 4 give 3,
// while src 3 and dst 1 give 1.
bool TMaskListView::MoveItem(int32_t dst, int32_t src, bool updt)
{
    if (!IsValidIndex(src)) return false;
    if (!IsValidIndex(dst)) dst = GetItemCount();
    if (!CanMoveItem(dst, src)) return false;
    const int32_t to = src < dst ? dst - 1 : dst;
    const bool done = FDrawWindow->runPaneEvent(
        [&](TPaper& p, TFlowImage& f) { return p.eventSelectMove(f, p.ActiveLayer(), to, src, true); });
    if (done) FDrawWindow->paneSetModified(true);
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

bool TMaskListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    // The receiving list decides. A TMaskListView agrees only if it is itself the source.
    if (dstView == nullptr || !dstView->CanDuplicateItem(dst, this, src)) return false;
    if (!IsValidIndex(dst)) dst = GetItemCount();
    // Duplicating and moving share one pane event, and a failed duplication returns before
    // anything is moved.
    const bool done = FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
        if (!p.eventSelectDuplicate(f, p.ActiveLayer(), src, true)) return false;
        // The copy is taken to stand directly after its source, so a target of src + 1 is already
        // reached.
        if (dst == src + 1) return true;
        const int32_t to = src + 1 < dst ? dst - 1 : dst;
        return p.eventSelectMove(f, p.ActiveLayer(), to, src + 1, true);
    });
    if (done) FDrawWindow->paneSelectionChanged();
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

// The row is ignored: the dialog belongs to the active mask, and without one nothing opens. The
// rows are redrawn even if the dialog changed nothing.
bool TMaskListView::EditItemValue(int32_t)
{
    if (!accepting() || FPaper->getActiveMaskData() == nullptr) return false;
    const bool done = FDrawWindow->paneMaskInfo();
    DrawItems();
    return done;
}

bool TMaskListView::combine(int32_t src, int kind)
{
    // The range check comes before the cast to eMaskAddType and also turns away the -1 of a
    // cancelled choice.
    if (!accepting() || kind < matNew || kind > matAnd) return false;
    const bool done = FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
        return p.eventSelectBind(f, p.ActiveLayer(), p.getActiveMaskIndex(), src, eMaskAddType(kind), true);
    });
    if (done) FDrawWindow->paneSelectionChanged();
    DrawItems();
    return done;
}

void TMaskListView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    const int32_t row = PointToIndex(pos.x(), pos.y());
    const bool shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    if (button == Qt::LeftButton && (shift || alt || ctrl) && accepting() && IsValidIndex(row)) {
        // The flag covers just this base call. If the base were to activate the clicked mask
        // first, combine() would find the same mask as both target and source.
        FIgnoreAreaType = true;
        TkVListView::MouseDown(button, mods, pos);
        FIgnoreAreaType = false;
        // Shift adds, Alt subtracts, Shift with Alt intersects, and Ctrl alone gives matNew. Ctrl
        // held along with Shift or Alt makes no difference.
        const int kind = shift ? (alt ? matAnd : matAdd) : alt ? matSub : matNew;
        combine(row, kind);
        return;
    }
    TkVListView::MouseDown(button, mods, pos);
    // Combining the active mask with itself is not offered. The active index is read after the
    // base handler has run, so it reflects whatever that did.
    if (button != Qt::RightButton || !accepting() || !IsValidIndex(row) || row == FPaper->getActiveMaskIndex()) return;
    int kind = -1;
    const QPoint global = mapToGlobal(pos);
    if (ChooseCombine) {
        kind = ChooseCombine(global);
    } else {
        QMenu menu(this);
        // Counts through the enum, so the kinds from matNew to matAnd must stay contiguous. Each
        // entry carries its kind as data; a dismissed menu leaves kind at -1.
        for (int k = matNew; k <= matAnd; ++k) menu.addAction(QString::fromStdString(GetMaskAddTypeCaption(k)))->setData(k);
        if (QAction* a = menu.exec(global)) kind = a->data().toInt();
    }
    if (kind >= 0) combine(row, kind);
}

// ================================================================ rulers

TRulerListView::TRulerListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeBit(lvIconM) | LvTypeBit(lvListM));
    G.direction = lvdBottomUp;
    setListType(lvListM);
}

bool TRulerListView::accepting() const
{
    return FDrawWindow && FPaper && FDrawWindow->paneCanEdit(false, false, true);
}

void TRulerListView::Attach(IPaneWindow* window)
{
    FDrawWindow = window;
    FPaper = window ? window->paneDocument() : nullptr;
    FLastIndex = allows(lvcSelect) ? GetSelectIndex() : (GetItemCount() > 0 ? 0 : -1);
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

IPaneWindow* TRulerListView::Detach()
{
    IPaneWindow* w = FDrawWindow;
    FDrawWindow = nullptr;
    FPaper = nullptr;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return w;
}

TRulerData* TRulerListView::GetItemRef(int32_t row) const
{
    return FPaper ? FPaper->__getRulerMngr()->getRulerData(row) : nullptr;
}

TRulerData* TRulerListView::GetSelectItemRef() const { return FPaper ? FPaper->getActiveRulerData() : nullptr; }

int32_t TRulerListView::GetItemCount() const { return FPaper ? FPaper->__getRulerMngr()->count() : 0; }

std::string TRulerListView::GetItemName(int32_t row) const
{
    const TRulerData* r = GetItemRef(row);
    return r ? r->title() : std::string();
}

TListViewItemTypes TRulerListView::GetItemType(int32_t) const { return accepting() ? 0 : kLocked; }

int32_t TRulerListView::GetSelectIndex() const
{
    return allows(lvcSelect) && FPaper ? FPaper->__getRulerMngr()->activeIndex() : -1;
}

// Does not check accepting() itself, so callers must have done so before. The ruler image is
// rebuilt and the view refreshed only if the event reports a change.
bool TRulerListView::activate(int32_t row, bool visible)
{
    if (FDrawWindow->paneInKeyOnly()) FDrawWindow->paneEndKeyOnly();
    const bool done =
        FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage&) { return p.Rulers().eventRulerActivate(row, visible, true); });
    if (done) {
        FDrawWindow->paneSetModified(true);
        FDrawWindow->paneMakeRulerImage();
        FDrawWindow->paneViewChanged();
    }
    return done;
}

void TRulerListView::SetSelectIndex(int32_t row)
{
    // Unlike the mask list, a row that is already active is not turned away, because choosing it
    // again may still change whether the ruler is shown.
    if (GetItemRef(row) == nullptr || !accepting()) return;
    // Alt counts either from the press being handled, noted in FAltPress, or from the key's
    // current state.
    const bool visible = !(FAltPress || IsKeyDown(vkMenu));
    activate(row, visible);
    FLastIndex = row;
    DoChange();
}

void TRulerListView::SetItemSize(sSize size)
{
    const sSize before = GetItemSize();
    TkVListView::SetItemSize(size);
    if (GetItemSize() != before && FPaper) UpdateDisplayPosition(true);
}

// The glyph's own size is used whatever the item size; only a row without a glyph falls back to
// the base size.
sSize TRulerListView::GetPreviewSize(int32_t row) const
{
    const TRulerData* r = GetItemRef(row);
    const TMemoryGraphic* g = r ? RulerGlyph(r->rulerType()) : nullptr;
    if (g == nullptr) return TkVListView::GetPreviewSize(row);
    return {g->Width(), g->Height()};
}

TListHit TRulerListView::IsCheckArea(int32_t x, int32_t y) const
{
    const TListHit h = TkVListView::IsCheckArea(x, y);
    return FIgnoreAreaType && h == lhItem ? lhOwn : h;
}

bool TRulerListView::GetValueRect(int32_t row, TRect& r) const
{
    const TRect cell = GetItemRect(row);
    if (cell.Right <= cell.Left || cell.Bottom <= cell.Top) return false;
    // The band is about three text heights tall around the middle of the cell, less a few pixels
    // at the top. For a text height of 12 and a cell from 0 to 48, c is 24 and m is 18, giving 9
    // to 42, or 11 to 42 for lvText. It is not clipped, so in a lower cell it reaches past the
    // edges.
    const int32_t s = listFont().pixelHeight, m = 3 * s / 2, c = (cell.Top + cell.Bottom) / 2;
    r = cell;
    if (G.type == lvText) {
        r.Top = c - m + 5;
        r.Bottom = r.Top + 3 * s - 5;
    } else {
        r.Top = c - m + 3;
        r.Bottom = c + 3 * s - m;
    }
    return true;
}

void TRulerListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus)
{
    const TRulerData* d = GetItemRef(row);
    const TMemoryGraphic* g = d ? RulerGlyph(d->rulerType()) : nullptr;
    if (g == nullptr) return;
    img.BlendImage(r.Left, r.Top, g->Width(), g->Height(), *g, 0, 0, BlendNormal, BlendKeep);
}

// The glyph is centred in a square as wide as the row is high, and the name starts after it. In a
// row 40 high, a glyph of 24 x 16 is placed 8 from the left and 12 from the top.
void TRulerListView::DrawListItem(const TRect& r, int32_t row, TListViewItemStatus state)
{
    const int32_t h = r.Bottom - r.Top;
    const sSize ps = GetPreviewSize(row);
    const TRect sq{r.Left + (h - ps.x) / 2, r.Top + (h - ps.y) / 2, r.Left + (h - ps.x) / 2 + ps.x,
                   r.Top + (h - ps.y) / 2 + ps.y};
    DrawPreviewIcon(work(), sq, row, state);
    DrawTextItem({r.Left + h, r.Top, r.Right, r.Bottom}, row, state);
}

void TRulerListView::DrawTextItem(const TRect& r, int32_t row, TListViewItemStatus state)
{
    const TColor32 c = ((state & lviSelect) && UseSelectPreview()) ? SysColor32HighlightText : SysColor32WindowText;
    DrawName(GetItemName(row), {r.Left + 3, r.Top, r.Right - 3, r.Bottom}, c);
}

bool TRulerListView::CanMoveItem(int32_t dst, int32_t src) { return TkVListView::CanMoveItem(dst, src) && accepting(); }

bool TRulerListView::MoveItem(int32_t dst, int32_t src, bool updt)
{
    if (!IsValidIndex(src)) return false;
    if (!IsValidIndex(dst)) dst = GetItemCount();
    if (!CanMoveItem(dst, src)) return false;
    const int32_t to = src < dst ? dst - 1 : dst;
    // eventRulerMove takes the source first and the target second, the reverse of eventSelectMove
    // in the mask list.
    const bool done =
        FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage&) { return p.Rulers().eventRulerMove(src, to, true); });
    if (done) {
        FDrawWindow->paneSetModified(true);
        FDrawWindow->paneMakeRulerImage();
    }
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

// As with masks, the row is ignored and the dialog is for the active ruler.
bool TRulerListView::EditItemValue(int32_t)
{
    if (!accepting() || FPaper->getActiveRulerData() == nullptr) return false;
    const bool done = FDrawWindow->paneRulerOption();
    DrawItems();
    return done;
}

void TRulerListView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    if (FDrawWindow == nullptr) return;
    const int32_t row = PointToIndex(pos.x(), pos.y());
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    // Alt is left out here: an Alt press should still count as an item click, with FAltPress
    // telling SetSelectIndex to hide the ruler.
    FIgnoreAreaType = button == Qt::LeftButton && accepting() && IsValidIndex(row) && (shift || ctrl);
    FAltPress = alt;
    TkVListView::MouseDown(button, mods, pos);
    FIgnoreAreaType = false;
    if (button == Qt::LeftButton && alt && !shift && !ctrl && IsValidIndex(FLastIndex)) {
        FDown = true;
        SelectItem(FLastIndex, true);
    }
    // Cleared only after SelectItem, so that a selection made there still sees the Alt press; left
    // set, it would hide rulers chosen later.
    FAltPress = false;
    // A press on empty space with no last row left keeps the active ruler active but hides it.
    // Listeners are told only if that changed something.
    if (button == Qt::LeftButton && !IsValidIndex(FLastIndex) && UseSelectPreview() && allows(lvcSelect) &&
        accepting() && IsCheckArea(pos.x(), pos.y()) == lhEmpty) {
        const int32_t active = FPaper->__getRulerMngr()->activeIndex();
        if (activate(active, false)) DoChange();
    }
}

void TRulerListView::DblClick(Qt::KeyboardModifiers mods, QPoint pos)
{
    if (!allows(lvcEditDialog) || !accepting() || (mods & (Qt::ControlModifier | Qt::ShiftModifier))) return;
    const int32_t row = PointToIndex(pos.x(), pos.y());
    if (!IsValidIndex(row) || IsCheckArea(pos.x(), pos.y()) != lhItem) return;
    TRect v;
    // The value rectangle is relative to the inner area, while pos is relative to the widget,
    // hence the added offsets. Right and bottom edges are exclusive.
    if (GetValueRect(row, v) && pos.x() >= G.inner.Left + v.Left && pos.x() < G.inner.Left + v.Right &&
        pos.y() >= G.inner.Top + v.Top && pos.y() < G.inner.Top + v.Bottom)
        EditItemValue(row);
    FLastIndex = row;
}
