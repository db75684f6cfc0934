/*
 * Runs a filter action from a table row that holds its event code, algorithm, record kind and
 * name. ExecFilter sets up a CFlt4Core, has Params fill the record, and lets Final pass it to the
 * matching EventFilter. A successful run stores its command in two globals, from which
 * RepeatLastFilter calls it again and then merges the layer. Without a parameter source, commands
 * that need a record return false.
 */
#include "filters/core/filter_commands.h"

#include <array>
#include <exception>
#include <new>
#include <utility>

#include "base/resource_strings.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/algorithms/filter_algorithms.h"
#include "platform/clock.h"

namespace {

// Tells Params how to fill the record and Final which member of SFilterParams to pass on. rkClouds
// shares obj4 with rk4 but is a kind of its own, since its record is built here and not by the
// source's filterParams.
enum ERecordKind : uint8_t { rkNone, rk2, rk4, rk6, rkComplex, rkFloor, rkGradient, rkClouds };

// The table is indexed by the command's value, so a new command needs its row at the same place as
// its enumerator.
struct SCommandRow {
    uint8_t code;
    fptrFilter4 fn;
    ERecordKind kind;
    TResString name;
};

// Rows in the order of EFilterCommand. Clouds and clouds 2 build their record from the colour
// pane; the gradient map records the gradient it was given.
const SCommandRow kRows[fcCount] = {
    {60, LevelsFilter4, rk6, rsEvLayerAdjustmentLevels},
    {24, ColorBalanceFilter4, rk4, rsEvLayerAdjustmentColorBalanceColor},
    {62, BrightnessContrastFilter4, rk4, rsEvLayerAdjustmentBrightnessContrast},
    {61, HueSaturationFilter4, rk4, rsEvLayerAdjustmentHueSaturation},
    {87, GrayscaleFilter4, rkNone, rsEvLayerAdjustmentGrayscale},
    {81, InvertFilter4, rkNone, rsEvLayerAdjustmentInvertLayer},
    {56, SolarizeFilter4, rkNone, rsEvLayerAdjustmentSolarize},
    {49, ThresholdFilter4, rk2, rsEvLayerAdjustmentBinarize},
    {27, PosterizeFilter4, rk2, rsEvLayerAdjustmentPosterize},
    {54, GradientMapFilter4, rkGradient, rsEvLayerAdjustmentGradientMap},
    {64, BlurFilter4, rkNone, rsToolBlur},
    {65, BlurMoreFilter4, rkNone, rsEvLayerFilterBlurMore},
    {4, MotionBlurFilter4, rk2, rsEvLayerFilterBlurMotionBlur},
    {66, RadialBlurFilter4, rk2, rsEvLayerFilterBlurRadialBlur},
    {67, GaussianBlurFilter4, rk2, rsEvLayerFilterBlurGaussianBlur},
    {12, SharpenFilter4, rkNone, rsEvLayerFilterSharpen},
    {13, SharpenMoreFilter4, rkNone, rsEvLayerFilterSharpenMore},
    {14, SharpenCustomFilter4, rk2, rsEvLayerFilterSharpenCustom},
    {70, CloudsFilter4, rkClouds, rsEvLayerDrawClouds},
    {70, CloudsFilter4, rkClouds, rsFltClouds2},
    {72, CloudsRocksFilter4, rk6, rsEvLayerDrawCloudsRocks},
    {71, PlasmaFilter4, rk4, rsEvLayerDrawPlasma},
    {73, TilesFilter4, rk4, rsEvLayerDrawTiles},
    {99, FloorFilter4, rkFloor, rsEvLayerTransformFloor},
    {74, LightingFilter4, rkComplex, rsEvLayerFilterLighting},
    {68, TwirlFilter4, rk2, rsEvLayerTransformTwirl},
    {85, WaveFilter4, rk2, rsEvLayerTransformWave},
    {98, PolarCoordinatesFilter4, rk2, rsEvLayerTransformPolarCoordinates},
    {82, FlipHorizontalFilter4, rkNone, rsEvLayerTransformFlipHorizontal},
    {83, FlipVerticalFilter4, rkNone, rsEvLayerTransformFlipVertical},
    {84, Rotate180Filter4, rkNone, rsEvLayerTransformRotate180},
    {97, RotateFilter4, rk2, rsRotate},
    {96, ScaleFilter4, rk4, rsEvLayerTransformScaleFilter},
    {25, NoiseFilter4, rk4, rsEvLayerFilterNoise},
    {59, DiffuseFilter4, rk4, rsEvLayerFilterDiffuse},
    {26, MosaicFilter4, rk2, rsEvLayerFilterMosaic},
    {86, MedianFilter4, rk2, rsEvLayerFilterMedian},
    {50, EmbossFilter4, rk4, rsEvLayerFilterEmboss},
    {53, FindEdgesFilter4, rkNone, rsEvLayerFilterFindEdges},
    {48, ColorHalftoneFilter4, rk4, rsEvLayerFilterColorHalftone},
    {51, CustomFilter4, rkComplex, rsEvLayerFilterCustom},
};

// Held but not owned: the installed source must outlive its use or be replaced with null.
IFilterParamSource* g_source = nullptr;
// Set and cleared together with g_lastCmd, where fcCount stands for no filter yet.
TFilterExecProc g_lastProc = nullptr;
EFilterCommand g_lastCmd = fcCount;

// The record of the run: false when no parameters could be had.
bool Params(EFilterCommand cmd, CFlt4Core& run, bool useLast, SFilterParams& out)
{
    const SCommandRow& row = kRows[cmd];
    // This test comes before the one for the source, so filters without a record run even when
    // none is installed.
    if (row.kind == rkNone) return true;
    if (!g_source) return false;
    if (row.kind == rkClouds) {
        // The colour pane's colours, a new pattern each time, roughness 1, the normal or the
        // difference mode, full opacity.
        out.obj4.data = {g_source->foregroundColor() | 0xFF000000u, g_source->backgroundColor() | 0xFF000000u,
                         platform::TimeGetTime(), PackBytes(0, 1, cmd == fcClouds ? 1 : 17, 255)};
        return true;
    }
    if (row.kind == rkFloor) {
        InitFltFloor(out.floor);
        // Each texture slot gets an image object before the source is asked, so the source finds
        // one behind every tc.
        for (SFltTexture& t : out.floor.stex) t.tc = std::make_unique<TMTC>();
    }
    return g_source->filterParams(cmd, run, useLast, out);
}

bool Final(EFilterCommand cmd, CFlt4Core& run, const SFilterParams& p)
{
    const SCommandRow& row = kRows[cmd];
    switch (row.kind) {
        case rkNone: return run.EventFilter(row.code);
        case rk2: return run.EventFilter(row.code, p.obj2);
        case rk4:
        case rkClouds: return run.EventFilter(row.code, p.obj4);
        case rk6: return run.EventFilter(row.code, p.obj6);
        case rkComplex: return run.EventFilter(row.code, p.complex);
        case rkFloor: return run.EventFilter(row.code, p.floor);
        case rkGradient: {
            // The event carries the gradient itself; one that cannot be written is not applied.
            sFltObjComplex event;
            // The algorithm reads the gradient record while the event stores its encoded form. The
            // && puts the encoding first, so the layer is still untouched when that fails.
            return MakeGradientMapEvent(p.gradMap, event) && run.EventFilter(row.code, p.gradMap, event);
        }
        default: return false;
    }
}

// Binds the command at compile time, because a TFilterExecProc has no argument for it.
template <EFilterCommand Cmd>
bool ExecProc(const SFilterTarget& t, int32_t layer, bool useLast)
{
    return ExecFilter(Cmd, t, layer, useLast);
}

template <size_t... I>
constexpr auto MakeProcs(std::index_sequence<I...>)
{
    // Expands 0 to fcCount - 1 into one function per command, so kProcs[cmd] runs cmd without a
    // second table to keep in step.
    return std::array<TFilterExecProc, sizeof...(I)>{&ExecProc<EFilterCommand(I)>...};
}
constexpr auto kProcs = MakeProcs(std::make_index_sequence<fcCount>{});

}  // namespace

void SetFilterParamSource(IFilterParamSource* source) { g_source = source; }

// fcCount, the mark for no filter, is outside the tables; these three lookups answer it with null,
// an empty name and 0.
TFilterExecProc FilterExecProc(EFilterCommand cmd) { return cmd < fcCount ? kProcs[cmd] : nullptr; }
std::string FilterCommandName(EFilterCommand cmd) { return cmd < fcCount ? LoadResString(kRows[cmd].name) : ""; }
uint8_t FilterCommandCode(EFilterCommand cmd) { return cmd < fcCount ? kRows[cmd].code : 0; }

bool ExecFilter(EFilterCommand cmd, const SFilterTarget& t, int32_t layer, bool useLastParams)
{
    if (cmd >= fcCount || !t.paper) return false;
    // A target without a window, such as a paper with no view, skips this guard.
    if (t.window && !t.window->canAcceptFilterCmd()) return false;
    bool result = false;
    try {
        CFlt4Core run(t.paper, t.window, t.flow, layer, kRows[cmd].fn, true);
        // The constructor cannot report a failed set-up, so it is asked for here, before a dialog
        // could open for a layer that cannot be filtered.
        if (!run.CheckParams()) return false;
        SFilterParams p;
        if (!Params(cmd, run, useLastParams, p)) return false;
        // If this throws, result is still false and the last filter stays what it was; the
        // handlers below report the error to the paper.
        result = Final(cmd, run, p);
        // A filter becomes the one to repeat only once it has run.
        if (result) {
            g_lastProc = kProcs[cmd];
            g_lastCmd = cmd;
        }
    } catch (const std::bad_alloc&) {
        t.paper->err_memHandler();
    } catch (const std::exception& e) {
        t.paper->err_stdHandler(e.what());
    }
    return result;
}

bool ExecFilterDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t drawColor)
{
    // Goes around ExecFilter and its table, since the drawing colour has no place in that form;
    // the checks of paper and window are therefore repeated here.
    if (!t.paper || (t.window && !t.window->canAcceptFilterCmd())) return false;
    try {
        return ReplayFilterDensityToAlpha(t, layer, drawColor, true, true);
    } catch (const std::bad_alloc&) {
        t.paper->err_memHandler();
    } catch (const std::exception&) {
    }
    return false;
}

bool HasLastFilter() { return g_lastProc != nullptr; }
// Asks g_lastCmd and not the procedure, as the name is found by command.
std::string GetLastFilterName() { return g_lastCmd < fcCount ? FilterCommandName(g_lastCmd) : std::string(); }

std::string GetRepeatCaption()
{
    return HasLastFilter() ? FormatResString(rsFltRepeatFmt, GetLastFilterName().c_str()) : std::string();
}

void ClearLastFilter()
{
    g_lastProc = nullptr;
    g_lastCmd = fcCount;
}

bool RepeatLastFilter(const SFilterTarget& t, int32_t layer, bool useLastParams)
{
    if (!g_lastProc || !t.paper) return false;
    // The result is only handed back: the merge below takes place even when the filter returned
    // false.
    const bool result = g_lastProc(t, layer, useLastParams);
    // The merge covers the layer's content; an empty layer merges its whole image.
    sRect r;
    if (!CalcLayerRect(*t.paper, layer, r)) {
        const CLayerData* ld = t.paper->getLayerData(layer);
        if (!ld) return result;
        // Subtracting viewPos leads from layer to document coordinates: a viewPos of (-30, -10)
        // puts the image's corner at (30, 10).
        r = MakeRect({-ld->viewPos.x, -ld->viewPos.y}, ld->viewSize);
    }
    // With a window the merge is handed to its thread. Otherwise it is done here, on the part of
    // the rectangle that lies on the paper.
    if (t.window) {
        t.window->updatePaperView();
        t.window->startMergeThread(r);
    } else if (RectClipToSize(r, t.paper->PaperSize())) {
        const sBox box = RectToBox(r);
        t.paper->UpdateMergedImages(&box);
    }
    return result;
}
