/*
 * Keeps a mask as a chain of block images, each about half the size of the one before, together
 * with a small grey preview. Level 0 holds the values that the lookups and effectTo work from;
 * updateMipmap derives the smaller levels from it, and updatePreview samples the level that suits
 * the preview size. After level 0 changes, updateMipmap therefore has to run before updatePreview.
 * viewPos ties the mask to outside coordinates: an outside position plus viewPos is the mask
 * pixel.
 */
#include "document/mask_data.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "image/pixel_tables.h"
#include "image/tmtc.h"
#include "base/warning.h"

namespace {

// Atomic, so masks created on different threads still get different IDs.
std::atomic<int32_t> g_nextMaskID{0};
std::atomic<int32_t> g_maskPreviewMax{64};

int32_t NextMaskID() { return g_nextMaskID.fetch_add(1); }

}  // namespace

int32_t GetMaskPreviewMax() { return g_maskPreviewMax.load(); }
// Values below 1 are raised to 1, so readers can rely on a positive edge.
void SetMaskPreviewMax(int32_t edge) { g_maskPreviewMax.store(std::max(edge, 1)); }

// The preview starts as a 1 by 1 image, so previewTC is set from the start and the methods here
// use it without a null test.
CMaskData::CMaskData(int32_t idx) : index(idx), uniqueID(NextMaskID()), previewTC(std::make_unique<TTC>(1, 1, false))
{
}

// A failed allocation does not leave the constructor as an exception from createMask; the object
// then simply has no mask, which hasMask() shows.
CMaskData::CMaskData(int32_t idx, int32_t w, int32_t h) : CMaskData(idx) { createMask(w, h); }

CMaskData::~CMaskData() = default;

void CMaskData::assignUniqueID() { uniqueID = NextMaskID(); }

// The copy shares the index but takes a new ID from the constructor. Any level or preview that
// cannot be copied gives null rather than a partial mask.
std::unique_ptr<CMaskData> CMaskData::CreateCopy(const CMaskData& src)
{
    try {
        auto r = std::make_unique<CMaskData>(src.index);
        for (int32_t k = 0; k < kMaskMipLevels; ++k) {
            if (!src.FMasks[size_t(k)]) break;
            r->FMasks[size_t(k)] = CBlockVCH::CreateCopy(*src.FMasks[size_t(k)]);
            if (!r->FMasks[size_t(k)]) return nullptr;
        }
        const TTC& sp = *src.previewTC;
        if (!r->previewTC->Resize(sp.Width(), sp.Height())) return nullptr;
        if (sp.Width() > 0 && sp.Height() > 0) r->previewTC->copyImageData(sp);
        r->viewPos = src.viewPos;
        r->title = src.title;
        return r;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CMaskData::freeImage()
{
    for (auto& m : FMasks) m.reset();
}

// Takes ownership of img as level 0 and allocates the smaller levels, whose pixels updateMipmap
// fills later. The old mask is dropped first, even when img turns out to be unusable. Either the
// whole chain stands afterwards or no level does.
bool CMaskData::adoptImage(std::unique_ptr<CBlockVCH> img)
{
    freeImage();
    if (!img || !img->isEnable()) return false;
    const int32_t unit = img->BlockUnitSize();
    int32_t w = img->Width(), h = img->Height();
    FMasks[0] = std::move(img);
    for (int32_t k = 1; k < kMaskMipLevels; ++k) {
        // Halves round up so that an odd last column keeps a pixel: 1001 gives 501, then 251. The
        // block unit halves along with the size, so block i covers the same part of the mask on
        // each level.
        w = (w + 1) >> 1;
        h = (h + 1) >> 1;
        FMasks[size_t(k)] = std::make_unique<CBlockVCH>(w, h, unit >> k);
        if (!FMasks[size_t(k)]->isEnable()) {
            freeImage();
            return false;
        }
    }
    return true;
}

bool CMaskData::createMask(int32_t w, int32_t h)
{
    try {
        auto img = std::make_unique<CBlockVCH>(w, h, kBlockVCHUnit);
        // Thrown so that an unusable image and a real lack of memory end in the same cleanup and
        // warning.
        if (!adoptImage(std::move(img))) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        freeImage();
        ShowWarningMessage("CMaskData::createMask: exception!");
    }
    return hasMask();
}

CBlockVCH* CMaskData::getMipmapImage(int32_t k) const
{
    return k >= 0 && k < kMaskMipLevels ? FMasks[size_t(k)].get() : nullptr;
}

int32_t CMaskData::levelCount() const
{
    int32_t n = 0;
    while (n < kMaskMipLevels && FMasks[size_t(n)]) ++n;
    return n;
}

// Counts committed blocks only, over the levels present; a block held as a single colour adds
// nothing.
uint64_t CMaskData::calcMemSize() const
{
    uint64_t n = 0;
    for (const auto& m : FMasks)
        if (m) n += uint64_t(m->getCommitBlockCount()) * m->BlockBytes();
    return n;
}

sRect& CMaskData::getMaskRect(sRect& r) const
{
    const CBlockVCH* m = maskTC();
    const int32_t w = m ? m->Width() : 0, h = m ? m->Height() : 0;
    // A mask 100 wide with viewPos.x of -10 covers 10 to 110 outside. Without a mask the rectangle
    // is empty.
    r = {-viewPos.x, -viewPos.y, w - viewPos.x, h - viewPos.y};
    return r;
}

bool CMaskData::getMaskEnbRect(sRect& r) const
{
    if (!hasMask()) return false;
    sRect f;
    if (!maskTC()->findRect(&f)) return false;
    RectOffset(f, -viewPos.x, -viewPos.y);
    // Written only on success, so the caller's rectangle is untouched when false is returned.
    r = f;
    return true;
}

bool CMaskData::getMaskEnbBlkRect(sRect& r) const
{
    if (!hasMask()) return false;
    sRect f;
    if (!maskTC()->findBlockRect(&f)) return false;
    // Blocks on the right and bottom edges may reach past the mask, so the bounds are cut to its
    // size while still in mask coordinates, before the offset is applied.
    f.x1 = std::min(f.x1, maskTC()->Width());
    f.y1 = std::min(f.y1, maskTC()->Height());
    RectOffset(f, -viewPos.x, -viewPos.y);
    r = f;
    return true;
}

// Gives -1 without a mask or outside it, so a caller can tell that apart from a stored value of 0.
int32_t CMaskData::getMaskValue(int32_t x, int32_t y) const
{
    const CBlockVCH* m = maskTC();
    if (!m) return -1;
    const int32_t mx = x + viewPos.x, my = y + viewPos.y;
    if (mx < 0 || my < 0 || mx >= m->Width() || my >= m->Height()) return -1;
    return int32_t(m->getColor(mx, my));
}

// Here x and y are in the coordinates of level k, and k is clamped to the levels present. Without
// a mask the answer is 0, not -1 as in the two-argument form.
int32_t CMaskData::getMaskValue(int32_t x, int32_t y, int32_t k) const
{
    const int32_t n = levelCount();
    if (n == 0) return 0;
    const int32_t kk = std::clamp(k, 0, n - 1);
    const sPos vp = getViewPos(kk);
    return int32_t(FMasks[size_t(kk)]->pixelGet2(x + vp.x, y + vp.y));
}

// Takes mask pixels, with no viewPos added. Outside the mask, or without one, the result is 0.
uint32_t CMaskData::effectMask(int32_t x, int32_t y, uint32_t a) const
{
    const CBlockVCH* m = maskTC();
    if (!m || x < 0 || y < 0 || x >= m->Width() || y >= m->Height()) return 0;
    return Mul255(a, m->getColor(x, y));
}

// Makes no checks: the caller must have a mask and keep x and y inside it.
uint32_t CMaskData::effectMaskNC(int32_t x, int32_t y, uint32_t a) const
{
    return Mul255(a, maskTC()->getColor(x, y));
}

sPos CMaskData::getViewPos(int32_t k) const
{
    // At least 1, because std::clamp needs an upper bound that is not below the lower one; with no
    // levels it would otherwise be -1.
    const int32_t n = std::max(levelCount(), 1);
    const int32_t kk = std::clamp(k, 0, n - 1);
    return {MipOrigin(viewPos.x, kk), MipOrigin(viewPos.y, kk)};
}

bool CMaskData::updateMipmap()
{
    if (!hasMask()) return false;
    const int32_t n = levelCount();
    // Each level is reduced from the one just above it, so the order from large to small matters.
    for (int32_t k = 1; k < n; ++k) {
        CBlockVCH& up = *FMasks[size_t(k - 1)];
        CBlockVCH& dn = *FMasks[size_t(k)];
        const int32_t count = std::min(up.blockCount(), dn.blockCount());
        for (int32_t i = 0; i < count; ++i) {
            // A block that is not committed has one colour throughout, so the smaller level takes
            // that colour and needs no pixel memory.
            if (!up.isCommitted(i)) {
                dn.decommitBlock(i);
                dn.setBlockColor(i, up.blockColor(i));
                continue;
            }
            if (!dn.commitBlock(i)) continue;
            const SBlockPack dp = dn.blockPack(i), sp = up.blockPack(i);
            ReduceBlockOr8(&dp, &sp);
        }
    }
    return true;
}

// Scales the alpha of tc by the mask; the colour channels stay as they are. Without a mask it
// succeeds and changes nothing. Pixels outside the mask's rectangle are not touched, and false
// means the two do not overlap.
bool CMaskData::effectTo(TMTC& tc) const
{
    if (!hasMask()) return true;
    const CBlockVCH& m = *maskTC();
    sRect r = {0, 0, tc.Width(), tc.Height()};
    sRect mr;
    getMaskRect(mr);
    if (!RectIntersect(r, mr)) return false;
    std::vector<uint8_t> row(size_t(r.x1 - r.x0));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        m.readRow(r.x0 + viewPos.x, y + viewPos.y, row.data(), r.x1 - r.x0);
        sBGRA* p = tc.pixelAt(r.x0, y);
        for (int32_t x = 0; x < r.x1 - r.x0; ++x) p[x].A = MulTable[row[size_t(x)]][p[x].A];
    }
    return true;
}

bool CMaskData::makePreview(int32_t pw, int32_t ph, int32_t w, int32_t h)
{
    if (pw <= 0 || ph <= 0) return false;
    int32_t W, H;
    // Fits the longer side and scales the other: 2000 by 1000 into 64 by 64 gives 64 by 32. The
    // product is taken in 64 bits so it cannot overflow. A very thin shape would round to 0, which
    // is raised to 1 below.
    if (ph < pw) {
        W = w;
        H = int32_t(int64_t(ph) * w / pw);
    } else {
        W = int32_t(int64_t(pw) * h / ph);
        H = h;
    }
    if (W < 2) W = 1;
    if (H < 2) H = 1;
    if (previewTC->Width() != W || previewTC->Height() != H) {
        if (!previewTC->Resize(W, H)) return false;
        previewTC->fillAll(0);
    }
    updatePreview(pw, ph);
    return true;
}

void CMaskData::updatePreview(int32_t pw, int32_t ph)
{
    if (!hasMask() || pw <= 0 || ph <= 0) return;
    TTC& pv = *previewTC;
    const int32_t PW = pv.Width(), PH = pv.Height();
    if (PW <= 0 || PH <= 0) return;
    int32_t k = 0;
    const int32_t n = levelCount();
    // Goes down until the level is no wider than the preview or the levels run out, which keeps
    // the averaged areas small. The source size is halved with the same rounding as the levels.
    while (k + 1 < n && FMasks[size_t(k)]->Width() > PW) {
        ++k;
        pw = (pw + 1) >> 1;
        ph = (ph + 1) >> 1;
    }
    const CBlockVCH& lv = *FMasks[size_t(k)];
    const sPos vp = getViewPos(k);
    // Each preview pixel is the mean of the level's pixels it covers (at least one).
    for (int32_t py = 0; py < PH; ++py) {
        const int32_t y0 = int32_t(int64_t(py) * ph / PH);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(py + 1) * ph / PH));
        sBGRA* out = pv.pixelAt(0, py);
        for (int32_t px = 0; px < PW; ++px) {
            const int32_t x0 = int32_t(int64_t(px) * pw / PW);
            // With a source width of 125 and a preview of 64, column 1 covers 125 / 64 = 1 up to
            // 250 / 64 = 3, that is pixels 1 and 2. If the source is smaller than the preview, the
            // maximum still leaves one pixel and keeps the divisor above 0.
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(px + 1) * pw / PW));
            uint64_t sum = 0;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) sum += lv.pixelGet2(x + vp.x, y + vp.y);
            const uint8_t v = uint8_t(sum / uint64_t(int64_t(x1 - x0) * (y1 - y0)));
            out[px].B = out[px].G = out[px].R = v;
            out[px].A = 255;
        }
    }
}
