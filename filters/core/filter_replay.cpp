/*
 * Runs one filter on one layer from values already at hand, packing them into the record its
 * algorithm reads. Most functions end in RunFilterFinal, where Final builds a core, checks it and
 * hands the code and the record to EventFilter. The gradient map and the floor call the core's
 * Filter themselves and then do their own refreshing. An algorithm and its code number belong
 * together, so a filter with several generations has one pair for each. The last two functions cut
 * an area out of an image and resample it into a square texture.
 */
#include "filters/core/filter_replay.h"

#include <new>

#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/mask_mngr.h"
#include "filters/algorithms/filter_algorithms.h"
#include "image/scale_image.h"
#include "image/tmtc.h"

namespace {

// The pack is empty or holds one record, and its type selects the EventFilter call. The core lives
// only for this run; when CheckParams fails, EventFilter is not reached and the caller gets false.
template <class... Rec>
bool Final(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, bool push, const Rec&... rec)
{
    CFlt4Core core(t.paper, t.window, t.flow, layer, fn, push);
    if (!core.CheckParams()) return false;
    return core.EventFilter(code, rec...);
}

// Gives exactly 0 or 1, so the result can fill a whole word or be narrowed to a byte by the
// packing below without loss.
constexpr uint32_t Flag(bool b) { return b ? 1u : 0u; }

}  // namespace

bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, bool push)
{
    return Final(t, layer, fn, code, push);
}
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj2& r, bool push)
{
    return Final(t, layer, fn, code, push, r);
}
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj4& r, bool push)
{
    return Final(t, layer, fn, code, push, r);
}
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj6& r, bool push)
{
    return Final(t, layer, fn, code, push, r);
}
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObjComplex& r,
                    bool push)
{
    return Final(t, layer, fn, code, push, r);
}

// ---- without parameters ----

bool ReplayFilterGrayscale(const SFilterTarget& t, int32_t layer, bool push)
{
    // With no record to pass, the pack in Final is empty and EventFilter receives the code alone.
    return RunFilterFinal(t, layer, GrayscaleFilter4, 87, push);
}
bool ReplayFilterInvert(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, InvertFilter4, 81, push);
}
bool ReplayFilterSolarize(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, SolarizeFilter4, 56, push);
}
bool ReplayFilterFindEdges(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, FindEdgesFilter4, 53, push);
}
bool ReplayFilterFlipHorizontal(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, FlipHorizontalFilter4, 82, push);
}
bool ReplayFilterFlipVertical(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, FlipVerticalFilter4, 83, push);
}
bool ReplayFilterRotate180(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, Rotate180Filter4, 84, push);
}
bool ReplayFilterBlur(const SFilterTarget& t, int32_t layer, bool current, bool push)
{
    // Algorithm and code switch together: 64 goes with the current blur, 0 with the old one.
    // Swapping only one of them would pair a code with the other generation's algorithm.
    return current ? RunFilterFinal(t, layer, BlurFilter4, 64, push) : RunFilterFinal(t, layer, BlurFilter4Old, 0, push);
}
bool ReplayFilterBlurMore(const SFilterTarget& t, int32_t layer, bool current, bool push)
{
    return current ? RunFilterFinal(t, layer, BlurMoreFilter4, 65, push)
                   : RunFilterFinal(t, layer, BlurMoreFilter4Old, 1, push);
}
bool ReplayFilterSharpen(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, SharpenFilter4, 12, push);
}
bool ReplayFilterSharpenMore(const SFilterTarget& t, int32_t layer, bool push)
{
    return RunFilterFinal(t, layer, SharpenMoreFilter4, 13, push);
}

// ---- two words ----

bool ReplayFilterMotionBlur(const SFilterTarget& t, int32_t layer, uint8_t distance, uint8_t version, int16_t angle,
                            uint32_t data1, bool push)
{
    sFltObj2 r;
    r.data[0] = PackBytes(distance, version, 0, 0);
    // The version decides where the angle lives. From version 1 on it is the high half of word 0
    // and data1 is dropped: distance 10, version 1, angle -45 give 0xFFD3010A, and WordShort(w, 1)
    // reads -45 back. For version 0 the angle argument is dropped, the high half stays 0 and word
    // 1 takes data1 unchanged.
    if (version != 0) r.data[0] = WithHalf(r.data[0], 1, uint16_t(angle));
    else r.data[1] = data1;
    return RunFilterFinal(t, layer, MotionBlurFilter4, 4, r, push);
}

bool ReplayFilterSharpenCustom(const SFilterTarget& t, int32_t layer, uint32_t amount, bool push)
{
    sFltObj2 r;
    r.data[0] = amount;
    return RunFilterFinal(t, layer, SharpenCustomFilter4, 14, r, push);
}

bool ReplayFilterPosterize(const SFilterTarget& t, int32_t layer, int32_t levels, bool push)
{
    sFltObj2 r;
    // Signed values are stored by their bits, here and in the records below, so WordInt returns a
    // negative one unchanged.
    r.data[0] = uint32_t(levels);
    return RunFilterFinal(t, layer, PosterizeFilter4, 27, r, push);
}

bool ReplayFilterMosaic(const SFilterTarget& t, int32_t layer, bool protect, int32_t size, bool push)
{
    sFltObj2 r;
    r.data[0] = uint32_t(size);
    // Protect fills a word of its own here, while the polar, rotate, scale and diffuse records
    // keep it in a single byte.
    r.data[1] = Flag(protect);
    return RunFilterFinal(t, layer, MosaicFilter4, 26, r, push);
}

bool ReplayFilterThreshold(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push)
{
    // The caller has laid out both words already; this function and the similar ones after it add
    // only the algorithm and its code.
    return RunFilterFinal(t, layer, ThresholdFilter4, 49, r, push);
}
bool ReplayFilterRadialBlur(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push)
{
    return RunFilterFinal(t, layer, RadialBlurFilter4, 66, r, push);
}
bool ReplayFilterGaussianBlur(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push)
{
    return RunFilterFinal(t, layer, GaussianBlurFilter4, 67, r, push);
}
bool ReplayFilterTwirl(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push)
{
    return RunFilterFinal(t, layer, TwirlFilter4, 68, r, push);
}
bool ReplayFilterMedian(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push)
{
    return RunFilterFinal(t, layer, MedianFilter4, 86, r, push);
}

bool ReplayFilterWave(const SFilterTarget& t, int32_t layer, int version, const sFltObj2& r, bool push)
{
    switch (version) {
        case 0: return RunFilterFinal(t, layer, WaveFilter4Old1, 69, r, push);
        case 1: return RunFilterFinal(t, layer, WaveFilter4Old2, 80, r, push);
        // Any version other than 0 and 1, a negative one included, runs the current algorithm.
        default: return RunFilterFinal(t, layer, WaveFilter4, 85, r, push);
    }
}

namespace {

sFltObj2 PolarRecord(bool protect, uint8_t mode)
{
    sFltObj2 r;
    // Mode is byte 0 and protect byte 1, so mode 2 with protect on gives 0x0102. Both polar
    // generations share this layout and differ only in algorithm and code.
    r.data[0] = PackBytes(mode, uint8_t(Flag(protect)), 0, 0);
    return r;
}

// Rotate and scale keep only the protect byte and the recorded generation byte of their flags.
uint32_t FlagWord(bool protect, uint8_t generation) { return PackBytes(uint8_t(Flag(protect)), generation, 0, 0); }

}  // namespace

bool ReplayFilterPolarCoordinates(const SFilterTarget& t, int32_t layer, bool protect, uint8_t mode, bool push)
{
    return RunFilterFinal(t, layer, PolarCoordinatesFilter4, 98, PolarRecord(protect, mode), push);
}
bool ReplayLegacyPolarCoordinates(const SFilterTarget& t, int32_t layer, bool protect, uint8_t mode, bool push)
{
    return RunFilterFinal(t, layer, PolarCoordinatesFilter4Old, 55, PolarRecord(protect, mode), push);
}

bool ReplayFilterRotate(const SFilterTarget& t, int32_t layer, bool protect, uint32_t angle, uint8_t generation,
                        bool push)
{
    sFltObj2 r;
    // The angle is already a parameter word and is copied bit for bit; converting it here would
    // change what the algorithm reads.
    r.data = {angle, FlagWord(protect, generation)};
    return RunFilterFinal(t, layer, RotateFilter4, 97, r, push);
}
bool ReplayLegacyRotate(const SFilterTarget& t, int32_t layer, bool protect, uint32_t angle, uint8_t generation,
                        bool push)
{
    sFltObj2 r;
    r.data = {angle, FlagWord(protect, generation)};
    return RunFilterFinal(t, layer, RotateFilter4Old, 58, r, push);
}

bool ReplayFilterDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t color, bool mix, bool push)
{
    sFltObj2 r;
    r.data = {color, Flag(mix)};
    return RunFilterFinal(t, layer, DensityToAlphaFilter4, 63, r, push);
}

// ---- four words ----

bool ReplayFilterColorBalance(const SFilterTarget& t, int32_t layer, uint32_t red, uint32_t green, uint32_t blue,
                              bool push)
{
    sFltObj4 r;
    r.data = {red, green, blue, 0};
    return RunFilterFinal(t, layer, ColorBalanceFilter4, 24, r, push);
}

bool ReplayFilterNoise(const SFilterTarget& t, int32_t layer, int32_t amount, bool mono, uint32_t seed, bool push)
{
    sFltObj4 r;
    // The seed is taken from the caller and stored as word 2, not drawn here, so equal arguments
    // build equal records.
    r.data = {uint32_t(amount), Flag(mono), seed, 0};
    return RunFilterFinal(t, layer, NoiseFilter4, 25, r, push);
}

bool ReplayFilterColorHalftone(const SFilterTarget& t, int32_t layer, int32_t dot, int32_t red, int32_t green,
                               int32_t blue, bool push)
{
    sFltObj4 r;
    r.data = {uint32_t(dot), uint32_t(red), uint32_t(green), uint32_t(blue)};
    return RunFilterFinal(t, layer, ColorHalftoneFilter4, 48, r, push);
}

bool ReplayFilterEmboss(const SFilterTarget& t, int32_t layer, int32_t angle, uint32_t height, int32_t amount,
                        bool push)
{
    sFltObj4 r;
    r.data = {uint32_t(angle), height, uint32_t(amount), 0};
    return RunFilterFinal(t, layer, EmbossFilter4, 50, r, push);
}

bool ReplayFilterScale(const SFilterTarget& t, int32_t layer, bool protect, int32_t width, int32_t height,
                       uint8_t generation, bool push)
{
    sFltObj4 r;
    // Width and height take the first two words, which moves the flags to word 2; in the rotate
    // record they are word 1.
    r.data = {uint32_t(width), uint32_t(height), FlagWord(protect, generation), 0};
    return RunFilterFinal(t, layer, ScaleFilter4, 96, r, push);
}
bool ReplayLegacyScale(const SFilterTarget& t, int32_t layer, bool protect, int32_t width, int32_t height,
                       uint8_t generation, bool push)
{
    sFltObj4 r;
    r.data = {uint32_t(width), uint32_t(height), FlagWord(protect, generation), 0};
    return RunFilterFinal(t, layer, ScaleFilter4Old, 57, r, push);
}

bool ReplayFilterDiffuse(const SFilterTarget& t, int32_t layer, bool protect, int32_t radius, uint32_t mode,
                         uint32_t seed, bool radial, bool flag1, bool push)
{
    sFltObj4 r;
    // The last word holds three flags in the order radial, flag1, protect, which is not the order
    // of the arguments. Radial and protect on with flag1 off give 0x00010001.
    r.data = {uint32_t(radius), mode, seed, PackBytes(uint8_t(Flag(radial)), uint8_t(Flag(flag1)), uint8_t(Flag(protect)), 0)};
    return RunFilterFinal(t, layer, DiffuseFilter4, 59, r, push);
}

bool ReplayFilterHueSaturation(const SFilterTarget& t, int32_t layer, int32_t hue, int32_t saturation,
                               int32_t lightness, bool mono, bool linear, bool push)
{
    sFltObj4 r;
    // Mono and linear share the last word as bytes 0 and 1: linear alone gives 0x0100. The
    // brightness and contrast record instead gives linear the whole of word 2.
    r.data = {uint32_t(hue), uint32_t(saturation), uint32_t(lightness),
              PackBytes(uint8_t(Flag(mono)), uint8_t(Flag(linear)), 0, 0)};
    return RunFilterFinal(t, layer, HueSaturationFilter4, 61, r, push);
}

bool ReplayFilterBrightnessContrast(const SFilterTarget& t, int32_t layer, int32_t brightness, int32_t contrast,
                                    bool linear, bool push)
{
    sFltObj4 r;
    r.data = {uint32_t(brightness), uint32_t(contrast), Flag(linear), 0};
    return RunFilterFinal(t, layer, BrightnessContrastFilter4, 62, r, push);
}

bool ReplayFilterClouds(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push)
{
    return RunFilterFinal(t, layer, CloudsFilter4, 70, r, push);
}
bool ReplayFilterPlasma(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push)
{
    return RunFilterFinal(t, layer, PlasmaFilter4, 71, r, push);
}
bool ReplayFilterTiles(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push)
{
    return RunFilterFinal(t, layer, TilesFilter4, 73, r, push);
}

// ---- six words ----

bool ReplayFilterLevels(const SFilterTarget& t, int32_t layer, const uint32_t words[5], bool linear, bool push)
{
    sFltObj6 r;
    // An array parameter is really a pointer, so the compiler does not check its length: the
    // caller must supply at least five words. The sixth is the linear flag.
    for (int i = 0; i < 5; ++i) r.data[size_t(i)] = words[i];
    r.data[5] = Flag(linear);
    return RunFilterFinal(t, layer, LevelsFilter4, 60, r, push);
}

bool ReplayFilterCloudsRocks(const SFilterTarget& t, int32_t layer, const sFltObj6& r, bool push)
{
    return RunFilterFinal(t, layer, CloudsRocksFilter4, 72, r, push);
}

// ---- variable blocks ----

bool ReplayFilterCustom(const SFilterTarget& t, int32_t layer, const sFltObjComplex& r, bool push)
{
    // The encoded block and its lengths must already agree in r; nothing on the way through Final
    // fills them in or compares them.
    return RunFilterFinal(t, layer, CustomFilter4, 51, r, push);
}

bool ReplayFilterLighting(const SFilterTarget& t, int32_t layer, const sFltObjComplex& r, bool push)
{
    return RunFilterFinal(t, layer, LightingFilter4, 74, r, push);
}

bool ReplayFilterGradientMap(const SFilterTarget& t, int32_t layer, bool protect, bool reverse,
                             const CColorSlotGroup& gradient, bool push)
{
    // Drives the core directly instead of going through Final, because this record points at the
    // caller's gradient and has no RunFilterFinal overload.
    CFlt4Core core(t.paper, t.window, t.flow, layer, GradientMapFilter4, push);
    if (!core.CheckParams()) return false;
    sFltObjGradientMap g;
    // Borrowed, not copied: the gradient has to stay alive and unchanged until Filter returns. The
    // attributes keep their defaults, since the map does not read them.
    g.crsg = &gradient;
    g.protect = protect;
    g.reverse = reverse;
    // The length is the record size the algorithm checks, not sizeof the C++ struct, which holds a
    // pointer and differs.
    if (!core.Filter(&g, kFltObjGradientMapSize, nullptr)) return false;
    core.RefreshLayer();
    // The refresh above happens on every successful run; the undo step and the merge follow only
    // when push is set.
    if (push) {
        core.PushUndo();
        core.MergeAndMark();
    }
    return true;
}

namespace {

// Shared by both floor generations, which differ only in fn. The core is built with push off and
// no undo step is made here, so a caller that wants one has to provide it.
bool FloorRun(const SFilterTarget& t, int32_t layer, const SFltFloor& floor, fptrFilter4 fn)
{
    CFlt4Core core(t.paper, t.window, t.flow, layer, fn, false);
    if (!core.CheckParams()) return false;
    // As with the gradient map, the size is that of the event's record, 87, and not of SFltFloor,
    // which owns images and strings.
    if (!core.Filter(&floor, kFltFloorSize, nullptr)) return false;
    // Reached only after a successful run, so a failed filter triggers no refresh.
    RefreshAfterFilter(t, layer);
    return true;
}

}  // namespace

bool ReplayFilterFloorOld(const SFilterTarget& t, int32_t layer, const SFltFloor& floor)
{
    return FloorRun(t, layer, floor, FloorFilter4Old);
}
bool ReplayFilterFloorCurrent(const SFilterTarget& t, int32_t layer, const SFltFloor& floor)
{
    return FloorRun(t, layer, floor, FloorFilter4);
}

void RefreshAfterFilter(const SFilterTarget& t, int32_t layer)
{
    CLayerData* ld = t.paper ? t.paper->getLayerData(layer) : nullptr;
    // A missing paper, layer or working image ends the refresh silently. A non-null ld also proves
    // that t.paper is set, which the calls below rely on.
    if (!ld || !t.flow) return;
    // The layer's own mipmaps and preview are renewed first, then the working image and last the
    // view, so what is shown comes after the data it depends on.
    ld->updateMipmapCaches();
    ld->updatePreview();
    t.paper->RefreshFlow(*t.flow, layer, false);
    // The window is optional; without one the layer and working image are still brought up to
    // date.
    if (t.window) t.window->updatePaperView();
}

// Stretches box over a side x side image without keeping its proportions: a 400 x 100 area with
// side 256 is scaled by 0.64 across and 2.56 down. The caller owns the result; every failure gives
// null, and the unique_ptr frees a half-made image.
std::unique_ptr<TMTC> ResampleTexture(const TMTC& src, const sBox& box, int32_t side)
{
    std::unique_ptr<TMTC> out;
    try {
        out = std::make_unique<TMTC>(side, side);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Construction can return normally and still leave an image that is not enabled, so this is
    // tested apart from the exception and before the first write.
    if (!out->isEnable()) return nullptr;
    // Gives every pixel a defined value before the scaler runs, so one it did not write would be
    // 0.
    out->fillAll(0);
    CScaleImageTMTC scaler(&src, out.get());
    const sBox dst{0, 0, side, side};
    if (!scaler.scale(&box, &dst)) return nullptr;
    return out;
}

// The layer, together with the active mask if there is one, only decides the rectangle; the pixels
// are read from the working image, so that image must be current for this layer.
std::unique_ptr<TMTC> FloorTextureFromLayer(const SFilterTarget& t, int32_t layer)
{
    CLayerData* ld = t.paper ? t.paper->getLayerData(layer) : nullptr;
    if (!ld || !t.flow) return nullptr;
    CMaskMngr* masks = t.paper->__getMaskMngr();
    sRect r;
    // A missing mask manager counts as no active mask. When no rectangle results there is nothing
    // to sample, and the caller gets null.
    if (!GetFilterRect(*ld, masks ? masks->getActiveMask() : nullptr, r)) return nullptr;
    return ResampleTexture(t.flow->Image(), RectToBox(r));
}
