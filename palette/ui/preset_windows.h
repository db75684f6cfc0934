// The palette's preset panes (brush set, nib set, swatches; the palette's pane windows hold them)
// and what a pick in them does to the palette: a brush becomes the brush that paints (its mode's
// tool is chosen), a nib goes into the brush that paints, a swatch becomes the drawing colour. The lists follow the current tool: the brush list shows the
// brushes of the tool's mode.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "controls/list_view_geometry.h"
#include "palette/tool_presets.h"
#include "palette/ui/preset_editor_base.h"

class QMenu;
class QWidget;
class TkVListView;
class TPenMethodListView;
class TBrushPane;
class TDockFloatForm;
class TPenNibPane;
class TSwatchPane;
class TToolForm;

class TPresetWindows {
public:
    explicit TPresetWindows(TToolForm& palette);
    ~TPresetWindows();
    TPresetWindows(const TPresetWindows&) = delete;
    TPresetWindows& operator=(const TPresetWindows&) = delete;

    TBrushPane* BrushPane() const { return FBrushPane; }
    TPenNibPane* NibPane() const { return FNibPane; }
    TSwatchPane* SwatchPane() const { return FSwatchPane; }
    TDockFloatForm* BrushWindow() const;
    TDockFloatForm* SwatchWindow() const;

    // The palette's tool changed: the brush list shows the brushes of its brush mode, without
    // touching the brush being edited.
    void ToolChanged(uint8_t paintMode);

    // A brush picked in a list of the brush set (the pane's or another over the same set) becomes
    // the brush that paints, and its tool is chosen.
    void BrushPickedFrom(TPenMethodListView* list);
    // The brush's nib no longer is the one picked in the nib pane (it was shaped by hand or the
    // tool changed): the pane stops showing its selection as the brush's nib.
    void ForgetNibPick();

    // The set commands of the panes' menus: revert to the set's file, append or replace from a
    // chosen file, save to a chosen file. True when the set changed or was written.
    bool RevertSet(ePresetSet set);
    bool AppendSet(ePresetSet set);
    bool ReplaceSet(ePresetSet set);
    bool SaveSetAs(ePresetSet set);

    // What the swatch menu waits for in the bound document: while its selection is transformed
    // the menu offers nothing but the layouts' checks; while a text is edited it offers new
    // colours only. Neither without them.
    std::function<bool()> selectionTransformed;
    std::function<bool()> textEdited;

private:
    void BuildMenus();
    // The set commands of a pane's menu (revert, append, save, replace), offered while free
    // answers true; revert only for a changed set with a file to go back to.
    void AddSetItems(QMenu* menu, ePresetSet set, const char* const captions[4], std::function<bool()> free);
    // A set was loaded (appended when append): the panes show it; a brush set loaded afresh is
    // painted with as its list shows it.
    void AfterLoad(ePresetSet set, bool append);
    // An editor applied an item of the set: the brush that paints follows its preset.
    void AfterApply(ePresetSet set);
    void BrushPicked();
    void NibPicked();
    void SwatchPicked();

    TToolForm& FPalette;
    TBrushPane* FBrushPane = nullptr;
    TPenNibPane* FNibPane = nullptr;
    TSwatchPane* FSwatchPane = nullptr;
    bool FSyncing = false;
    // What the preset editors reach of the palette while these panes live.
    SPresetEditorContext FEditorContext;
};
