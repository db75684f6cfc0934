/*
 * Repeating patterns made of 8-bit values, either held as an image or computed as a screen tone.
 * The base class handles identity, offset wrapping and tiling, CPat8 adds an image of its own, and
 * CPat8Tone draws its values from a tone maker that it owns or borrows. A borrowed maker can be
 * shared, so the tone checks before reading values that the maker still holds its own lattice and
 * rebuilds it if not. Drawing inverts the values, so 255 comes out black.
 */
#include "brush/pattern.h"

#include <algorithm>
#include <atomic>

#include "image/tmtc.h"

namespace {

// Pattern identities are unique within the process; list views notice changes by them.
std::atomic<int32_t> g_nextPatternId{1};

// a mod m into 0..m-1 (m >= 1).
int32_t Wrap(int64_t a, int32_t m)
{
    // The remainder takes the sign of a: -1 % 8 is -1, which becomes 7. The 64-bit argument lets
    // callers add an offset without overflow.
    int64_t r = a % m;
    if (r < 0) r += m;
    return int32_t(r);
}

// Grey 255 - v into the colour bytes of a pixel, its alpha kept.
void PutInvertedGrey(sBGRA* px, uint8_t v)
{
    const uint8_t g = uint8_t(255 - v);
    px->B = g;
    px->G = g;
    px->R = g;
}

}  // namespace

// --- CPatObj ---

CPatObj::CPatObj(int32_t w, int32_t h, int32_t f) : Fid(g_nextPatternId++), size(AtLeastOnePixel(w, h)), flags(f) {}

// The copy gets an identity of its own. imgObj is not taken over, since it would point into the
// source; CPat8 sets it to its own image.
CPatObj::CPatObj(const CPatObj& src, bool)
    : enable(src.enable), Fid(g_nextPatternId++), objType(src.objType), ofs(src.ofs), size(src.size), zoom(src.zoom),
      flags(src.flags), Fname(src.Fname)
{
}

CPatObj::~CPatObj() = default;

int32_t CPatObj::setNewID()
{
    const int32_t old = Fid;
    Fid = g_nextPatternId++;
    return old;
}

bool CPatObj::setEnable(bool sw)
{
    // The result tells whether there is a usable image, not the new state; without one the flag
    // stays as it was.
    const bool usable = imgObj != nullptr && imgObj->isEnable();
    if (usable) enable = sw;
    return usable;
}

// The lower bound shrinks as the shorter side grows: a 20 by 50 pattern gives 1000 / 20 = 50.
SPatZoomRange CPatObj::getZoomRange() const { return {1000 / std::max(1, std::min(size.x, size.y)), 200}; }

bool CPatObj::copyImage(const TChannel&) { return false; }

void CPatObj::drawImage(TMTC&, const sBox&) const {}

void CPatObj::drawImageRepeat(TMTC& tc, const sBox& reqBox) const
{
    sBox box = reqBox;
    if (!tc.clipping(&box)) return;
    const int32_t bottom = box.y + box.h, right = box.x + box.w;
    // Tiles start at the corner of the clipped box and the last ones are cut: a width of 20 with
    // 8-pixel tiles is drawn as 8, 8 and 4. The steps need a size of at least 1.
    for (int32_t y = box.y; y < bottom; y += size.y) {
        const int32_t h = std::min(size.y, bottom - y);
        for (int32_t x = box.x; x < right; x += size.x) drawImage(tc, sBox{x, y, std::min(size.x, right - x), h});
    }
}

uint8_t* CPatObj::seekPattern(int32_t x, int32_t y) const
{
    return seek(Wrap(int64_t(x) + ofs.x, size.x), Wrap(int64_t(y) + ofs.y, size.y));
}

// Moves one pixel to the right within a row. dat and x must describe the same column: with a width
// of 4, leaving x = 3 sets x to 0 and takes dat back to the row's start.
void CPatObj::nextScreenTone(uint8_t*& dat, int32_t& x) const
{
    dat += 1;  // one byte per pixel
    if (++x >= size.x) {
        x = 0;
        dat -= size.x;
    }
}

// --- CPat8 ---

CPat8::CPat8(int32_t w, int32_t h, int32_t f) : CPatObj(w, h, f), memCH(size.x, size.y)
{
    memCH.PixelFill(0);
    imgObj = &memCH;
}

CPat8::CPat8(const CPat8& src) : CPatObj(src, true), memCH(src.size.x, src.size.y), Fnega(src.Fnega)
{
    imgObj = &memCH;
    copyImage(src.memCH);
}

uint32_t CPat8::getValue(int32_t x, int32_t y) const
{
    // A pattern whose image could not be had lets nothing through.
    if (!memCH.isEnable()) return 0;
    const uint32_t v = *seekPattern(x, y);
    return Fnega ? 255 - v : v;
}

// Copies only the area both images share, from the top left; the rest of memCH keeps its values.
bool CPat8::copyImage(const TChannel& ch)
{
    if (!memCH.isEnable() || !ch.isEnable()) return false;
    const int32_t w = std::min(ch.Width(), memCH.Width()), h = std::min(ch.Height(), memCH.Height());
    for (int32_t y = 0; y < h; ++y) std::copy_n(ch.seek(0, y), w, memCH.seek(0, y));
    return true;
}

bool CPat8::update(const TChannel& ch)
{
    if (!ch.isEnable() || ch.Width() < 1 || ch.Height() < 1) return false;
    if (!memCH.Resize(ch.Width(), ch.Height())) return false;
    // Follows the image only after Resize succeeded, because seekPattern wraps by size and must
    // stay inside memCH.
    size = {ch.Width(), ch.Height()};
    return copyImage(ch);
}

void CPat8::drawImage(TMTC& tc, const sBox& reqBox) const
{
    const int32_t w = std::min({reqBox.w, memCH.Width(), tc.Width() - reqBox.x});
    const int32_t h = std::min({reqBox.h, memCH.Height(), tc.Height() - reqBox.y});
    for (int32_t y = 0; y < h; ++y) {
        // Rows and columns before the target's edge are skipped, not shifted: at x = -3 the first
        // pixel drawn is the image's column 3.
        if (reqBox.y + y < 0) continue;
        for (int32_t x = 0; x < w; ++x)
            if (reqBox.x + x >= 0) PutInvertedGrey(tc.pixelAt(reqBox.x + x, reqBox.y + y), *memCH.seek(x, y));
    }
}

// --- CPat8Tone ---

CPat8Tone::CPat8Tone() : CPat8(kImageEdge, kImageEdge, 18)
{
    objType = potTone;
    InitToneAttr(toneAttr);
}

CPat8Tone::CPat8Tone(const CPat8Tone& src) : CPat8(src), toneAttr(src.toneAttr)
{
    // An owned maker is replaced by a fresh one, so neither pattern can rebuild or destroy the
    // other's. A borrowed maker is shared and has to outlive both.
    if (src.ownedMaker != nullptr) {
        ownedMaker = std::make_unique<CToneMaker>();
        toneMaker = ownedMaker.get();
    } else {
        toneMaker = src.toneMaker;
    }
}

CPat8Tone::~CPat8Tone() = default;

bool CPat8Tone::build(const SToneAttr* attr, CToneMaker* maker, bool mk, const TChannel* ch)
{
    if (attr == nullptr) return false;
    if (maker != nullptr) {
        ownedMaker.reset();
        toneMaker = maker;
    } else if (toneMaker == nullptr || ownedMaker == nullptr) {
        ownedMaker = std::make_unique<CToneMaker>();
        toneMaker = ownedMaker.get();
    }
    // Without a ready image the tone has to be built, whatever the caller asked for.
    if (ch == nullptr) mk = true;
    // Cleared first, so that a failed or skipped build leaves ensureLattice to build before values
    // are read.
    latticeOwn = false;
    if (mk) {
        if (!toneMaker->buildTone(attr->pattern, attr->dpi / attr->line, attr->degree, attr->percent, attr->band))
            return false;
        builtSerial = toneMaker->buildSerial();
        latticeOwn = true;
    }
    // Stored only after a successful build; a failure above leaves the former attributes in place.
    toneAttr = *attr;
    setEnable(true);
    if (ch != nullptr) return update(*ch);
    return toneMaker->fill(memCH, 0, 0);
}

bool CPat8Tone::ensureLattice() const
{
    if (toneMaker == nullptr) return false;
    // Another pattern using the same maker changes its serial, which shows that the lattice is no
    // longer this pattern's.
    if (latticeOwn && builtSerial == toneMaker->buildSerial()) return true;
    if (!toneMaker->buildTone(toneAttr.pattern, toneAttr.dpi / toneAttr.line, toneAttr.degree, toneAttr.percent,
                              toneAttr.band))
        return false;
    builtSerial = toneMaker->buildSerial();
    latticeOwn = true;
    return true;
}

uint32_t CPat8Tone::getValue(int32_t x, int32_t y) const
{
    if (!ensureLattice()) return 0;
    const uint32_t v = toneMaker->getTone(x - ofs.x, y - ofs.y);
    return Fnega ? 255 - v : v;
}

sSize CPat8Tone::getOfsSize() const { return enable ? sSize{100, 100} : size; }

SPatZoomRange CPat8Tone::getZoomRange() const
{
    // Written as negations so that NaN is turned away too.
    if (!(toneAttr.dpi > 0) || !(toneAttr.line > 0)) return {100, 100};
    const float per = toneAttr.line * 100.0f / toneAttr.dpi;
    // With 60 lines at 600 dpi, per is 10 and the range is 35 to 1275. The cap keeps the
    // conversion to int32_t in range.
    return {int32_t(std::min(3.5f * per, 1.0e6f)), int32_t(std::min(127.5f * per, 1.0e6f))};
}

void CPat8Tone::setName(const std::string& name)
{
    CPat8::setName(name);
    toneAttr.name = name;
}

void CPat8Tone::drawImageWithOffset(TMTC& tc, const sBox& reqBox, int32_t dx, int32_t dy) const
{
    sBox box = reqBox;
    if (!enable || !ensureLattice() || !tc.clipping(&box)) return;
    for (int32_t y = box.y; y < box.y + box.h; ++y)
        for (int32_t x = box.x; x < box.x + box.w; ++x)
            PutInvertedGrey(tc.pixelAt(x, y), uint8_t(toneMaker->getTone(x + dx, y + dy)));
}

void CPat8Tone::drawPreview(TMTC& tc, const sBox& reqBox) const
{
    sBox box = reqBox;
    if (!tc.clipping(&box)) return;
    const int32_t w = memCH.Width(), h = memCH.Height();
    for (int32_t y = box.y; y < box.y + box.h; ++y) {
        for (int32_t x = box.x; x < box.x + box.w; ++x) {
            // Each cell of the box starts at the image's origin.
            const uint8_t v = *memCH.seek((x - box.x) % w, (y - box.y) % h);
            // An image value of 55 gives grey 200, an opaque 0xFFC8C8C8; the factor 0x010101
            // copies the grey into all three colour bytes.
            sBGRA* px = tc.pixelAt(x, y);
            // Shown inverted: ink dark on white; where the image is 0 the pixel is white and clear.
            px->all = v != 0 ? (0xFF000000u | uint32_t(255 - v) * 0x010101u) : 0x00FFFFFFu;
        }
    }
}
