/*
 * Turns the coverage a brush lays into changed pixels. SelectStrokePixelFuncs picks one callback
 * for 8-bit channels, one for colour images and a final blend step; the row and single-pixel puts
 * then follow that choice until it is set again. Mask and tone reduce or reshape coverage, a
 * gradient replaces the colour, and the blend writes the pixel. Older drawing routines arrive
 * through trampolines that forward to the single pipeline installed for the process. The falloff
 * and power tables are fixed-point arrays rebuilt in place, so their addresses stay the same.
 */
#include "document/paper_pixel_put.h"

#include <algorithm>
#include <cmath>

#include "brush/stroke.h"
#include "document/mask_data.h"
#include "image/channel.h"
#include "image/channel_draw.h"
#include "image/color_space.h"
#include "image/paint_primitives.h"
#include "image/pixel_put.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"

namespace {

constexpr int32_t kFullCoverageFix = 0xFF0000;  // 255.0 in 16.16
constexpr int32_t kLastEntry = kAirMapEntries - 1;

// MulDiv of non-negative values, rounded to nearest.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c) { return int32_t((a * b + c / 2) / c); }

// Not owned, and null while no pipeline is installed; the trampolines then draw nothing.
CPaperPixelPipeline* g_installed = nullptr;

// Trampolines that the image core's drawing calls; each checks the target's bounds first.
void DabTrampoline(psBGRA dst, int32_t x, int32_t y, uint32_t color, uint32_t coverage)
{
    // Colour and coverage change places between the two signatures. Only the installed pipeline is
    // tested: dst must already point at a valid pixel, and x and y merely locate it for the mask,
    // tone and gradient.
    if (g_installed != nullptr) g_installed->put4(dst, x, y, coverage, color);
}

void SpanTrampoline(uint8_t* dst, int32_t x, int32_t y, uint8_t value, uint8_t coverage)
{
    if (g_installed != nullptr) g_installed->put1(dst, x, y, coverage, value);
}

void ImageTrampoline(TMTC& target, int32_t x, int32_t y, uint32_t color, uint8_t alpha)
{
    // This route gets the image rather than a pixel pointer, so coordinates outside it must be
    // dropped before pixelAt is called.
    if (g_installed == nullptr || x < 0 || y < 0 || x >= target.Width() || y >= target.Height()) return;
    g_installed->put4(target.pixelAt(x, y), x, y, alpha, color);
}

void ChannelTrampoline(TChannel& target, int32_t x, int32_t y, uint8_t value, uint8_t alpha)
{
    if (g_installed == nullptr || x < 0 || y < 0 || x >= target.Width() || y >= target.Height()) return;
    g_installed->put1(target.seek(x, y), x, y, alpha, value);
}

}  // namespace

// Each shape starts at full coverage in entry 0 and falls to zero in entry 2047.
bool MakeAirbrushMap(TAirMapTable& table, uint8_t shape)
{
    switch (shape) {
    case ABMAP_FLAT90:
        // Entries up to 1844, about 90% of the table, stay full; the last 203 steps fall in a
        // straight line, so entry 2047 comes to exactly 0.
        for (int32_t i = 0; i < kAirMapEntries; ++i)
            table[size_t(i)] = i < 1844 ? kFullCoverageFix
                                        : kFullCoverageFix - MulDivRound(kFullCoverageFix, i - 1844, 203);
        return true;
    case ABMAP_LINEAR:
        // The product reaches 0xFF0000 * 2047, far beyond 32 bits, which is why MulDivRound works
        // in 64 bits.
        for (int32_t i = 0; i < kAirMapEntries; ++i)
            table[size_t(i)] = MulDivRound(kFullCoverageFix, kLastEntry - i, kLastEntry);
        return true;
    case ABMAP_CIRCLE:
    case ABMAP_ROUNDTOP:
    case ABMAP_PINTOP:
        for (int32_t i = 0; i < kAirMapEntries; ++i) {
            // x runs from 0 to 1 inclusive. At x = 0.5 the circle gives about 0.87, the round top
            // 0.5 and the pin top about 0.13 of full coverage.
            const float x = float(i) / float(kLastEntry);
            float v;
            if (shape == ABMAP_CIRCLE) {
                v = std::sqrt(1.0f - x * x);
            } else if (shape == ABMAP_ROUNDTOP) {
                v = 2.0f * x * x * x - 3.0f * x * x + 1.0f;
            } else {
                const float u = 1.0f - x;
                v = 1.0f - std::sqrt(1.0f - u * u);
            }
            table[size_t(i)] = int32_t(v * float(kFullCoverageFix));
        }
        return true;
    default:
        return false;
    }
}

void MakeAirbrushPowerTable(TAirMapTable& table, float x)
{
    // Here 1.0 is 65536, unlike the falloff tables, whose full value is 255.0 in 16.16. With x =
    // 2, entry 1024 is about 16400, a quarter of full.
    for (int32_t i = 0; i < kAirMapEntries; ++i)
        table[size_t(i)] = int32_t(std::nearbyint(std::pow(double(i) / kLastEntry, double(x)) * 65536.0));
}

int32_t PowerLookup(const TAirMapTable& table, int32_t v)
{
    // 255.0 in 16.16 shifted by 13 is 2040, the table's last entry.
    const int32_t i = v <= 0 ? 0 : std::min(((v >> 13) * kLastEntry) / 2040, kLastEntry);
    // Entries run to 65536, so times 255 returns to the 0..255 range in 16.16. With exponent 1, an
    // input of 128.0 gives step 1024, entry 1027 and a result of about 127.9, so the round trip is
    // close but not exact.
    return table[size_t(i)] * 255;
}

TAirMapTable& AirbrushPowerTable()
{
    // Starts with exponent 1, a nearly neutral curve. All pipelines share it, so
    // buildAirPowerTable on one changes what the others' darken and lighten puts read.
    static TAirMapTable table = [] {
        TAirMapTable t{};
        MakeAirbrushPowerTable(t, 1.0f);
        return t;
    }();
    return table;
}

void PixelPutLerpAlpha(psBGRA dst, uint32_t col, uint32_t c)
{
    c &= 0xFF;
    // The new alpha is a mean of the colour's and the pixel's alpha weighted by c: 200 over 100 at
    // coverage 128 gives about 150.
    const uint32_t a = (ColA(col) * c * kDiv255Mul + dst->A * (0x80007Fu - c * kDiv255Mul)) >> kDiv255Shift;
    dst->A = uint8_t(a);
    // A pixel that ends fully transparent keeps its old colour bytes.
    if (a != 0) PutNormal(dst, col, c);
}

void AlphaErasePut(psBGRA dst, uint32_t, uint32_t c)
{
    c &= 0xFF;
    // Removes a share of the alpha that is left, so repeated dabs fade gradually: 200 at coverage
    // 128 drops to about 100. The colour argument is there only to fit the blend signature.
    if (c != 0) dst->A = uint8_t(dst->A - MulTable[dst->A][c]);
}

void AlphaScalePut(psBGRA dst, uint32_t col, uint32_t c)
{
    c &= 0xFF;
    // The result depends on the colour's alpha, not the pixel's, so repeating the put changes
    // nothing more: alpha 200 at coverage 51 gives 200 * 204 / 255 = 160.
    if (c != 0) dst->A = uint8_t(ColA(col) * (255 - c) / 255);
}

void DarkenLightenPut(psBGRA dst, uint32_t, uint32_t c)
{
    sHLSFix hls;
    PixelToHLS(*dst, hls);
    hls.l = PowerLookup(AirbrushPowerTable(), hls.l);
    // Starting from the pixel keeps any field that HLSToPixel does not set.
    sBGRA out = *dst;
    HLSToPixel(hls, out);
    PutNormal(dst, out.all, c);
}

void ChannelPutMax(uint8_t* dst, uint32_t v, uint32_t c)
{
    // Taking the maximum keeps overlapping dabs from building up: value 200 at coverage 128 offers
    // about 100, so a byte of 120 stays.
    const uint8_t w = MulTable[v & 0xFF][c & 0xFF];
    if (w > *dst) *dst = w;
}

// The table must match the initial m_airMap, because SetAirbrushMap skips the rebuild when the
// shape has not changed.
CPaperPixelPipeline::CPaperPixelPipeline() : m_put4(PutNormal) { MakeAirbrushMap(m_falloff, ABMAP_LINEAR); }

// Without this the image core would keep pointers to a destroyed pipeline and its falloff table.
CPaperPixelPipeline::~CPaperPixelPipeline() { uninstallGlobals(); }

void CPaperPixelPipeline::bindMask(const CMaskData* mask, int32_t ofsX, int32_t ofsY)
{
    // The mask is borrowed, so it must outlive the binding or be replaced by another call.
    m_mask = mask;
    m_maskOfsX = mask != nullptr ? ofsX : 0;
    m_maskOfsY = mask != nullptr ? ofsY : 0;
}

void CPaperPixelPipeline::SelectStrokePixelFuncs(const TStroke& stroke)
{
    // Must come first: the choices below test the bound mask, tone and gradient.
    refreshBinding();
    SetAirbrushMap(nullptr, stroke.m_abMap, false);
    // The binding and falloff are already up to date at this point; the flag protects only the
    // callbacks and the final blend.
    if (m_deleteFlag) return;
    // A request by the stroke is not enough; without a bound tone or gradient it falls back to the
    // simpler callback.
    const bool useTone = stroke.m_bUseTone && m_tone != nullptr;
    const bool useGrad = stroke.m_bUseGradation && m_grad != nullptr;
    const bool useMask = m_mask != nullptr && m_mask->hasMask();
    if (useTone)
        m_cb1 = useMask ? EChannelCallback::ToneMask : EChannelCallback::Tone;
    else
        m_cb1 = useMask ? EChannelCallback::Mask : EChannelCallback::Plain;
    if (useTone && useGrad)
        m_cb4 = useMask ? EImageCallback::ToneGradMask : EImageCallback::ToneGrad;
    else if (useTone)
        m_cb4 = useMask ? EImageCallback::ToneMask : EImageCallback::Tone;
    else if (useGrad)
        m_cb4 = useMask ? EImageCallback::GradMask : EImageCallback::Grad;
    else
        m_cb4 = useMask ? EImageCallback::Mask : EImageCallback::Plain;
    // This overwrites whatever setFinalBlend installed, so a special step has to be set after the
    // selection.
    m_put4 = stroke.m_bProtectMask ? PutNormal : PixelPutOver;
}

bool CPaperPixelPipeline::SetAirbrushMap(TStroke* stroke, uint8_t map, bool force)
{
    const bool valid = map < ABMAP_MAX_NUM;
    if (!valid) map = ABMAP_LINEAR;
    if (stroke != nullptr) stroke->m_abMap = map;
    if (force || map != m_airMap) {
        m_airMap = map;
        MakeAirbrushMap(m_falloff, map);
    }
    return valid;
}

fptrStrokeBlend CPaperPixelPipeline::setFinalBlend(fptrStrokeBlend step)
{
    const fptrStrokeBlend old = m_put4;
    // Null becomes PutNormal, so m_put4 can always be called; the returned step lets a caller
    // restore the earlier one.
    m_put4 = step != nullptr ? step : PutNormal;
    return old;
}

uint32_t CPaperPixelPipeline::mask(int32_t x, int32_t y, uint32_t c) const
{
    return m_mask != nullptr ? m_mask->effectMask(x + m_maskOfsX, y + m_maskOfsY, c) : c;
}

uint32_t CPaperPixelPipeline::tone(int32_t x, int32_t y, uint32_t c) const
{
    return m_tone != nullptr ? m_tone->effectScreenTone(x, y, c) : c;
}

uint32_t CPaperPixelPipeline::gradColour(int32_t x, int32_t y) const
{
    // With no gradient bound the colour is opaque black. Red and blue then change places:
    // 0x80112233 becomes 0x80332211.
    const uint32_t g = m_grad != nullptr ? m_grad->calcGradColor(x, y) : 0xFF000000u;
    // sRGBA to blue-first order, alpha kept.
    return (g & 0xFF00FF00u) | ((g & 0xFF) << 16) | ((g >> 16) & 0xFF);
}

void CPaperPixelPipeline::put1(uint8_t* b, int32_t x, int32_t y, uint32_t c, uint32_t v) const
{
    switch (m_cb1) {
    case EChannelCallback::Plain:
        break;
    case EChannelCallback::Mask:
        c = mask(x, y, c);
        break;
    case EChannelCallback::Tone:
        c = tone(x, y, c);
        break;
    case EChannelCallback::ToneMask:
        c = mask(x, y, c);
        // The mask goes first, so pixels outside the selection skip the tone lookup.
        if (c != 0) c = tone(x, y, c);
        break;
    }
    if (c != 0) ChannelPutMax(b, v, c);
}

void CPaperPixelPipeline::put4(psBGRA b, int32_t x, int32_t y, uint32_t c, uint32_t v) const
{
    switch (m_cb4) {
    case EImageCallback::Plain:
        m_put4(b, v, c);
        return;
    case EImageCallback::Mask:
    case EImageCallback::Tone:
    case EImageCallback::ToneMask:
        // Three cases share this path: Tone skips the mask and Mask skips the tone, while ToneMask
        // applies both in that order.
        if (m_cb4 != EImageCallback::Tone) c = mask(x, y, c);
        if (c != 0 && m_cb4 != EImageCallback::Mask) c = tone(x, y, c);
        if (c != 0) m_put4(b, v, c);
        return;
    case EImageCallback::GradMask:
        c = mask(x, y, c);
        if (c == 0) return;
        [[fallthrough]];
    case EImageCallback::Grad: {
        const uint32_t g = gradColour(x, y);
        // The gradient's opacity scales the coverage: 128 with alpha 128 gives 64. The stroke's
        // own colour is ignored.
        m_put4(b, g, (c * ColA(g) * kDiv255Mul) >> kDiv255Shift);
        return;
    }
    case EImageCallback::MaskErase: {
        c = mask(x, y, c);
        if (c == 0) return;
        // The old alpha is saved because the blend may change it; the line after the blend then
        // sets alpha from the saved value, so 200 at coverage 51 ends at 160 whichever step is
        // installed.
        const uint32_t h = b->A;
        m_put4(b, v, c);
        b->A = uint8_t(h != 0 ? h * (255 - c) / 255 : 0);
        return;
    }
    case EImageCallback::ToneGradMask:
        c = mask(x, y, c);
        if (c == 0) return;
        [[fallthrough]];
    case EImageCallback::ToneGrad:
        c = tone(x, y, c);
        if (c != 0) m_put4(b, gradColour(x, y), c);
        return;
    }
}

void CPaperPixelPipeline::putRow1(uint8_t* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t value)
{
    if (m_cb1 == EChannelCallback::Plain) {
        // The common case as one loop over the row: the larger of byte and value x coverage.
        const uint8_t* product = MulTable[value & 0xFF];
        // Zero coverage needs no test here: its product is 0, which never exceeds the byte.
        for (int i = 0; i < count; ++i) {
            const uint8_t w = product[coverage[i]];
            pixels[i] = w > pixels[i] ? w : pixels[i];
        }
        return;
    }
    for (int i = 0; i < count; ++i)
        if (coverage[i] != 0) put1(pixels + i, x + i, y, coverage[i], value);
}

void CPaperPixelPipeline::putRow4(sBGRA* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t colour)
{
    if (m_cb4 == EImageCallback::Plain) {
        const fptrStrokeBlend put = m_put4;
        // The two steps nearly every stroke ends in run a row at a time.
        if (put == PixelPutOver) {
            PixelPutOverRow(pixels, colour, coverage, count);
            return;
        }
        if (put == PutNormal) {
            PutNormalRow(pixels, colour, coverage, count);
            return;
        }
        // Other blend steps run pixel by pixel and are not called for zero coverage.
        for (int i = 0; i < count; ++i)
            if (coverage[i] != 0) put(pixels + i, colour, coverage[i]);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (coverage[i] != 0) put4(pixels + i, x + i, y, coverage[i], colour);
}

bool CPaperPixelPipeline::rowsInParallel(bool channel) const
{
    // Rows into the flow, plain or through the selection mask: the mask is only read, and the
    // final steps below read nothing but the pixel they change (a dithered step keeps its state
    // per thread; tones and gradients go through the document).
    if (channel)
        return m_cb1 == EChannelCallback::Plain || m_cb1 == EChannelCallback::Mask;
    const bool callback = m_cb4 == EImageCallback::Plain || m_cb4 == EImageCallback::Mask;
    // A step not listed here runs serially, including DarkenLightenPut, which reads the shared
    // power table. Add one only if it touches nothing but its own pixel.
    return callback && (m_put4 == PixelPutOver || m_put4 == PutNormal || m_put4 == AlphaErasePut);
}

void CPaperPixelPipeline::installGlobals()
{
    // Takes over from any pipeline installed before, without notifying it.
    g_installed = this;
    SetDabPixelPut(DabTrampoline);
    SetSpanPixelPut(SpanTrampoline);
    SetTCPixelPut(ImageTrampoline);
    SetChannelPixelPut(ChannelTrampoline);
    // The core gets the address of the member array, so a later SetAirbrushMap shows through
    // without installing again.
    SetDabFalloffTable(m_falloff.data());
}

void CPaperPixelPipeline::uninstallGlobals()
{
    // If another pipeline has taken over since, its hooks must stay, so a late uninstall or
    // destructor does nothing.
    if (g_installed != this) return;
    g_installed = nullptr;
    SetDabPixelPut(nullptr);
    SetSpanPixelPut(nullptr);
    SetTCPixelPut(nullptr);
    SetChannelPixelPut(nullptr);
    SetDabFalloffTable(nullptr);
}

CPaperPixelPipeline* CPaperPixelPipeline::installed() { return g_installed; }
