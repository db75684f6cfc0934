// The palette's floating layout as the profile stores it, apart from the widgets: which panes sit
// in which floating window, pane and tab, read back with every count, index and size checked
// against its table before anything is built from it. A stored layout that does not hold together
// is refused whole, and the caller builds the default layout instead. Headless.
#pragma once

#include <cstdint>
#include <vector>

#include "base/profile.h"

// The palette's panes, in the order the stored layout is searched.
enum TPaneId : uint8_t {
    pidOption,
    pidNavigator,
    pidInformation,
    pidColor,
    pidSwatch,
    pidBrushList,
    pidNibList,
    pidLayer,
    pidMask,
    pidRuler,
    pidEvent,
    pidLoupe,
    pidCount
};

TDockFloatViewParam& PaneViewParam(CAppProfile& p, TPaneId id);
const TDockFloatViewParam& PaneViewParam(const CAppProfile& p, TPaneId id);

// Stored sizes and places beyond these are damage, not a layout.
inline constexpr int32_t kLayoutMaxSize = 16384;
inline constexpr int32_t kLayoutMaxPlace = 65536;

struct SLayoutPane {
    std::vector<TPaneId> views;  // tab order
    int32_t active = 0;          // an index into views
    bool collapse = false;
};

struct SLayoutForm {
    bool visible = true;
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<SLayoutPane> panes;
};

// Rebuilds the stored layout of the panes present (the others keep no place). False, out empty,
// when the layout is unusable: no windows, more windows or panes than the tables hold, a present
// pane's record out of range, a window of absurd size, or a tab that no pane claims.
bool ReadPaneLayout(const CAppProfile& p, const std::vector<TPaneId>& present, std::vector<SLayoutForm>& out);

// Stores a layout (window by window, pane by pane) with each pane's own record; width and height
// of each pane's panel come from sizes (indexed by TPaneId, {0, 0} for absent panes).
struct SPaneSize {
    int32_t width = 0, height = 0;
    bool displayed = true;
};
void WritePaneLayout(CAppProfile& p, const std::vector<SLayoutForm>& forms, const SPaneSize (&sizes)[pidCount]);
