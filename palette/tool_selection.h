// Which tool the palette has chosen and what it remembers of the tools it left: the detail last
// used of each kind, the kind of each pen end, each kind's tool opacity; and the palette commands
// the keyboard reaches. The palette's panes build on it; the keyboard paths (palette/tool_keys)
// drive it. Headless: what belongs to a document window goes through the callbacks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "brush/tool_model.h"
#include "palette/tool_keys.h"

class CAppProfile;
class TToolFormModel;

class TToolSelection : public IToolKeyTarget {
public:
    explicit TToolSelection(TToolFormModel& model);

    // The shortcut table the key memory follows; the tables are rebuilt from it.
    void setShortCuts(const IToolShortCuts* table);
    // After the table changed (setLastTools and setNextDetails).
    void rebuildKeyTables();
    TToolKeys& keys() { return m_keys; }
    // A key the document window left to the palette.
    bool ProcessKey(uint16_t key, int32_t shift, bool toolFindNext);
    // The pace keys of a playing window (see TToolKeys::ProcessPlaybackKey).
    bool ProcessPlaybackKey(uint16_t key, int32_t shift) { return m_keys.ProcessPlaybackKey(*this, key, shift); }

    // ---- what the document window is asked ----
    std::function<void(uint8_t subKind)> onSubKindChange;  // the new sub-kind, force-ending a running one
    std::function<bool()> windowTransforming;
    std::function<bool()> windowPlaying;
    std::function<bool()> windowBound;
    std::function<void(bool up)> onMoveLayer;
    // Steps the brush list of a brush tool; false where the tool has no list to step.
    std::function<bool(bool next)> onStepBrush;
    std::function<void(bool up)> onSelectLayer;
    // The nib-size keys step the size control of the palette's option view.
    std::function<void(bool up, bool shift)> onStepNibSize;
    std::function<void(int32_t waitMs)> onEventWait;
    // Another tool is about to be taken (the outgoing one's memory is kept): what the bound window
    // has open for the outgoing one ends first.
    std::function<void(TToolDetail next)> onLeavingTool;
    // The tool changed (after the memory of the outgoing one is kept): the palette's buttons, the
    // brush and the paint level follow.
    std::function<void(TToolDetail detail)> onToolChanged;
    // The ruler edit mode began or ended (by its button, its key, or another tool taken): the ruler
    // pane's edit button follows.
    std::function<void()> onRulerEditing;
    // The colours are the palette's: it exchanges them where they are shown.
    std::function<void()> onExchangeColors;
    // Tab: the palette's windows are hidden, or shown again as they were.
    std::function<void()> onTogglePaletteWindows;
    // The opacity keys: the option control of the tool's opacity takes the percentage, and its
    // change reaches the brush as the user's own would.
    std::function<void(int32_t percent)> onToolDensity;
    // The drawing method the brush options show (a sub-kind from tskDrawLocus on), which a brush
    // tool takes when it is chosen; without it brushes draw freehand.
    std::function<uint8_t()> drawMethod;

    // ---- IToolKeyTarget ----
    bool isFreeTransform() const override { return windowTransforming && windowTransforming(); }
    void togglePaletteWindows() override
    {
        if (onTogglePaletteWindows) onTogglePaletteWindows();
    }
    bool isPlayMode() const override { return windowPlaying && windowPlaying(); }
    void setEventWait(int32_t ms) override;
    bool toolModeUpdating() const override { return m_updating; }
    TToolKind currentKind() const override { return TToolKind(m_lastTool[m_stylus]); }
    TToolDetail rememberedTool(TToolKind kind) const override;
    void setToolMode(TToolDetail detail) override;
    void exchangeColors() override;
    bool toggleRulerEdit() override;
    void setToolDensityPercent(int32_t percent) override;
    bool stepBrush(bool next) override;
    void stepNibSize(bool up, bool shift) override;
    bool hasWindow() const override { return windowBound && windowBound(); }
    void moveActiveLayer(bool up) override;
    void selectVisibleLayer(bool up) override;

    // ---- state ----
    TToolDetail toolMode() const;
    int32_t toolDensity(TToolKind kind) const { return m_densities[kind]; }
    bool rulerEditing() const { return m_rulerEditing; }
    void setStylus(TStylusSwitch s);

    // The detail each kind last used, as the profile keeps it from one run to the next: one bit for
    // each detail a kind does not start with. Loading makes the pencil's detail the current tool
    // and gives every other kind its detail (and its key the detail too).
    int32_t StoredToolSubMode() const;
    void LoadToolSubMode(int32_t bits);
    // The whole tool state as the settings keep it: the bits above, which older settings hold
    // alone, and beside them the current tool, each pen end's kind, each kind's detail and each
    // kind's opacity. What is stored for the nib is what the program starts with, whichever end
    // was in use. Loading takes the current tool as if the user had chosen it, with its kind's
    // opacity; a value that fits no table (a detail of another kind, an opacity outside 1..100)
    // keeps what the palette starts with.
    void StoreToolState(CAppProfile& p) const;
    void LoadToolState(const CAppProfile& p);

private:
    TToolFormModel& m_model;
    const IToolShortCuts* m_table = nullptr;
    TToolKeys m_keys;
    std::array<uint8_t, kToolKindCount> m_lastTools{};
    std::array<uint8_t, 2> m_lastTool{tkPencil, tkEraser};
    std::array<int32_t, kToolKindCount> m_densities{};
    TStylusSwitch m_stylus = ssNib;
    bool m_updating = false;
    bool m_rulerEditing = false;
    TToolDetail m_beforeRuler = tdPencil5;
};
