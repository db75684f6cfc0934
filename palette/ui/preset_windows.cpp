#include "palette/ui/preset_windows.h"

#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tool_model.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/tool_form.h"

TPresetWindows::TPresetWindows(TToolForm& palette, QWidget* owner)
    : FPalette(palette),
      FWindows(new TDockFloatManager(owner)),
      FBrushPane(new TBrushPane),
      FNibPane(new TPenNibPane),
      FSwatchPane(new TSwatchPane)
{
    TToolPresets& sets = FPalette.Presets();
    TPenMethodListView* brushes = FBrushPane->List();
    brushes->Attach(&sets.PenMtdMngr());
    brushes->OnChange = [this] { BrushPicked(); };
    FNibPane->List()->Attach(&sets.PenNibMngr());
    FNibPane->List()->OnChange = [this] { NibPicked(); };
    // A new nib starts as the nib of the brush that paints.
    FNibPane->seedNib = [this](CPenShapeObj& out) { return FPalette.Model().aliasParam().Write(&out); };
    FSwatchPane->List()->Attach(&sets.SwtMngr());
    FSwatchPane->List()->OnChange = [this] { SwatchPicked(); };

    TDockFloatForm* presets = FWindows->AddForm();
    presets->DockView(-1, FBrushPane);
    presets->DockView(0, FNibPane);
    presets->GetPane(0)->setActiveIndex(0);
    presets->setClientSize(210, presets->GetPane(0)->stripHeight() + FBrushPane->viewHeight());
    TDockFloatForm* swatches = FWindows->AddForm();
    swatches->DockView(-1, FSwatchPane);
    swatches->setClientSize(210, swatches->GetPane(0)->stripHeight() + FSwatchPane->viewHeight());
    // The panes follow every change of their sets (loads, the option view's saves, other lists).
    sets.PenMtdMngr().setOnChange([this] {
        FBrushPane->List()->DrawItems();
        FBrushPane->UpdateButtons();
    });
    sets.PenNibMngr().setOnChange([this] {
        FNibPane->List()->DrawItems();
        FNibPane->UpdateButtons();
    });
    sets.SwtMngr().setOnChange([this] { FSwatchPane->List()->DrawItems(); });

    uint8_t pm;
    if (ToolDetailToPaintMode(pm, FPalette.ToolMode())) ToolChanged(pm);
}

TPresetWindows::~TPresetWindows()
{
    TToolPresets& sets = FPalette.Presets();
    sets.PenMtdMngr().setOnChange(nullptr);
    sets.PenNibMngr().setOnChange(nullptr);
    sets.SwtMngr().setOnChange(nullptr);
    // The swatch list lets go of the palette's set before it goes.
    FSwatchPane->List()->Detach();
    FBrushPane->List()->Detach();
    FNibPane->List()->Detach();
    delete FWindows;
}

TDockFloatForm* TPresetWindows::BrushWindow() const { return FBrushPane->DockFloatForm(); }
TDockFloatForm* TPresetWindows::SwatchWindow() const { return FSwatchPane->DockFloatForm(); }

void TPresetWindows::ToolChanged(uint8_t paintMode)
{
    TPenMethodListView* list = FBrushPane->List();
    if (list->PaintMode() == paintMode && list->SelectIndex() >= 0) return;
    FSyncing = true;
    list->setPaintMode(paintMode);
    FSyncing = false;
    FBrushPane->UpdateButtons();
}

void TPresetWindows::BrushPicked()
{
    FBrushPane->UpdateButtons();
    if (FSyncing) return;
    TPenMethodListView* list = FBrushPane->List();
    const uint8_t mode = list->PaintMode();
    TToolFormModel& model = FPalette.Model();
    model.paramFor(mode).Read(&list->AliasRef());
    uint8_t current;
    const bool sameTool = ToolDetailToPaintMode(current, FPalette.ToolMode()) && current == mode;
    FSyncing = true;
    if (!sameTool) FPalette.SetToolMode(TToolDetail(PaintModeToToolDetail(mode)));
    else if (TOptionView* v = FPalette.OptionView()) v->UpdateOptionView(true);
    FSyncing = false;
}

void TPresetWindows::NibPicked()
{
    FNibPane->UpdateButtons();
    const CPenShapeObj* nib = FNibPane->List()->GetItemRef(FNibPane->List()->SelectIndex());
    if (nib == nullptr) return;
    FPalette.Model().aliasParam().Read(nib);
    if (TOptionView* v = FPalette.OptionView()) v->UpdateOptionView(true);
}

void TPresetWindows::SwatchPicked()
{
    const TColor32 c = FSwatchPane->List()->SelectColor();
    FPalette.setForegroundColor(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    if (TColorPane* pane = FPalette.ColorPane()) pane->ChangeColor(TColorPane::scToolCell);
}
