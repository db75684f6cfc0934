// The option view of the tool palette: a pane whose caption is the current tool's name and whose
// content follows the tool (the brush options for brush tools; none for tools without options).
// Its handler writes what a frame reports into the brush being edited and hands the brush on.
#pragma once

#include <QWidget>

#include <functional>

#include "palette/brush_options.h"
#include "palette/ui/brush_option_frame.h"

class CPenMethodMngr;
class QStackedLayout;
class TPaintParam;
class TToolFormModel;
class TToolSelection;

class TOptionView : public QWidget {
public:
    struct SHooks {
        // The brush changed: the active document takes it.
        std::function<void()> dispatchPaintParam;
        // The palette shows a playback: the frames take no changes.
        std::function<bool()> playing;
        // The brush is kept in its preset (the save button, or every change with automatic save).
        std::function<void()> saveAlias;
    };

    // parent: the window the pane floats over.
    TOptionView(QWidget* parent, TToolFormModel& model, TToolSelection& selection, SHooks hooks);

    // Chooses and fills the frame of the current tool, then dispatches the brush; without redraw
    // only the dispatch runs.
    void UpdateOptionView(bool redraw);
    // A frame's change: the one parameter goes into the brush.
    void BrushOptionChange(SBrushSender sender);
    void OptionSave();

    TFrameOptBrushUtil* brushFrame() const { return FFrameOptBrush; }
    eOptionFrame currentFrame() const { return FCurrent; }
    QString caption() const { return windowTitle(); }

private:
    void showFrame(eOptionFrame f);

    TToolFormModel& FModel;
    TToolSelection& FSelection;
    SHooks FHooks;
    QStackedLayout* FStack = nullptr;
    QWidget* FEmpty = nullptr;
    TFrameOptBrushUtil* FFrameOptBrush = nullptr;
    eOptionFrame FCurrent = eOptionFrame::none;
    bool FOptionUpdate = false;
    bool FPaintParamChange = false;
};

// Keeps the brush in the set: in the current preset when it paints in the brush's mode, else in
// the first preset of that mode. False when the set has none.
bool SaveBrushAlias(CPenMethodMngr& set, const TPaintParam& alias);
