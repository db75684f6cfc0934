// The palette's keyboard paths: which tool a key selects, how a key pressed again steps through
// the tools bound to it, and what the palette does with the keys the document window left it
// (tool commands, tool opacity, brush and nib steps, layer order, the palettes' Tab). Headless:
// the shortcut table and the palette itself are reached through the two interfaces below.
#pragma once

#include <array>
#include <cstdint>

#include "brush/tool_model.h"

// The shortcut table as the palette reads it; the main window's table implements it.
class IToolShortCuts {
public:
    virtual ~IToolShortCuts() = default;
    // The command of the first binding of exactly this key and these modifiers; false when none.
    virtual bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const = 0;
    // The key of the first binding of the detail's command, 0 when it has none.
    virtual uint16_t getKeyByToolDetail(TToolDetail detail) const = 0;
    // The detail after this one among the tools of its kind that share its key.
    virtual TToolDetail getNextTool(TToolKind kind, TToolDetail detail) const = 0;
};

// What the key paths ask the palette to do.
class IToolKeyTarget {
public:
    virtual ~IToolKeyTarget() = default;
    virtual bool isFreeTransform() const = 0;          // the bound window transforms freely
    virtual void togglePaletteWindows() = 0;           // Tab: hide or show the floating windows
    virtual bool isPlayMode() const = 0;               // an event file plays in the bound window
    virtual void setEventWait(int32_t ms) = 0;
    virtual bool toolModeUpdating() const = 0;         // a tool change is under way
    virtual TToolKind currentKind() const = 0;         // the kind of the current pen end
    virtual TToolDetail rememberedTool(TToolKind kind) const = 0;
    virtual void setToolMode(TToolDetail detail) = 0;
    // The kind's button just opened its detail menu (the press was for the menu, not a cycle).
    virtual bool kindMenuJustOpened(TToolKind) const { return false; }
    virtual void exchangeColors() = 0;
    virtual bool toggleRulerEdit() = 0;                // false while ruler editing is unavailable
    virtual void setToolDensityPercent(int32_t percent) = 0;
    virtual bool stepBrush(bool next) = 0;             // true when a brush or gradient list moved
    virtual void stepNibSize(bool up, bool shift) = 0;
    virtual bool hasWindow() const = 0;
    virtual void moveActiveLayer(bool up) = 0;
    virtual void selectVisibleLayer(bool up) = 0;
};

// The kind each tool detail belongs to.
TToolKind ToolKindOfDetail(TToolDetail detail);
// The tool command (512..832) each detail answers to, and the first detail of a command (false
// for a command no tool carries). Both hand details answer to 784.
uint16_t ToolDetailToCommand(TToolDetail detail);
bool ToolDetailOfCommand(uint16_t command, TToolDetail& detail);

// Key-state bits of the modifier mask ProcessKey takes.
enum : int32_t { kShiftFlag = 1, kAltFlag = 2, kCtrlFlag = 4 };

inline constexpr int kToolKindCount = tkZoom + 1;

class TToolKeys {
public:
    TToolKeys();

    // Rebuilds the memory of the tool each key last selected and the cycle of every detail; both
    // run after the shortcut table was loaded and whenever it changed.
    void setLastTools(const IToolShortCuts& table, TToolDetail current);
    void setNextDetails(const IToolShortCuts& table);
    // A tool was selected: its key (if any) remembers it.
    void rememberKey(const IToolShortCuts& table, TToolDetail detail);
    // The tool the key selects: the one it last selected, else the command's own tool.
    TToolDetail toolForKey(uint16_t key, TToolDetail fallback) const;
    TToolDetail nextDetail(TToolDetail detail) const;

    // Selects the tool the key remembers; pressed again (cycle) while its kind is current, the next
    // tool of the key. commandTool is the tool of the key's command, taken when the key remembers
    // none of that kind.
    void SelectToolByKey(IToolKeyTarget& target, uint16_t key, TToolKind kind, TToolDetail commandTool,
                         bool cycle) const;

    // A key the document window did not take; shift is the mask of kShiftFlag, kAltFlag,
    // kCtrlFlag. True when the key was used.
    bool ProcessKey(IToolKeyTarget& target, const IToolShortCuts& table, uint16_t key, int32_t shift,
                    bool toolFindNext) const;
    // The playback's pace keys alone, which serve a playing window also while its played stroke
    // holds every other key back; false for any other key and outside play mode.
    bool ProcessPlaybackKey(IToolKeyTarget& target, uint16_t key, int32_t shift) const;

private:
    static constexpr uint8_t kNoDetail = 255;
    // One entry for every key a binding can carry (1..254), so that a tool bound to a function
    // key or a digit is remembered like one on a letter.
    std::array<uint8_t, 256> FLastToolsEx;
    std::array<uint8_t, kToolDetailCount> FNextDetails;
};
