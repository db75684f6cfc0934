// Every filter code applied live through the recorder and played back from the saved recording
// gives the live picture: unattended in render mode (twice the same file), on a layer whose
// transparency is locked, and under a feathered selection laid over the playing document at the
// same event; the live run's undo entry restores the layer exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "events/event_file.h"
#include "brush/gradation.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/core/filter_commands.h"
#include "filters/core/filter_replay.h"
#include "filters/legacy/legacy_replay.h"
#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "playback/player.h"
#include "tests/playback/filter_play_fixture.h"

namespace fs = std::filesystem;

namespace {

using Run = std::function<bool(PlayedFilterDoc& d)>;

// One named filter application. run applies the filter to a prepared document and answers whether
// that worked. The name is more than a trace label: the render mode test looks for names starting
// with "density" to choose its expectation for a locked layer, so a new case named that way
// inherits the exception, and renaming either density case loses it.
struct Case {
    const char* name;
    Run run;
};

// The replay functions take float arguments as 32-bit words beside their integer ones. F(45.0f)
// stands where a case means the float 45; a plain 45 in that place would be taken as a raw word.
uint32_t F(float f) { return FloatWord(f); }
// Reads the lock when the case runs, not when the table is built, so one table serves both the
// locked and the unlocked pass. Some filters get the 1 or 0 packed into a word: on a locked layer
// the median case builds 2 | 1 << 8 = 0x102.
uint32_t Lock(PlayedFilterDoc& d) { return d.layerData().MaskProtected() ? 1u : 0u; }

// Fills the parameter object from its first word on. Nothing bounds i, so a list must not be
// longer than data. A shorter list leaves the rest as TFltObj's own construction made it: the
// threshold case gives one word of two, the plasma case three of four.
template <int N>
TFltObj<N> Words(std::initializer_list<uint32_t> w)
{
    TFltObj<N> r;
    size_t i = 0;
    for (uint32_t v : w) r.data[i++] = v;
    return r;
}

// Applies the floor filter by the route its version calls for. Version 0 goes through
// ReplayFilterFloor; the others run a CFlt4Core directly, with FloorFilter4Old below version 3 and
// FloorFilter4 from 3 on. The table uses versions 3, 1 and 0, so all three routes run. False means
// that a texture could not be made or that the filter did not go through.
bool Floor(FilterDoc& d, uint8_t version, bool imageTexture)
{
    SFltFloor f;
    InitFltFloor(f);
    SFltFloorParam& p = f.sfloor;
    p.x = 10, p.y = 40.0f, p.z = 20, p.head = 0.3f, p.pitch = 0.1f, p.eye2scr = 100, p.skyheight = 100;
    p.alpha = 60, p.farcol = 0xFF405060, p.useOrgPic = 1, p.clear = 0, p.texEnbFlag = 3, p.version = version;
    p.maxfar = 50, p.tex0w = p.tex0h = p.tex1w = p.tex1h = 64;
    for (int i = 0; i < 2; ++i) {
        // Both texture slots start from the layer itself, even when slot 1 is painted over below.
        // A slot without a texture ends the run here, before tc is written through or handed to
        // the filter.
        f.stex[size_t(i)].tc = FloorTextureFromLayer(d.target(), d.layer());
        if (!f.stex[size_t(i)].tc) return false;
    }
    if (imageTexture) {
        // The floor's texture from an image: it travels as an image object before the event.
        p.texTypeFlag = 2;
        // A grey ramp along x with the row mixed into the low bits, at full alpha, so neighbouring
        // rows and columns differ. For x = 2, y = 1 it gives 0x020202 ^ 0x3 = 0x020201, stored as
        // 0xFF020201. The loops write 256 by 256 pixels, so the texture has to be at least that
        // large.
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) f.stex[1].tc->pixelAt(x, y)->all = 0xFF000000u | uint32_t(x * 0x10101 ^ y * 0x3);
        f.stex[1].path = u"tex.png";
    }
    if (version == 0) return ReplayFilterFloor(d.target(), d.layer(), f, true);
    CFlt4Core core(d.paper, nullptr, &d.paper->getActiveFlow(), d.layer(), version >= 3 ? FloorFilter4 : FloorFilter4Old,
                   true);
    // The event is applied after CheckParams has accepted the run; a refusal there comes back as
    // false and fails the case.
    return core.CheckParams() && core.EventFilter(99, f);
}

// The gradient map's dialog: a gradient of four stops, one of them half transparent, and the
// layer's lock as the dialog takes it.
struct GradientSource : IFilterParamSource {
    CColorSlotGroup stops{16};
    bool reverse = false;
    GradientSource()
    {
        // The three arrays run in parallel: index i picks one stop's colour, width and opacity.
        // Stops 1 and 3 lie below 255, with 160 and 90, so the gradient brings transparency as
        // well as colour into the filter.
        const uint8_t rgb[4][3] = {{250, 30, 30}, {30, 200, 40}, {20, 40, 240}, {240, 240, 20}};
        const int32_t width[4] = {20000, 7000, 45536, 1};
        const uint32_t opacity[4] = {255, 160, 255, 90};
        for (int32_t i = 0; i < 4; ++i) {
            sRGBA c;
            c.R = rgb[i][0], c.G = rgb[i][1], c.B = rgb[i][2], c.A = kGradTagOwn;
            stops.setColor(i, c, width[i], opacity[i]);
        }
        stops.refresh();
    }
    // Answers for the gradient map and refuses other commands, so a wrong command code gets no
    // parameters at all. out.gradMap receives a pointer to this object's stops, not a copy, so the
    // source has to outlive the filter run. The lock is read from the layer that the run works on.
    bool filterParams(EFilterCommand cmd, CFlt4Core& run, bool, SFilterParams& out) override
    {
        if (cmd != fcGradientMap) return false;
        InitFltObjGradientMap(out.gradMap);
        out.gradMap.crsg = &stops;
        out.gradMap.reverse = reverse;
        out.gradMap.protect = run.LayerData()->MaskProtected();
        return true;
    }
    uint32_t foregroundColor() override { return 0; }
    uint32_t backgroundColor() override { return 0; }
};

// Goes through ExecFilter, which asks the registered source for its parameters, where the other
// cases hand them over in the call. The source is a local object, so it has to be unregistered
// before the return, whatever the result; otherwise the registration would point at a dead object.
// That is why the result waits in ok.
bool GradientMap(PlayedFilterDoc& d, bool reverse)
{
    GradientSource source;
    source.reverse = reverse;
    SetFilterParamSource(&source);
    const bool ok = ExecFilter(fcGradientMap, d.target(), d.layer(), false);
    SetFilterParamSource(nullptr);
    return ok;
}

// Built once, on the first call, and shared by both tests, so a case must keep nothing between
// runs: what it works on comes in through d. A case added here runs three times, unlocked and
// locked through render mode and once under the selection, and it has to change the picture
// visibly to pass.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"grayscale", [](PlayedFilterDoc& d) { return ReplayFilterGrayscale(d.target(), d.layer(), true); }},
        {"invert", [](PlayedFilterDoc& d) { return ReplayFilterInvert(d.target(), d.layer(), true); }},
        {"solarize", [](PlayedFilterDoc& d) { return ReplayFilterSolarize(d.target(), d.layer(), true); }},
        {"find edges", [](PlayedFilterDoc& d) { return ReplayFilterFindEdges(d.target(), d.layer(), true); }},
        {"flip h", [](PlayedFilterDoc& d) { return ReplayFilterFlipHorizontal(d.target(), d.layer(), true); }},
        {"flip v", [](PlayedFilterDoc& d) { return ReplayFilterFlipVertical(d.target(), d.layer(), true); }},
        {"rotate 180", [](PlayedFilterDoc& d) { return ReplayFilterRotate180(d.target(), d.layer(), true); }},
        {"blur", [](PlayedFilterDoc& d) { return ReplayFilterBlur(d.target(), d.layer(), true, true); }},
        {"blur more", [](PlayedFilterDoc& d) { return ReplayFilterBlurMore(d.target(), d.layer(), true, true); }},
        {"sharpen", [](PlayedFilterDoc& d) { return ReplayFilterSharpen(d.target(), d.layer(), true); }},
        {"sharpen more", [](PlayedFilterDoc& d) { return ReplayFilterSharpenMore(d.target(), d.layer(), true); }},
        {"motion 2", [](PlayedFilterDoc& d) { return ReplayFilterMotionBlur(d.target(), d.layer(), 9, 2, 150, 0, true); }},
        {"motion 1", [](PlayedFilterDoc& d) { return ReplayFilterMotionBlur(d.target(), d.layer(), 6, 1, -30, 0, true); }},
        {"motion 0", [](PlayedFilterDoc& d) { return ReplayFilterMotionBlur(d.target(), d.layer(), 5, 0, 0, F(45.0f), true); }},
        {"sharpen custom", [](PlayedFilterDoc& d) { return ReplayFilterSharpenCustom(d.target(), d.layer(), F(0.3f), true); }},
        {"mosaic", [](PlayedFilterDoc& d) { return ReplayFilterMosaic(d.target(), d.layer(), Lock(d), 5, true); }},
        {"posterize", [](PlayedFilterDoc& d) { return ReplayFilterPosterize(d.target(), d.layer(), 4, true); }},
        {"threshold", [](PlayedFilterDoc& d) { return ReplayFilterThreshold(d.target(), d.layer(), Words<2>({0x180}), true); }},
        {"density", [](PlayedFilterDoc& d) { return ReplayFilterDensityToAlpha(d.target(), d.layer(), 0x102030, true, true); }},
        {"radial",
         [](PlayedFilterDoc& d) {
             // The lock has no argument of its own here: it is the second of the four bytes packed
             // into the second word.
             return ReplayFilterRadialBlur(d.target(), d.layer(),
                                           Words<2>({0xFFFE0003u, PackBytes(20, uint8_t(Lock(d)), 1, 0)}), true);
         }},
        {"gaussian", [](PlayedFilterDoc& d) { return ReplayFilterGaussianBlur(d.target(), d.layer(), Words<2>({F(2.5f)}), true); }},
        {"twirl", [](PlayedFilterDoc& d) { return ReplayFilterTwirl(d.target(), d.layer(), Words<2>({0x10078}), true); }},
        {"wave", [](PlayedFilterDoc& d) { return ReplayFilterWave(d.target(), d.layer(), 2, Words<2>({0x04050203, F(0.5f)}), true); }},
        {"wave 80", [](PlayedFilterDoc& d) { return ReplayFilterWave(d.target(), d.layer(), 1, Words<2>({0x04050203, F(0.5f)}), true); }},
        {"wave 69", [](PlayedFilterDoc& d) { return ReplayFilterWave(d.target(), d.layer(), 0, Words<2>({0x04050203, F(0.5f)}), true); }},
        {"median", [](PlayedFilterDoc& d) { return ReplayFilterMedian(d.target(), d.layer(), Words<2>({2 | Lock(d) << 8}), true); }},
        {"rotate", [](PlayedFilterDoc& d) { return ReplayFilterRotate(d.target(), d.layer(), Lock(d), F(-30.0f), 1, true); }},
        {"rotate 58", [](PlayedFilterDoc& d) { return ReplayLegacyRotate(d.target(), d.layer(), Lock(d), F(20.0f), 1, true); }},
        {"rotate 58 g0", [](PlayedFilterDoc& d) { return ReplayLegacyRotate(d.target(), d.layer(), Lock(d), F(45.0f), 0, true); }},
        {"polar", [](PlayedFilterDoc& d) { return ReplayFilterPolarCoordinates(d.target(), d.layer(), Lock(d), 0, true); }},
        {"polar back", [](PlayedFilterDoc& d) { return ReplayFilterPolarCoordinates(d.target(), d.layer(), Lock(d), 1, true); }},
        {"polar 55", [](PlayedFilterDoc& d) { return ReplayLegacyPolarCoordinates(d.target(), d.layer(), Lock(d), 0, true); }},
        {"colour balance",
         [](PlayedFilterDoc& d) { return ReplayFilterColorBalance(d.target(), d.layer(), F(1.5f), F(0.8f), F(1.2f), true); }},
        {"noise", [](PlayedFilterDoc& d) { return ReplayFilterNoise(d.target(), d.layer(), 40, false, 1234, true); }},
        {"noise mono", [](PlayedFilterDoc& d) { return ReplayFilterNoise(d.target(), d.layer(), 60, true, 77, true); }},
        {"halftone", [](PlayedFilterDoc& d) { return ReplayFilterColorHalftone(d.target(), d.layer(), 6, 15, 45, 75, true); }},
        {"emboss", [](PlayedFilterDoc& d) { return ReplayFilterEmboss(d.target(), d.layer(), -45, F(2.5f), 150, true); }},
        {"diffuse",
         [](PlayedFilterDoc& d) { return ReplayFilterDiffuse(d.target(), d.layer(), Lock(d), 4, 1, 99, false, false, true); }},
        {"diffuse radial",
         [](PlayedFilterDoc& d) { return ReplayFilterDiffuse(d.target(), d.layer(), Lock(d), 3, 2, 5, true, false, true); }},
        {"hue", [](PlayedFilterDoc& d) { return ReplayFilterHueSaturation(d.target(), d.layer(), 30, 20, -10, false, false, true); }},
        {"hue linear",
         [](PlayedFilterDoc& d) { return ReplayFilterHueSaturation(d.target(), d.layer(), -60, -30, 25, true, true, true); }},
        {"contrast", [](PlayedFilterDoc& d) { return ReplayFilterBrightnessContrast(d.target(), d.layer(), 20, 30, false, true); }},
        {"contrast linear",
         [](PlayedFilterDoc& d) { return ReplayFilterBrightnessContrast(d.target(), d.layer(), -15, 40, true, true); }},
        {"clouds",
         [](PlayedFilterDoc& d) {
             return ReplayFilterClouds(d.target(), d.layer(), Words<4>({0xFF2040C0u, 0xFFF0E0D0u, 4321, 0xFF010100u}), true);
         }},
        {"clouds 2",
         [](PlayedFilterDoc& d) {
             return ReplayFilterClouds(d.target(), d.layer(), Words<4>({0xFF2040C0u, 0xFFF0E0D0u, 17, 0xC0110100u}), true);
         }},
        {"plasma",
         [](PlayedFilterDoc& d) { return ReplayFilterPlasma(d.target(), d.layer(), Words<4>({55, 0x01000000, 0xC801}), true); }},
        {"clouds rocks",
         [](PlayedFilterDoc& d) {
             return ReplayFilterCloudsRocks(d.target(), d.layer(),
                                            Words<6>({0xFF303030u, 0xFFE0E0E0u, 9, 0x001E0028u, 100, 0}), true);
         }},
        {"rocks",
         [](PlayedFilterDoc& d) {
             return ReplayFilterCloudsRocks(d.target(), d.layer(),
                                            Words<6>({0xFF303030u, 0xFFE0E0E0u, 9, 0x00200020u, 0x00140064u, 0}), true);
         }},
        {"tiles",
         [](PlayedFilterDoc& d) {
             return ReplayFilterTiles(d.target(), d.layer(), Words<4>({0x000C0101u, 0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u}),
                                      true);
         }},
        {"triangles",
         [](PlayedFilterDoc& d) {
             return ReplayFilterTiles(d.target(), d.layer(), Words<4>({0x000B0000u, 0xFF0000FFu, 0xC000FF00u, 0}), true);
         }},
        {"scale", [](PlayedFilterDoc& d) { return ReplayFilterScale(d.target(), d.layer(), Lock(d), -40, 30, 1, true); }},
        {"scale 57", [](PlayedFilterDoc& d) { return ReplayLegacyScale(d.target(), d.layer(), Lock(d), 90, 20, 0, true); }},
        {"levels",
         [](PlayedFilterDoc& d) {
             const uint32_t w[5] = {0x00100A05u, 0x50643278u, 0xF0FFE6C8u, 0x00000A14u, 0xFFFAF0E6u};
             return ReplayFilterLevels(d.target(), d.layer(), w, true, true);
         }},
        {"levels curve",
         [](PlayedFilterDoc& d) {
             // The same five words as in the case above. Just the flag before the last argument
             // differs, so a difference between the two results comes from that flag alone.
             const uint32_t w[5] = {0x00100A05u, 0x50643278u, 0xF0FFE6C8u, 0x00000A14u, 0xFFFAF0E6u};
             return ReplayFilterLevels(d.target(), d.layer(), w, false, true);
         }},
        {"custom",
         [](PlayedFilterDoc& d) {
             SFltCustom c;
             // Five rows of five weights, symmetric about the centre. The negative ones add up to
             // -16 and the centre is 20, so the sum is 4, the same as scale. Whoever changes a
             // weight should look at scale as well.
             c.matrix = {0, 0, -1, 0, 0, 0, -1, -2, -1, 0, -1, -2, 20, -2, -1, 0, -1, -2, -1, 0, 0, 0, -1, 0, 0};
             c.scale = 4;
             c.offset = 3;
             sFltObjComplex r;
             // The matrix travels as an encoded block inside the parameter object, not as plain
             // words. The object is set up with kFltCustomSize first and gets the block
             // afterwards.
             InitFltObjComplex(r, 1, kFltCustomSize);
             r.block = EncodeFltCustom(c);
             return ReplayFilterCustom(d.target(), d.layer(), r, true);
         }},
        {"lighting",
         [](PlayedFilterDoc& d) {
             SFltLight l;
             l.kind = flkSpot, l.power = 180, l.color = 0xFFFCF9E9, l.range = 200, l.posx = 0.4f, l.posy = 0.6f;
             l.posz = 50, l.theta = -2.0f, l.phi = 0.5f, l.wide = 40;
             sFltObjComplex r;
             InitFltObjComplex(r, 1, kFltLightSize);
             // These two words travel beside the encoded light, not inside it. The older lighting
             // case further down hands its light over as a structure, with the additional values
             // as separate arguments.
             r.data[0] = 0xFFFFFEC7u;
             r.data[1] = 70;
             r.block = EncodeFltLight(l);
             return ReplayFilterLighting(d.target(), d.layer(), r, true);
         }},
        {"gradient map", [](PlayedFilterDoc& d) { return GradientMap(d, false); }},
        {"gradient map reversed", [](PlayedFilterDoc& d) { return GradientMap(d, true); }},
        {"floor", [](PlayedFilterDoc& d) { return Floor(d, 3, false); }},
        {"floor image", [](PlayedFilterDoc& d) { return Floor(d, 3, true); }},
        {"floor old", [](PlayedFilterDoc& d) { return Floor(d, 1, false); }},
        {"floor plane", [](PlayedFilterDoc& d) { return Floor(d, 0, false); }},
        // The older codes, recorded again as the program records a played recording.
        {"blur 0", [](PlayedFilterDoc& d) { return ReplayLegacyBlur(d.target(), d.layer(), true); }},
        {"blur more 1", [](PlayedFilterDoc& d) { return ReplayLegacyBlurMore(d.target(), d.layer(), true); }},
        {"motion 2 old", [](PlayedFilterDoc& d) { return ReplayLegacyMotionBlur(d.target(), d.layer(), Lock(d), 4, F(0.7f), true); }},
        {"radial 3", [](PlayedFilterDoc& d) { return ReplayLegacyRadialBlur(d.target(), d.layer(), Lock(d), 6, 30, 20, true); }},
        {"sharpen 8", [](PlayedFilterDoc& d) { return ReplayLegacySharpen(d.target(), d.layer(), true); }},
        {"sharpen 9", [](PlayedFilterDoc& d) { return ReplayLegacySharpenMore(d.target(), d.layer(), true); }},
        {"sharpen 10", [](PlayedFilterDoc& d) { return ReplayLegacySharpenCustom(d.target(), d.layer(), F(0.4f), true); }},
        {"levels 16",
         [](PlayedFilterDoc& d) {
             const int32_t v[5] = {10, 120, 240, 5, 250};
             return ReplayLegacyLevels(d.target(), d.layer(), v, true);
         }},
        {"balance 17", [](PlayedFilterDoc& d) { return ReplayLegacyColorBalance(d.target(), d.layer(), F(0.7f), F(1.0f), F(1.4f), true); }},
        {"contrast 18", [](PlayedFilterDoc& d) { return ReplayLegacyBrightnessContrast(d.target(), d.layer(), 30, -20, true); }},
        {"hue 19", [](PlayedFilterDoc& d) { return ReplayLegacyHueSaturation(d.target(), d.layer(), 40, 30, -20, true); }},
        {"grayscale 20", [](PlayedFilterDoc& d) { return ReplayLegacyGrayscale(d.target(), d.layer(), true); }},
        {"posterize 21", [](PlayedFilterDoc& d) { return ReplayLegacyPosterize(d.target(), d.layer(), 3, true); }},
        {"noise 22", [](PlayedFilterDoc& d) { return ReplayLegacyNoise(d.target(), d.layer(), 0, 50, true); }},
        {"mosaic 23", [](PlayedFilterDoc& d) { return ReplayLegacyMosaic(d.target(), d.layer(), Lock(d), 7, true); }},
        {"gauss 32", [](PlayedFilterDoc& d) { return ReplayLegacyGaussianBlur(d.target(), d.layer(), F(1.5f), true); }},
        {"twist 33", [](PlayedFilterDoc& d) { return ReplayLegacyTwist(d.target(), d.layer(), F(0.3f), 0, F(0.5f), F(0.4f), true); }},
        {"twist 33 square",
         [](PlayedFilterDoc& d) { return ReplayLegacyTwist(d.target(), d.layer(), F(-0.2f), 1, F(0.3f), F(0.5f), true); }},
        {"emboss 34", [](PlayedFilterDoc& d) { return ReplayLegacyEmboss(d.target(), d.layer(), F(0.8f), F(2.0f), true); }},
        {"wave 35",
         [](PlayedFilterDoc& d) {
             const uint32_t w[5] = {F(3.0f), F(2.0f), F(2.0f), F(1.0f), F(0.5f)};
             return ReplayLegacyWave(d.target(), d.layer(), w, true);
         }},
        {"tiles 36",
         [](PlayedFilterDoc& d) {
             const uint32_t w[4] = {0x00090003u, 0xFF0000FFu, 0xA000FF00u, 0xFFFF0000u};
             return ReplayLegacyTiles(d.target(), d.layer(), w, true);
         }},
        {"triangles 36",
         [](PlayedFilterDoc& d) {
             const uint32_t w[4] = {0x000C0102u, 0xFF0000FFu, 0xA000FF00u, 0};
             return ReplayLegacyTiles(d.target(), d.layer(), w, true);
         }},
        {"clouds 37",
         [](PlayedFilterDoc& d) {
             const uint32_t w[5] = {0xFF204060u, 0xFFE0D0C0u, 31, 0x00200030u, 12};
             return ReplayLegacyCloudsRocks(d.target(), d.layer(), w, true);
         }},
        {"rocks 38",
         [](PlayedFilterDoc& d) {
             // The first four words equal those of the older clouds case above. The last word and
             // the replay function are what tell the two cases apart.
             const uint32_t w[5] = {0xFF204060u, 0xFFE0D0C0u, 31, 0x00200030u, 0x00140050u};
             return ReplayLegacyCloudsRocks2(d.target(), d.layer(), w, true);
         }},
        {"lighting 39",
         [](PlayedFilterDoc& d) {
             SFltLight l;
             l.kind = flkWarm, l.power = 120, l.color = 0xFF80C0FF, l.range = 150, l.posx = 0.5f, l.posy = 0.3f;
             l.posz = 30, l.theta = 1.0f, l.phi = 0.6f, l.wide = 60;
             return ReplayLegacyLighting(d.target(), d.layer(), 0xFFC0C0C0u, 80, 1, l, true);
         }},
        {"density 52", [](PlayedFilterDoc& d) { return ReplayLegacyDensityToAlpha(d.target(), d.layer(), 0x400000, true); }},
    };
    return cases;
}

// Binary mode keeps the bytes as they are on disk, which the comparison of two PNG files needs. A
// file that cannot be opened gives an empty string, not an error, so a caller has to notice a
// missing file by other means.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The picture as colours without alpha, row after row from the top left. UpdateVRAM comes first so
// that the pixels read are up to date. The row order matters to the render mode test, which
// compares entry i with pixel i of the decoded PNG: on a paper 64 wide, pixel (3, 2) is entry 131.
std::vector<uint32_t> Composite(TPaper& paper)
{
    paper.UpdateVRAM(true, true);
    const TMTC& m = *paper.GetVRAM();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) out.push_back(m.pixelAt(x, y)->all & 0xFFFFFFu);
    return out;
}

// Gives each test an empty scratch folder and removes it afterwards, also when an assertion has
// ended the test early. The process id in the name keeps test programs running at the same time
// out of each other's files; SetUp still clears the folder, since an earlier process may have had
// the same id.
class FilterRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = (fs::temp_directory_path() / ("kestrova_flt_" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

constexpr int32_t kW = 64, kH = 48;

// Each pass starts from a new document: paint, lock if asked, filter, export, render twice,
// compare, undo. The undo comes last because it changes the document whose recording and picture
// the steps before it use.
TEST_F(FilterRoundTrip, RenderModeGivesTheLivePictureTwice)
{
    for (const bool locked : {false, true}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + (locked ? " locked" : ""));
            PlayedFilterDoc d;
            ASSERT_TRUE(d.begin(kW, kH));
            // begin creates and paints the document, so the lock can come only after it; the
            // filter then meets a locked layer that already has content.
            if (locked) d.lock(true);
            const std::vector<uint32_t> before = Composite(*d.paper);
            // Kept apart from the composite above: the composite drops alpha and serves the
            // picture checks, while these are the layer's own pixels, against which the undo is
            // measured.
            const std::vector<uint32_t> layerBefore = d.pixels();
            ASSERT_TRUE(c.run(d));
            const std::vector<uint32_t> live = Composite(*d.paper);
            // Every case changes the picture (density to alpha leaves a locked layer alone): a
            // filter that did nothing would pass the rest.
            if (!locked || std::string(c.name).rfind("density", 0) != 0) EXPECT_NE(live, before);
            else EXPECT_EQ(live, before);
            const std::string path = dir + "/rt.ke5";
            // All cases share this path. Without the removal, a recording left by the case before
            // could be rendered in place of this one.
            fs::remove(path);
            ASSERT_TRUE(ExportEventFile(path, d.doc->fileDocument(), false, 0, -1, true));
            std::string first;
            // Both rounds read the same recording into a new document and an emptied folder, so
            // nothing carries over from one to the other. Equal bytes then mean that playback does
            // not depend on leftover state.
            for (const char* out : {"/a", "/b"}) {
                fs::remove_all(dir + out);
                fs::create_directories(dir + out);
                SRenderOptions o;
                o.render = true;
                o.png = true;
                o.outDir = dir + out;
                std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
                ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
                const std::string png = ReadAll(dir + out + "/rt.png");
                // An empty first marks the first round. If that round left no file, first stays
                // empty and nothing is compared; the decoding of /a/rt.png below is what catches a
                // missing picture.
                if (first.empty()) first = png;
                else EXPECT_EQ(png, first);
            }
            sablewick::DecodedImage img;
            ASSERT_EQ(sablewick::DecodePNG(dir + "/a/rt.png", img), 0);
            ASSERT_EQ(img.width, kW);
            int differ = 0;
            // Alpha is masked off on the PNG side, as Composite did on the live side. Counting
            // gives one readable number on failure, where comparing the vectors would print 64 *
            // 48 = 3072 values.
            for (size_t i = 0; i < live.size(); ++i) differ += (img.pixels[i] & 0xFFFFFFu) != live[i];
            EXPECT_EQ(differ, 0);
            // The undo entry puts the layer back byte for byte.
            sRect rect;
            udUpdateType type;
            // The filter was the last thing done to the layer, so one undo has to bring back
            // layerBefore. This holds for the density cases on a locked layer too: the undo must
            // succeed there although the picture did not change.
            ASSERT_TRUE(d.paper->eventLayerUndo(d.paper->getActiveFlow(), d.layer(), rect, type));
            EXPECT_EQ(d.pixels(), layerBefore);
        }
    }
}

TEST_F(FilterRoundTrip, PlaybackUnderASelectionGivesTheLivePicture)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        PlayedFilterDoc d;
        ASSERT_TRUE(d.begin(kW, kH));
        // Taken after begin and before the selection and the filter, so it counts just the events
        // that prepare the document. It tells the playback below where to stop and lay its own
        // selection: with 12 events here, the player halts after the twelfth and the selection is
        // in place before the next one.
        const uint32_t eventsBefore = d.paper->__getEventMngr()->getEventCnt();
        SetFeatheredSelection(*d.paper, 30.0f, 22.0f, 20.0f);
        ASSERT_TRUE(c.run(d));
        const std::vector<uint32_t> live = Composite(*d.paper);
        const std::string path = dir + "/sel.ke5";
        fs::remove(path);
        ASSERT_TRUE(ExportEventFile(path, d.doc->fileDocument(), false, 0, -1, true));

        // Filled in by CreatePaperRenderDocument. The document owns the paper, so the pointer is
        // good as long as doc lives; it is needed to lay the selection on the playing document and
        // to read its picture.
        TPaper* paper = nullptr;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
        ASSERT_EQ(LoadEventFile(path, &doc->playEventMngr()), kEvFileOk);
        CEventPlayer player(doc->playEventMngr(), *doc);
        player.setRenderMode(true, true);
        ASSERT_EQ(player.startPlaying(), ersOK);
        player.setPlayWait(false);
        eEvPlayStat r = epsContinue;
        while (player.playedEvents() < eventsBefore && r == epsContinue) r = player.playEventSingle();
        // The loop above also stops when the recording ends or an event fails. Either would mean
        // that the filter's event is no longer ahead, and the selection would be laid over the
        // wrong state.
        ASSERT_EQ(r, epsContinue);
        // The same centre and radius as on the live document. Other values, or laying it before
        // the preparing events have played, would confine the filter differently and the pictures
        // would part.
        SetFeatheredSelection(*paper, 30.0f, 22.0f, 20.0f);
        while (r == epsContinue) r = player.playEventSingle();
        // Any status but epsContinue ends the loop, a failure included, so the end has to be told
        // apart from an error before the pictures are compared.
        ASSERT_EQ(r, epsEnd);
        EXPECT_EQ(Composite(*paper), live);
    }
}

}  // namespace
