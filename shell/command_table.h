// The main window's command vocabulary: every action with its command id, caption, category and
// design-time shortcut, and the layout of the menu bar (menus, separators, submenus). Headless, so
// that the tables are checked without a display; the main window builds its actions from them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct SActionDef {
    const char* name;
    int32_t id;          // command id; 0 for the actions that carry none
    const char* caption;
    const char* category;
    // Design-time keys ("" for none) in the platform's key text, separated by "; ": the first is
    // the one the menu shows, the others (the main keyboard's twin of a keypad key) answer too.
    const char* shortcut;
};

enum class eMenuEntry : uint8_t { action, separator, submenuBegin, submenuEnd, recentFiles, windowList };

struct SMenuEntry {
    eMenuEntry kind;
    const char* text;  // the action's name, or a submenu's caption
};

struct SMenuDef {
    const char* caption;
    std::vector<SMenuEntry> entries;
};

const std::vector<SActionDef>& ActionDefs();
const std::vector<SMenuDef>& MenuBarDefs();
// nullptr when no action has that name.
const SActionDef* FindAction(std::string_view name);
const SActionDef* FindActionById(int32_t id);

// Command ids the main window uses by name.
enum : int32_t {
    cmdFileNew = 16, cmdFileOpen = 18, cmdEventOpen = 19, cmdFileClose = 20, cmdFileSave = 21, cmdFileSaveAs = 22,
    cmdEventSaveAs = 23, cmdFileExit = 32, cmdEditUndo = 48, cmdEditRedo = 49, cmdViewZoomI = 208,
    cmdViewZoomO = 209, cmdViewZoomCancel = 210, cmdViewAtcualPixel = 211, cmdViewSizeFit = 212, cmdViewRot0 = 213,
    cmdViewRot90 = 214, cmdViewRot270 = 215, cmdViewRot180 = 216, cmdViewFlipHor = 217, cmdViewAA = 222,
    cmdEventUpload = 31, cmdEventWait6 = 233, cmdEventWait9 = 236,
    cmdEventRecStop = 58, cmdEventPause = 225, cmdEventStep = 226, cmdEventWait0 = 227, cmdEventWait5 = 232,
    cmdEventStop = 237,
    cmdFileScanner = 25, cmdFilePrinterSetup = 28, cmdFilePrintPreview = 29, cmdFilePrint = 30, cmdEditShortCuts = 59,
    cmdEditPresetFile = 60, cmdEditPreferences = 61, cmdAboutBox = 290,
};
