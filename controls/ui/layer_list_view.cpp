/*
 * Shows a document's layers as a bottom-up list and turns presses, drags and double clicks into
 * commands on that document. Rows count only the layers the list can show, so RowToLayer and
 * LayerToRow translate wherever list and document meet. Attach must come first; before it, and
 * after Detach, the list is empty. A sweep over the eye column only previews until
 * finishVisibleDrag commits it, while layer drags pass from ListDragOver to ListDragDrop, sharing
 * FLastIndex, FDropIndex and the two upper-part flags.
 */
#include "controls/ui/layer_list_view.h"

#include <QEvent>

#include <algorithm>
#include <typeinfo>

#include "controls/glyph_manager.h"
#include "controls/list_glyphs.h"
#include "controls/num_mngr.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"

namespace {

// Nesting indentation per layout (small, medium, large list, text).
int32_t NestIndent(TListViewType t)
{
    // The result is for one nesting level and is multiplied by the level in indentOf and in the
    // drawing code: a layer two levels deep in the medium list starts 34 pixels further right.
    switch (t) {
        case lvListS: return 12;
        case lvListM: return 17;
        case lvListL: return 25;
        default: return 12;
    }
}

TLayerGlyphSize GlyphSize(TListViewType t)
{
    switch (t) {
        case lvListS: return lgsSmall;
        case lvListL: return lgsLarge;
        case lvText: return lgsText;
        default: return lgsMedium;
    }
}

// Width of the eye column (x <= 15) and of both mark columns (x <= 32), control coordinates.
constexpr int32_t kEyeColumnRight = 15;
// Hit tests use these fixed bounds, while DrawListItem takes its column widths from the eye and
// mark glyphs. Glyphs of another width need these constants changed with them, or presses land in
// the wrong column.
constexpr int32_t kMarkColumnsRight = 32;
// The second line of the taller layouts.
constexpr int32_t kValueLine = 14;
// A row's marks show the middle 16 x 16 of their glyphs.
constexpr int32_t kRowMarkSide = 16;

// Only the colour rule can be chosen; alpha uses BlendKeep in every call. The clipping mark passes
// BlendMultiply here.
void BlendGlyph(TMemoryGraphic& dst, const TMemoryGraphic& g, int32_t x, int32_t y, TBlendProc rgb = BlendNormal)
{
    dst.BlendImage(x, y, g.Width(), g.Height(), g, 0, 0, rgb, BlendKeep);
}

}  // namespace

TLayerListView::TLayerListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeRange(lvListS, lvText));
    // Row 0 is at the bottom of the list, as layer 0 is at the bottom of the document.
    // PointToDropIndex and DrawDragPos have this direction built into their arithmetic.
    G.direction = lvdBottomUp;
    setUseCheckBoard(true);
    setListType(lvListM);
}

// A sweep still in progress is committed here, while the members it reads still exist.
TLayerListView::~TLayerListView() { finishVisibleDrag(); }

CLayerMngr* TLayerListView::layers() const { return FPaper ? FPaper->__getLayerMngr() : nullptr; }

// True only when both the window and the document are set and the window allows editing. Code that
// has passed this test may therefore use FDrawWindow and FPaper without testing them again.
bool TLayerListView::accepting() const
{
    return FDrawWindow && FPaper && FDrawWindow->paneCanEdit(false, false, true);
}

// Gives -1 for a row out of range or when no document is attached. A result of 0 or more thus
// proves that layers() and FPaper are not null, which GetItemRef and indentOf rely on.
int32_t TLayerListView::RowToLayer(int32_t row) const
{
    const CLayerMngr* m = layers();
    return m && row >= 0 && row < m->getListviewableLayerCount() ? m->ListviewIndex2LayerIndex(row) : -1;
}

int32_t TLayerListView::LayerToRow(int32_t layer) const
{
    const CLayerMngr* m = layers();
    return m && m->chkIndex(layer) ? m->LayerIndex2ListviewIndex(layer) : -1;
}

CLayerData* TLayerListView::GetItemRef(int32_t row) const
{
    const int32_t l = RowToLayer(row);
    return l >= 0 ? layers()->getLayer(l) : nullptr;
}

CLayerData* TLayerListView::GetSelectItemRef() const { return FPaper ? FPaper->getActiveLayerData() : nullptr; }

bool TLayerListView::isSetRow(int32_t row) const
{
    const CLayerData* ld = GetItemRef(row);
    return ld && ld->isSetEnd();
}

int32_t TLayerListView::nestIndent() const { return NestIndent(G.type); }

int32_t TLayerListView::indentOf(int32_t row) const
{
    const int32_t l = RowToLayer(row);
    return l >= 0 ? nestIndent() * FPaper->getLayersetNestLevel(l) : 0;
}

// ---------------------------------------------------------------- attaching

void TLayerListView::Attach(IPaneWindow* window)
{
    // Must run before the window and document are replaced, because the sweep's flags and backup
    // belong to the layers of the old document.
    finishVisibleDrag();
    FDrawWindow = window;
    FPaper = window ? window->paneDocument() : nullptr;
    // With no window the document is null too, so both branches give -1.
    if (allows(lvcSelect))
        FLastIndex = GetSelectIndex();
    else
        FLastIndex = GetItemCount() > 0 ? 0 : -1;
    // The layout again: the thumbnails take the preview size of this list.
    SetListType(G.type);
    // Does nothing if the thumbnails already have the right size, for example because SetListType
    // has just changed them through SetItemSize.
    syncThumbnails(false);
    UpdateScrollBar(FLastIndex);
    if (OnChangeManager) OnChangeManager();
}

IPaneWindow* TLayerListView::Detach()
{
    // The sweep is committed while FDrawWindow and FPaper are still set; after they are cleared it
    // would be dropped without reaching the document.
    finishVisibleDrag();
    IPaneWindow* w = FDrawWindow;
    FDrawWindow = nullptr;
    FPaper = nullptr;
    FLastIndex = -1;
    UpdateScrollBar(-1);
    return w;
}

// ---------------------------------------------------------------- the model

int32_t TLayerListView::GetItemCount() const
{
    const CLayerMngr* m = layers();
    return m ? m->getListviewableLayerCount() : 0;
}

std::string TLayerListView::GetItemName(int32_t row) const
{
    const CLayerData* ld = GetItemRef(row);
    return ld ? ld->Caption() : std::string();
}

void TLayerListView::SetItemName(int32_t row, const std::string& name)
{
    const int32_t l = RowToLayer(row);
    // An unchanged name ends here, so leaving an edit without typing neither runs a document event
    // nor marks the document modified.
    if (l < 0 || name == GetItemName(row) || !accepting()) return;
    FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerName(f, l, name, true); });
    FDrawWindow->paneSetModified(true);
    setModified(true);
    DoChange();
}

TListViewItemTypes TLayerListView::GetItemType(int32_t) const
{
    // Without permission to edit, index, name and value are all fixed. DblClick tests the value
    // flag before it opens the layer dialog.
    return accepting() ? 0 : TListViewItemTypes(lviFixedIndex | lviFixedName | lviFixedValue);
}

int32_t TLayerListView::GetSelectIndex() const
{
    if (!allows(lvcSelect) || FPaper == nullptr) return -1;
    return LayerToRow(FPaper->ActiveLayer());
}

void TLayerListView::SetSelectIndex(int32_t row)
{
    // Key-only mode ends on any call, even when the row is then refused or is already the selected
    // one.
    if (FDrawWindow && FDrawWindow->paneInKeyOnly()) FDrawWindow->paneEndKeyOnly();
    if (!IsValidIndex(row) || row == GetSelectIndex() || !allows(lvcSelect) || !accepting()) return;
    // The layer index is taken before the event runs, since the event is given a layer and not a
    // row.
    const int32_t l = RowToLayer(row);
    FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) { return p.EventLayerActive(&f, l); });
    FLastIndex = row;
    DoChange();
    FDrawWindow->paneViewChanged();
}

TListViewItemStatus TLayerListView::GetItemStatus(int32_t row) const
{
    TListViewItemStatus s = 0;
    // During a drag FLastIndex is the dragged row, not necessarily the selected one: ListDragOver
    // sets it from the drag data and a copy drag sets it at the press.
    const int32_t current = FLastIndex;
    const bool busy = FDown || FDragging;
    if (row == GetSelectIndex()) s |= lviSelect;
    if (busy && row == current) s |= lviDragTarget;
    if (FDragging && row == FDropIndex && row != current && CanDropItem(FDropIndex, current, FIsDropUpper))
        s |= lviDropTarget;
    // The whole layer group moves with the dragged row, so its other rows are marked as well. With
    // current 4 and a group of 3, rows 5 and 6 get the mark; row 4 got it above.
    if (busy && FPaper && FPaper->hasLayerGroup() && current >= 0) {
        const int32_t n = FPaper->getLayerGroupCount(RowToLayer(current));
        if (row > current && row < current + n) s |= lviDragTarget;
    }
    return s;
}

// ---------------------------------------------------------------- layout and thumbnails

void TLayerListView::SetListType(TListViewType type)
{
    TkVListView::SetListType(type);
}

void TLayerListView::SetItemSize(sSize size)
{
    // The size is read back after the base call instead of being compared with the argument, so a
    // size the base did not take over causes no thumbnail work.
    const sSize before = GetItemSize();
    TkVListView::SetItemSize(size);
    if (GetItemSize() == before) return;
    if (syncThumbnails(true)) UpdateDisplayPosition(true);
}

// Returns true only if the thumbnails were resized. The text layout shows none and leaves them
// alone. Without force, a manager that already has the right size is left as it is, which spares
// redoing every layer.
bool TLayerListView::syncThumbnails(bool force)
{
    if (FPaper == nullptr || G.type == lvText) return false;
    // The thumbnails follow the preview square of the layout; each is drawn again from the reduced
    // level nearest its size when it is next looked at.
    const int32_t side = PreviewMax();
    // Set even when the test below then returns early, so the shared maximum follows this list's
    // layout in either case.
    SetLayerPreviewMax(side);
    CLayerMngr* m = layers();
    if (!force && m->PreviewSize() == sSize{side, side}) return false;
    m->setPreviewSize({side, side});
    // Runs over all layers of the document and not just over the rows, so that a layer without a
    // row has a thumbnail of the right size when its row appears.
    for (int32_t i = 0; i < m->getLayerCount(); ++i) {
        FPaper->ResizePreview(i);
        FPaper->updatePreview(i);
    }
    return true;
}

sSize TLayerListView::GetPreviewSize(int32_t row) const
{
    // The base size is kept for anything but a raster layer with a usable preview. Otherwise the
    // shorter side shrinks to keep the proportions: a 200 x 100 preview in a 32 x 32 square
    // becomes 32 x 16. An extremely long preview can round down to 0, and DrawListItem then draws
    // no thumbnail.
    sSize s = TkVListView::GetPreviewSize(row);
    const CLayerData* ld = GetItemRef(row);
    if (ld == nullptr || ld->LayerType() != ltRaster) return s;
    const TMTC* pv = ld->Preview();
    if (pv == nullptr || !pv->isEnable()) return s;
    const int32_t pw = pv->Width(), ph = pv->Height();
    if (pw > ph && pw > 0)
        s.y = ph * s.y / pw;
    else if (ph > pw && ph > 0)
        s.x = pw * s.x / ph;
    return s;
}

// ---------------------------------------------------------------- geometry

TListHit TLayerListView::IsCheckArea(int32_t x, int32_t y) const
{
    const TListHit h = TkVListView::IsCheckArea(x, y);
    // The eye and mark columns are reported as the list's own area, which MouseDown and DblClick
    // pass to pressColumns instead of treating the press as a selection or the start of a move.
    if (h == lhItem && x <= kMarkColumnsRight) return lhOwn;
    return h;
}

int32_t TLayerListView::PointToDropIndex(int32_t x, int32_t y)
{
    (void)x;
    const TListGeometry& g = geo();
    // Keeps the division and the remainder below defined if the row height is 0.
    const int32_t h = std::max(g.item.y, 1);
    const int32_t dy = y - g.inner.Top;
    const int32_t r = dy >= 0 ? dy / h : -1;
    // Turns the screen row, counted from the top, into a bottom-up row. With 10 rows, scroll
    // position 2, height 20 and y 45 below the top edge, r is 2 and the row is 10 - (2 + 2 + 1) =
    // 5. Below the last row the result is negative, which callers raise to 0 with both flags
    // false.
    const int32_t row = g.count - (r + g.scroll.position + 1);
    const int32_t m = dy >= 0 ? dy % h : 0;
    // The upper half means insertion above the row, the upper quarter rules out dropping into a
    // set. In the example m is 5, so the cursor counts as upper (5 < 10) but a drop into the set
    // is still possible, as 5 is not below 20 / 4.
    FIsCursorUpper = row >= 0 && m < h / 2;
    FIsDropUpper = row >= 0 && m < h / 4;
    FDropIndex = row;
    return row;
}

// ---------------------------------------------------------------- permissions

bool TLayerListView::CanMoveItem(int32_t dst, int32_t src, bool upper) const
{
    if (!accepting() || !IsValidIndex(src)) return false;
    // D is a gap between layers: gap n lies directly below layer n, and the upper half of a row
    // means the gap above it. The row is clamped, so a pointer beyond either end stands for the
    // end row.
    const int32_t D = RowToLayer(std::clamp(dst, 0, GetItemCount() - 1)) + (upper ? 1 : 0);
    const int32_t S = RowToLayer(src);
    if (isSetRow(src)) return FPaper->CanMoveLayerset(D, S);
    // The gaps on both sides of the layer leave it where it is. For layer 4 these are gaps 4 and
    // 5, so 3 and 6 are the nearest that count as a move.
    return D < S || D > S + 1;
}

// Tells whether a drop puts the source into a layer set instead of beside a row. The target must
// be a set's own row, hit below its upper quarter, which is left for insertion above the set.
bool TLayerListView::CanDropItem(int32_t dst, int32_t src, bool upper) const
{
    if (!accepting() || !IsValidIndex(dst) || !IsValidIndex(src) || dst == src || upper || !isSetRow(dst))
        return false;
    const int32_t D = RowToLayer(dst), S = RowToLayer(src);
    // The layer directly below the set's row is already where such a drop would put it.
    if (S + 1 == D) return false;
    if (!isSetRow(src)) return true;
    return FPaper->CanDropIntoLayerset(D, S);
}

bool TLayerListView::CanMoveItem(int32_t dst, int32_t src)
{
    if (!TkVListView::CanMoveItem(dst, src) || !accepting()) return false;
    // A group takes up the rows from src on, so a target inside it or directly after it moves
    // nothing. With src 2 and a group of 3, targets 3 to 5 are refused and 6 is the first
    // accepted.
    if (FPaper->hasLayerGroup() && dst > src && !(dst > src + FPaper->getLayerGroupCount(RowToLayer(src))))
        return false;
    if (isSetRow(src)) {
        // A target one past the last row stands for the place above the topmost layer and has no
        // layer index of its own, so the layer count is used.
        const int32_t D = dst < GetItemCount() ? RowToLayer(dst) : layers()->getLayerCount();
        return FPaper->CanMoveLayerset(D, RowToLayer(src));
    }
    return true;
}

bool TLayerListView::CanAppendItem(TkVListView* srcView, int32_t src)
{
    return TkVListView::CanAppendItem(srcView, src) && accepting();
}

bool TLayerListView::CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    // Insertion works only within this one list; rows dragged from another view are refused even
    // if that view shows layers too.
    if (!TkVListView::CanInsertItem(dst, srcView, src) || srcView != this || !accepting()) return false;
    if (FPaper->hasLayerGroup() && dst > src && !(dst > src + FPaper->getLayerGroupCount(RowToLayer(src))))
        return false;
    if (isSetRow(src)) {
        const int32_t b = layers()->findSetBegin(RowToLayer(src));
        const int32_t D = RowToLayer(dst);
        return D <= b || dst == src;
    }
    return true;
}

bool TLayerListView::CanDeleteItem(int32_t row)
{
    // The last remaining row cannot be deleted, so the list of an attached document does not
    // become empty this way.
    return TkVListView::CanDeleteItem(row) && accepting() && GetItemCount() > 1;
}

bool TLayerListView::CanDuplicateItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    return TkVListView::CanDuplicateItem(dst, srcView, src) && srcView == this && accepting();
}

// ---------------------------------------------------------------- commands

bool TLayerListView::CreateItem(bool) { return false; }

bool TLayerListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    const bool done = FDrawWindow->paneDeleteLayer(RowToLayer(row));
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

void TLayerListView::afterDocumentCommand(bool changed)
{
    // The window may be gone by now, so it is tested here and callers need not do it. A refused
    // command still refreshes the view, which removes what the drag had drawn.
    if (FDrawWindow == nullptr) return;
    if (changed) FDrawWindow->paneLayersChanged();
    else FDrawWindow->paneViewChanged();
}

bool TLayerListView::MoveItem(int32_t dst, int32_t src, bool updt)
{
    if (!IsValidIndex(src)) return false;
    // Any invalid target, a negative one included, means above the topmost layer.
    if (!IsValidIndex(dst)) dst = GetItemCount();
    if (!CanMoveItem(dst, src)) return false;
    const int32_t S = RowToLayer(src);
    int32_t D = dst < GetItemCount() ? RowToLayer(dst) : layers()->getLayerCount();
    const bool groups = FPaper->hasLayerGroup();
    // Taking the layer out shifts everything above it down by one: moving layer 2 to before layer
    // 5 gives a final index of 4. The group command receives the target uncorrected, together with
    // the number of layers it moves.
    if (!groups && S < D) --D;
    // Read before the event, because afterwards the row may show another layer.
    const bool set = isSetRow(src);
    const bool done = FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
        if (groups) return p.eventLayerGroupInsert(f, S, p.getLayerGroupCount(S), D, true);
        if (set) return p.eventLayersetInsert(S, D, true);
        return p.EventLayerInsert(f, S, D, true);
    });
    afterDocumentCommand(done);
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return done;
}

bool TLayerListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    // The target view decides whether it takes the copy, and a layer list agrees only if it is
    // itself the source.
    if (dstView == nullptr || !dstView->CanDuplicateItem(dst, this, src)) return false;
    if (!IsValidIndex(dst)) dst = GetItemCount();
    // The document copies its active layer: the dragged one becomes active first, so that the copy
    // is of the layer the user dragged.
    const int32_t S = RowToLayer(src);
    if (FPaper->ActiveLayer() != S)
        FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) { return p.EventLayerActive(&f, S); });
    // If the copy fails, the dragged layer stays active, since the change above is not taken back.
    if (!FDrawWindow->paneDuplicateLayer()) return false;
    // The copy lands directly above its original (one row up, src + 1).
    const int32_t copyRow = LayerToRow(FPaper->ActiveLayer());
    // The copy is moved only if it is not yet where the drop asked for it. The second move follows
    // the index rule of MoveItem: a copy at 3 that is to go before layer 6 ends at 5.
    if (dst != copyRow && dst != src + 1) {
        const int32_t C = FPaper->ActiveLayer();
        int32_t D = dst < GetItemCount() ? RowToLayer(dst) : layers()->getLayerCount();
        if (C < D) --D;
        const bool set = isSetRow(copyRow);
        FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
            return set ? p.eventLayersetInsert(C, D, true) : p.EventLayerInsert(f, C, D, true);
        });
    }
    afterDocumentCommand(true);
    setModified(true);
    DoChange();
    if (updt) UpdateDisplayPosition(true);
    return true;
}

bool TLayerListView::EditItemValue(int32_t)
{
    // The row is ignored because the dialog call takes no layer, so callers have to check that the
    // right one is current. The list is redrawn even when the dialog changed nothing.
    if (!accepting()) return false;
    const bool done = FDrawWindow->paneLayerInfo();
    DrawItems();
    return done;
}

// ---------------------------------------------------------------- the mouse

void TLayerListView::markVisible(int32_t row)
{
    const int32_t l = RowToLayer(row);
    // The list of flags was sized at the press. A layer index beyond it is skipped and not written
    // out of bounds.
    if (l < 0 || size_t(l) >= FTargetList.size()) return;
    // The flag is set even if the layer already has the wanted state; only the preview call is
    // skipped then. Crossing a row twice changes nothing further.
    FTargetList[size_t(l)] = 1;
    const CLayerData* ld = layers()->getLayer(l);
    if (ld && ld->Visible() != FVisible) FDrawWindow->panePreviewVisible(l, FVisible);
}

// Handles a press in the two left columns, and takes a valid row from its callers. The mark column
// links the layer with the active one; the eye column either isolates a layer with Alt or starts a
// visibility sweep that MouseMove extends and finishVisibleDrag commits.
void TLayerListView::pressColumns(int32_t row, int32_t x, Qt::KeyboardModifiers mods)
{
    const int32_t l = RowToLayer(row);
    const CLayerData* ld = layers()->getLayer(l);
    if (ld == nullptr) return;
    if (x > kEyeColumnRight) {
        // The active layer cannot be linked to itself.
        if (l == FPaper->ActiveLayer()) return;
        const int32_t active = FPaper->ActiveLayer();
        if (FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerLink(active, l, true); }))
            FDrawWindow->paneSetModified(true);
        DrawItems();
        return;
    }
    if ((mods & Qt::AltModifier) && ld->Visible()) {
        // The pressed layer is visible here, so a count of 1 means it is the only one and
        // everything is shown again. Alt-pressing the same eye twice thus isolates the layer and
        // then shows all layers, not the earlier selection of visible ones.
        if (FPaper->getVisibleLayerCount() == 1)
            FDrawWindow->paneLayerVisAll(true);
        else
            FDrawWindow->paneVisibleOnlyOne(l);
        DrawItems();
        return;
    }
    FDragMode = dmVisible;
    FBackup.clear();
    // The backup must be taken before markVisible changes the first layer, since it is handed over
    // at the end as the state before the sweep.
    FPaper->GetVisibleBackup(FBackup);
    FTargetList.assign(size_t(layers()->getLayerCount()), 0);
    // The whole sweep uses the opposite of the first layer's state. Rows crossed later are set to
    // this value and not toggled one by one.
    FVisible = !ld->Visible();
    FLastVisibleRow = row;
    markVisible(row);
    setDraggingState(true);
    DrawItems();
}

void TLayerListView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    // A gesture whose release never came ends before the next one begins.
    finishVisibleDrag();
    if (button == Qt::LeftButton && accepting()) {
        const int32_t x = pos.x(), y = pos.y();
        const int32_t row = PointToIndex(x, y);
        const TListHit hit = IsCheckArea(x, y);
        if (IsValidIndex(row)) {
            if (hit == lhOwn) {
                pressColumns(row, x, mods);
                return;
            }
            if (hit == lhItem && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier) &&
                !(mods & Qt::AltModifier)) {
                // A copy drag: the pressed layer, active or not, is what a drop duplicates.
                FCopyDrag = true;
                FDown = true;
                FLastIndex = row;
                FLastPos = pos;
                DrawItems();
                return;
            }
            // Ctrl makes a selection from the layer or the whole set and then still goes on to the
            // base handling, without entering the move mode.
            if (hit == lhItem && (mods & Qt::ControlModifier)) {
                const int32_t l = RowToLayer(row);
                const bool set = isSetRow(row);
                if (FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
                        const int32_t midx = p.getActiveMaskIndex();
                        return set ? p.eventSelectFromLayerset(f, l, midx, true)
                                   : p.eventSelectFromLayer(f, l, midx, mlcMask, matNew, true);
                    }))
                    FDrawWindow->paneSelectionChanged();
            } else if (hit == lhItem) {
                const int32_t left = G.inner.Left + indentOf(row) + kMarkColumnsRight;
                const int32_t h = GetItemHeight();
                // The toggle area is a square as wide as the row is high, right after the
                // indentation. Returning before the base call keeps a press there from selecting
                // the set or starting a drag.
                if (isSetRow(row) && x >= left && x < left + h) {
                    const int32_t l = RowToLayer(row);
                    FPaper->eventLayersetExpand(l);
                    UpdateDisplayPosition(false);
                    DrawItems();
                    return;
                }
                FDragMode = dmMove;
            }
        }
    }
    TkVListView::MouseDown(button, mods, pos);
}

void TLayerListView::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos)
{
    if (FDragMode == dmVisible && FDrawWindow) {
        const int32_t x = pos.x(), y = pos.y();
        int32_t row = PointToIndex(x, y);
        // Points outside are ignored and the last row is kept, so the rows in between are caught
        // up when the pointer returns.
        if (IsCheckArea(x, y) != lhOutside && IsValidIndex(row)) {
            // Every row between the last one and this one was crossed, however fast the pointer went.
            const int32_t step = row > FLastVisibleRow ? 1 : -1;
            // With the last row 2 and the pointer now on row 6, the loop marks 2, 3, 4 and 5 and
            // the call after it marks 6. The step turns negative for the opposite direction.
            for (int32_t r = FLastVisibleRow; FLastVisibleRow >= 0 && r != row; r += step) markVisible(r);
            markVisible(row);
            FLastVisibleRow = row;
            DrawItems();
        }
        return;
    }
    if (FCopyDrag && FDown && (buttons & Qt::LeftButton)) {
        const int32_t w = std::max(GetItemWidth(), 1), h = std::max(GetItemHeight(), 1);
        // The drag begins once the pointer enters another cell of the item size, counted from the
        // control's corner. With a height of 34, a press at y 30 and a move to y 35 is enough,
        // while a move from 2 to 30 is not.
        if (pos.x() / w != FLastPos.x() / w || pos.y() / h != FLastPos.y() / h) BeginItemDrag(mapToGlobal(pos), mods);
        return;
    }
    TkVListView::MouseMove(buttons, mods, pos);
}

// Ends the eye sweep and passes the flags and the backup to the window in one call. It returns at
// once if no sweep is running, so the many places that may end a gesture can all call it.
void TLayerListView::finishVisibleDrag()
{
    if (FDragMode != dmVisible) return;
    // The mode is cleared and the lists are moved out before the window is called, so a nested
    // call from there finds no sweep and cannot commit it twice.
    FDragMode = dmNone;
    setDraggingState(false);
    std::vector<uint8_t> target = std::move(FTargetList), backup = std::move(FBackup);
    FTargetList.clear();
    FBackup.clear();
    FLastVisibleRow = -1;
    if (FDrawWindow && FPaper && !target.empty()) FDrawWindow->paneLayersVisible(FVisible, target, backup);
    DrawItems();
}

void TLayerListView::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    // Has to come before the mode is reset, because it does nothing unless the mode is still
    // dmVisible.
    finishVisibleDrag();
    FDragMode = dmNone;
    FCopyDrag = false;
    TkVListView::MouseUp(button, mods, pos);
}

void TLayerListView::hideEvent(QHideEvent* e)
{
    finishVisibleDrag();
    TkVListView::hideEvent(e);
}

bool TLayerListView::event(QEvent* e)
{
    // After losing the mouse or the window's activation the release may not arrive, so the sweep
    // is committed here.
    if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate) finishVisibleDrag();
    return TkVListView::event(e);
}

void TLayerListView::DblClick(Qt::KeyboardModifiers mods, QPoint pos)
{
    if (!allows(lvcEditDialog) || !accepting()) return;
    const int32_t x = pos.x(), y = pos.y();
    const int32_t row = PointToIndex(x, y);
    if (!IsValidIndex(row)) return;
    const TListHit hit = IsCheckArea(x, y);
    // Qt reports the second press of a quick pair as a double click. Passing it on makes fast
    // clicking on an eye or link mark count each time.
    if (hit == lhOwn) {
        pressColumns(row, x, mods);
        return;
    }
    if (hit != lhItem || (mods & (Qt::ControlModifier | Qt::ShiftModifier))) return;
    // Also covers the space left of the set glyph and 3 pixels after it, so a slightly missed
    // double click toggles the set and does not open the dialog.
    if (isSetRow(row) && x < G.inner.Left + indentOf(row) + kMarkColumnsRight + GetItemHeight() + 3) {
        FPaper->eventLayersetExpand(RowToLayer(row));
        UpdateDisplayPosition(false);
        DrawItems();
        return;
    }
    if (row == FLastIndex && !(GetItemType(row) & lviFixedValue)) EditItemValue(row);
}

// ---------------------------------------------------------------- drags

bool TLayerListView::ListDragOver(const TListDrag& drag, QPoint local, TListDragState state)
{
    uint64_t serial = 0;
    int32_t index = -1;
    TkVListView* src = TListDrag::Decode(drag.mimeData(), serial, index) ? FromSerial(serial) : nullptr;
    // A drag from another view or one that leaves is passed to the base as a leave, so its drag
    // state is ended, and is then refused.
    if (state == ldsLeave || src != this) return TkVListView::ListDragOver(drag, local, ldsLeave), false;
    // A hook that returns true takes over the decision, and the rules below are not applied.
    if (OnDragOver && OnDragOver(drag, local)) return true;
    FLastIndex = index;
    const bool accept = BaseDragOver(this, local, state);
    // The drop rules of the layer list decide, not the generic move rule.
    const int32_t row = std::max(FDropIndex, 0);
    // A copy drag asks only the duplication rule. Otherwise dropping into a set or moving beside a
    // row is enough, in the same order of tests that ListDragDrop and DrawItemsNormal use, so the
    // mark drawn matches the action.
    FLastAccept = IsCheckArea(local.x(), local.y()) != lhOutside &&
                  (FCopyDrag ? CanDuplicateItem(row, this, index)
                             : CanDropItem(row, index, FIsDropUpper) ||
                                   CanMoveItem(row, index, FDropIndex >= 0 && FIsCursorUpper));
    (void)accept;
    DrawItems();
    repaint();
    return FLastAccept;
}

void TLayerListView::ListDragDrop(const TListDrag& drag, QPoint local)
{
    uint64_t serial = 0;
    int32_t index = -1;
    if (!TListDrag::Decode(drag.mimeData(), serial, index) || FromSerial(serial) != this) return;
    // Unlike the hook for dragging over, this one cannot stop the list from carrying out the drop
    // itself.
    if (OnDragDrop) OnDragDrop(drag, local);
    // The drop position is computed again from the release point, so it does not depend on the
    // last drag-over call.
    PointToDropIndex(local.x(), local.y());
    const int32_t row = std::max(FDropIndex, 0);
    const bool upper = FDropIndex >= 0 && FIsCursorUpper;
    const int32_t S = RowToLayer(index);
    const bool set = isSetRow(index);
    const bool groups = FPaper && FPaper->hasLayerGroup();
    bool done = false;
    if (FCopyDrag) {
        // A copy of the dragged layer where it was dropped.
        FCopyDrag = false;
        FDropIndex = -1;
        setDraggingState(false);
        FLastAccept = false;
        DuplicateItem(this, row + (upper ? 1 : 0), index, true);
        DrawItems();
        return;
    }
    if (FPaper && CanDropItem(row, index, FIsDropUpper)) {
        int32_t D = RowToLayer(row);
        // The final index depends on where the layer comes from. For a set row at 6 whose set
        // begins at 3, with no groups, a layer from 1 goes to 3, one from 4 goes to 5 after the
        // shift by one, and one from 8 goes to 6, pushing the set row up.
        const int32_t begin = layers()->findSetBegin(D);
        if (!groups && S < begin)
            D = begin;
        else if (S < D)
            --D;
        done = FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
            return set ? p.eventLayersetInsert(S, D, true) : p.EventLayerInsert(f, S, D, true);
        });
    } else if (FPaper && CanMoveItem(row, index, upper)) {
        // As in CanMoveItem, the upper half adds one to get the gap above the row. Layer 2 dropped
        // on the upper half of layer 5 gives gap 6 and, once the layer is taken out, index 5.
        int32_t D = RowToLayer(row) + (upper ? 1 : 0);
        if (!groups && S < D) --D;
        done = FDrawWindow->runPaneEvent([&](TPaper& p, TFlowImage& f) {
            if (groups) return p.eventLayerGroupInsert(f, S, p.getLayerGroupCount(S), D, true);
            return set ? p.eventLayersetInsert(S, D, true) : p.EventLayerInsert(f, S, D, true);
        });
    }
    FDropIndex = -1;
    FDropTarget = -1;
    setDraggingState(false);
    FLastAccept = false;
    UpdateDisplayPosition(false);
    afterDocumentCommand(done);
    DrawItems();
}

// ---------------------------------------------------------------- drawing

void TLayerListView::DrawItemsNormal()
{
    const bool dragging = FDragging;
    FDragging = false;  // the base draws no mark of its own
    TkVListView::DrawItemsNormal();
    FDragging = dragging;
    // The eye sweep switches the dragging state on too, so it is excluded here; no drop mark
    // belongs to it.
    if (!FDragging || FDragMode == dmVisible) return;
    const int32_t row = std::max(FDropIndex, 0);
    if (CanDropItem(row, FLastIndex, FIsDropUpper))
        DrawDropTarget(row);
    else if (CanMoveItem(row, FLastIndex, FDropIndex >= 0 && FIsCursorUpper))
        DrawDragPos(row);
}

void TLayerListView::DrawDropTarget(int32_t row)
{
    row = std::clamp(row, 0, GetItemCount() - 1);
    TRect r = GetItemRect(row);
    // The frame starts after the mark columns and the set's indentation, showing that the drop
    // goes into the set and not beside it.
    r.Left += indentOf(row) + kMarkColumnsRight;
    image().DrawRectangle(r, 2, SysColor32Highlight, BlendReplace, BlendKeep);
}

void TLayerListView::DrawDragPos(int32_t row)
{
    const int32_t n = GetItemCount();
    row = std::clamp(row, 0, n);
    const int32_t U = FDropIndex >= 0 && FIsCursorUpper ? 1 : 0;
    const int32_t at = row + U;
    const int32_t dragged = RowToLayer(FLastIndex);
    // Above the top row there is no layer, and -2 keeps that case from matching the dragged layer
    // in the test below.
    const int32_t target = at < n ? RowToLayer(at) : -2;
    if (target >= 0 && (target == dragged || target == dragged + 1)) return;
    TkVListView::DrawDragPos(at);
    // Where the layer will land in the nesting: a bar from the indentation of the drop row.
    const int32_t clamped = std::clamp(row, 0, n - 1);
    TRect r = G.itemRectGrid(std::min(at, n - 1));
    // Rows run upwards, so the gap below row at is that row's bottom edge. Past the last row, the
    // top edge of the topmost row is used.
    const int32_t B = at < n ? r.Bottom : r.Top;
    const int32_t left = r.Left + indentOf(clamped) + kMarkColumnsRight;
    image().FillRectangle({left, B - 2, r.Right, B + 1}, SysColor32Highlight, BlendReplace, BlendKeep);
}

void TLayerListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus)
{
    const CLayerData* ld = GetItemRef(row);
    const TMTC* pv = ld ? ld->Preview() : nullptr;
    if (pv == nullptr || !pv->isEnable()) return;
    // Limited to the smaller of preview and target area, so a preview not yet resized is cut off
    // and does not run into the neighbouring parts.
    const int32_t w = std::min(pv->Width(), r.Right - r.Left), h = std::min(pv->Height(), r.Bottom - r.Top);
    img.BlendImage(r.Left, r.Top, w, h, reinterpret_cast<const TColor32*>(pv->pixelAt(0, 0)), 0, 0, pv->Width(),
                   pv->Height(), BlendReplace, BlendNormal);
}

void TLayerListView::DrawListItem(const TRect& rr, int32_t row, TListViewItemStatus state)
{
    TMemoryGraphic& w = work();
    const CLayerData* ld = GetItemRef(row);
    if (ld == nullptr) return;
    const int32_t l = RowToLayer(row);
    const TAppearanceManager& am = AppearanceManager();
    const int32_t L = rr.Left, T = rr.Top, B = rr.Bottom, h = B - T;
    // The eye shows the layer's own flag and is drawn in its disabled look when a set around the
    // layer is hidden, so a layer can be switched on and still be recognisably out of sight.
    const TMemoryGraphic& eye = am.GetEyeImage(ld->Visible(), layers()->isParentLayersetVisible(l) ? gsNone : gsDisabled);
    const int32_t e = eye.Width(), k = am.ActiveImage().Width();
    // The eye column and the mark column, each a raised box closed by a dark line.
    w.FillRectangle({L, T, L + e + 2, B}, SysColor32BtnFace, BlendReplace, BlendReplace);
    w.DrawRectangle({L, T, L + e + 2, B}, 1, SysColor32BtnHighlight, SysColor32BtnShadow, BlendReplace, BlendReplace);
    w.FillRectangle({L + e + 2, T, L + e + 3, B}, SysColor32WindowFrame, BlendReplace, BlendReplace);
    BlendGlyph(w, eye, L + 1, T + (h - eye.Height()) / 2);
    w.FillRectangle({L + e + 3, T, L + e + k + 6, B}, SysColor32BtnFace, BlendReplace, BlendReplace);
    w.DrawRectangle({L + e + 3, T, L + e + k + 6, B}, 1, SysColor32BtnHighlight, SysColor32BtnShadow, BlendReplace,
                    BlendReplace);
    w.FillRectangle({L + e + k + 6, T, L + e + k + 7, B}, SysColor32WindowFrame, BlendReplace, BlendReplace);
    const TMemoryGraphic& mark =
        l == FPaper->ActiveLayer() ? am.ActiveImage() : am.GetLinkImage(FPaper->isLinked(FPaper->ActiveLayer(), l));
    BlendGlyph(w, mark, L + e + 4, T + (h - mark.Height()) / 2);
    int32_t x = L + e + k + 6 + 9 * ld->getGroupLevel() + nestIndent() * FPaper->getLayersetNestLevel(l);
    if (ld->isClipped()) {
        const TMemoryGraphic& clip = am.ClippingImage();
        BlendGlyph(w, clip, x + 2, T + (h - clip.Height()) / 2, BlendMultiply);
        x += 2 + clip.Width() + 1;
    }
    const sSize ps = GetPreviewSize(row);
    // Centres the thumbnail in a square as wide as the row is high. A 32 x 16 preview in a row 34
    // high gets a margin of 1 at the sides and 9 above and below.
    const TRect sq{x + (h - ps.x) / 2, T + (h - ps.y) / 2, x + (h - ps.x) / 2 + ps.x, T + (h - ps.y) / 2 + ps.y};
    const TLayerGlyphSize gs = GlyphSize(G.type);
    if (ld->isSetEnd()) {
        const TMemoryGraphic& g = LayerSetGlyph(gs, ld->IsExpand());
        BlendGlyph(w, g, x + (h - g.Width()) / 2, T + (h - g.Height()) / 2);
    } else if (ld->isTextLayer()) {
        const TMemoryGraphic& g = TextLayerGlyph(gs);
        BlendGlyph(w, g, x + (h - g.Width()) / 2, T + (h - g.Height()) / 2);
    } else if (ps.x > 0 && ps.y > 0) {
        if (FBorder) {
            const TColor32 c = (state & lviSelect) ? SysColor32HighlightText
                               : (state & lviDragTarget) ? SysColor32WindowText
                                                         : SysColor32GrayText;
            w.DrawRectangle({sq.Left - 1, sq.Top - 1, sq.Right + 1, sq.Bottom + 1}, 1, c, BlendReplace, BlendReplace);
        }
        DrawPreviewIcon(w, sq, row, state);
    }
    DrawTextItem({sq.Left + h, T, rr.Right, B}, row, state);
}

void TLayerListView::DrawTextItem(const TRect& rr, int32_t row, TListViewItemStatus state)
{
    TMemoryGraphic& w = work();
    const CLayerData* ld = GetItemRef(row);
    if (ld == nullptr) return;
    const bool sel = (state & lviSelect) && UseSelectPreview();
    const TColor32 c = sel ? SysColor32HighlightText : SysColor32WindowText;
    TRect r = rr;
    const int32_t h = r.Bottom - r.Top;
    // Only in the text layout does this method draw the eye, the marks and the indentation itself;
    // in the others DrawListItem has done so and passes just the space that remains.
    if (G.type == lvText) {
        const int32_t l = RowToLayer(row);
        const TAppearanceManager& am = AppearanceManager();
        const TMemoryGraphic& eye =
            am.GetEyeImage(ld->Visible(), layers()->isParentLayersetVisible(l) ? gsNone : gsDisabled);
        const int32_t e = eye.Width(), k = am.ActiveImage().Width();
        BlendGlyph(w, eye, r.Left + 1, r.Top + (h - eye.Height()) / 2);
        const TMemoryGraphic& mark =
            l == FPaper->ActiveLayer() ? am.ActiveImage() : am.GetLinkImage(FPaper->isLinked(FPaper->ActiveLayer(), l));
        BlendGlyph(w, mark, r.Left + e + 3, r.Top + (h - mark.Height()) / 2);
        int32_t x = r.Left + e + k + 7 + 8 * ld->getGroupLevel() + nestIndent() * FPaper->getLayersetNestLevel(l);
        if (ld->isClipped()) {
            const TMemoryGraphic& clip = am.ClippingImage();
            BlendGlyph(w, clip, x + 2, r.Top + (h - clip.Height()) / 2, BlendMultiply);
            x += 2 + clip.Width();
        }
        if (ld->isSetEnd() || ld->isTextLayer()) {
            const TMemoryGraphic& g = ld->isSetEnd() ? LayerSetGlyph(lgsText, ld->IsExpand()) : TextLayerGlyph(lgsText);
            BlendGlyph(w, g, x + 2, r.Top + (h - g.Height()) / 2);
            x += 2 + g.Width();
        }
        r.Left = x;
    }
    r.Left += 3;
    r.Right -= 3;
    // The marks of a layer whose transparency is protected and of one larger than the canvas take
    // the row's right end, the text ending before them.
    const TGlyphState markState = (state & lviSelect) ? gsNone : gsDisabled;
    // Each call takes 16 pixels off the right edge, so the order of the calls sets the positions:
    // with both marks, the protection mark is outermost. The name is drawn after them to get the
    // reduced width.
    const auto mark = [&](TkVGlyphType g) {
        const int32_t top = r.Top + (h - kRowMarkSide) / 2;
        BlendGlyphInBox(w, GlyphManager().GetGlyphs(g, markState),
                        {r.Right - kRowMarkSide, top, r.Right, top + kRowMarkSide});
        r.Right -= kRowMarkSide;
    };
    if (ld->MaskProtected()) mark(kgProtectAlpha);
    if (ld->hasExtendSize()) mark(kgExtend);
    if (G.type == lvListS || G.type == lvText) {
        DrawName(ld->Caption(), r, c);
        return;
    }
    DrawName(ld->Caption(), {r.Left, r.Top, r.Right, r.Bottom - kValueLine}, c);
    // Opacity right-aligned in a box as wide as "199%", the blend mode's name after it.
    TRect probe{0, 0, 0, 0};
    w.DrawText("199%", probe, listFont(), c, kDT_CALCRECT | kDT_SINGLELINE);
    const int32_t boxW = probe.Right - probe.Left;
    // Opacity is stored as 0 to 255 and shown as a whole percentage: 128 gives 50.2 and appears as
    // 50%.
    const std::string pct = FormatNumber("%1.0f", float(double(ld->Trans()) * 100.0 / 255.0)) + "%";
    TRect v{r.Left, r.Bottom - kValueLine, r.Left + boxW, r.Bottom};
    w.DrawText(pct, v, listFont(), c, kDT_RIGHT | kDT_VCENTER | kDT_SINGLELINE | kDT_NOPREFIX);
    TRect m{r.Left + boxW + 4, r.Bottom - kValueLine, r.Right, r.Bottom};
    DrawName(GetLayerModeName(ld->Mode()), m, c);
}
