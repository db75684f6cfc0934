/*
 * Moves settings between the profile and plain values for a dialog's controls, and resets those
 * values to a fixed set. load clamps numbers into range and unpacks flags, colour and opacity from
 * packed fields; save packs them again and repeats the clamps. File names are copied unchecked by
 * load and tested against the disk by save, so a name whose file is gone still shows until then.
 * initialize touches the values alone, and the profile gets them at the next save.
 */
#include "shell/preference_values.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/cursor_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMiddleButtonFunctions = 11;
constexpr int32_t kSaveAtQuitChoices = 3;

int32_t Trunc(float v) { return int32_t(std::trunc(v)); }

}  // namespace

// The extension is settled before the disk is asked, so the name returned can differ from the one
// passed in. An empty path leaves first, or it would be given an extension and looked up as a
// file.
std::string CheckPresetFileName(const std::string& path, TOpenFilterType kind)
{
    if (path.empty()) return {};
    std::string p = path;
    if (!IsFilterExtension(fs::path(p).extension().string(), kind))
        p = ReplaceExtension(p, "." + GetDefaultExtension(kind));
    // With the error_code overload a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? p : std::string();
}

// The loaded image is dropped, as only the success of loading counts. An empty p ends the test
// before the loader runs.
std::string CheckCursorFileName(const std::string& path)
{
    const std::string p = CheckPresetFileName(path, ofCursorR);
    platform::SCursorImage cursor;
    return !p.empty() && platform::LoadCursorFile(p, cursor) ? p : std::string();
}

void TPreferenceValues::load(const CAppProfile& p)
{
    middleButton = std::clamp(p.mouseMBtnFunc, 0, kMiddleButtonFunctions - 1);
    rightButtonPicker = p.UseRBtnPicker;
    undo = float(std::clamp(p.undoMax, int32_t(kUndoMin), int32_t(kUndoMax)));
    grabControl = p.UseGrabCtrl;
    toolFindNextBox = !p.ToolFindNext;
    oldShortCut = p.UseOldShortCut;
    drawToolAutoSave = p.DrawToolAutoSave;
    autoFreeHand = p.AutoFreeHand;
    exchangeColours = p.CellExchange;
    grabToolDblClk = p.RotGrabDblClk;
    zoomToolDblClk = p.RotZoomDblClk;
    verticalPopup = p.UseVertSlider;
    oldOptionView = p.UseOldOptionView;
    // Any stored value but 1 opens unticked, and save then writes 0 in its place.
    otherCursorDetail = p.OtherToolCursor == 1;
    drawCursorDetail = p.DrawToolCursor == 1;
    cursorFile = p.CursorFile;
    brushGhost = p.BrushGhost;
    ghostCenter = p.ShowGhostCenter;
    gridX = float(std::clamp(p.gridSizeW, int32_t(kGridMin), int32_t(kGridMax)));
    gridY = float(std::clamp(p.gridSizeH, int32_t(kGridMin), int32_t(kGridMax)));
    // The top byte is the alpha, shown separately as a percentage, so only the low 24 bits are the
    // colour.
    gridColour = p.GridColor.all & 0x00FFFFFFu;
    // A grid stored without opacity opens half opaque.
    gridOpacity = p.GridColor.A != 0 ? std::max(kOpacityMin, float(p.GridColor.A) * 100.0f / 255.0f) : 50.0f;
    scrollBars = p.showScrollBar;
    fullPath = p.titleFullpath;
    autoScroll = p.useAutoScroll;
    adjustDisplay = p.ForceDispParam;
    // Three independent switches share this number: 5 gives autoSize and autoSizeOnlyZoomOut
    // without autoSizeOnlyEvent.
    autoSize = p.EnbAutoSize & 1;
    autoSizeOnlyEvent = p.EnbAutoSize & 2;
    autoSizeOnlyZoomOut = p.EnbAutoSize & 4;
    playAntiOff = p.PlayAntiOff;
    saveConfirm = !p.silentFileIO;
    priorityFilePath = p.FileIODir & 1;
    separatePaths = p.FileIODir & 2;
    brushFile = p.brushFile;
    nibFile = p.nibFile;
    paletteFile = p.palFile;
    gradientFile = p.gradFile;
    toneFile = p.toneFile;
    useLastFile = p.UseLastFile;
    saveAtQuit = std::clamp(p.PresetSaveAsQuit, 0, kSaveAtQuitChoices - 1);
}

void TPreferenceValues::save(CAppProfile& p) const
{
    p.mouseMBtnFunc = std::clamp(middleButton, 0, kMiddleButtonFunctions - 1);
    p.UseRBtnPicker = rightButtonPicker;
    // The fraction goes before the clamp: 99.9 is stored as 99, while 0.5 becomes 0 and then 1.
    p.undoMax = std::clamp(Trunc(undo), int32_t(kUndoMin), int32_t(kUndoMax));
    p.UseGrabCtrl = grabControl;
    p.ToolFindNext = !toolFindNextBox;
    p.UseOldShortCut = oldShortCut;
    p.DrawToolAutoSave = drawToolAutoSave;
    p.AutoFreeHand = autoFreeHand;
    p.CellExchange = exchangeColours;
    p.RotGrabDblClk = grabToolDblClk;
    p.RotZoomDblClk = zoomToolDblClk;
    p.UseVertSlider = verticalPopup;
    p.UseOldOptionView = oldOptionView;
    p.OtherToolCursor = otherCursorDetail ? 1 : 0;
    p.DrawToolCursor = drawCursorDetail ? 1 : 0;
    p.CursorFile = CheckCursorFileName(cursorFile);
    p.BrushGhost = brushGhost;
    p.ShowGhostCenter = ghostCenter;
    p.gridSizeW = std::clamp(Trunc(gridX), int32_t(kGridMin), int32_t(kGridMax));
    p.gridSizeH = std::clamp(Trunc(gridY), int32_t(kGridMin), int32_t(kGridMax));
    const float opacity = std::clamp(gridOpacity, kOpacityMin, kOpacityMax);
    // Adding a half before truncating rounds to the nearest step: 50 % gives 128, which loads as
    // about 50.2 % and saves as 128 again. The lowest opacity, 1 %, gives 3, so a saved alpha is
    // not 0 and does not trigger load's half opaque case.
    p.GridColor.all = (gridColour & 0x00FFFFFFu) | uint32_t(Trunc(opacity * 255.0f / 100.0f + 0.5f)) << 24;
    p.showScrollBar = scrollBars;
    p.titleFullpath = fullPath;
    p.useAutoScroll = autoScroll;
    p.ForceDispParam = adjustDisplay;
    p.EnbAutoSize = (autoSize ? 1 : 0) | (autoSizeOnlyEvent ? 2 : 0) | (autoSizeOnlyZoomOut ? 4 : 0);
    p.PlayAntiOff = playAntiOff;
    p.silentFileIO = !saveConfirm;
    p.FileIODir = (priorityFilePath ? 1 : 0) | (separatePaths ? 2 : 0);
    p.brushFile = CheckPresetFileName(brushFile, ofPenMethodsR);
    p.nibFile = CheckPresetFileName(nibFile, ofPenShapesR);
    p.palFile = CheckPresetFileName(paletteFile, ofColorPalettesR);
    p.gradFile = CheckPresetFileName(gradientFile, ofGradientsR);
    p.toneFile = CheckPresetFileName(toneFile, ofScreenTonesR);
    p.UseLastFile = useLastFile;
    p.PresetSaveAsQuit = std::clamp(saveAtQuit, 0, kSaveAtQuitChoices - 1);
}

// These are not the struct's member initialisers: undo is 100 here and 10 there. A member added to
// the struct needs a line here too, or the reset leaves it as it stands.
void TPreferenceValues::initialize()
{
    oldShortCut = false;
    middleButton = 0;
    autoFreeHand = false;
    drawToolAutoSave = true;
    rightButtonPicker = true;
    undo = 100;
    toolFindNextBox = false;
    saveConfirm = false;
    priorityFilePath = true;
    separatePaths = false;
    oldOptionView = false;
    gridX = gridY = 32;
    gridColour = 0;
    drawCursorDetail = false;
    brushGhost = true;
    ghostCenter = false;
    otherCursorDetail = false;
    cursorFile.clear();
    brushFile.clear();
    nibFile.clear();
    paletteFile.clear();
    gradientFile.clear();
    toneFile.clear();
    useLastFile = true;
    saveAtQuit = 1;
    fullPath = false;
    scrollBars = true;
    grabControl = true;
    exchangeColours = false;
    autoScroll = true;
    autoSize = autoSizeOnlyEvent = autoSizeOnlyZoomOut = false;
    adjustDisplay = false;
    playAntiOff = false;
    zoomToolDblClk = grabToolDblClk = true;
    verticalPopup = true;
}
