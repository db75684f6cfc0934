#include "palette/ui/palette_panes.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

#include "controls/dock_geometry.h"
#include "controls/ui/dock_float_form.h"
#include "document/paper.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "controls/ui/num_popup.h"
#include "palette/pane_settings.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/pane_menus.h"
#include "palette/ui/view_panes.h"

namespace {

// The height a window of the default layout gives each of its tabs (the brush and nib lists show
// a few more rows).
constexpr int32_t kDefaultTabHeight = 150;
constexpr int32_t kPresetTabHeight = 200;

// A window of a stored layout comes back wholly on the screen nearest its place (the screens may
// have changed since, or it was left hanging over an edge), as far as it fits there.
void KeepOnScreen(QWidget& w)
{
    const QRect g = w.geometry();
    const QRect r = OnScreen(g, QGuiApplication::screenAt(g.center()) ? g.center() : g.topLeft());
    if (r.topLeft() != g.topLeft()) w.move(r.topLeft());
}

}  // namespace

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
    AttachMenuAction(*FLayer, *FMask, hooks);
    BuildRulerMenu(*FRuler, hooks);
    FManager->OnLayoutChange = [this] {
        if (FNavigator->isVisible()) FNavigator->RefreshPreview();
    };
    for (QWidget* v : std::initializer_list<QWidget*>{FNavigator, FLoupe, FInfo}) v->installEventFilter(this);
}

bool TPalettePanes::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Show) return false;
    if (watched == FNavigator) {
        // The view and the picture may both have changed while it was hidden.
        FNavigator->RefreshPreview();
    } else if (watched == FLoupe) {
        FLastPointer = {-1e9f, -1e9f};
        PointerMoved();
    } else if (watched == FInfo) {
        FInfo->CatchUp();
    }
    return false;
}

TPalettePanes::~TPalettePanes()
{
    SetWindow(nullptr);
    // The panes leave their windows before the windows go; the adopted ones are their makers' to
    // delete.
    for (size_t i = 0; i < FViews.size(); ++i) {
        TCustomDockView* v = FViews[i];
        if (v == nullptr) continue;
        FViews[i] = nullptr;
        FManager->RemoveView(v);
        if (!FAdopted[i]) delete v;
    }
    delete FManager;
}

void TPalettePanes::Adopt(TPaneId id, TCustomDockView* v)
{
    if (v == nullptr || FViews[id] != nullptr) return;
    if (TDockFloatManager* m = v->DockFloatManager()) m->RemoveView(v);
    FViews[id] = v;
    FAdopted[id] = true;
    QObject::connect(v, &QObject::destroyed, this, [this, id] { FViews[id] = nullptr; });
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
    FLastZoom = w ? w->paneZoomLevel() : 0.0f;
    FLastRad = w ? w->paneViewRad() : 0.0f;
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
    // The picture under the pointer changed with it: the next move reads it again.
    FLastPointer = {-1e9f, -1e9f};
}

void TPalettePanes::PaperResized()
{
    // The navigator lays its picture out for the new size.
    if (FWindow) FNavigator->SetWindow(FWindow);
    PictureChanged();
}

void TPalettePanes::ViewChanged()
{
    IPaneWindow* w = FWindow;
    if (w == nullptr || w->paneDocument() == nullptr) return;
    const float z = w->paneZoomLevel(), r = w->paneViewRad();
    if (z != FLastZoom || r != FLastRad) {
        FLastZoom = z, FLastRad = r;
        FNavigator->FollowView();
    }
    if (FNavigator->isVisible()) FNavigator->RefreshBorder();
    // Another part of the paper lies under the pointer now.
    FLastPointer = {-1e9f, -1e9f};
    PointerMoved();
}

void TPalettePanes::PointerMoved()
{
    IPaneWindow* w = FWindow;
    if (w == nullptr || w->paneDocument() == nullptr || !FLoupe->isVisible()) return;
    const sFPos at = w->panePointerPos();
    if (int32_t(at.x) == int32_t(FLastPointer.x) && int32_t(at.y) == int32_t(FLastPointer.y)) return;
    FLastPointer = at;
    FLoupe->ShowAt(at);
}

void TPalettePanes::UpdateInfomationView(IPaneWindow* w, TInfomationUpdateOption o, float x, float y)
{
    if (w != nullptr && w == FWindow) FInfo->UpdateInfomationView(w, o, x, y);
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
    if (QWidget* t = FToolWindow) {
        t->hide();
        t->move(client.topLeft());
        t->show();
    }

    // A window of the given panes as tabs of one pane, each tab sized for the client height; none
    // when no pane of it is here.
    auto window = [&](std::initializer_list<TPaneId> tabs, int32_t clientHeight, TPaneId active) -> TDockFloatForm* {
        TDockFloatForm* f = nullptr;
        for (TPaneId id : tabs) {
            TCustomDockView* v = FViews[id];
            if (v == nullptr) continue;
            if (f == nullptr) f = FManager->AddForm();
            v->setViewHeight(clientHeight - kDockStripHeight);
            f->DockView(0, v);
        }
        if (f == nullptr) return nullptr;
        TDockViewManager* pane = f->GetPane(0);
        pane->setActiveIndex(std::max(0, pane->IndexOf(FViews[active])));
        f->AlignPanes(true);
        // Docking the tabs one by one sized the window for each in turn; the active one sets it,
        // within the window's limits.
        f->setClientSize(f->clientSize().width(), clientHeight);
        return f;
    };
    // The client height that takes a window from top down to the bottom of the document area.
    auto toBottom = [&](int32_t top) {
        return client.bottom() + 1 - top - 2 * TDockFloatForm::kFrame - TDockFloatForm::kCaptionHeight;
    };
    // Windows stacked from the top of the document area; the last one reaches down to its bottom.
    // Our windows are frameless: their geometry is their frame, which a window not yet shown
    // reports a pixel short.
    auto stack = [&](std::vector<TDockFloatForm*> column, int32_t left, int32_t width) {
        int32_t top = client.top();
        for (TDockFloatForm* f : column) {
            f->resize(std::clamp(width, f->minimumWidth(), f->maximumWidth()), f->height());
            f->move(left, top);
            top += f->height();
        }
    };

    // The column at the right edge: navigator, loupe, information and event log; colour and
    // swatches; rulers; layers and masks down to the bottom.
    std::vector<TDockFloatForm*> right;
    for (TDockFloatForm* f : {window({pidNavigator, pidLoupe, pidInformation, pidEvent}, kDefaultTabHeight, pidNavigator),
                              window({pidColor, pidSwatch}, kDefaultTabHeight, pidColor),
                              window({pidRuler}, kDefaultTabHeight, pidRuler)})
        if (f) right.push_back(f);
    int32_t top = client.top();
    for (TDockFloatForm* f : right) top += f->height();
    const TCustomDockView* layer = FViews[pidLayer] ? FViews[pidLayer] : FViews[pidMask];
    if (layer) {
        const int32_t rest = std::max(toBottom(top), layer->minimumHeight() + kDockStripHeight);
        right.push_back(window({pidLayer, pidMask}, rest, pidLayer));
    }
    int32_t width = 0;
    for (const TDockFloatForm* f : right) width = std::max(width, f->minimumWidth());
    const int32_t x = client.right() + 1 - width;
    stack(right, x, width);

    // Left of it: brushes and nibs, and the tool's options down to the bottom.
    std::vector<TDockFloatForm*> left;
    if (TDockFloatForm* e = window({pidBrushList, pidNibList}, kPresetTabHeight, pidBrushList)) left.push_back(e);
    if (TCustomDockView* option = FViews[pidOption]) {
        top = client.top();
        for (TDockFloatForm* f : left) top += f->height();
        const int32_t rest = std::max(toBottom(top), option->minimumHeight() + kDockStripHeight);
        left.push_back(window({pidOption}, rest, pidOption));
    }
    width = 0;
    for (const TDockFloatForm* f : left) width = std::max(width, f->minimumWidth());
    stack(left, x - width, width);

    for (TDockFloatForm* f : right) f->ShowMM();
    for (TDockFloatForm* f : left) f->ShowMM();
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
    // The palette window keeps its size; only its place and whether it shows come back.
    if (QWidget* t = FToolWindow) {
        const TDockFloatFormParam& tp = p.ToolFormParam;
        if (std::abs(tp.X) <= kLayoutMaxPlace && std::abs(tp.Y) <= kLayoutMaxPlace) t->move(tp.X, tp.Y);
        KeepOnScreen(*t);
        t->setVisible(tp.Visible);
    }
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
        // Each tab docked in turn held the window within its own limits (the information pane's
        // fixed width among them); the stored bounds come back within the limits of the tabs
        // that show now, as the default layout sizes its windows.
        f->resize(std::clamp(lf.width, f->minimumWidth(), f->maximumWidth()),
                  std::clamp(lf.height, f->minimumHeight(), f->maximumHeight()));
        KeepOnScreen(*f);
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
    if (const QWidget* t = FToolWindow) {
        TDockFloatFormParam& tp = p.ToolFormParam;
        const QRect g = t->frameGeometry();
        tp.Visible = t->isVisible() || (FManager->Minimized() && FToolRestoreVisible);
        tp.X = g.x(), tp.Y = g.y(), tp.Width = t->width(), tp.Height = t->height();
    }
    SPaneSize sizes[pidCount];
    for (int i = 0; i < pidCount; ++i)
        if (const TCustomDockView* v = FViews[size_t(i)]) sizes[i] = {v->width(), v->viewHeight(), v->Display()};
    WritePaneLayout(p, forms, sizes);
}

void TPalettePanes::LoadSettings(const CAppProfile& p)
{
    FNavigator->LoadSettings(p);
    FLoupe->LoadSettings(p);
    if (ListTypeAllowed(EListKind::layers, p.LayerListType)) {
        FLayer->List()->setListType(TListViewType(p.LayerListType));
        FLayer->UpdateLayerView();
    }
    if (ListTypeAllowed(EListKind::masks, p.MaskListType)) {
        FMask->List()->setListType(TListViewType(p.MaskListType));
        FMask->UpdateMaskView();
    }
    if (ListTypeAllowed(EListKind::rulers, p.RulerListType)) FRuler->SetListType(TListViewType(p.RulerListType));
    UpdateSettings(p);
}

void TPalettePanes::UpdateSettings(const CAppProfile& p)
{
    const TGraphicTrackbarOrientation o = p.UseVertSlider ? gtVertical : gtHorizontal;
    FNavigator->EdtDispScale()->Orientation = o;
    FLayer->OpacityEdit()->Orientation = o;
}

void TPalettePanes::SaveSettings(CAppProfile& p) const
{
    FNavigator->SaveSettings(p);
    FLoupe->SaveSettings(p);
    p.LayerListType = FLayer->List()->ListType();
    p.MaskListType = FMask->List()->ListType();
    p.RulerListType = FRuler->List()->ListType();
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
    if (show) {
        ShowDockView(v);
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

void TPalettePanes::Minimize()
{
    if (QWidget* t = FToolWindow) {
        // A second minimise keeps what the first found shown.
        if (!(FManager->Minimized() && !t->isVisible())) {
            FToolRestoreVisible = t->isVisible();
            FToolRestoreGeometry = t->geometry();
        }
        t->hide();
    }
    FManager->Minimize();
}

bool TPalettePanes::Minimized() const { return FManager->Minimized(); }

void TPalettePanes::Restore()
{
    if (QWidget* t = FToolWindow; t && FToolRestoreVisible) ShowAgainAt(t, FToolRestoreGeometry);
    FManager->Restore();
}
