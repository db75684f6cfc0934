/*
 * Replays filter events from older recordings on a layer and can record them again. A typical
 * function wraps its algorithm and an event writer in two callables and hands them to Entry, which
 * makes the backup, runs the algorithm and refreshes the layer. With push set, Entry then calls
 * the writer and gives the backup to the undo list, so the event and the undo step come from the
 * same run. Blur, blur more, colour balance, density to alpha and the floor from version 1 up
 * bypass Entry and forward to other replay functions.
 */
#include "filters/legacy/legacy_replay.h"

#include <memory>
#include <new>

#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "filters/legacy/legacy_filters.h"
#include "image/block_vmtc.h"
#include "image/utils_cursor.h"

namespace {

// The entry pattern: back up, run, compact where the filter asks, refresh, and when recording
// write the event again (record(layer, mask)) and give the backup to the undo list.
template <class Algo, class Record>
bool Entry(const SFilterTarget& t, int32_t layer, const bool* lockFromPlayer, bool compacts, bool push, Algo&& algo,
           Record&& record)
{
    // A missing paper, layer, image or flow, or a layer that is not drawable, ends the entry
    // before the copy is made. Nothing has been changed, recorded or pushed at that point.
    CLayerData* ld = t.paper ? t.paper->getLayerData(layer) : nullptr;
    if (!ld || !ld->Image() || !ld->isDrawable() || !t.flow) return false;
    std::unique_ptr<CBlockVMTC> backup;
    try {
        // The copy has to exist before algo runs, because it becomes the undo image. Copying can
        // throw, for example when memory runs out, and the catch turns that into a plain false
        // with the layer still untouched.
        backup = CBlockVMTC::CreateCopy(*ld->Image());
    } catch (...) {
        return false;
    }
    if (!backup) return false;
    CFilterWaitCursor wait;
    CMaskMngr* masks = t.paper->__getMaskMngr();
    // Stays null without a mask manager and is handed on to MakeLegacyTarget in that state.
    const CMaskData* mask = masks ? masks->getActiveMask() : nullptr;
    SLegacyTarget target;
    // A null lockFromPlayer means the layer's present protection decides. A given value wins over
    // the layer: false on a protected layer still runs as unlocked.
    if (!MakeLegacyTarget(target, *ld, *backup, mask, lockFromPlayer ? *lockFromPlayer : ld->MaskProtected()))
        return false;
    if (!algo(target)) return false;
    // Comes after the algorithm and before the refresh, so it works on the finished pixels.
    // Callers such as mosaic and posterize ask for it, while levels and noise do not.
    if (compacts) ld->Image()->shrinkMemory(false);
    RefreshAfterFilter(t, layer);
    if (push) {
        CEventMngr* m = t.paper->__getEventMngr();
        // The mask index falls back to 0 without a mask manager. The writer's result is not looked
        // at, and a missing event manager skips just this call, so the undo step below does not
        // depend on the event.
        if (m) record(*m, uint16_t(layer), uint16_t(masks ? masks->ActiveIndex() : 0));
        // Ownership of the backup moves to the undo list here. Without push, or without an undo
        // manager, the copy is freed when Entry returns.
        if (CUndoMngrEx* undo = t.paper->getUndoMngr())
            undo->pushUndo(std::move(backup), udcnImageFilter, layer, ld->getUniqueID());
    }
    return true;
}

// Records the same code again with the given words.
auto Words(uint8_t code, std::initializer_list<uint32_t> words)
{
    // The words are copied into a vector held by the lambda, because the array behind an
    // initializer_list is gone by the time Entry calls the writer. An empty list is written as a
    // null pointer with count 0.
    std::vector<uint32_t> w(words);
    return [code, w](CEventMngr& m, uint16_t layer, uint16_t mask) {
        return m.pushEventFilter(layer, mask, w.empty() ? nullptr : w.data(), int(w.size()), code);
    };
}

}  // namespace

bool ReplayLegacyBlur(const SFilterTarget& t, int32_t layer, bool push) { return ReplayFilterBlur(t, layer, false, push); }
bool ReplayLegacyBlurMore(const SFilterTarget& t, int32_t layer, bool push)
{
    return ReplayFilterBlurMore(t, layer, false, push);
}

bool ReplayLegacyMotionBlur(const SFilterTarget& t, int32_t layer, bool lock, int32_t distance, uint32_t angle, bool push)
{
    // Both callables are used up inside Entry, so capturing the parameters by reference is enough.
    // The algorithm gets the angle through WordFloat, while the record keeps the raw word and so
    // repeats the same bits.
    return Entry(t, layer, &lock, true, push,
                 [&](const SLegacyTarget& g) { return LegacyMotionBlurFilter(g, distance, WordFloat(angle)); },
                 Words(2, {uint32_t(distance), angle}));
}

bool ReplayLegacyRadialBlur(const SFilterTarget& t, int32_t layer, bool lock, int32_t amount, int32_t cx, int32_t cy,
                            bool push)
{
    CLayerData* ld = t.paper ? t.paper->getLayerData(layer) : nullptr;
    // The fourth recorded word is the layer's own protection, not the lock argument that steers
    // the run. It is read before Entry does its checks, so paper and layer are tested for null
    // here as well; a missing layer gives 0.
    const uint32_t current = ld && ld->MaskProtected() ? 1u : 0u;
    return Entry(t, layer, &lock, true, push,
                 [&](const SLegacyTarget& g) { return LegacyRadialBlurFilter(g, float(amount), cx, cy); },
                 Words(3, {uint32_t(amount), uint32_t(cx), uint32_t(cy), current}));
}

bool ReplayLegacySharpen(const SFilterTarget& t, int32_t layer, bool push)
{
    // A filter without parameters needs no lambda: the algorithm itself is passed, and the event
    // carries just its code.
    return Entry(t, layer, nullptr, false, push, LegacySharpenFilter, Words(8, {}));
}
bool ReplayLegacySharpenMore(const SFilterTarget& t, int32_t layer, bool push)
{
    return Entry(t, layer, nullptr, false, push, LegacySharpenMoreFilter, Words(9, {}));
}
bool ReplayLegacySharpenCustom(const SFilterTarget& t, int32_t layer, uint32_t amount, bool push)
{
    // The amount is recorded as the raw word, followed by a word that is 0.
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacySharpenCustomFilter(g, WordFloat(amount)); },
                 Words(10, {amount, 0}));
}

bool ReplayLegacyLevels(const SFilterTarget& t, int32_t layer, const int32_t v[5], bool push)
{
    // The five values go to the algorithm and into the record in the same order, with a sixth word
    // of 0 behind them.
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacyLevelsFilter(g, v[0], v[1], v[2], v[3], v[4]); },
                 Words(16, {uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2]), uint32_t(v[3]), uint32_t(v[4]), 0}));
}

bool ReplayLegacyColorBalance(const SFilterTarget& t, int32_t layer, uint32_t r, uint32_t g, uint32_t b, bool push)
{
    return ReplayFilterColorBalance(t, layer, r, g, b, push);
}

bool ReplayLegacyBrightnessContrast(const SFilterTarget& t, int32_t layer, int32_t contrast, int32_t brightness,
                                    bool push)
{
    // Contrast comes before brightness in the call and in the record, so the two must be swapped
    // in both places or not at all. Negative values survive the cast to a word: -20 is stored as
    // 0xFFFFFFEC and reads back as -20 when cast to int32_t.
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacyBrightnessContrastFilter(g, contrast, brightness); },
                 Words(18, {uint32_t(contrast), uint32_t(brightness)}));
}

bool ReplayLegacyHueSaturation(const SFilterTarget& t, int32_t layer, int32_t hue, int32_t saturation,
                               int32_t lightness, bool push)
{
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacyHueSaturationFilter(g, hue, saturation, lightness); },
                 Words(19, {uint32_t(hue), uint32_t(saturation), uint32_t(lightness), 0}));
}

bool ReplayLegacyGrayscale(const SFilterTarget& t, int32_t layer, bool push)
{
    return Entry(t, layer, nullptr, false, push, LegacyGrayscaleFilter, Words(20, {}));
}

bool ReplayLegacyPosterize(const SFilterTarget& t, int32_t layer, int32_t levels, bool push)
{
    return Entry(t, layer, nullptr, true, push, [&](const SLegacyTarget& g) { return LegacyPosterizeFilter(g, levels); },
                 Words(21, {uint32_t(levels), 0}));
}

bool ReplayLegacyNoise(const SFilterTarget& t, int32_t layer, uint32_t mono, int32_t range, bool push)
{
    // The algorithm sees just the low byte of mono, so 0x100 would count as 0 there, while the
    // record keeps the whole word.
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacyNoiseFilter(g, uint8_t(mono), range); },
                 Words(22, {mono, uint32_t(range)}));
}

bool ReplayLegacyMosaic(const SFilterTarget& t, int32_t layer, bool lock, int32_t size, bool push)
{
    // The lock given by the player both steers the run and is recorded as the second word, unlike
    // radial blur, which records the layer's own state.
    return Entry(t, layer, &lock, true, push, [&](const SLegacyTarget& g) { return LegacyMosaicFilter(g, size); },
                 Words(23, {uint32_t(size), lock ? 1u : 0u}));
}

bool ReplayLegacyGaussianBlur(const SFilterTarget& t, int32_t layer, uint32_t sigma, bool push)
{
    return Entry(t, layer, nullptr, true, push,
                 [&](const SLegacyTarget& g) { return LegacyGaussianBlurFilter(g, WordFloat(sigma)); },
                 Words(32, {sigma, 0}));
}

bool ReplayLegacyTwist(const SFilterTarget& t, int32_t layer, uint32_t turns, uint32_t square, uint32_t u, uint32_t v,
                       bool push)
{
    // The words turns, u and v are read as floats and square is cut to its low byte, but the
    // record takes the four words as they came.
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) {
                     return LegacyTwistFilter(g, WordFloat(turns), uint8_t(square), WordFloat(u), WordFloat(v));
                 },
                 Words(33, {turns, square, u, v}));
}

bool ReplayLegacyEmboss(const SFilterTarget& t, int32_t layer, uint32_t angle, uint32_t height, bool push)
{
    return Entry(t, layer, nullptr, true, push,
                 [&](const SLegacyTarget& g) { return LegacyEmbossFilter(g, WordFloat(angle), WordFloat(height)); },
                 Words(34, {angle, height}));
}

bool ReplayLegacyWave(const SFilterTarget& t, int32_t layer, const uint32_t w[5], bool push)
{
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) {
                     return LegacyWaveFilter(g, WordFloat(w[0]), WordFloat(w[1]), WordFloat(w[2]), WordFloat(w[3]),
                                             WordFloat(w[4]));
                 },
                 Words(35, {w[0], w[1], w[2], w[3], w[4], 0}));
}

bool ReplayLegacyTiles(const SFilterTarget& t, int32_t layer, const uint32_t w[4], bool push)
{
    // The algorithm wants the three colours as an array of their own, without the packed word in
    // front of them.
    const uint32_t colors[3] = {w[1], w[2], w[3]};
    // The first word holds three fields: 0x00200103 gives count 3, kind 1 and size 32. It is
    // recorded still packed, so no field has to be put together again.
    return Entry(t, layer, nullptr, true, push,
                 [&](const SLegacyTarget& g) {
                     return LegacyTilesFilter(g, WordByte(w[0], 0), WordByte(w[0], 1), WordHalf(w[0], 1), colors);
                 },
                 Words(36, {w[0], w[1], w[2], w[3]}));
}

namespace {

bool Clouds(const SFilterTarget& t, int32_t layer, const uint32_t w[5], uint8_t code, bool push)
{
    // Codes 37 and 38 differ just in the last word. With w[4] = 0x00050002, code 38 passes band 5
    // and records the word whole; code 37 passes band -1 and records 0x00000002, dropping the high
    // half. The low half, 2, reaches the algorithm in both cases.
    const int32_t band = code == 38 ? int32_t(WordHalf(w[4], 1)) : -1;
    const uint32_t w4 = code == 38 ? w[4] : WordHalf(w[4], 0);
    return Entry(t, layer, nullptr, true, push,
                 [&](const SLegacyTarget& g) {
                     // The two halves of w[3] are passed as separate arguments, low half first,
                     // while the record keeps them together in one word.
                     return LegacyCloudsRocksFilter(g, w[0], w[1], w[2], WordHalf(w[4], 0), WordHalf(w[3], 0),
                                                    WordHalf(w[3], 1), band);
                 },
                 Words(code, {w[0], w[1], w[2], w[3], w4, 0}));
}

}  // namespace

bool ReplayLegacyCloudsRocks(const SFilterTarget& t, int32_t layer, const uint32_t w[5], bool push)
{
    return Clouds(t, layer, w, 37, push);
}
bool ReplayLegacyCloudsRocks2(const SFilterTarget& t, int32_t layer, const uint32_t w[5], bool push)
{
    return Clouds(t, layer, w, 38, push);
}

bool ReplayLegacyLighting(const SFilterTarget& t, int32_t layer, uint32_t ambient, int32_t bright, uint16_t count,
                          const SFltLight& light, bool push)
{
    // Encoded before the run and captured by reference; it lives until Entry has returned, so the
    // writer can still read it.
    const std::vector<uint8_t> block = EncodeFltLight(light);
    return Entry(t, layer, nullptr, false, push,
                 [&](const SLegacyTarget& g) { return LegacyLightingFilter(g, bright, ambient, light); },
                 [&](CEventMngr& m, uint16_t l, uint16_t mask) {
                     SEvFilterComplex rec;
                     // The count goes into the event but not to the algorithm, which works from
                     // the decoded light alone.
                     InitEvFilterComplex(rec, l, mask, kFltLightSize, count);
                     // The record puts ambient first and bright second, the reverse of their order
                     // in the algorithm call above.
                     rec.data[0] = ambient;
                     rec.data[1] = uint32_t(bright);
                     // The event is written only if the total length set up in the record equals
                     // the size of the encoded block, so header and data cannot disagree.
                     return rec.allLen == block.size() && m.pushEventFilterComplex(39, rec, block.data());
                 });
}

bool ReplayLegacyDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t strokeColor, bool push)
{
    return ReplayFilterDensityToAlpha(t, layer, strokeColor, false, push);
}

bool ReplayFilterFloor(const SFilterTarget& t, int32_t layer, const SFltFloor& floor, bool push)
{
    // The higher versions must be tested first, as 3 would also pass the second test. The push
    // flag is used just by the version 0 path below.
    if (floor.sfloor.version >= 3) return ReplayFilterFloorCurrent(t, layer, floor);
    if (floor.sfloor.version >= 1) return ReplayFilterFloorOld(t, layer, floor);
    return Entry(t, layer, nullptr, false, push, [&](const SLegacyTarget& g) { return LegacyFloorFilter(g, floor); },
                 [&](CEventMngr& m, uint16_t l, uint16_t mask) {
                     const std::vector<uint8_t> param = EncodeFltFloorParam(floor.sfloor);
                     CEventMngr::SEvTexture tex[2];
                     const CEventMngr::SEvTexture* use[2] = {nullptr, nullptr};
                     const bool has[2] = {FltFloorHasTex0(floor.sfloor), FltFloorHasTex1(floor.sfloor)};
                     // A texture slot is written only if the parameters name it and its image is
                     // present and enabled; otherwise its pointer stays null. Slot 1 can therefore
                     // be filled while slot 0 is null.
                     for (int i = 0; i < 2; ++i) {
                         const TMTC* tc = floor.stex[size_t(i)].tc.get();
                         if (!has[i] || !tc || !tc->isEnable()) continue;
                         // Points straight at the texture's first pixel instead of copying the
                         // image, so floor has to stay alive and unchanged until the push below is
                         // done.
                         tex[i] = {tc->Width(), tc->Height(), &tc->pixelAt(0, 0)->all, floor.stex[size_t(i)].path};
                         use[i] = &tex[i];
                     }
                     // Both dpi values are written, cut to 16 bits, even for a slot whose texture
                     // pointer is null.
                     return m.pushEventFilterFloor(l, mask, uint16_t(floor.stex[0].dpi), uint16_t(floor.stex[1].dpi),
                                                   param.data(), use[0], use[1]);
                 });
}
