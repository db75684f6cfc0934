/*
 * Implements dockable panels and the tab strips, called panes, that hold them. A panel draws its
 * own caption images; its pane composes them into a strip image and a hidden hit image of the same
 * size. Painting copies the first and tab lookup reads the second, so a change that shows in the
 * strip must call RenderImage before update(). Inserting a tab, or removing one while others
 * remain, goes through setActiveIndex, which wraps the change in the window's ClearAligns and
 * SetAligns. Panels and panes call each other in both directions, and the pane's mouse handlers
 * pass panel drags to the float manager.
 */
#include "controls/ui/dock_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "controls/dock_geometry.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"

namespace {

// Measuring and drawing a caption share these flags, so the measured size fits the drawn text.
constexpr uint32_t kTabFormat = kDT_SINGLELINE | kDT_NOPREFIX;
constexpr int32_t kMenuButtonW = 17, kMenuButtonH = 15;

}  // namespace

// ================================================================ panels

TCustomDockView::TCustomDockView(QWidget* parent) : QWidget(parent)
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(SysColor32BtnFace));
    setPalette(pal);
    // The 1x1 placeholders must exist before setCaption below, which dereferences them and takes a
    // width of 1 to mean that nothing has been drawn yet.
    for (auto& img : FImage) img = std::make_unique<TMemoryGraphic>(1, 1, TColor32{.bgra = 0});
    setMinimumSize(210, 96);
    resize(210, 96);
    setCaption("CustomDockView");
    hide();
}

// Leaves the pane so that its FTabs keeps no dangling pointer. RemoveTab calls back into
// SetManager(nullptr), and may take the pane out of its window when this was the last tab.
TCustomDockView::~TCustomDockView()
{
    if (TDockViewManager* m = FManager) m->RemoveTab(this);
}

// Renders the caption in advance, image 0 for an inactive tab and image 1 for the active one. A
// pane that holds the panel is redrawn at once, because a new tab width can shift the neighbouring
// tabs.
void TCustomDockView::setCaption(const std::string& caption)
{
    if (caption == FCaption && FImage[0]->Width() > 1) return;
    FCaption = caption;
    TRect r{0, 0, 1, 1};
    // This pass just measures: r comes back with the text's bounds, and both images take that
    // size.
    FImage[0]->DrawTabImage(caption, r, kTabFormat | kDT_CALCRECT, tsNone);
    for (int i = 0; i < 2; ++i) {
        FImage[size_t(i)]->SetSize(r.Right - r.Left, r.Bottom - r.Top);
        FImage[size_t(i)]->Clear();
        TRect d{0, 0, FImage[size_t(i)]->Width(), FImage[size_t(i)]->Height()};
        FImage[size_t(i)]->DrawTabImage(caption, d, kTabFormat, i ? tsActive : tsNone);
    }
    if (TDockViewManager* m = FManager) {
        m->RenderImage();
        m->update();
    }
}

void TCustomDockView::contextMenuEvent(QContextMenuEvent* e)
{
    if (QMenu* m = FPopupMenu) {
        ExecPopupMenu(*m, e->globalPos());
        e->accept();
    } else {
        // An ignored event travels on to the parent widget, which may have a menu of its own.
        e->ignore();
    }
}

void TCustomDockView::SetPopupMenu(QMenu* menu)
{
    if (menu == FPopupMenu) return;
    FPopupMenu = menu;
    if (TDockViewManager* m = FManager) {
        // The strip draws its menu button disabled while the active panel has no menu, so it is
        // rendered again.
        m->RenderImage();
        m->update();
    }
}

int32_t TCustomDockView::GetTabWidth() const { return FImage[FTabState] ? FImage[FTabState]->Width() : 0; }

void TCustomDockView::applyVisibility()
{
    if (FManager == nullptr) {
        hide();
        return;
    }
    setVisible(panelVisible());
}

// Activating a tab also shows its pane and opens the panel if it was collapsed. FCollapsed is
// cleared before applyVisibility so that the panel's visibility is worked out from the new state;
// deactivating leaves FCollapsed as it was.
void TCustomDockView::setTabState(TTabState s)
{
    FTabState = s;
    if (s == tsActive) {
        if (TDockViewManager* m = FManager) m->show();
        FCollapsed = false;
    }
    applyVisibility();
}

void TCustomDockView::setCollapsed(bool v)
{
    if (v == FCollapsed) return;
    FCollapsed = v;
    applyVisibility();
}

void TCustomDockView::setDisplay(bool v)
{
    // The flag is set before the pane is told, because HideView counts the panels still displayed.
    // With A active and B also displayed, hiding A makes B active and A stays hidden; if A was the
    // last one, the active panel is still A and its flag is put back below.
    FDisplay = v;
    TDockViewManager* m = FManager;
    if (m == nullptr) return;
    if (v) {
        m->ShowView(this);
    } else {
        m->HideView(this);
        // The last displayed panel of a pane stays: its pane is collapsed or its window hidden.
        if (TCustomDockView* a = m->GetView(m->ActiveIndex()); a && !a->Display()) FDisplay = true;
    }
    applyVisibility();
    m->RenderImage();
    m->update();
}

// The first matching state wins: a hidden or absent window outranks a collapsed panel, which in
// turn outranks one that is merely not the active tab.
TDockViewDisplayState TCustomDockView::DisplayState() const
{
    const TDockFloatForm* f = DockFloatForm();
    if (parentWidget() == nullptr || f == nullptr || !f->isVisible()) return ddsParentHide;
    if (FCollapsed) return ddsCollapsed;
    if (!panelVisible()) return ddsNotActive;
    return ddsDisplay;
}

TDockFloatForm* TCustomDockView::DockFloatForm() const { return FManager ? FManager->DockFloatForm() : nullptr; }

TDockFloatManager* TCustomDockView::DockFloatManager() const
{
    const TDockFloatForm* f = DockFloatForm();
    return f ? f->DockFloatManager() : nullptr;
}

// Attaches the panel to a pane, or detaches it when pane is null. FTabs is not touched here:
// InsertTab and RemoveTab keep the list in step with this pointer.
void TCustomDockView::SetManager(TDockViewManager* pane)
{
    FManager = pane;
    if (pane) {
        // The panel becomes a sibling of the strip, not its child, so AlignPane can place both in
        // the same coordinates. Qt hides a widget when its parent changes, hence applyVisibility
        // at the end.
        setParent(pane->parentWidget());
    } else {
        hide();
        // Without a parent the panel is no longer deleted along with the window.
        setParent(nullptr);
    }
    applyVisibility();
}

// Stores the wanted height; the widget itself is resized at the next AlignPane. With a minimum of
// 96, a request for 50 is stored as 96. The maximum is applied last and wins if the two conflict.
void TCustomDockView::setViewHeight(int32_t h)
{
    h = std::max(h, minimumHeight());
    if (maximumHeight() > 0) h = std::min(h, maximumHeight());
    FHeight = h;
}

void TCustomDockView::paintEvent(QPaintEvent* e)
{
    QWidget::paintEvent(e);
    DoPaint();
}

void TCustomDockView::DoPaint()
{
    if (OnPaint) OnPaint();
}

void TCustomDockView::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

// ================================================================ panes

TDockViewManager::TDockViewManager(QWidget* parent)
    : QWidget(parent), FImage(1, 1, SysColor32BtnFace), FTabHit(1, 1, TColor32{.bgra = 0})
{
    EnsureControlLibrary();
    // Moves without a pressed button must arrive too, as they highlight the menu button.
    setMouseTracking(true);
    // paintEvent covers the whole strip with FImage, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(200);
    setFixedHeight(kDockStripHeight);
    resize(200, kDockStripHeight);
}

// Panels are children of the pane's parent and can outlive the pane, so they are detached here. A
// panel that already belongs to another pane is left alone.
TDockViewManager::~TDockViewManager()
{
    for (TCustomDockView* v : FTabs)
        if (v && v->DockViewManager() == this) v->SetManager(nullptr);
}

// Finds the nearest floating window among the ancestors; null when the pane is not inside one,
// which callers have to allow for.
TDockFloatForm* TDockViewManager::DockFloatForm() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<TDockFloatForm*>(w)) return f;
    return nullptr;
}

TDockFloatManager* TDockViewManager::DockFloatManager() const
{
    const TDockFloatForm* f = DockFloatForm();
    return f ? f->DockFloatManager() : nullptr;
}

int32_t TDockViewManager::stripHeight() const { return FFirst ? kDockStripHeight : kDockStripHeight + kDockSplitterBand; }

// Adds the panel and makes it the active tab. An index outside the list appends, and the returned
// index is the real position. The panel must have left its former pane already, since nothing here
// takes it out of that pane's FTabs.
int32_t TDockViewManager::InsertTab(int32_t index, TCustomDockView* view)
{
    if (view == nullptr) return -1;
    if (index >= 0 && index < Count())
        FTabs.insert(FTabs.begin() + index, view);
    else
        FTabs.push_back(view), index = Count() - 1;
    view->SetManager(this);
    setActiveIndex(index);
    return index;
}

// Takes the panel out and returns its former index, or -1 if it was not here. An emptied pane asks
// its window to remove it.
int32_t TDockViewManager::RemoveTab(TCustomDockView* view)
{
    const int32_t idx = IndexOf(view);
    if (idx < 0) return -1;
    FTabs.erase(FTabs.begin() + idx);
    view->SetManager(nullptr);
    if (!FTabs.empty()) {
        // Keeps the active index inside the shortened list: with three tabs and the last one
        // active, removing that one gives min(2, 1) = 1.
        setActiveIndex(std::min(std::max(FActiveIndex, 0), Count() - 1));
    } else if (TDockFloatForm* f = DockFloatForm()) {
        f->RemovePane(this);
    }
    return idx;
}

int32_t TDockViewManager::IndexOf(const TCustomDockView* view) const
{
    const auto it = std::find(FTabs.begin(), FTabs.end(), view);
    return it == FTabs.end() ? -1 : int32_t(it - FTabs.begin());
}

bool TDockViewManager::IsValidIndex(int32_t index) const
{
    return index >= 0 && index < Count() && FTabs[size_t(index)] != nullptr;
}

TCustomDockView* TDockViewManager::GetView(int32_t index) const
{
    return IsValidIndex(index) ? FTabs[size_t(index)] : nullptr;
}

// Makes one tab active and lays the window out again. The panels are hidden first so that the old
// and the new one are not visible together. An index of -1 leaves the pane without an active
// panel.
void TDockViewManager::setActiveIndex(int32_t index)
{
    TDockFloatForm* f = DockFloatForm();
    if (f) f->ClearAligns();
    for (TCustomDockView* v : FTabs) v->hide();
    FActiveIndex = index;
    for (int32_t i = 0; i < Count(); ++i) {
        TCustomDockView* v = FTabs[size_t(i)];
        // Just the flag is set: setDisplay would go through ShowView, which without a window calls
        // this method again.
        if (i == index && !v->Display()) v->setDisplayFlag(true);
        v->setTabState(i == index ? tsActive : tsNone);
    }
    if (f) f->SetAligns(true);
    RenderImage();
    update();
}

bool TDockViewManager::Collapsed() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    return v && v->Collapsed();
}

// The tabs of a pane collapse and open together, whereas Collapsed() asks the active one alone.
void TDockViewManager::setCollapsed(bool value)
{
    TDockFloatForm* f = DockFloatForm();
    if (f) f->ClearAligns();
    for (TCustomDockView* v : FTabs) v->setCollapsed(value);
    if (f) f->SetAligns(true);
}

void TDockViewManager::setFirst(bool v)
{
    // The height is compared as well, so a strip whose height does not yet match its position is
    // still corrected.
    if (v == FFirst && height() == stripHeight()) return;
    FFirst = v;
    setFixedHeight(stripHeight());
    RenderImage();
    update();
}

void TDockViewManager::ShowView(TCustomDockView* view)
{
    const int32_t idx = IndexOf(view);
    if (idx < 0) return;
    if (TDockFloatForm* f = DockFloatForm())
        f->ShowPaneView(this, idx);
    else
        setActiveIndex(idx);
}

// Expects the panel's display flag to be cleared already. While other panels are displayed, one of
// them takes over if the active one was hidden; otherwise the strip is just redrawn without the
// tab. With none left, the window is hidden if this is its sole pane, else the pane collapses to
// its strip.
void TDockViewManager::HideView(TCustomDockView* view)
{
    if (IndexOf(view) < 0) return;
    TDockFloatForm* f = DockFloatForm();
    if (GetDisplayCount() > 0) {
        if (TCustomDockView* a = GetView(FActiveIndex); a == nullptr || !a->Display())
            setActiveIndex(NextDisplayedIndex(FActiveIndex));
        else
            RenderImage();
    } else if (f && f->Count() == 1) {
        f->hide();
    } else {
        setCollapsed(true);
    }
}

// Looks to the right of from first, then to the left, nearest first. With tabs 0 and 3 displayed,
// from 1 gives 3; with 0 and 1 displayed, from 2 gives 1. The min keeps a from beyond the end
// inside the list.
int32_t TDockViewManager::NextDisplayedIndex(int32_t from) const
{
    for (int32_t i = from + 1; i < Count(); ++i)
        if (FTabs[size_t(i)]->Display()) return i;
    for (int32_t i = std::min(from, Count()) - 1; i >= 0; --i)
        if (FTabs[size_t(i)]->Display()) return i;
    return -1;
}

bool TDockViewManager::HasDisplayedView() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    return v && v->Display();
}

int32_t TDockViewManager::GetDisplayCount() const
{
    return int32_t(std::count_if(FTabs.begin(), FTabs.end(), [](const TCustomDockView* v) { return v->Display(); }));
}

// Finds the panel that a drag of this pane's splitter resizes: the active panel of the nearest
// pane above that is open. Collapsed panes in between are skipped, as they have no height to give.
TCustomDockView* TDockViewManager::GetUpperView() const
{
    const TDockFloatForm* f = DockFloatForm();
    if (FFirst || f == nullptr) return nullptr;
    for (int32_t i = f->IndexOf(this) - 1; i >= 0; --i) {
        const TDockViewManager* p = f->GetPane(i);
        TCustomDockView* v = p ? p->GetView(p->ActiveIndex()) : nullptr;
        if (v && !v->Collapsed() && v->Display()) return v;
    }
    return nullptr;
}

// Places the strip at top with the open panel beneath it, and returns the y just below them, where
// a following pane can start.
int32_t TDockViewManager::AlignPane(int32_t top, int32_t width, int32_t bottomFill)
{
    const int32_t sh = stripHeight();
    setGeometry(0, top, width, sh);
    int32_t y = top + sh;
    TCustomDockView* v = GetView(FActiveIndex);
    if (v && v->panelVisible()) {
        int32_t h = v->viewHeight();
        // The bottom panel takes whatever the window has left.
        if (FLast && bottomFill > 0) {
            // bottomFill is a y coordinate, not a height. With bottomFill 300 and y 120 the panel
            // gets 180; with bottomFill 200 it would get 80, so a minimum of 96 applies and the
            // pane ends at 216, past the fill line. Storing the result keeps viewHeight in step
            // with what is shown.
            h = std::max(bottomFill - y, v->minimumHeight());
            v->setViewHeight(h);
        }
        v->setGeometry(0, y, width, h);
        v->show();
        v->raise();
        y += h;
    }
    return y;
}

int32_t TDockViewManager::GetPaneHeight() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    if (v == nullptr) return 0;
    if (!v->panelVisible()) return stripHeight();
    return stripHeight() + v->viewHeight();
}

int32_t TDockViewManager::GetMinPaneWidth() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    if (v == nullptr || !v->panelVisible()) return minimumWidth();
    return std::max(minimumWidth(), v->minimumWidth());
}

// QWIDGETSIZE_MAX is Qt's value for an unlimited size and is turned into 0 here, meaning no limit.
// An unlimited strip with a panel limited to 400 thus gives max(0, 400) = 400.
int32_t TDockViewManager::GetMaxPaneWidth() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    const int32_t own = maximumWidth() >= QWIDGETSIZE_MAX ? 0 : maximumWidth();
    if (v == nullptr || !v->panelVisible()) return own;
    const int32_t view = v->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : v->maximumWidth();
    return std::max(own, view);
}

// An open panel counts with its minimum height, not its current one; a pane whose active panel is
// not displayed asks for no height.
int32_t TDockViewManager::GetMinPaneHeight() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    if (v == nullptr || !v->Display()) return 0;
    if (v->Collapsed()) return stripHeight();
    return v->minimumHeight() + stripHeight();
}

// A pane without a visible panel cannot grow beyond its strip. A result of 0 means that the height
// has no limit.
int32_t TDockViewManager::GetMaxPaneHeight() const
{
    const TCustomDockView* v = GetView(FActiveIndex);
    if (v == nullptr || !v->panelVisible()) return stripHeight();
    const int32_t m = v->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : v->maximumHeight();
    if (m <= 0) return 0;
    return m + stripHeight();
}

// Gives the drop indicator in the coordinates of the pane's parent: a bar 8 high at the top edge
// for a negative diff, the strip with its open panel for 0, and a bar across the bottom edge for a
// positive one.
QRect TDockViewManager::GetDockRect(int32_t diff) const
{
    const QRect g = geometry();
    const TCustomDockView* v = GetView(FActiveIndex);
    const bool panel = v && v->panelVisible();
    // On the first pane the bar is centred on the top edge; on the others it is centred 2 lower,
    // on the etched line of the splitter band.
    if (diff < 0) return QRect(g.left(), g.top() - (FFirst ? 4 : 2), g.width(), 8);
    if (diff == 0) {
        QRect r = g;
        if (!FFirst) r.setTop(r.top() + kDockSplitterBand);
        if (panel) r.setBottom(r.bottom() + v->height());
        return r;
    }
    // QRect::bottom() is the last row inside, hence the + 1. A panel at top 20 with height 100 has
    // bottom() 119, so the edge is 120 and the bar covers rows 116 to 123.
    const int32_t bottom = panel ? v->geometry().bottom() + 1 : g.bottom() + 1;
    return QRect(g.left(), bottom - 4, g.width(), 8);
}

// Reads the tab's index from the red channel of the hit image; zero alpha means no tab. A point
// outside the strip is clamped and takes the nearest edge pixel.
int32_t TDockViewManager::HitTestTab(QPoint pos) const
{
    if (!FTabHit.GetPrepared()) return -1;
    const TColor32 c = FTabHit.GetPixel(std::clamp(pos.x(), 0, FTabHit.Width() - 1),
                                        std::clamp(pos.y(), 0, FTabHit.Height() - 1));
    return c.a != 0 ? c.r : -1;
}

// Undisplayed tabs get no position. widths and shown are filled side by side, so left[k] belongs
// to shown[k].
void TDockViewManager::LayoutTabs()
{
    std::vector<int32_t> widths;
    std::vector<TCustomDockView*> shown;
    for (TCustomDockView* v : FTabs)
        if (v->Display()) {
            widths.push_back(v->GetTabWidth());
            shown.push_back(v);
        }
    const std::vector<int32_t> left = ::LayoutTabs(widths, width(), Count());
    for (size_t k = 0; k < shown.size(); ++k) shown[k]->setTabLeft(left[k]);
}

QRect TDockViewManager::menuButtonRect() const
{
    // In a strip 200 wide the button covers x 181 to 197. RenderImage works out the drawn button's
    // place separately, so a change here has to be made there too.
    return QRect(width() - 19, (height() - kMenuButtonH) / 2 + (FFirst ? 0 : 2), kMenuButtonW, kMenuButtonH);
}

// Redraws the strip and the hit image together, so that a click finds the tab seen at that point.
// It does not schedule a repaint; callers follow it with update().
void TDockViewManager::RenderImage()
{
    const int32_t W = std::max(width(), 1), H = std::max(height(), 1);
    if (FImage.Width() != W || FImage.Height() != H) {
        FImage.SetSize(W, H);
        FTabHit.SetSize(W, H);
    }
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    FTabHit.setColor(TColor32{.bgra = 0});
    FTabHit.Clear();
    int32_t offset = 0;
    if (!FFirst) {
        // The etched line of the splitter band above the frame.
        FImage.DrawRectangle({0, 1, W, 3}, 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
        offset = kDockSplitterBand;
    }
    const TRect frame{0, offset, W, H};
    FImage.DrawRectangle(frame, 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
    FImage.DrawRectangle({1, offset + 1, W - 1, H - 1}, 1, SysColor32WindowFrame, BlendReplace, BlendKeep);
    if (IsValidIndex(FActiveIndex)) {
        LayoutTabs();
        const int32_t y = offset + 1;
        auto draw = [&](int32_t i) {
            TCustomDockView* v = FTabs[size_t(i)];
            if (!v->Display()) return;
            const TMemoryGraphic& img = v->TabImage();
            FImage.BlendImage(v->TabLeft(), y, img.Width(), img.Height(), img, 0, 0, BlendNormal, BlendKeep);
            // The index goes into the colour channels, and the full alpha tells tab 0 from an
            // empty pixel. One byte per channel keeps indices up to 255 distinct.
            const TColor32 mark = MakeColor32(uint8_t(i), uint8_t(i), uint8_t(i), 255);
            for (int32_t yy = 0; yy < img.Height(); ++yy)
                for (int32_t xx = 0; xx < img.Width(); ++xx)
                    if (img.GetPixel(xx, yy).a != 0 && FTabHit.GetContains(v->TabLeft() + xx, y + yy))
                        FTabHit.SetPixel(v->TabLeft() + xx, y + yy, mark);
        };
        // Tabs are drawn from both ends towards the active one, which comes last and lies on top
        // where they overlap. Five tabs with 2 active are drawn as 0, 1, 4, 3, 2.
        for (int32_t i = 0; i < FActiveIndex; ++i) draw(i);
        for (int32_t i = Count() - 1; i > FActiveIndex; --i) draw(i);
        draw(FActiveIndex);
    }
    const TCustomDockView* a = GetView(FActiveIndex);
    const TMemoryGraphic& menu = AppearanceManager().GetMenuImage(a && a->PopupMenu() ? FArrowState : gsDisabled);
    FImage.BlendImage(W - 19, offset + (H - offset - kMenuButtonH) / 2, menu.Width(), menu.Height(), menu, 0, 0,
                      BlendNormal, BlendKeep);
}

void TDockViewManager::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

void TDockViewManager::resizeEvent(QResizeEvent*)
{
    RenderImage();
    update();
}

void TDockViewManager::setArrowState(TGlyphState s)
{
    // Mouse moves call this constantly; without the test each of them would render the strip
    // again.
    if (s == FArrowState) return;
    FArrowState = s;
    RenderImage();
    update();
}

void TDockViewManager::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isVisible() || !isEnabled()) return;
    const QPoint pos = e->position().toPoint();
    FLButtonDownPos = pos;
    TCustomDockView* a = GetView(FActiveIndex);
    if (menuButtonRect().contains(pos)) {
        if (a && a->PopupMenu()) {
            setArrowState(gsActive);
            const QPointer<TDockViewManager> self(this);
            ExecPopupMenu(*a->PopupMenu(), mapToGlobal(QPoint(menuButtonRect().left(), height())));
            // A command of the menu may have taken the pane away.
            if (self) setArrowState(menuButtonRect().contains(mapFromGlobal(QCursor::pos())) ? gsActive : gsNone);
        }
        return;
    }
    if (FFirst || pos.y() >= kDockSplitterBand) {
        // A press anywhere below the band can start a drag, even beside the tabs; it then moves
        // the active panel. A press on another tab activates that tab first, so the drag takes the
        // tab under the pointer.
        FDragPart = dtspTab;
        const int32_t tab = HitTestTab(pos);
        if (tab >= 0 && tab != FActiveIndex) setActiveIndex(tab);
    } else {
        FDragPart = dtspSplitter;
    }
}

void TDockViewManager::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    TDockFloatManager* mngr = DockFloatManager();
    if (FPanelDragging && mngr) {
        mngr->movePanelDrag(e->globalPosition().toPoint());
        return;
    }
    if (FDragPart == dtspTab && (e->buttons() & Qt::LeftButton)) {
        const int32_t t = QApplication::startDragDistance();
        // The distance must be exceeded on one axis: with a threshold of 10, a move of 10 is still
        // a click and 11 starts the drag.
        if (std::abs(pos.x() - FLButtonDownPos.x()) > t || std::abs(pos.y() - FLButtonDownPos.y()) > t) {
            TCustomDockView* a = GetView(FActiveIndex);
            if (a && mngr) {
                FPanelDragging = true;
                // The drag begins at the point that was pressed, not where the threshold was
                // passed, and the move that follows brings it up to the pointer.
                mngr->beginPanelDrag(a, mapToGlobal(FLButtonDownPos));
                mngr->movePanelDrag(e->globalPosition().toPoint());
            }
            return;
        }
    } else if (FDragPart == dtspSplitter && (e->buttons() & Qt::LeftButton)) {
        TCustomDockView* upper = GetUpperView();
        TDockFloatForm* f = DockFloatForm();
        if (upper && f) {
            f->ClearAligns();
            // pos is relative to this strip, which moves along when the panes are realigned, so
            // each event adds just the new difference. Pressed at y 2 and moved to y 7, the upper
            // panel grows by 5; after the realign the pointer is at y 2 of the strip again.
            upper->setViewHeight(upper->viewHeight() + (pos.y() - FLButtonDownPos.y()));
            f->AlignPanes(true);
        }
        return;
    }
    if (!(e->buttons() & Qt::LeftButton))
        setArrowState(menuButtonRect().contains(pos) ? gsActive : gsNone);
}

void TDockViewManager::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    FDragPart = dtspNone;
    if (FPanelDragging) {
        FPanelDragging = false;
        // The drop may take this pane away: nothing of it is touched afterwards.
        if (TDockFloatManager* mngr = DockFloatManager()) mngr->endPanelDrag(e->globalPosition().toPoint(), true);
    }
}

void TDockViewManager::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The first click of the pair has already activated the tab, so Collapsed() speaks for the tab
    // that was clicked.
    if (e->button() == Qt::LeftButton && HitTestTab(e->position().toPoint()) >= 0) setCollapsed(!Collapsed());
}

void TDockViewManager::enterEvent(QEnterEvent* e)
{
    // While some widget holds the mouse, as in a drag, entering the strip does not change the
    // arrow.
    if (QWidget::mouseGrabber() == nullptr)
        setArrowState(menuButtonRect().contains(e->position().toPoint()) ? gsActive : gsNone);
}

void TDockViewManager::leaveEvent(QEvent*) { setArrowState(gsNone); }
