// The tool palette: a tool window owned by the main window with the sixteen tool buttons (each
// kind's detail menu on its arrow), the foreground/background colour pair and the gradient and
// screen-tone switches, and the colour pane beside it. Its state is the tool model and the tool
// selection the main window owns; the palette shows them and turns clicks into tool changes.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "base/modedef.h"
#include "brush/tool_model.h"
#include "controls/color32.h"
#include "controls/num_mngr.h"
#include "palette/tool_keys.h"
#include "palette/tool_presets.h"

class CAppProfile;
class CColorSlotGroup;
class CPenShapeObj;
class QMenu;
class TColorPane;
class TCustomDockView;
class TPaneHost;
class TOptionView;
class TkVGlyphButton;
class TGradientListView;
class TToneListView;
class TPresetWindows;
class TToolFormModel;
class TToolSelection;
class TTwinColorCell;

// The sixteen tool buttons, in the palette's order (two columns, eight rows).
inline constexpr int kToolButtonCount = 16;

class TToolForm : public QWidget {
public:
    // What the palette asks of the main window.
    struct SHooks {
        std::function<void(ePaintLevel)> switchPaintLevel;
        // The brush or the colours changed: the active document takes them.
        std::function<void()> dispatchPaintParam;
        // A press on a tool button while the bound window transforms freely asks first; false
        // abandons the click.
        std::function<bool()> endTransform;
        // The brush and nib sets may be edited: no document window, or one that accepts edits
        // (not playing, transforming or editing text).
        std::function<bool()> presetsUsable;
        // The bound window has an in-canvas text editor open.
        std::function<bool()> textEditing;
        // The grabber's size kind was chosen in the options (0 small, 1 middle, 2 large).
        std::function<void(int32_t)> grabberSize;
        // The bound window's view, for the double clicks on the hand and zoom buttons: turned back
        // to 0, the document fitted to the window, shown at 100 %; nothing without a window.
        std::function<void()> resetViewRotation;
        std::function<void()> zoomToWindow;
        std::function<void()> zoomActual;
        // The option pane's end button of the cursor-key move.
        std::function<void()> endKeyMove;
        // The drawing colour (0x00RRGGBB) for the bound window's font window, while one is open.
        std::function<void(uint32_t)> fontColor;
    };

    TToolForm(QWidget* owner, TToolFormModel& model, TToolSelection& selection, SHooks hooks);
    ~TToolForm() override;

    TToolFormModel& Model() { return FModel; }
    TToolSelection& Selection() { return FSelection; }
    TToolPresets& Presets() { return FPresets; }
    // Asked before the program closes: every changed preset set is saved or let go as the
    // preference says; false keeps the program open.
    bool CanClose();
    // The open or save dialog of a set, which the main window supplies (tests answer it); without
    // it nothing can be chosen and the answer is a cancel.
    std::function<bool(std::string& path, ePresetSet set, bool save, const std::string& proposed,
                       const std::string& folder)>
        presetFileDialog;
    // The image open dialog of the preset editors (icons, image nibs, bitmap tones), and the
    // active document's composite and name (nullptr and empty without a document).
    std::function<bool(std::string& path)> imageFileDialog;
    std::function<const class TMTC*()> documentImage;
    std::function<std::string()> documentName;
    // Asks for a set file seeded with the set's last path; false when cancelled.
    bool AskPresetFile(ePresetSet set, bool save, std::string& path);
    // With the preference to start with the files last used, the profile takes each set's file.
    void SavePresetPaths();
    // What the palette keeps from one run to the next: the current tool, each tool kind's last
    // detail and opacity, each pen end's kind, and the layouts of the brush, nib and swatch lists;
    // a stored value no control offers leaves it as it is. Saving first gives the option pane back
    // a size a free transform held, so that its own size is the one stored.
    void LoadSettings(const CAppProfile& p);
    void SaveSettings(CAppProfile& p);
    // The number of default sets that could not be read and were made from the built-in values.
    int PresetFallbacks() const { return FPresetFallbacks; }

    TkVGlyphButton* KindButton(TToolKind kind) const;
    QMenu* DetailMenu(TToolKind kind) const;
    TTwinColorCell* ToolCell() const { return FToolCell; }
    // The gradient and screen-tone switches: lists of the sets showing the current item, checked
    // while strokes use it.
    TGradientListView* GradientSwitch() const { return FChkGrad; }
    TToneListView* ToneSwitch() const { return FChkTone; }
    // The drawing colours changed: the gradients' stops that follow them take them.
    void SetGradientColors(TColor32 fore, TColor32 back);
    TColorPane* ColorPane() const { return FColorPane.get(); }
    // The window the colour pane shows in.
    QWidget* ColorPaneWindow() const;
    // The pane of the current tool's options.
    TOptionView* OptionView() const { return FOptionView; }
    // The option and colour panes as dock panes, for the palette's pane windows.
    TCustomDockView* OptionDockView() const;
    TCustomDockView* ColorDockView() const;
    // The old layout's nib-size field, whose range follows the tool.
    TNumMngr& NumNibRadius();
    // The brush, nib and swatch panes in their floating windows.
    TPresetWindows* PresetWindows() const { return FPresetWindows.get(); }

    TToolDetail ToolMode() const;
    uint8_t ToolSubMode() const;
    TStylusSwitch StylusSwitch() const { return FStylus; }
    // The pen end: each end keeps its own tool.
    void setStylusSwitch(TStylusSwitch s);
    void SetToolMode(TToolDetail detail);
    // The detail the kind last used; with cycle, pressed again while current, the next one.
    void SelectToolKind(TToolKind kind, bool cycle);

    // The drawing colours: the cell's pair, handed to the stroke, the gradients and the profile.
    uint32_t ForegroundColor() const;
    uint32_t BackgroundColor() const;
    void setForegroundColor(uint32_t rgb);
    void setBackgroundColor(uint32_t rgb);
    void ExChangeColors();
    // The text being edited takes the foreground: its font window shows it and gives it to the
    // characters typed next and to those selected.
    void ForwardFontColor();
    // Loads the colours of a stroke into the palette (playback and start-up).
    void LoadStrokeColors();

    // ---- what the document window, the filters and the popups ask of the palette ----
    // The stops of the gradient in use; nullptr while the set is empty.
    const CColorSlotGroup* SelectColorSlotGroupRef() const;
    // The nib shape last handed to the documents.
    CPenShapeObj* SelectPenNibObjRef() const;
    // The nib size as its control shows it (per cent for an image nib, else pixels) and the
    // radius the brush really paints with.
    float SelectNibRadius() const;
    float SelectNibRealRadius() const;
    // The size control of the option view takes the value; its change reaches the brush.
    void SetPenRadius(float value);
    // One step of the nib size up or down (with shift, of the minimum radius); always true.
    bool SetPenNibSizeNext(bool shift);
    bool SetPenNibSizePrev(bool shift);
    // The brush being painted with is kept in its preset (the set's current brush when it is of
    // the brush's mode, else the mode's first).
    bool SaveAlias();
    // The brush-set and nib-set panes' lists and buttons are enabled as far as the window allows.
    bool PresetsUsable() const { return !FHooks.presetsUsable || FHooks.presetsUsable(); }
    void UpdatePenMtdView();
    void UpdatePenNibView();
    // A text editor opened or closed in the bound window: the gradient and tone switches and the
    // preset panes are usable only outside it, and the option view shows what may change in it.
    void TextEditChanged(bool editing);
    // The file each set was last read from or written to.
    const std::string& PenMtdPath() { return FPresets.SetPath(psBrushes); }
    const std::string& PenNibPath() { return FPresets.SetPath(psNibs); }
    const std::string& SwatchPath() { return FPresets.SetPath(psSwatches); }
    const std::string& GradPath() { return FPresets.SetPath(psGradients); }
    const std::string& TonePath() { return FPresets.SetPath(psTones); }

private:
    void BuildButtons();
    void BuildMenus();
    void BtnClick(TToolKind kind, TkVGlyphButton* button);
    void BtnDblClick(TToolKind kind);
    void ToolChanged(TToolDetail detail);
    void DispatchPaintParam();
    // A switch's check or item changed: strokes take them.
    void GradientChange();
    void ToneChange();

    TToolFormModel& FModel;
    TToolSelection& FSelection;
    SHooks FHooks;
    TToolPresets FPresets;
    int FPresetFallbacks = 0;
    std::array<TkVGlyphButton*, kToolKindCount> FKindButtons{};
    std::array<QMenu*, kToolKindCount> FMenus{};
    TTwinColorCell* FToolCell = nullptr;
    TGradientListView* FChkGrad = nullptr;
    TToneListView* FChkTone = nullptr;
    bool FGradientUpdate = false;
    bool FToneUpdate = false;
    std::unique_ptr<TColorPane> FColorPane;
    TOptionView* FOptionView = nullptr;
    TPaneHost* FOptionHost = nullptr;
    TPaneHost* FColorHost = nullptr;
    std::unique_ptr<TPresetWindows> FPresetWindows;
    TStylusSwitch FStylus = ssNib;
    bool FInBtnClick = false;

    friend class TColorPane;
};
