#include "palette/ui/palette_panes.h"

#include <QAction>
#include <QCoreApplication>

#include <algorithm>

#include "controls/dock_geometry.h"
#include "controls/ui/dock_float_form.h"
#include "document/paper.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "palette/ui/view_panes.h"

namespace {

// The height a window of the default layout gives each of its tabs, and the pointer's poll.
constexpr int32_t kDefaultTabHeight = 150;
constexpr int kPollMs = 40;

}  // namespace

// ================================================================ rulers

TRulerPane::TRulerPane(SPaneHooks hooks, QWidget* parent) : TCustomDockView(parent), FHooks(std::move(hooks))
{
    setCaption("定規");
    setMinimumSize(210, 60);
    FList = new TRulerListView(this);
    FList->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
    FList->OnChange = [this] { UpdateRulerView(); };
    FList->OnChangeManager = [this] { UpdateRulerView(); };
    FBtnDel = new TkVGlyphButton(this);
    FBtnDel->setGlyphType(kgDelete);
    FBtnDel->resize(24, 22);
    FBtnDel->setToolTip(QString::fromUtf8("定規削除\nクリック: 定規を削除, Alt + クリック: 定規を削除( 警告なし )"));
    FBtnDel->OnClick = [this] {
        if (FWindow == nullptr || !FWindow->paneCanEdit(false, false, true)) return;
        if (FHooks.deleteAgreed("定規")) FHooks.run("actRlrDel");
        UpdateRulerView();
    };
    UpdateRulerView();
}

TRulerPane::~TRulerPane() { FList->Detach(); }

void TRulerPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    FList->setGeometry(0, 0, width(), std::max(1, height() - 24));
    FBtnDel->move(width() - 26, height() - 23);
}

void TRulerPane::SetWindow(IPaneWindow* w)
{
    if (RebindPaneList(w, FWindow, FPaper, *FList)) UpdateRulerView();
}

void TRulerPane::UpdateRulerView()
{
    const bool ok = FWindow && FWindow->paneCanEdit(false, false, true) && FWindow->paneDocument() &&
                    FWindow->paneDocument()->FreeTransformer() == nullptr;
    FList->setEnabled(ok);
    FBtnDel->setEnabled(ok && FList->ItemCount() > 0);
    FList->DrawItems();
    FList->UpdateDisplayPosition(false);
    FList->update();
}

// ================================================================ the set

TPalettePanes::TPalettePanes(QWidget* owner, SPaneHooks hooks) : QObject(owner), FOwner(owner)
{
    FManager = new TDockFloatManager(owner);
    FNavigator = static_cast<TNavigatorPane*>(own(pidNavigator, new TNavigatorPane));
    FLoupe = static_cast<TLoupePane*>(own(pidLoupe, new TLoupePane));
    FInfo = static_cast<TInformationPane*>(own(pidInformation, new TInformationPane));
    FLayer = static_cast<TLayerPane*>(own(pidLayer, new TLayerPane(hooks)));
    FMask = static_cast<TMaskPane*>(own(pidMask, new TMaskPane(hooks)));
    FRuler = static_cast<TRulerPane*>(own(pidRuler, new TRulerPane(hooks)));
    FManager->OnLayoutChange = [this] {
        if (FNavigator->isVisible()) FNavigator->RefreshPreview();
    };
    FPoll.setInterval(kPollMs);
    QObject::connect(&FPoll, &QTimer::timeout, this, [this] { poll(); });
}

TPalettePanes::~TPalettePanes()
{
    SetWindow(nullptr);
    // The panes leave their windows before the windows go.
    for (TCustomDockView*& v : FViews) {
        if (v == nullptr) continue;
        FManager->RemoveView(v);
        delete v;
        v = nullptr;
    }
    delete FManager;
}

TCustomDockView* TPalettePanes::own(TPaneId id, TCustomDockView* v)
{
    FViews[id] = v;
    return v;
}

std::vector<TPaneId> TPalettePanes::present() const
{
    std::vector<TPaneId> ids;
    for (int i = 0; i < pidCount; ++i)
        if (FViews[size_t(i)]) ids.push_back(TPaneId(i));
    return ids;
}

void TPalettePanes::SetWindow(IPaneWindow* w)
{
    FWindow = w;
    FBoundPaper = w ? w->paneDocument() : nullptr;
    FLayer->SetWindow(w);
    FMask->SetWindow(w);
    FRuler->SetWindow(w);
    FNavigator->SetWindow(w);
    FLoupe->SetWindow(w);
    FInfo->SetWindow(w);
    FLastPointer = {-1e9f, -1e9f};
    if (w)
        FPoll.start();
    else
        FPoll.stop();
}

void TPalettePanes::LayersChanged()
{
    // A document made or opened in the window after it was activated is bound now.
    if (FWindow && (FLayer->List()->DrawWindow() != FWindow || FWindow->paneDocument() != FBoundPaper)) SetWindow(FWindow);
    FLayer->UpdateLayerView();
    FMask->UpdateMaskView();
    FRuler->UpdateRulerView();
    PictureChanged();
}

void TPalettePanes::PictureChanged()
{
    if (FNavigator->isVisible()) FNavigator->RefreshPreview();
    FLastPointer = {-1e9f, -1e9f};
}

void TPalettePanes::poll()
{
    IPaneWindow* w = FWindow;
    if (w == nullptr || w->paneDocument() == nullptr) return;
    // A document that got its layers (or lost them) after it was bound: the lists read it again.
    const bool hasLayer = w->paneDocument()->getActiveLayerData() != nullptr;
    if (w->paneDocument() != FBoundPaper || hasLayer != FBoundHasLayer) {
        SetWindow(w);
        FBoundHasLayer = hasLayer;
        LayersChanged();
    }
    const sPos c = w->paneViewCenter();
    const sSize vp = w->paneViewportSize();
    const float z = w->paneZoomLevel(), r = w->paneViewRad();
    if (c.x != FLastCenter.x || c.y != FLastCenter.y || vp.x != FLastViewport.x || vp.y != FLastViewport.y ||
        z != FLastZoom || r != FLastRad) {
        FLastCenter = c, FLastViewport = vp, FLastZoom = z, FLastRad = r;
        if (FNavigator->isVisible()) FNavigator->RefreshBorder();
        FLastPointer = {-1e9f, -1e9f};
    }
    const bool loupe = FLoupe->isVisible(), info = FInfo->isVisible();
    if (!loupe && !info) return;
    const sFPos at = w->panePointerPos();
    if (int32_t(at.x) == int32_t(FLastPointer.x) && int32_t(at.y) == int32_t(FLastPointer.y)) return;
    FLastPointer = at;
    if (loupe) FLoupe->ShowAt(at);
    if (info) FInfo->ShowAt(at);
}

// ---------------------------------------------------------------- layout

void TPalettePanes::ResetPosition(QRect client)
{
    for (TCustomDockView* v : FViews)
        if (v) {
            FManager->RemoveView(v);
            v->setCollapsed(false);
            v->setDisplayFlag(true);
            v->setViewHeight(v->minimumHeight());
        }
    // Windows left empty are out of the manager at once and deleted after the current event.
    while (FManager->Count() > 0) FManager->RemoveForm(FManager->GetForm(0));

    auto window = [&](std::initializer_list<TPaneId> tabs, int32_t clientHeight, TPaneId active) {
        TDockFloatForm* f = FManager->AddForm();
        for (TPaneId id : tabs) {
            TCustomDockView* v = FViews[id];
            if (v == nullptr) continue;
            v->setViewHeight(clientHeight - kDockStripHeight);
            f->DockView(0, v);
        }
        if (TDockViewManager* pane = f->GetPane(0)) pane->setActiveIndex(std::max(0, pane->IndexOf(FViews[active])));
        f->AlignPanes(true);
        return f;
    };
    TDockFloatForm* a = window({pidNavigator, pidLoupe, pidInformation}, kDefaultTabHeight, pidNavigator);
    const int32_t x = client.right() + 1 - a->width();
    a->move(x, client.top());
    TDockFloatForm* c = window({pidRuler}, kDefaultTabHeight, pidRuler);
    c->move(x, a->frameGeometry().bottom() + 1);
    const int32_t top = c->frameGeometry().bottom() + 1;
    const int32_t rest = std::max(client.bottom() + 1 - top - 2 * TDockFloatForm::kFrame -
                                      TDockFloatForm::kCaptionHeight,
                                  FLayer->minimumHeight() + kDockStripHeight);
    TDockFloatForm* d = window({pidLayer, pidMask}, rest, pidLayer);
    d->move(x, top);
    for (TDockFloatForm* f : {a, c, d}) f->ShowMM();
    if (QWidget* o = FOwner) o->activateWindow();
}

bool TPalettePanes::LoadLayout(const CAppProfile& p, QRect client)
{
    std::vector<SLayoutForm> forms;
    if (!ReadPaneLayout(p, present(), forms)) {
        ResetPosition(client);
        return false;
    }
    for (TCustomDockView* v : FViews)
        if (v) FManager->RemoveView(v);
    for (const SLayoutForm& lf : forms) {
        TDockFloatForm* f = FManager->AddForm();
        f->setGeometry(lf.x, lf.y, lf.width, lf.height);
        for (const SLayoutPane& lp : lf.panes) {
            int32_t index = -1;
            for (TPaneId id : lp.views) {
                TCustomDockView* v = FViews[id];
                const TDockFloatViewParam& r = PaneViewParam(p, id);
                f->ClearAligns();
                v->setViewHeight(r.Height);
                v->setDisplayFlag(true);
                f->DockView(index, v);
                if (index < 0) index = f->Count() - 1;
            }
            if (TDockViewManager* pane = f->GetPane(index)) {
                pane->setActiveIndex(lp.active);
                pane->setCollapsed(lp.collapse);
            }
        }
        f->AlignPanes(true);
        f->resize(f->width(), std::clamp(lf.height, f->minimumHeight(), f->maximumHeight()));
        if (lf.visible) f->ShowMM();
    }
    // A pane the stored layout left out gets a window of its own.
    for (TPaneId id : present()) {
        TCustomDockView* v = FViews[id];
        if (v->DockFloatForm()) continue;
        TDockFloatForm* f = FManager->AddForm();
        f->DockView(-1, v);
        f->move(client.topLeft() + QPoint(40, 40));
        f->ShowMM();
    }
    return true;
}

void TPalettePanes::SaveLayout(CAppProfile& p) const
{
    std::vector<SLayoutForm> forms;
    for (int32_t i = 0; i < FManager->Count(); ++i) {
        const TDockFloatForm* f = FManager->GetForm(i);
        SLayoutForm lf;
        lf.visible = f->isVisible() || (FManager->Minimized() && f->RestoreVisible());
        const QRect g = f->frameGeometry();
        lf.x = g.x(), lf.y = g.y(), lf.width = f->width(), lf.height = f->height();
        for (int32_t j = 0; j < f->Count(); ++j) {
            const TDockViewManager* pane = f->GetPane(j);
            SLayoutPane lp;
            for (int32_t k = 0; k < pane->Count(); ++k) {
                const auto it = std::find(FViews.begin(), FViews.end(), pane->GetView(k));
                if (it != FViews.end()) lp.views.push_back(TPaneId(it - FViews.begin()));
            }
            if (lp.views.empty()) continue;
            lp.active = std::max(0, pane->ActiveIndex());
            lp.collapse = pane->Collapsed();
            lf.panes.push_back(std::move(lp));
        }
        if (!lf.panes.empty()) forms.push_back(std::move(lf));
    }
    SPaneSize sizes[pidCount];
    for (int i = 0; i < pidCount; ++i)
        if (const TCustomDockView* v = FViews[size_t(i)]) sizes[i] = {v->width(), v->viewHeight(), v->Display()};
    WritePaneLayout(p, forms, sizes);
}

bool TPalettePanes::PaneShown(TPaneId id) const
{
    const TCustomDockView* v = FViews[id];
    const TDockFloatForm* f = v ? v->DockFloatForm() : nullptr;
    return f && f->isVisible() && v->Display();
}

void TPalettePanes::ShowPane(TPaneId id, bool show)
{
    TCustomDockView* v = FViews[id];
    TDockFloatForm* f = v ? v->DockFloatForm() : nullptr;
    if (f == nullptr) return;
    TDockViewManager* pane = v->DockViewManager();
    if (show) {
        v->setDisplay(true);
        if (pane) f->ShowPaneView(pane, pane->IndexOf(v));
        f->ShowMM();
        if (id == pidNavigator) FNavigator->RefreshPreview();
        return;
    }
    // The only pane of its window hides the window; otherwise its tab goes.
    int32_t shown = 0;
    for (int32_t j = 0; j < f->Count(); ++j) shown += f->GetPane(j)->GetDisplayCount();
    if (shown <= 1)
        f->hide();
    else
        v->setDisplay(false);
}

void TPalettePanes::Minimize() { FManager->Minimize(); }

void TPalettePanes::Restore() { FManager->Restore(); }
