// The option view of the tool palette: a pane whose caption is the current tool's name and whose
// content follows the tool (the brush options for brush tools; none for tools without options).
// Its handler writes what a frame reports into the brush being edited and hands the brush on.
#pragma once

#include <QWidget>

#include <QPointer>

#include <functional>

#include "palette/brush_options.h"
#include "palette/tool_presets.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/old_option_controls.h"
#include "palette/ui/tool_option_frames.h"

class CGradMngr;
class CPenShapeMngr;
class TPresetPopupForm;
class CPenMethodMngr;
class QMenu;
class QStackedLayout;
class TkVListView;
class TFrameOptEvent;
class TPaintParam;
class TPenMethodListView;
class TToolFormModel;
class TToolOptionForm;
class TToolSelection;

class TOptionView : public QWidget {
public:
    struct SHooks {
        // The brush changed: the active document takes it.
        std::function<void()> dispatchPaintParam;
        // The grabber's size kind changed (0 small, 1 middle, 2 large).
        std::function<void(int32_t)> grabberSize;
        // The palette shows a playback: the frames take no changes.
        std::function<bool()> playing;
        // The brush is kept in its preset (the save button, or every change with automatic save).
        std::function<void()> saveAlias;
        // Another gradient was picked, or the gradient's shape changed, in the gradient frame: the
        // palette's gradient switch shows it.
        std::function<void()> gradientPicked;
        // Another brush was picked in the old layout's brush list: it becomes the brush that paints.
        std::function<void(TPenMethodListView*)> brushPicked;
        // The brush's nib was shaped by hand: it is no longer the nib picked in the nib set.
        std::function<void()> nibShaped;
        // The bound window's text is being edited: the old layout shows the brush's values only.
        std::function<bool()> textEditing;
        // The whole-set commands of the option menu (0 revert, 1 append, 2 save, 3 replace); true
        // when the set changed or was written. Whether a revert has a change to take back and the
        // set's file to go back to.
        std::function<bool(ePresetSet set, int command)> setCommand;
        std::function<bool(ePresetSet set)> canRevert;
        // The end button of the cursor-key move: the bound window ends the move and keeps it.
        std::function<void()> endKeyMove;
    };

    // parent: the window the pane floats over.
    TOptionView(QWidget* parent, TToolFormModel& model, TToolSelection& selection, SHooks hooks);

    // Chooses and fills the frame of the current tool, then dispatches the brush; without redraw
    // only the dispatch runs.
    void UpdateOptionView(bool redraw);
    // A frame's change: the one parameter goes into the brush.
    void BrushOptionChange(SBrushSender sender);
    void OptionSave();
    // A change of the frames of the tools without a brush.
    void ToolOptionChange(eOptionFrame frame, eOptSender sender);
    // The old layout (the palette's own controls at fixed places) for brush tools, or the brush
    // frame; switched at once, the profile keeps the choice.
    void setUseOldOptionView(bool useOld);
    bool UseOldOptionView() const { return FUseOldOptionView; }
    // Whether the old controls are what the pane shows now.
    bool oldLayoutShown() const { return FOldShown; }
    TOldOptionControls* oldControls() const { return FOld; }
    // The event frame is one of the pane's pages; the palette's play side makes it and keeps it.
    void setEventFrame(TFrameOptEvent* frame);
    // While a window plays a recording the pane shows the playback until play mode ends: the event
    // frame with the new layout, the pane held at its 260 x 420; the old controls with their own
    // play controls with the old layout, the pane free. Whatever the pane showed comes back after.
    void setPlayMode(bool on, bool canPause, bool locked);
    bool playMode() const { return FPlay; }
    bool oldPlayMode() const { return FOldPlay; }
    // The caption names the paused playback.
    void setPlayPaused(bool paused);
    // The layout was switched while a window plays: the controls now shown take over the progress
    // and the played brush (useOld: the old controls do).
    std::function<void(bool useOld)> OnPlayLayoutChange;
    // A change of an old-layout control: the one parameter goes into the brush.
    void PaintParamChange(eOldSender sender);
    // The old layout's brush list works on the palette's brush set; its nib popup on the nib set.
    void attachBrushes(CPenMethodMngr* mngr);
    void attachNibs(CPenShapeMngr* mngr) { FPenNibMngr = mngr; }
    // The old layout's nib popup: the nib set under the nib control, whose pick goes into the
    // brush at once; at the close the nib index the popup started with comes back unless the
    // popup was accepted.
    void AspRotShowPopup(QPoint globalPos);
    TPresetPopupForm* nibPopup() const;
    int32_t oldNibIndex() const { return FOldNibIndex; }
    // The option menu: the item and set commands of the current tool's list (the gradient list for
    // the gradient tool, the brush list for brush tools); nullptr for the other tools.
    QMenu* PopOption();
    // The pane's menu now: the playback's while a window plays, else the option menu (or none).
    QMenu* paneMenu();
    // The pane's menu changed with the tool, a free transform or a playback.
    std::function<void(QMenu*)> OnPaneMenuChange;
    // The list the option menu works on now.
    TkVListView* optionList() const;
    // The gradient frame's list works on the palette's gradient set.
    void attachGrad(CGradMngr* mngr);
    // Another gradient was picked (fromFrame: in the frame's list; else on the palette's switch):
    // the other follows and the frame shows the gradient's attributes.
    void GradientChange(bool fromFrame);
    // The gradient's attributes (its own, or the common ones) into the gradient frame.
    void ReadGradAttr();
    // The previous and next preset keys with the gradient tool: the frame's list steps, nothing
    // past either end; false without a list to step.
    bool StepGradient(bool next);
    // The cursor-key move mode's end button is offered while the window moves by keys.
    void setCursorKeyMode(bool state);
    // The nib size set from outside (a drag on the canvas): the size control takes it and its
    // change reaches the brush as the user's would.
    void SetPenRadius(float value);
    // One step of the nib-size keys; with shift the minimum radius steps instead.
    void StepNibSize(bool up, bool shift);
    // The view's zoom (1 at 100 %): both layouts' nib controls show the nib at it.
    void SetDisplayScale(float factor);
    // The opacity keys: the old layout's opacity field takes the percentage and, unless the old
    // controls show, the visible one of the brush, figure, seed and gradient frames too; their
    // change writes the brush and hands it on.
    void SetToolDensityPercent(int32_t percent);
    // The drawing method the layout in use shows.
    uint8_t drawMethod() const;

    TFrameOptBrushUtil* brushFrame() const { return FFrameOptBrush; }
    TFrameOptFillFigure* fillFigureFrame() const { return FFrameOptFillFigure; }
    TFrameOptSeedFill* seedFillFrame() const { return FFrameOptSeedFill; }
    TFrameOptSelect* selectFrame() const { return FFrameOptSelect; }
    TFrameOptSelect* layerMoveFrame() const { return FFrameOptLayerMove; }
    TFrameOptGradation* gradationFrame() const { return FFrameOptGradation; }
    TFrameOptGrabber* grabberFrame() const { return FFrameOptGrabber; }
    // The page of the free transform's and the ruler tool's frames.
    TToolOptionForm* toolOptions() const { return FToolOptions; }
    // The pane's size held at width x height (lock), or given back its limits of 210 x 162 and
    // more. A free transform holds it at 210 x 340 and a playback's event frame at 260 x 420;
    // either gives back the size the pane had before the first of them held it.
    void SetOptionViewSize(int32_t width, int32_t height, bool lock);
    bool sizeLocked() const { return FSizeLocked; }
    // Gives the pane back its free size (before the pane's size is stored, and when no holder is
    // left).
    void ReleaseOptionViewSize();
    eOptionFrame currentFrame() const { return FCurrent; }
    QString caption() const { return windowTitle(); }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void showFrame(eOptionFrame f);
    // Holds the pane at width x height, remembering its free size unless a holder already has.
    void LockOptionViewSize(int32_t width, int32_t height);
    // The play page of the layout in use.
    void UpdateOptionVisibility();
    // The nib the popup picked is no longer the brush's: the nib list drops its pick.
    void ClearNibSelection();

    TToolFormModel& FModel;
    TToolSelection& FSelection;
    SHooks FHooks;
    QStackedLayout* FStack = nullptr;
    QWidget* FEmpty = nullptr;
    TFrameOptBrushUtil* FFrameOptBrush = nullptr;
    TFrameOptFillFigure* FFrameOptFillFigure = nullptr;
    TFrameOptSeedFill* FFrameOptSeedFill = nullptr;
    TFrameOptSelect* FFrameOptSelect = nullptr;
    TFrameOptSelect* FFrameOptLayerMove = nullptr;
    TFrameOptGradation* FFrameOptGradation = nullptr;
    TFrameOptGrabber* FFrameOptGrabber = nullptr;
    TToolOptionForm* FToolOptions = nullptr;
    // The pane's free size, kept while a free transform or a playback holds it.
    int32_t FOptionWidth = 0, FOptionHeight = 0;
    bool FSizeLocked = false;
    // How far the pane's window was moved left to take a held size wider than it.
    int32_t FWindowShift = 0;
    QWidget* frameWidget(eOptionFrame f) const;
    eOptionFrame FCurrent = eOptionFrame::none;
    bool FOptionUpdate = false;
    bool FPaintParamChange = false;
    bool FGradientUpdate = false;
    CGradMngr* FGradMngr = nullptr;
    TOldOptionControls* FOld = nullptr;
    CPenShapeMngr* FPenNibMngr = nullptr;
    QPointer<TPresetPopupForm> FNibPopup;
    int32_t FOldNibIndex = -1;
    bool FUseOldOptionView = false;
    bool FOldShown = false;
    bool FOldPlay = false;
    QPointer<TFrameOptEvent> FFrameOptEvent;
    bool FPlay = false, FPlayCanPause = false, FPlayLocked = false, FPlayPaused = false;
    QMenu* FPopOption = nullptr;
    void buildOptionMenu();
    void updatePaneMenu();
    // The double click on the option lists opens the editor.
    void applyListDblClick();
    void showOldControls(uint8_t pm, uint8_t sk);
};

// Keeps the brush in the set: in the current preset when it paints in the brush's mode, else in
// the first preset of that mode. False when the set has none.
bool SaveBrushAlias(CPenMethodMngr& set, const TPaintParam& alias);
