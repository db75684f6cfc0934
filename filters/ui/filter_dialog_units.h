// What the files of the filter dialogs share: the dialog of a record of plain words, and each
// file's dialogs, loaders and remembered values as the registry of the dialogs reaches them.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "filters/ui/filter_dialog_model.h"

inline constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
// An angle in degrees as the Single of radians a record keeps: deg x pi / 180 taken at full
// precision and rounded once (a product with the Single constant above is off by one unit in the
// last place for some whole degrees).
inline float DegToRadSingle(double deg) { return float(deg * std::numbers::pi / 180.0); }

// A dialog whose record is two, four or six words, compared word by word.
template <int N>
class TWordsDialog : public CFilterDialogModel {
public:
    using CFilterDialogModel::CFilterDialogModel;
    const void* GetCurParam() const override { return &FCurParam; }
    int32_t GetParamSize() const override { return N == 2 ? kFltObj2Size : N == 4 ? kFltObj4Size : kFltObj6Size; }
    void SetPreParam() override { FPreParam = FCurParam; }
    bool IsParamChanged() const override
    {
        return CFilterDialogModel::IsParamChanged() || !(FCurParam == FPreParam);
    }
    void CopyResult(SFilterParams& out) const override
    {
        if constexpr (N == 2) out.obj2 = FCurParam;
        else if constexpr (N == 4) out.obj4 = FCurParam;
        else out.obj6 = FCurParam;
    }
    const TFltObj<N>& CurParam() const { return FCurParam; }

protected:
    TFltObj<N> FCurParam{}, FPreParam{};
};

// The common layout with the designed client height.
inline SFilterLayout LayoutOfHeight(const CFilterDialogModel& m, int clientH)
{
    SFilterLayout l = m.CFilterDialogModel::Layout();
    l.clientH = clientH;
    return l;
}

// A layout whose client size and buttons' column are designed, its controls flowing in regions.
inline SFilterLayout DesignedLayout(int clientW, int clientH, int buttonX, std::vector<SFilterPlace> regions)
{
    SFilterLayout l;
    l.clientW = clientW;
    l.clientH = clientH;
    l.buttonX = buttonX;
    l.regions = std::move(regions);
    return l;
}

inline uint32_t RoundWord(float v) { return uint32_t(RoundHalfAway(double(v))); }

// ---- the dialogs of tone, blur, stylise and distortion filters (filter_dialogs_basic.cpp) ----
std::unique_ptr<CFilterDialogModel> CreateBasicDialog(EFilterCommand cmd);
bool GetBasicLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled);
void ResetBasicDialogMemory();

// ---- levels and threshold (filter_dialogs_levels.cpp) ----
std::unique_ptr<CFilterDialogModel> CreateLevelsDialog(EFilterCommand cmd);
bool GetLevelsLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled);
void ResetLevelsDialogMemory();

// ---- gradient map and custom kernel (filter_dialogs_complex.cpp) ----
std::unique_ptr<CFilterDialogModel> CreateComplexDialog(EFilterCommand cmd);
bool GetComplexLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled);
void ResetComplexDialogMemory();

// ---- radial blur, floor, plasma, scale, tiles, clouds (filter_dialogs_render.cpp) ----
std::unique_ptr<CFilterDialogModel> CreateRenderDialog(EFilterCommand cmd);
bool GetRenderLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled);
void ResetRenderDialogMemory();

// ---- lighting (lighting_dialog_model.cpp) ----
std::unique_ptr<CFilterDialogModel> CreateLightingDialog();
bool GetLightingLastParams(CFlt4Core& core, SFilterParams& out);
void ResetLightingDialogMemory();
