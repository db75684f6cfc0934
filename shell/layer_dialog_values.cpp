/*
 * Converts between what the small layer and selection dialogs show and what the program stores:
 * list items to blend modes and fill colours, percent to a 0..255 opacity, image sizes and boxes
 * to preview pixels. The functions keep no state of their own. The preview takes two steps:
 * FitPreview fills the record of size, offset and scale, and PreviewBox places boxes with it, so
 * the fit must have succeeded first.
 */
#include "shell/layer_dialog_values.h"

#include <algorithm>
#include <cmath>

#include "base/resource_strings.h"
#include "brush/paint_mode_tables.h"
#include "controls/num_mngr.h"
#include "document/layer_blend_table.h"
#include "base/length_units.h"
#include "shell/dialog_fields.h"

namespace {

// The initial fills: white, black, grey.
constexpr uint32_t kInitialColors[3] = {0xFFFFFF, 0x000000, 0x7F7F7F};
constexpr uint32_t kOpaqueFill = 0xFF000000u;

}  // namespace

TLayerMode NewLayerModeOfItem(int32_t item)
{
    // The clamp comes before the + 1, so item -1 gives blend mode 1.
    return BlendModeToLayerMode(uint8_t(std::clamp(item, 0, kNewLayerModeItems - 1) + 1));
}

std::string BlendModeName(int32_t blendMode)
{
    // Tested before the cast, which would wrap 256 to 0.
    if (blendMode < 0 || blendMode >= kBlendModeCount) return {};
    return GetLayerModeName(BlendModeToLayerMode(uint8_t(blendMode)));
}

int32_t PercentToOpaque(double percent)
{
    // Exact for every whole percent: 50 % is 127.5 + 0.5, which a binary 2.55 would miss.
    return std::clamp(int32_t(std::trunc((percent * 255.0 + 50.0) / 100.0)), 0, 255);
}

// Left unrounded, so that a stored value survives the way back: 128 shows as 50.196, which
// PercentToOpaque turns into 128 again.
double OpaqueToPercent(int32_t opaque) { return double(opaque) * 100.0 / 255.0; }

std::string GetInitialColorName(int32_t index)
{
    switch (index) {
        case 0: return LoadResString(rsColorWhite);
        case 1: return LoadResString(rsColorBlack);
        case 2: return LoadResString(rsColorGray);
        default: return {};
    }
}

SInitialColorList InitialColorsForMode(TLayerMode mode)
{
    SInitialColorList l;
    for (int32_t i = 0; i < 3; ++i) l.names[size_t(i)] = GetInitialColorName(i);
    const SLayerParam* p = GetLayerParam(mode);
    // A mode without an entry or without the neutral flag keeps item 0 and the plain names.
    if (p == nullptr || !(p->flags & mtfNeutral)) return l;
    const uint32_t bg = p->bg.all & 0xFFFFFF;
    l.selected = bg == 0 ? 1 : bg == 0xFFFFFF ? 0 : 2;
    const size_t i = size_t(l.selected);
    l.names[i] = FormatResString(rsNeutralColorFmt, l.names[i].c_str(), LoadResString(rsNeutralColor));
    return l;
}

uint32_t InitialColorValue(int32_t item, bool transparent)
{
    const uint32_t c = kInitialColors[std::clamp(item, 0, 2)];
    return transparent ? c : c | kOpaqueFill;
}

void LayerPositionRange(int32_t storedEdge, int32_t current, int32_t& min, int32_t& max)
{
    // With a limit of 10000 an edge of 3000 gives -3000..3000, one of 8000 only -2000..2000; the
    // current position can widen either end.
    const int32_t a = std::min(storedEdge, kMaxPixelSize - storedEdge);
    min = std::min(current, -a);
    max = std::max(current, a);
}

bool CanCropLayer(const sSize& stored, const sSize& view) { return view.x < stored.x || view.y < stored.y; }

bool FitPreview(const sSize& stored, int32_t side, SPreviewFit& fit)
{
    if (stored.x <= 0 || stored.y <= 0 || side <= 0) return false;
    const bool wide = stored.x > stored.y;
    const int32_t longer = wide ? stored.x : stored.y, shorter = wide ? stored.y : stored.x;
    // At least 1: a 1000 x 1 image in a side of 100 would otherwise round to a height of 0.
    const int32_t fitted = std::max(1, int32_t(std::trunc(double(shorter) * side / longer + 0.5)));
    fit.size = wide ? sSize{side, fitted} : sSize{fitted, side};
    fit.offset = {(side - fit.size.x) / 2, (side - fit.size.y) / 2};
    fit.scale = double(side) / double(wide ? stored.x : stored.y);
    return true;
}

sRect PreviewBox(const SPreviewFit& fit, const sBox& box)
{
    const auto sc = [&](int32_t v) { return int32_t(std::trunc(v * fit.scale + 0.5)); };
    const int32_t x = sc(box.x) + fit.offset.x + 2, y = sc(box.y) + fit.offset.y + 2;
    // The size is rounded apart from the position, so a box keeps its size wherever it lies: at
    // scale 0.25 a width of 30 is 8.
    return {x, y, x + sc(box.w), y + sc(box.h)};
}

void SetupRotationNumber(TNumMngr& n)
{
    n.SetValues(nullptr, 0.0f, -999.0f, 999.0f);
    n.SetWraps(nullptr, true, -180.0f, 180.0f);
}

void SetupSelectAmountNumber(TNumMngr& n, int32_t amount)
{
    n.SetValues(nullptr, float(amount), 1.0f, 32.0f);
    n.setValueDefault(1.0f);
}
