// The settings profile: one object holding every setting of the program, read from the
// registry at start-up and written back at exit. Every subsystem reads and writes its fields
// directly; dialogs edit them in place.
#pragma once

#include "base/pixel.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

enum eLangType : uint8_t { ltJapanese = 0, ltKorean = 1, ltEnglish = 2 };

struct TDockFloatFormParam {
    int32_t PaneCount = 0;
    bool Visible = false;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

struct TDockFloatViewParam {
    int32_t ParentForm = 0, ParentPane = 0, ViewIndex = 0;
    bool Visible = false;
    int32_t Width = 0, Height = 0;
};

struct TDockFloatPaneParam {
    int32_t ParentForm = 0, PaneIndex = 0, ViewCount = 0, ActiveView = 0;
    bool Collapse = false;
};

// Two signed 16-bit halves, stored as one 32-bit word.
struct TSizeShort {
    int16_t cx = 0, cy = 0;
    uint32_t size() const { return uint32_t(uint16_t(cx)) | uint32_t(uint16_t(cy)) << 16; }
    void setSize(uint32_t v) { cx = int16_t(v & 0xFFFF); cy = int16_t(v >> 16); }
};

struct TPaperSizeEntry {
    int32_t unit = 0;  // TUnitType ordinal
    int32_t dpi = 0;
    float w = 0, h = 0;  // in the entry's unit
    bool transparent = false;
};

inline constexpr int kFloatFormMax = 16;
inline constexpr int kFloatPaneMax = 16;
inline constexpr int kPaperSizeSlots = 6;
// The tool kinds the palette keeps a detail and an opacity for, and the stored value of a setting
// an older settings file does not hold.
inline constexpr int kStoredToolKinds = 17;
inline constexpr int32_t kToolValueNotStored = -1;
inline constexpr auto kToolValuesNotStored = [] {
    std::array<int32_t, kStoredToolKinds> a{};
    a.fill(kToolValueNotStored);
    return a;
}();

class CAppProfile {
public:
    // ---- start-up values, computed at every start, never stored ----
    uint32_t localeID = 0;
    uint32_t curCP = 0;
    std::tm curDate{};
    eLangType langType = ltJapanese;
    bool platformNT = false;
    int32_t osVersion = 0;
    double rtcFreq = 0;
    double cpuClock = 0;
    int32_t monitorNum = 0;
    std::string windowsPath, appPath, appName, tmpPath, documentPath;
    bool UseInstaller = false;
    std::string presetPath;

    // ---- working values, not stored ----
    std::string fontText;
    bool zoomToolAsButton = false, useAutoPopup = false;
    bool EnbLblDrag = false, EnbLblDblClk = false;

    // ---- "fileIO" ----
    std::string loadPath, savePath, eventPath, palPath, palFile, tonePath, toneFile, gradPath, gradFile, penPath,
        nibFile, brushFile;
    int32_t FileIODir = 0, pictLoadExtIdx = 0, eventLoadExtIdx = 0;
    bool silentFileIO = false, jpegUseProgressive = false, jpegUseSmooth = false;
    int32_t jpegValSmooth = 0, jpegQType = 0, jpegQuality = 0, jpegQVHigh = 0, jpegQHigh = 0, jpegQStd = 0,
            jpegQLow = 0;
    int32_t psdSaveVer = 0, psdSaveFlags = 0;

    // ---- "config" ----
    int32_t appVerID = 0, lastCP = 0, lastLCID = 0;
    int32_t gridSizeW = 0, gridSizeH = 0;
    int32_t undoMax = 0, fillLimit = 0, fillTarget = 0, wandLimit = 0, wandTarget = 0;
    bool fillAntiAlias = false, wandAntiAlias = false;
    // The figure fills' and the selection shapes' fixed aspect and start from the centre.
    bool fillAspectRock = false, fillCenter = false, selectAspectRock = false, selectCenter = false;
    int32_t gradType = 0, gradMap = 0, gradRep = 0, gradRepCnt = 0;
    bool ignoreTablet = false;
    int32_t eventWait = 0, tabletType = 0;
    bool UseRBtnPicker = false, useAutoScroll = false, rgbPalBarFixed = false, useZoomAntialias = false,
         useFilePreview = false, showScrollBar = false, titleFullpath = false;
    int32_t mouseMBtnFunc = 0;
    float opaquePaint = 0, opaqueAreaFill = 0, opaqueSeedFill = 0, opaqueGradate = 0, opaqueDraw = 0,
          opaqueLine = 0, opaqueFont = 0;
    bool DrawToolMode = false, AutoFreeHand = false, UseOldShortCut = false, UseLastFile = false;
    int32_t PresetSaveAsQuit = 0;
    sBGRA GridColor{};
    bool DrawToolAutoSave = false;
    int32_t DrawToolCursor = 0, OtherToolCursor = 0;
    std::string CursorFile;
    bool BrushGhost = false, ShowGhostCenter = false, UseGrabCtrl = false, CellExchange = false;
    int32_t EnbAutoSize = 0;
    bool PlayAntiOff = false, ForceDispParam = false, RotZoomDblClk = false, RotGrabDblClk = false,
         ToolFindNext = false, UseVertSlider = false;
    int32_t ToolSubMode = 0;
    // The tool state beside ToolSubMode: the current tool, the kind of each pen end (nib, tail),
    // each kind's last detail and its tool opacity in per cent. Only the palette knows which
    // values are sound; it checks each before it takes it.
    int32_t ToolMode = kToolValueNotStored;
    std::array<int32_t, 2> LastTool{kToolValueNotStored, kToolValueNotStored};
    std::array<int32_t, kStoredToolKinds> LastTools = kToolValuesNotStored;
    std::array<int32_t, kStoredToolKinds> ToolDensities = kToolValuesNotStored;

    // ---- "color" ----
    sBGRA colorFG{}, colorBG{};

    // ---- "paper" ----
    std::array<TPaperSizeEntry, kPaperSizeSlots> paperSizeTbl{};

    // ---- "font" ----
    std::string fontFace;
    int32_t fontPoint = 0, fontCharset = 0, fontSpacing = 0, fontLeading = 0;
    bool fontItalic = false, fontBold = false, fontVertical = false, fontUnderline = false, fontStrikeOut = false,
         fontUseFont = false, fontPreview = false;

    // ---- "window" ----
    int32_t mainWinPosX = 0, mainWinPosY = 0, mainWinSizeW = 0, mainWinSizeH = 0;
    bool mainWinMax = false, childWinMax = false;
    int32_t fontDlgPosX = 0, fontDlgPosY = 0, fontDlgSizeW = 0, fontDlgSizeH = 0;
    int32_t FloatFormCount = 0;
    std::array<TDockFloatFormParam, kFloatFormMax> FloatForms{};
    std::array<TDockFloatPaneParam, kFloatPaneMax> FloatPanes{};
    TDockFloatFormParam ToolFormParam{};
    TDockFloatViewParam OptionViewParam{}, NavigatorViewParam{}, LoupeViewParam{}, KV5OptionViewParam{},
        InfomationViewParam{}, ColorViewParam{}, SwatchViewParam{}, BrushListViewParam{}, PenNibListViewParam{},
        LayerViewParam{}, MaskViewParam{}, RulerViewParam{}, EventViewParam{};
    TSizeShort NavigatorContains{};
    bool PreviewCounterRotate = false, OptionListDblClick = false;
    int32_t ColorSampler = 0;
    // The preset lists start as at a first run: no stored layout for the swatches and brushes, the
    // nibs' icons.
    int32_t SwathListType = -1, BrushListType = -1, EventCapacity = 0, LayerListType = 0, MaskListType = 0;
    int32_t PenNibListType = 1, RulerListType = 0;
    int32_t LoupeMagnification = 0;
    bool LoupeCenter = false;
    int32_t LoupeStroking = 0;
    TSizeShort PopBrushListSize{}, PopPenNibListSize{}, PopGradListSize{}, PopToneListSize{};
    int32_t PopBrushListType = 0, PopPenNibListType = 0, PopGradListType = 0, PopToneListType = 0,
            PopGradPrevType = 0, PopTonePrevType = 0;
    int32_t EdtBrushListType = 0, EdtPenNibListType = 0, EdtGradListType = 0, EdtToneListType = 0;
    int32_t GrabberSize = 0;
    bool OptBrushCollapsed = false, OptStrokeMethodCollapsed = false, OptStrokeCollapsed = false,
         OptGammaCollapsed = false, OptDistributeCollapsed = false, UseOldOptionView = false;
};

// The registry key every subkey lives under.
inline constexpr char kProfileKey[] = "Software\\Fernquill\\Kestrova5.5";

// What a warning about the settings store calls it, and the code of a store that cannot be read.
inline constexpr char kSettingsWord[] = "環境設定";
inline constexpr int kSettingsFileRefused = 1;

// The one profile of the process.
CAppProfile& AppProfile();

// Hook that lets the main window and the tool palette store their state into the profile just
// before the "window" subkey is written. Unset while there is no window.
using ProfileSaveHook = void (*)(CAppProfile&);
void SetProfileSaveHook(ProfileSaveHook hook);

void InitAppProfile(CAppProfile& p);
bool LoadAppProfile(CAppProfile& p);
// Run by the load on the stored set files and set folders: one that lies in the preset folder of
// a program folder (beside a program of this program's name, or beside the program that last
// wrote the settings, storedAppPath) and is not this program's preset folder gives way to this
// program's own. Otherwise a program run from its build folder would leave an installed one
// reading and writing the build folder's sets, and an installed program the read-only sets it
// ships instead of the user's copies.
void ForgetOtherProgramsPresets(CAppProfile& p, const std::string& storedAppPath);
bool SaveAppProfile(CAppProfile& p);
