// The event frame of the palette: a page of the option pane that, while a document window plays,
// shows the playback controls (play or pause, step, stop and the progress), the playing colours,
// and the settings of the brush being played, read-only, laid out for the pane's 260 x 420. Its
// menu sets the pace. The palette's play mode (the tools a playing window allows) goes with it:
// TPalettePlay is what the windows' shell talks to.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "base/modedef.h"
#include "palette/event_frame_values.h"
#include "palette/play_display.h"
#include "palette/ui/old_option_controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTimer;
class TAirMapControl;
class TFrameOptBrushImage;
class TPaintParam;
class TPressureGamma;
class TGraphicProgressBar;
class TkVGlyphButton;
class TDockFloatForm;
class TDockFloatManager;
class TEventPane;
class TToolForm;
class TTwinColorCell;

class TFrameOptEvent : public QWidget {
public:
    // What the frame's buttons and menu ask of the playing window.
    struct SHooks {
        std::function<void()> togglePause;
        std::function<void()> step;
        std::function<void()> stop;
        std::function<void(int32_t ms)> setWait;
        std::function<int32_t()> wait;
        std::function<bool()> paused;
        // Whether the window plays, an event file or an older stream.
        std::function<bool()> playing;
    };

    TFrameOptEvent(QWidget* parent, SHooks hooks);
    ~TFrameOptEvent() override;

    void setPlayColor(uint32_t foreground, uint32_t background);
    // The brush's values and its mode's rows.
    void updateParam(const SEventFrameValues& v, bool useGradation, bool useTone);
    // The played brush in the picture strip, its nib and its sample stroke, shown within a tenth
    // of a second.
    void setPlayBrush(const TPaintParam& param);
    // Play and step are for event files only; the older streams cannot pause.
    void setEventType(eEventType et);
    void setPaused(bool paused);

    TGraphicProgressBar* Progress() const { return FPlayProgress; }
    TkVGlyphButton* BtnPlay() const { return FBtnPlay; }
    TkVGlyphButton* BtnStep() const { return FBtnStep; }
    TkVGlyphButton* BtnStop() const { return FBtnStop; }
    TkVGlyphButton* BtnPlayBrush() const { return FBtnPlayBrush; }
    TTwinColorCell* ColorCell() const { return FColorCell; }
    TFrameOptBrushImage* BrushImage() const { return FBrushImage; }
    QMenu* PopEvent() const { return FPopEvent; }
    TPressureGamma* PrsGamma() const { return FPrsGamma; }
    TAirMapControl* AirMapControl() const { return FAirMapControl; }
    // The value label of a row by its caption (tests read them); nullptr when there is none.
    QLabel* valueLabel(const char* caption) const;
    QCheckBox* checkBox(const char* caption) const;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    struct SRow {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
        QLabel* unit = nullptr;
    };
    SRow makeRow(QWidget* parent, int y);
    static void showRow(const SRow& row, bool shown, const SEventFrameRow& values);
    void buildMenu();
    void relayout();

    SHooks FHooks;
    TTwinColorCell* FColorCell = nullptr;
    TkVGlyphButton* FBtnPlayBrush = nullptr;
    TkVGlyphButton* FBtnPlay = nullptr;
    TkVGlyphButton* FBtnStep = nullptr;
    TkVGlyphButton* FBtnStop = nullptr;
    TGraphicProgressBar* FPlayProgress = nullptr;
    TFrameOptBrushImage* FBrushImage = nullptr;
    // The brush the strip shows: the played one outlives the step that showed it only here.
    std::unique_ptr<TPaintParam> FPlayParam;
    QTimer* FStrokeTimer = nullptr;
    QGroupBox* FBrushGroup = nullptr;
    QGroupBox* FStrokeGroup = nullptr;
    QGroupBox* FPressureGroup = nullptr;
    QGroupBox* FFalloffGroup = nullptr;
    SRow FRadius, FMinRadius, FDensity, FSpace;
    std::array<SRow, 3> FEffects;
    QCheckBox* FChkAntiAlias = nullptr;
    QCheckBox* FChkGradation = nullptr;
    QCheckBox* FChkTone = nullptr;
    QCheckBox* FChkDens = nullptr;
    QCheckBox* FChkSize = nullptr;
    TPressureGamma* FPrsGamma = nullptr;
    TAirMapControl* FAirMapControl = nullptr;
    QLabel* FLblFlatValue = nullptr;
    QLabel* FLblAddValue = nullptr;
    QMenu* FPopEvent = nullptr;
};

// The palette in play mode: the drawing tools disabled, the option pane showing the playing
// brush, colours and progress (in the event frame, or in the old controls with the old layout),
// and the log of the events played in the event pane, whose window comes up with the first
// playback when it was hidden.
class TPalettePlay : public IPlayDisplay {
public:
    TPalettePlay(TToolForm& palette, TFrameOptEvent::SHooks hooks);
    ~TPalettePlay() override;

    TFrameOptEvent& Frame() { return *FFrame; }
    // The event pane (the log of the events played) and the pane window that holds it.
    TEventPane& EventPane() { return *FEventPane; }
    TDockFloatForm* EventWindow() const;

    void setPlayMode(bool on, eEventType kind, bool protect) override;
    void setPlayPaused(bool paused) override;
    void setPlayProgress(uint32_t position, uint32_t count, uint32_t startTime) override;
    void appendEventKind(TEventCode kind) override;
    void setPlayStroke(const TStroke& stroke) override;
    void setPlayPaintParam(const TPaintParam& param, bool useGradation, bool useTone) override;
    void setPlayColor(uint32_t foreground, uint32_t background) override;

private:
    // The layout was switched while playing: the controls now shown take over.
    void takeOver(bool useOld);
    // The option pane is brought forward for the playback and put back as it was after it.
    void bringOptionsForward();
    void putOptionsBack();

    TToolForm& FPalette;
    QPointer<TFrameOptEvent> FFrame;
    TEventPane* FEventPane;
    bool FPlay = false;
    bool FPaused = false;
    // The playback shows in the option pane's old controls instead of the frame.
    bool FOldLayout = false;
    QPointer<TOldOptionControls> FOldControls;
    // The brush played last and its switches, for the old controls when they take over.
    std::unique_ptr<TPaintParam> FLastParam;
    bool FHaveParam = false, FLastGradation = false, FLastTone = false;
    uint32_t FLastForeground = 0, FLastBackground = 0xFFFFFFu;
    // How the option pane stood before playback brought it forward: its window hidden, another
    // tab in front, collapsed.
    bool FOptionsWindowHidden = false, FOptionsCollapsed = false;
    int32_t FOptionsTab = -1;
    // The event pane was brought forward once.
    bool FEventShown = false;
};
