// The execute commands of the filter actions and the record behind the repeat command. An
// execute command checks the edit guard, makes the run, takes its parameters (none, the tool
// palette's colours, or the filter's dialog or the values remembered at its last OK through the
// parameter source the user interface installs), performs the final run and then becomes the
// last filter, which the repeat command runs again on whatever layer is active.
#pragma once

#include <cstdint>
#include <string>

#include "filters/core/filter_replay.h"

// The filters of the actions, in the order of the menu.
enum EFilterCommand : uint8_t {
    fcLevels, fcColorBalance, fcBrightnessContrast, fcHueSaturation, fcGrayscale, fcInvert, fcSolarize, fcThreshold,
    fcPosterize, fcGradientMap, fcBlur, fcBlurMore, fcMotionBlur, fcRadialBlur, fcGaussianBlur, fcSharpen,
    fcSharpenMore, fcSharpenCustom, fcClouds, fcClouds2, fcCloudsRocks, fcPlasma, fcTiles, fcFloor, fcLighting,
    fcTwirl, fcWave, fcPolarCoordinates, fcFlipHorizontal, fcFlipVertical, fcRotate180, fcRotate, fcScale, fcNoise,
    fcDiffuse, fcMosaic, fcMedian, fcEmboss, fcFindEdges, fcColorHalftone, fcCustom,
    fcCount
};

// One record of whichever kind the filter takes.
struct SFilterParams {
    sFltObj2 obj2;
    sFltObj4 obj4;
    sFltObj6 obj6;
    sFltObjComplex complex;
    SFltFloor floor;
    sFltObjGradientMap gradMap;
};

// What the commands ask of the user interface: a filter's dialog (useLast false) or the values
// remembered at its last OK (true), and the tool palette's colours. The user interface installs
// one; without it the filters with parameters cannot run from their actions.
class IFilterParamSource {
public:
    virtual ~IFilterParamSource() = default;
    // Fills the record of cmd for the run; false when the dialog was cancelled or nothing can be
    // given (the command then does nothing).
    virtual bool filterParams(EFilterCommand cmd, CFlt4Core& run, bool useLast, SFilterParams& out) = 0;
    // The colour pane's foreground and background colours as BGRA words.
    virtual uint32_t foregroundColor() = 0;
    virtual uint32_t backgroundColor() = 0;
};
void SetFilterParamSource(IFilterParamSource* source);

using TFilterExecProc = bool (*)(const SFilterTarget& t, int32_t layer, bool useLastParams);

// The execute command of a filter action; every one but density to alpha has this form.
bool ExecFilter(EFilterCommand cmd, const SFilterTarget& t, int32_t layer, bool useLastParams);
TFilterExecProc FilterExecProc(EFilterCommand cmd);
// The filter's name as the repeat command shows it.
std::string FilterCommandName(EFilterCommand cmd);
// The event code the filter records.
uint8_t FilterCommandCode(EFilterCommand cmd);

// Density to alpha: the drawing colour of the main window's stroke; it never becomes the last
// filter.
bool ExecFilterDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t drawColor);

// ---- the last filter ----
bool HasLastFilter();
std::string GetLastFilterName();
// The repeat action's caption: the last filter's name with the accelerator, or empty before the
// first filter.
std::string GetRepeatCaption();
// Runs the last filter's command on layer, then merges the layer's content (its image when it
// holds none).
bool RepeatLastFilter(const SFilterTarget& t, int32_t layer, bool useLastParams);
// Forgets the last filter (the program's start).
void ClearLastFilter();
