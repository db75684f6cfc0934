#include "palette/ui/preset_windows.h"

#include <QAction>
#include <QMenu>

#include <functional>

#include "base/profile.h"
#include "brush/paint_mode_tables.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tool_model.h"
#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/option_view.h"
#include "palette/ui/pane_menus.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_popup.h"
#include "palette/ui/tool_form.h"

TPresetWindows::TPresetWindows(TToolForm& palette)
    : FPalette(palette),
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
    // A new nib starts as the nib of the brush that paints. A level-2 brush writes its falloff into
    // the former record only, which the set's nibs do not paint with: it is carried over.
    FNibPane->seedNib = [this](CPenShapeObj& out) {
        if (!FPalette.Model().aliasParam().Write(&out)) return false;
        if (PaintModeToPaintLevel(FBrushPane->List()->PaintMode()) == pl2) out.ConvertToNewAirMapType();
        return true;
    };
    FBrushPane->allowed = [this] { return FPalette.PresetsUsable(); };
    FNibPane->allowed = [this] { return FPalette.PresetsUsable(); };
    FSwatchPane->List()->Attach(&sets.SwtMngr());
    FSwatchPane->List()->OnChange = [this] { SwatchPicked(); };
    // A new swatch takes the colour being drawn with (the cell's active part), opaque.
    FSwatchPane->List()->OnPutItem = [this](TColor32& c) {
        c = PickerValueToColor32(FPalette.ToolCell()->SelectColor(), 255);
    };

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
    FBrushPane->UpdateButtons();
    FNibPane->UpdateButtons();

    BuildMenus();
    // The preset popups reach the whole-set commands through the palette.
    SetPresetSetCommands({[this](ePresetSet set) { return FPalette.Presets().SetPath(set); },
                          [this](ePresetSet set, ePresetSetCommand cmd) {
                              switch (cmd) {
                                  case pscRevert: return RevertSet(set);
                                  case pscAppend: return AppendSet(set);
                                  case pscSave: return SaveSetAs(set);
                                  default: return ReplaceSet(set);
                              }
                          }});
    SetGradientEditorColours([this] { return std::pair<uint32_t, uint32_t>{FPalette.Model().foreground(), FPalette.Model().background()}; });
    uint8_t pm;
    if (ToolDetailToPaintMode(pm, FPalette.ToolMode())) ToolChanged(pm);

    FEditorContext.presets = &sets;
    FEditorContext.brushList = FBrushPane->List();
    FEditorContext.askFile = [this](ePresetSet set, bool save, std::string& path) {
        return FPalette.AskPresetFile(set, save, path);
    };
    FEditorContext.askImageFile = [this](std::string& path) {
        return FPalette.imageFileDialog && FPalette.imageFileDialog(path);
    };
    FEditorContext.afterLoad = [this](ePresetSet set, bool append) { AfterLoad(set, append); };
    FEditorContext.afterApply = [this](ePresetSet set) { AfterApply(set); };
    FEditorContext.drawColor = [this] { return FPalette.ForegroundColor(); };
    FEditorContext.documentImage = [this]() -> const TMTC* {
        return FPalette.documentImage ? FPalette.documentImage() : nullptr;
    };
    FEditorContext.documentName = [this] { return FPalette.documentName ? FPalette.documentName() : std::string(); };
    SetPresetEditorContext(&FEditorContext);
}

namespace {

// An item of a pane's menu: it runs run, and is offered while can answers true as the menu opens.
QAction* AddPaneItem(QMenu* menu, const char* caption, std::function<void()> run, std::function<bool()> can)
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    QObject::connect(a, &QAction::triggered, menu, std::move(run));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [a, can = std::move(can)] { a->setEnabled(can()); });
    return a;
}

}  // namespace

void TPresetWindows::AddSetItems(QMenu* menu, ePresetSet set, const char* const captions[4], std::function<bool()> free)
{
    menu->addSeparator();
    // Reverting needs a file the set came from and a change to take back.
    AddPaneItem(menu, captions[0], [this, set] { RevertSet(set); },
                [this, set, free] { return free() && FPalette.Presets().CanRevert(set); });
    AddPaneItem(menu, captions[1], [this, set] { AppendSet(set); }, free);
    AddPaneItem(menu, captions[2], [this, set] { SaveSetAs(set); }, free);
    AddPaneItem(menu, captions[3], [this, set] { ReplaceSet(set); }, free);
}

void TPresetWindows::BuildMenus()
{
    // The brush and nib sets may be edited with no document, or with one that takes edits.
    const std::function<bool()> usable = [this] { return FPalette.PresetsUsable(); };
    TPenMethodListView* brushes = FBrushPane->List();
    auto* brush = new QMenu(FBrushPane);
    AddPaneItem(brush, "新規ブラシ(&N)...", [this] { FBrushPane->BtnNewClick(); },
                [=] { return usable() && brushes->CanPutItem(brushes->GetItemCount()); });
    AddPaneItem(brush, "ブラシを複製(&D)", [brushes] { brushes->DuplicateItem(brushes, -1, brushes->SelectIndex(), true); },
                [=] {
                    return usable() &&
                           brushes->CanDuplicateItem(brushes->GetItemCount(), brushes, brushes->SelectIndex());
                });
    AddPaneItem(brush, "ブラシを削除(&R)...", [this] { FBrushPane->BtnDelClick(false); },
                [=] { return usable() && brushes->CanDeleteItem(brushes->SelectIndex()); });
    AddPaneItem(brush, "ブラシを編集(&E)...", [brushes] { brushes->EditItemValue(brushes->SelectIndex()); },
                [=] { return usable() && brushes->CanEditItem(brushes->SelectIndex()); });
    AddListTypeItems(brush, brushes,
                   {{lvText, "テキストを表示(&1)"}, {lvIconS, "アイコン(小)を表示(&2)"}, {lvIconM, "アイコンを表示(&3)"},
                    {lvIconL, "アイコン(大)を表示(&4)"}, {lvListS, "リスト(小)を表示(&5)"}, {lvListM, "リストを表示(&6)"},
                    {lvListL, "リスト(大)を表示(&7)"}});
    brush->addSeparator();
    QAction* all = brush->addAction(QString::fromUtf8("すべてのブラシを表示(&L)"));
    all->setCheckable(true);
    QObject::connect(all, &QAction::triggered, brush, [brushes](bool on) { brushes->setShowAll(on); });
    QObject::connect(brush, &QMenu::aboutToShow, brush, [brushes, all] { all->setChecked(brushes->ShowAll()); });
    static const char* const kBrushSet[4] = {"ブラシ集を復帰(&V)...", "ブラシ集を追加(&A)...", "ブラシ集を保存(&S)...",
                                             "ブラシ集の置き換え(&O)..."};
    AddSetItems(brush, psBrushes, kBrushSet, usable);
    FBrushPane->SetPopupMenu(brush);

    // A nib is duplicated, deleted or edited only once it was picked in the list since the tool
    // last changed: until then the selection is not the brush's nib.
    TPenNibListView* nibs = FNibPane->List();
    const std::function<bool()> picked = [usable, nibs] { return usable() && nibs->UseSelectPreview(); };
    auto* nib = new QMenu(FNibPane);
    AddPaneItem(nib, "新規ペン先(&N)...", [this] { FNibPane->BtnNewClick(); },
                [=] { return usable() && nibs->CanPutItem(nibs->GetItemCount()); });
    AddPaneItem(nib, "ペン先を複製(&D)...", [nibs] { nibs->DuplicateItem(nibs, -1, nibs->SelectIndex(), true); },
                [=] { return picked() && nibs->CanDuplicateItem(nibs->GetItemCount(), nibs, nibs->SelectIndex()); });
    AddPaneItem(nib, "ペン先を削除(&R)...", [this] { FNibPane->BtnDelClick(false); },
                [=] { return picked() && nibs->CanDeleteItem(nibs->SelectIndex()); });
    AddPaneItem(nib, "ペン先を編集(&E)...", [nibs] { nibs->EditItemValue(nibs->SelectIndex()); },
                [=] { return picked() && nibs->CanEditItem(nibs->SelectIndex()); });
    AddListTypeItems(nib, nibs,
                   {{lvIconM, "アイコンを表示(&1)..."}, {lvIconL, "アイコン(大)を表示(&2)..."},
                    {lvListM, "リストを表示(&3)..."}, {lvListL, "リスト(大)を表示(&4)..."}});
    static const char* const kNibSet[4] = {"ペン先集を復帰(&V)...", "ペン先集を追加(&A)...", "ペン先集を保存(&S)...",
                                           "ペン先集の置き換え(&O)..."};
    AddSetItems(nib, psNibs, kNibSet, usable);
    FNibPane->SetPopupMenu(nib);

    auto* swatch = new QMenu(FSwatchPane);
    // A new colour starts the colour dialog at the drawing colour.
    AddPaneItem(swatch, "新規カラー(&N)...", [this] {
        const uint32_t fg = FPalette.Model().foreground();
        FSwatchPane->List()->CreateItem(MakeColor32(uint8_t(fg), uint8_t(fg >> 8), uint8_t(fg >> 16), 255), true);
    }, [this] { return FSwatchPane->List()->CanPutItem(-1) && !(selectionTransformed && selectionTransformed()); });
    // The layouts and the set wait while the bound document's selection is transformed or its
    // text edited; a transform of the layer alone leaves them free.
    const std::function<bool()> setsAllowed = [this] {
        return !(selectionTransformed && selectionTransformed()) && !(textEdited && textEdited());
    };
    AddListTypeItems(swatch, FSwatchPane->List(),
                   {{lvText, "テキストを表示(&1)"}, {lvIconS, "アイコン(小)を表示(&2)"}, {lvIconM, "アイコンを表示(&3)"},
                    {lvIconL, "アイコン(大)を表示(&4)"}, {lvListS, "リストを表示(&5)"}}, {}, setsAllowed);
    static const char* const kSwatchSet[4] = {"色見本を復帰(&R)...", "色見本を追加(&A)...", "色見本を保存(&S)...",
                                              "色見本の置き換え(&O)..."};
    AddSetItems(swatch, psSwatches, kSwatchSet, setsAllowed);
    FSwatchPane->SetPopupMenu(swatch);
}

bool TPresetWindows::RevertSet(ePresetSet set)
{
    const std::string path = FPalette.Presets().SetPath(set);
    if (path.empty() || !FPalette.Presets().LoadSet(set, path, false)) return false;
    AfterLoad(set, false);
    return true;
}

bool TPresetWindows::AppendSet(ePresetSet set)
{
    std::string path;
    if (!FPalette.AskPresetFile(set, false, path) || !FPalette.Presets().LoadSet(set, path, true)) return false;
    AfterLoad(set, true);
    return true;
}

bool TPresetWindows::ReplaceSet(ePresetSet set)
{
    std::string path;
    if (!FPalette.AskPresetFile(set, false, path) || !FPalette.Presets().LoadSet(set, path, false)) return false;
    AfterLoad(set, false);
    return true;
}

bool TPresetWindows::SaveSetAs(ePresetSet set)
{
    std::string path;
    return FPalette.AskPresetFile(set, true, path) && FPalette.Presets().SaveSet(set, path);
}

void TPresetWindows::AfterLoad(ePresetSet set, bool append)
{
    switch (set) {
        case psBrushes: {
            // The list shows the set's brushes of the tool's mode. After an append the brush being
            // edited is still in the set and stays; a set loaded afresh holds none of the brushes
            // painted with before, so each mode starts again at the brush its list shows, and the
            // option pane with it.
            TPenMethodListView* l = FBrushPane->List();
            TOptionView* options = FPalette.OptionView();
            if (!append) {
                l->SetReloaded();
                if (options) options->oldControls()->FDrpPenMtd->SetReloaded();
            }
            FSyncing = true;
            l->setPaintMode(l->PaintMode());
            FSyncing = false;
            if (!append) {
                FPalette.Model().reloadBrushes();
                if (options) options->UpdateOptionView(true);
            }
            FBrushPane->UpdateButtons();
            break;
        }
        case psNibs:
            FNibPane->List()->UpdateDisplayPosition(true);
            FNibPane->UpdateButtons();
            break;
        case psSwatches: {
            TSwatchListView* l = FSwatchPane->List();
            // A replaced palette starts at its first colour; after an append the selection stays.
            FSyncing = true;
            if (append) l->UpdateDisplayPosition(true);
            else if (l->GetItemCount() > 0) l->SelectItem(0, true);
            FSyncing = false;
            break;
        }
        default:
            break;
    }
}

TPresetWindows::~TPresetWindows()
{
    if (PresetEditorContext() == &FEditorContext) SetPresetEditorContext(nullptr);
    SetPresetSetCommands({});
    SetGradientEditorColours(nullptr);
    TToolPresets& sets = FPalette.Presets();
    sets.PenMtdMngr().setOnChange(nullptr);
    sets.PenNibMngr().setOnChange(nullptr);
    sets.SwtMngr().setOnChange(nullptr);
    // The swatch list lets go of the palette's set before it goes.
    FSwatchPane->List()->Detach();
    FBrushPane->List()->Detach();
    FNibPane->List()->Detach();
    // Each leaves the pane window that holds it as it goes.
    delete FBrushPane;
    delete FNibPane;
    delete FSwatchPane;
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

void TPresetWindows::AfterApply(ePresetSet set)
{
    if (set == psBrushes) {
        // The applied brush is the set's current one: the list of its type selects it again, which
        // makes it the brush that paints (and chooses its tool when its type changed).
        TPenMethodListView* l = FBrushPane->List();
        CPenMethodMngr& m = FPalette.Presets().PenMtdMngr();
        uint8_t mode = 255;
        const CPenMethodObj* cur = m.getCurObj();
        if (cur == nullptr || !PenMethodObjToPaintMode(*cur, mode)) return;
        if (l->PaintMode() != mode) l->setPaintMode(mode);
        else l->SelectItem(l->SelectIndex(), true);
        FBrushPane->UpdateButtons();
    } else if (set == psNibs) {
        FNibPane->List()->DrawItems();
    }
}

void TPresetWindows::BrushPicked()
{
    FBrushPane->UpdateButtons();
    BrushPickedFrom(FBrushPane->List());
}

void TPresetWindows::BrushPickedFrom(TPenMethodListView* list)
{
    if (FSyncing) return;
    if (list != FBrushPane->List()) FBrushPane->List()->DrawItems();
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
    TPenNibListView* l = FNibPane->List();
    l->setUseSelectPreview(true);
    FNibPane->UpdateButtons();
    const CPenShapeObj* nib = l->GetItemRef(l->SelectIndex());
    uint8_t mode;
    if (nib == nullptr || !ToolDetailToPaintMode(mode, FPalette.ToolMode())) return;
    FPalette.Model().aliasParam().Read(nib);
    // The brush keeps its new nib as it keeps any other change while the automatic save is on.
    if (AppProfile().DrawToolAutoSave) FPalette.SaveAlias();
    if (TOptionView* v = FPalette.OptionView()) v->UpdateOptionView(true);
}

void TPresetWindows::ForgetNibPick()
{
    FNibPane->List()->setUseSelectPreview(false);
    FNibPane->UpdateButtons();
}

void TPresetWindows::SwatchPicked()
{
    if (FSyncing) return;
    // The swatch goes to the part of the pair being set, as the colour pane's sampler does; the
    // cell's change brings the palette into line.
    TColor32 c = FSwatchPane->List()->SelectColor();
    c.a = 255;
    TColorPickerValue v;
    Color32ToPickerValue(c, v);
    FPalette.ToolCell()->setSelectColor(v);
    FPalette.ForwardFontColor();
}
