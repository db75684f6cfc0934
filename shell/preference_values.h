// The preferences dialog's values without its widgets: read from the settings profile when the
// dialog opens, written back on OK (start-up files checked against their kinds), and the set the
// dialog's "初期化" button puts in the controls.
#pragma once

#include <cstdint>
#include <string>

#include "base/profile.h"
#include "shell/file_dialog_kinds.h"

struct TPreferenceValues {
    // ---- tools ----
    int32_t middleButton = 0;  // the 11 middle-button functions
    bool rightButtonPicker = false;
    float undo = 10;  // 1 .. 200
    bool grabControl = false;
    bool toolFindNextBox = false;  // ticked: Shift steps through a key's tools (ToolFindNext off)
    bool oldShortCut = false;
    bool drawToolAutoSave = false;
    bool autoFreeHand = false;
    bool exchangeColours = false;
    bool grabToolDblClk = false;
    bool zoomToolDblClk = false;
    // ---- palette ----
    bool verticalPopup = false;
    bool oldOptionView = false;
    // ---- cursors and grid ----
    bool otherCursorDetail = false;
    bool drawCursorDetail = false;
    std::string cursorFile;
    bool brushGhost = false;
    bool ghostCenter = false;
    float gridX = 10, gridY = 10;  // 2 .. 500
    uint32_t gridColour = 0;       // R, G, B (alpha from the opacity)
    float gridOpacity = 100;       // 1 .. 100 %
    // ---- canvas and saving ----
    bool scrollBars = false;
    bool fullPath = false;
    bool autoScroll = false;
    bool adjustDisplay = false;
    bool autoSize = false, autoSizeOnlyEvent = false, autoSizeOnlyZoomOut = false;
    bool playAntiOff = false;
    bool saveConfirm = false;
    bool priorityFilePath = false;
    bool separatePaths = false;
    // ---- start-up files ----
    std::string brushFile, nibFile, paletteFile, gradientFile, toneFile;
    bool useLastFile = false;
    int32_t saveAtQuit = 0;  // 0 ask, 1 overwrite, 2 nothing

    void load(const CAppProfile& p);
    void save(CAppProfile& p) const;
    // What "初期化" puts in the controls; the grid opacity keeps its value.
    void initialize();
};

// The range of each number of the dialog.
inline constexpr float kUndoMin = 1, kUndoMax = 200, kGridMin = 2, kGridMax = 500, kOpacityMin = 1, kOpacityMax = 100;

// A start-up file as the profile may hold it: the kind's default extension put on a name whose
// extension does not belong to the kind; empty unless that file exists.
std::string CheckPresetFileName(const std::string& path, TOpenFilterType kind);
// A cursor file is taken only when it reads as a cursor.
std::string CheckCursorFileName(const std::string& path);
