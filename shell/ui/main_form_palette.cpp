// The main window's side of the tool palette: it is made at the first showing of the window (the
// warnings queued until a window could own them show then), follows the pen end, and switches
// the paint level the palette's tool asks for.
#include <QPointer>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <utility>

#include "aids/ui/font_window.h"
#include "base/message_boxes.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/view_panes.h"
#include "base/profile.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/preset_file_dialog.h"
#include "palette/ui/tool_form.h"
#include "shell/command_table.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/main_form.h"

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_palette || m_renderMode) return;
    QTimer::singleShot(0, this, [this] {
        createToolForm();
        // The palette and its panes take their places from the stored layout.
        createPanes();
        // A recording opened before the palette was made plays on into it.
        playModeFollows(AC());
        FlushDeferredWarnings();
        firstActivation();
    });
}

void TMainForm::firstActivation()
{
    // The documents take their brushes from the palette's sets, and their windows fit the
    // workspace the window is shown with: a window manager maximises the window only once it maps
    // it, after the show.
    if (!m_firstActivate || m_palette == nullptr || windowHandle() == nullptr || !windowHandle()->isExposed()) return;
    m_firstActivate = false;
    const std::vector<std::string> files = std::exchange(m_commandLineFiles, {});
    for (const std::string& f : files)
        if (!f.empty()) openFile(f);
    if (!m_handedOver.empty()) openWaitingHandedOver();
}

TToolForm* TMainForm::createToolForm()
{
    if (m_palette) return m_palette;
    TToolForm::SHooks hooks;
    hooks.switchPaintLevel = [this](ePaintLevel level) { switchPaintLevel(level); };
    hooks.dispatchPaintParam = [this] { dispatchPaintParam(); };
    hooks.textEditing = [this] { return isEditTextLayer(); };
    // The size is in the profile already; a control on show takes it at once, not at the next move.
    hooks.grabberSize = [this](int32_t) {
        for (TDrawWindow* w : drawWindows()) w->applyGrabberSize();
    };
    // The double clicks on the hand and zoom buttons.
    hooks.resetViewRotation = [this] {
        if (TDrawWindow* w = AC(); w && w->canChangeView()) w->dispatchRotate(true, 0.0f);
    };
    hooks.zoomToWindow = [this] {
        if (TDrawWindow* w = AC(); w && w->canChangeView()) w->ZoomAuto(false, true, true);
    };
    hooks.zoomActual = [this] {
        if (TDrawWindow* w = AC(); w && w->canChangeView()) w->ChangeZoom(kViewScale100, false);
    };
    // The key move ends as Return ends it, keeping what it moved.
    hooks.endKeyMove = [this] {
        if (TDrawWindow* w = AC(); w && w->isInKeyOnly()) w->dispatch().stopCurrentEvent();
    };
    // A tool chosen by its button ends the free transform of the active document, as the question
    // answers it: applied, dropped, or neither, the click then choosing nothing.
    hooks.endTransform = [this] {
        const QPointer<TDrawWindow> w = AC();
        if (!w || !w->isFreeTransform()) return true;
        const int answer = w->showTransformEndDialog();
        if (!w) return true;
        if (answer == mrCancel) return false;
        w->transformEnd(answer == mrYes);
        return !w || !w->isFreeTransform();
    };
    hooks.fontColor = [this](uint32_t rgb) {
        if (TDrawWindow* w = AC(); w && w->fontWindow()) w->fontWindow()->setColor(rgb);
    };
    hooks.presetsUsable = [this] {
        const TDrawWindow* w = AC();
        return w == nullptr || (w->canAcceptEditCmd(false, false, true) && !w->isFreeTransform() && w->textEditor() == nullptr);
    };
    m_palette = new TToolForm(this, m_tool, m_toolSelection, std::move(hooks));
    // The free transform's and the ruler's frames show in the palette's option pane.
    m_options = m_palette->OptionView()->toolOptions();
    m_palette->presetFileDialog = [this](std::string& path, ePresetSet set, bool save, const std::string& proposed,
                                         const std::string& folder) {
        static constexpr TOpenFilterType kSave[kPresetSetCount] = {ofPenMethodsW, ofPenShapesW, ofColorPalettesW,
                                                                   ofGradientsW, ofScreenTonesW};
        static constexpr TOpenFilterType kOpen[kPresetSetCount] = {ofPenMethodsR, ofPenShapesR, ofColorPalettesR,
                                                                   ofGradientsR, ofScreenTonesR};
        std::string f = folder;
        return ExecuteFileDialog(this, path, save ? kSave[set] : kOpen[set], proposed, f.empty() ? nullptr : &f);
    };
    m_palette->imageFileDialog = [this](std::string& path) {
        std::string folder = AppProfile().loadPath;
        return ExecuteFileDialog(this, path, ofGeneralImagesR, "", folder.empty() ? nullptr : &folder);
    };
    m_palette->documentImage = [this]() -> const TMTC* {
        TDrawWindow* w = AC();
        if (!w || !w->document()) return nullptr;
        w->document()->UpdateVRAM(false, false);
        return w->document()->VRAM();
    };
    m_palette->documentName = [this] {
        TDrawWindow* w = AC();
        return w ? std::filesystem::path(w->filePath()).stem().string() : std::string();
    };
    m_toolSelection.rebuildKeyTables();
    // The event frame's buttons and menu are the View menu's playback entries.
    TFrameOptEvent::SHooks play;
    play.togglePause = [this] { execute(cmdEventPause); };
    play.step = [this] { execute(cmdEventStep); };
    play.stop = [this] { execute(cmdEventStop); };
    play.setWait = [this](int32_t ms) {
        AppProfile().eventWait = ms;
        updateEventTimers();
    };
    play.wait = [] { return AppProfile().eventWait; };
    play.paused = [this] {
        const TDrawWindow* w = AC();
        return w != nullptr && w->isEventPlayPaused();
    };
    play.playing = [this] {
        const TDrawWindow* w = AC();
        return w != nullptr && w->isEventPlaying();
    };
    m_palettePlay = std::make_unique<TPalettePlay>(*m_palette, std::move(play));
    if (m_playDisplay == nullptr) m_playDisplay = m_palettePlay.get();
    return m_palette;
}

void TMainForm::dispatchPaintParam()
{
    TDrawWindow* w = AC();
    if (!w || !w->document() || w->isEventPlaying() || w->isStrokingNow()) return;
    std::lock_guard lk(w->documentLock());
    m_tool.DispatchPaintParam(*w->document());
}

bool TMainForm::switchPaintLevel(ePaintLevel level)
{
    TDrawWindow* w = AC();
    if (w && (w->isStrokingNow() || w->isEventPlaying())) return false;
    m_paintLevel = level;
    if (w && w->document()) {
        std::lock_guard lk(w->documentLock());
        w->document()->switchPaintLevel(level);
    }
    return true;
}

void TMainForm::penEnd(bool eraser)
{
    const TStylusSwitch s = eraser ? ssTail : ssNib;
    if (m_palette)
        m_palette->setStylusSwitch(s);
    else
        m_toolSelection.setStylus(s);
}

void TMainForm::setToolColor(uint32_t rgb, bool background)
{
    if (!m_palette) return IDrawWindowShell::setToolColor(rgb, background);
    // The palette's colour pair shows the colour and hands it to the stroke.
    if (background)
        m_palette->setBackgroundColor(rgb);
    else
        m_palette->setForegroundColor(rgb);
}

void TMainForm::setToolRadius(float radius)
{
    if (!m_palette) return IDrawWindowShell::setToolRadius(radius);
    // The size control takes the value, and the brush follows it as it follows the user's change.
    m_palette->SetPenRadius(radius);
}

void TMainForm::showHint(const std::string& text) { outputStatusText(stiHint, QString::fromStdString(text)); }

void TMainForm::setCursorKeyMode(bool on)
{
    if (m_palette && m_palette->OptionView()) m_palette->OptionView()->setCursorKeyMode(on);
    // The view may not change while the keys move: the navigator's fields rest meanwhile.
    if (m_panes) m_panes->navigator()->UpdateNavigatorView();
}

void TMainForm::followCursorKeyMode()
{
    const TDrawWindow* w = AC();
    if (m_palette && m_palette->OptionView()) m_palette->OptionView()->setCursorKeyMode(w && w->isInKeyOnly());
}

void TMainForm::editPresetFiles()
{
    TToolForm* palette = createToolForm();
    ShowEditPresetFileDialog(this, [palette](ePresetSet set, bool save, std::string& path) {
        if (!palette || !palette->presetFileDialog) return false;
        const std::filesystem::path last(path);
        const std::string folder = last.has_parent_path() ? last.parent_path().string() + "/" : std::string();
        return palette->presetFileDialog(path, set, save, last.filename().string(), folder);
    });
}
