/*
 * Turns a pixel position into a gradient colour in two stages: the evaluator maps the offset from
 * its start point to a 16.16 position, then the stop group mixes the two stops around that
 * position. The group stores relative widths, and a refresh derives from them the positions and
 * stretch lengths that colour lookup and stop editing read, so a change of widths or stops shows
 * only after a refresh. Lookup indexes slots directly from 0, so it needs a group that is packed
 * as well as refreshed. A preset owns its group, while the evaluator only points at one that must
 * outlive it. Large fills go through a table of colours for each position, small ones mix the
 * colour pixel by pixel.
 */
#include "brush/gradation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "image/tmtc.h"

namespace {

constexpr int32_t kPosOne = 65536;  // 16.16 position of the last stop
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Atomic so that gradients created on different threads get different ids; relaxed order is enough
// because the number guards no other data.
std::atomic<int32_t> g_nextGradID{1};

int32_t NextGradID() { return g_nextGradID.fetch_add(1, std::memory_order_relaxed); }

// The link tag in the colour's top byte is replaced by the stop's opacity, so tags do not reach
// the mixed colours.
uint32_t SlotWord(const sCRSlot& s) { return (uint32_t(s.opaque) << 24) | (s.col.all & 0x00FFFFFFu); }

float Frac(float t) { return t - std::trunc(t); }

void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A 16.16 difference of two 32-bit coordinates, wrapping as the stored 32-bit points do.
int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

}  // namespace

// The byte offsets are the stored record layout, and DecodeCRSlot must mirror them. Signed fields
// pass through uint32_t, so their bit patterns survive the round trip. CColorSlotGroup::compare
// also relies on these bytes.
void EncodeCRSlot(const sCRSlot& s, uint8_t out[kCRSlotBytes])
{
    out[0] = s.enable ? 1 : 0;
    out[1] = s.used ? 1 : 0;
    out[2] = s.unionFlag;
    out[3] = s.opaque;
    PutLE32(out + 4, uint32_t(s.id));
    PutLE32(out + 8, s.col.all);
    PutLE32(out + 12, uint32_t(s.width));
    PutLE32(out + 16, uint32_t(s.left));
    PutLE32(out + 20, uint32_t(s.rate));
}

sCRSlot DecodeCRSlot(const uint8_t in[kCRSlotBytes])
{
    sCRSlot s;
    s.enable = in[0] != 0;
    s.used = in[1] != 0;
    s.unionFlag = in[2];
    s.opaque = in[3];
    s.id = int32_t(GetLE32(in + 4));
    s.col.all = GetLE32(in + 8);
    s.width = int32_t(GetLE32(in + 12));
    s.left = int32_t(GetLE32(in + 16));
    s.rate = int32_t(GetLE32(in + 20));
    return s;
}

void InitGradAttr(SGradAttr& a) { a = SGradAttr{}; }

// ---------------------------------------------------------------- CColorSlotGroup

CColorSlotGroup::CColorSlotGroup(int32_t gr) : name("untitled") { reset(std::max(gr, 4)); }

// The array is allocated ahead, but slotMaxIdx = -1 marks it as holding nothing: slots above
// slotMaxIdx are spare capacity, not content.
void CColorSlotGroup::reset(int32_t gr)
{
    if (gr > 0) growNum = std::max(gr, 4);
    slotList.clear();
    slotMaxIdx = -1;
    widthSum = 0;
    topIdx = endIdx = -1;
    enbNum = 0;
    slotList.resize(size_t(growNum));
    for (int32_t i = 0; i < growNum; ++i) initSlot(i);
}

void CColorSlotGroup::initSlot(int32_t idx)
{
    sCRSlot& s = slotList[size_t(idx)];
    s = sCRSlot{};
    s.id = idx;
    // A zero tag means "follows the foreground", so a cleared slot needs the own-colour tag to
    // keep setColors from recolouring it.
    s.col.A = kGradTagOwn;
}

bool CColorSlotGroup::ensureCapacity(int32_t idx)
{
    if (idx < 0) return false;
    if (size_t(idx) < slotList.size()) return true;
    // Rounds up to whole growth steps. With growNum 16, index 16 gives (1 + 1) * 16 = 32 slots;
    // index 2720 would need 2736, which reaches kSlotLimit and fails, leaving the array as it was.
    const int64_t cap = (int64_t(idx) / growNum + 1) * growNum;
    if (cap >= kSlotLimit) return false;
    const int32_t old = int32_t(slotList.size());
    slotList.resize(size_t(cap));
    for (int32_t i = old; i < int32_t(cap); ++i) initSlot(i);
    return true;
}

// Indexes skipped between the old slotMaxIdx and idx stay initialised but unused, and isStop
// passes over them. Positions are not updated here; call refresh after the last change.
bool CColorSlotGroup::setColor(int32_t idx, const sCRSlot& slot)
{
    if (slot.width < 0 || !ensureCapacity(idx)) return false;
    slotList[size_t(idx)] = slot;
    slotMaxIdx = std::max(slotMaxIdx, idx);
    return true;
}

bool CColorSlotGroup::setColor(int32_t idx, sRGBA c, int32_t w, uint32_t a)
{
    sCRSlot s;
    s.enable = true;
    s.used = true;
    s.id = idx;
    s.opaque = uint8_t(a);
    s.col = c;
    s.width = w;
    return setColor(idx, s);
}

// The pointer goes into the slot vector, so a later call that grows or resets the group can leave
// it dangling.
const sCRSlot* CColorSlotGroup::getSlot(int32_t idx) const
{
    return idx >= 0 && idx <= slotMaxIdx ? &slotList[size_t(idx)] : nullptr;
}

bool CColorSlotGroup::getSlotImage(std::vector<uint8_t>& out) const
{
    out.clear();
    if (slotMaxIdx < 0) return false;
    out.resize(size_t(slotMaxIdx + 1) * kCRSlotBytes);
    for (int32_t i = 0; i <= slotMaxIdx; ++i) EncodeCRSlot(slotList[size_t(i)], out.data() + size_t(i) * kCRSlotBytes);
    return true;
}

bool CColorSlotGroup::setColors(sRGBA f, sRGBA b)
{
    if (slotMaxIdx < 1) return false;
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
        sRGBA& c = slotList[size_t(i)].col;
        // The tag is written back with the new colour bytes; without it the stop would lose its
        // link and miss the next colour change. Opacity is a separate field and stays.
        if (c.A == kGradTagFore) c.all = (f.all & 0x00FFFFFFu) | (uint32_t(kGradTagFore) << 24);
        else if (c.A == kGradTagBack) c.all = (b.all & 0x00FFFFFFu) | (uint32_t(kGradTagBack) << 24);
    }
    refresh();
    return true;
}

bool CColorSlotGroup::isStop(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return false;
    const sCRSlot& s = slotList[size_t(idx)];
    return s.enable && s.used;
}

// The starting slot need not be a stop itself. The -1 at the end is what stops the walking loops,
// which is why they test for i >= 0 or a >= 0.
int32_t CColorSlotGroup::findNext(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return -1;
    for (int32_t j = idx + 1; j <= slotMaxIdx; ++j)
        if (isStop(j)) return j;
    return -1;
}

int32_t CColorSlotGroup::findPrev(int32_t idx) const
{
    if (idx < 0 || idx > slotMaxIdx) return -1;
    for (int32_t j = idx - 1; j >= 0; --j)
        if (isStop(j)) return j;
    return -1;
}

// Two passes: the first finds the outer stops, the second turns widths into 16.16 lengths and
// running positions. Widths 1 and 3 before a last stop give rates 16384 and 49152 and positions 0,
// 16384 and 65536. enbNum is set only on success, so after a failure isRefreshed is false and
// getColor returns 0.
bool CColorSlotGroup::refresh()
{
    enbNum = 0;
    widthSum = 0;
    topIdx = endIdx = -1;
    for (int32_t i = 0; i <= slotMaxIdx; ++i) {
        if (!isStop(i)) continue;
        if (topIdx < 0) topIdx = i;
        endIdx = i;
    }
    if (topIdx < 0) return false;
    // A lone stop has no stretch to share out, so it gets the whole range whatever its width, even
    // 0.
    if (topIdx == endIdx) {
        sCRSlot& s = slotList[size_t(topIdx)];
        s.left = 0;
        s.rate = kPosOne;
        enbNum = 1;
        widthSum = kPosOne;
        return true;
    }
    // The last stop's width is not counted: it has no stretch after it.
    int32_t count = 0;
    int64_t sum = 0;
    for (int32_t i = topIdx; i >= 0 && i < endIdx; i = findNext(i)) {
        const int32_t w = slotList[size_t(i)].width;
        if (w < 0) return false;
        sum += w;
        ++count;
    }
    if (sum <= 0) return false;
    widthSum = sum;
    int64_t total = 0;
    for (int32_t i = topIdx; i >= 0 && i < endIdx; i = findNext(i)) {
        sCRSlot& s = slotList[size_t(i)];
        s.left = int32_t(total);
        s.rate = int32_t(std::nearbyint(double(s.width) / double(sum) * double(kPosOne)));
        total += s.rate;
    }
    sCRSlot& last = slotList[size_t(endIdx)];
    // Pinned to 65536 rather than to the running total, because the rounded rates need not add up:
    // six equal widths give 6 * 10923 = 65538.
    last.left = kPosOne;
    last.rate = 0;
    enbNum = count + 1;
    return true;
}

// Closes the gaps left by unused or disabled slots: stops at indexes 1 and 4 become 0 and 1. It
// also refreshes this group, so derived fields change here too. Each copied slot keeps its old id.
std::unique_ptr<CColorSlotGroup> CColorSlotGroup::makePacked()
{
    if (!refresh()) return nullptr;
    auto g = std::make_unique<CColorSlotGroup>(growNum);
    int32_t n = 0;
    for (int32_t i = topIdx; i >= 0 && i <= endIdx; i = findNext(i))
        if (!g->setColor(n++, slotList[size_t(i)])) return nullptr;
    if (!g->refresh()) return nullptr;
    g->name = name;
    return g;
}

// The records include ids and derived positions, so groups that would draw alike still differ if,
// say, their ids do.
bool CColorSlotGroup::compare(const CColorSlotGroup& o) const
{
    if (!isRefreshed() || !o.isRefreshed() || slotMaxIdx != o.slotMaxIdx) return false;
    std::vector<uint8_t> a, b;
    getSlotImage(a);
    o.getSlotImage(b);
    return a == b;
}

// Checks only indexes and counts. It stays true after setWidth or setColor, although the positions
// are then out of date until the next refresh.
bool CColorSlotGroup::isRefreshed() const
{
    return enbNum > 0 && topIdx >= 0 && topIdx <= endIdx && endIdx <= slotMaxIdx && enbNum <= slotMaxIdx + 1;
}

bool CColorSlotGroup::isPacked() const
{
    if (!isRefreshed() || topIdx != 0 || enbNum != slotMaxIdx + 1) return false;
    for (int32_t i = 0; i <= slotMaxIdx; ++i)
        if (!isStop(i)) return false;
    return true;
}

uint32_t CColorSlotGroup::getColor(int32_t n) const
{
    if (!isRefreshed()) return 0;
    const sCRSlot* s = slotList.data();
    const int32_t last = enbNum - 1;
    // Slots are read straight from index 0, which holds the first stop only in a packed group.
    if (last <= 0 || n <= 0) return SlotWord(s[0]);
    if (n >= kPosOne) return SlotWord(s[last]);
    // The stretch ends (left + rate) never fall along a refreshed group, so the first stretch that
    // reaches n is found by halving.
    int32_t lo = 0, hi = last;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (int64_t(s[mid].left) + s[mid].rate >= n) hi = mid;
        else lo = mid + 1;
    }
    // Rounding can leave the last stretch short of 65536. Seven equal widths end at 7 * 9362 =
    // 65534, so position 65535 lies beyond every stretch and takes the last stop's colour.
    if (lo >= last) return SlotWord(s[last]);
    const sCRSlot& a = s[lo];
    const sCRSlot& b = s[lo + 1];
    if (a.rate <= 0) return SlotWord(b);
    // n lies within the stretch of a refreshed group, so the fraction stays within 0..1.
    const double tt =
        std::nearbyint(std::clamp(double(int64_t(n) - a.left) / double(a.rate), 0.0, 1.0) * double(kPosOne));
    const int64_t t = int64_t(tt);
    const uint32_t ca = SlotWord(a), cb = SlotWord(b);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t va = (ca >> shift) & 0xFF, vb = (cb >> shift) & 0xFF;
        // An arithmetic shift of the product floors, also where the colour falls.
        const int64_t v = va + (((vb - va) * t) >> 16);
        out |= uint32_t(v & 0xFF) << shift;
    }
    return out;
}

bool CColorSlotGroup::CopyAll(CColorSlotGroup* dst) const
{
    if (dst == nullptr || !isPacked()) return false;
    dst->name = name;
    // Cuts dst down to its outer two stops, which DeleteSlot refuses to remove and the loop below
    // overwrites. Without this, copying three stops over five would leave the old fourth and fifth
    // at the end.
    while (dst->endIdx > 1 && dst->DeleteSlot(1)) {
    }
    for (int32_t i = topIdx; i <= endIdx; ++i)
        if (!dst->setColor(i, slotList[size_t(i)])) return false;
    return dst->refresh();
}

// ---- stop editing

bool CColorSlotGroup::inEditRange(int32_t idx) const
{
    // topIdx is -1 until a refresh has found a stop, so on a new group the setters do nothing and
    // the getters return 0.
    return topIdx >= 0 && idx >= topIdx && idx <= endIdx && idx <= slotMaxIdx;
}

// Brings endIdx up to date after slots have been shifted, since the range checks use it before the
// next refresh runs.
void CColorSlotGroup::recomputeEnd()
{
    endIdx = -1;
    for (int32_t i = slotMaxIdx; i >= 0; --i)
        if (isStop(i)) {
            endIdx = i;
            break;
        }
}

int32_t CColorSlotGroup::getWidth(int32_t idx) const { return inEditRange(idx) ? slotList[size_t(idx)].width : 0; }

// Leaves positions and stretch lengths as they were; they follow at the next refresh.
void CColorSlotGroup::setWidth(int32_t idx, int32_t w)
{
    if (inEditRange(idx) && w >= 0) slotList[size_t(idx)].width = w;
}

int32_t CColorSlotGroup::getLeft(int32_t idx) const { return inEditRange(idx) ? slotList[size_t(idx)].left : 0; }

// Overwrites a derived value only, so the next refresh replaces it. To move a stop for good, use
// changeLeft, which changes the widths.
void CColorSlotGroup::setLeft(int32_t idx, int32_t fx)
{
    if (inEditRange(idx)) slotList[size_t(idx)].left = fx;
}

uint32_t CColorSlotGroup::getSlotColor(int32_t idx) const
{
    return inEditRange(idx) ? SlotWord(slotList[size_t(idx)]) : 0;
}

void CColorSlotGroup::setSlotColor(int32_t idx, sRGBA c, bool trans)
{
    if (!inEditRange(idx)) return;
    sCRSlot& s = slotList[size_t(idx)];
    s.opaque = trans ? c.A : 255;
    // The own-colour tag cuts any link to the foreground or background, so later setColors calls
    // leave this stop alone.
    s.col.all = (c.all & 0x00FFFFFFu) | (uint32_t(kGradTagOwn) << 24);
}

// Works by rewriting the two widths around the stop as 16.16 distances. With stops at 0, 16384 and
// 65536, moving the middle one to 32768 sets both widths to 32768, from which refresh derives the
// new positions. The outer stops lack a neighbour on one side and do not move.
void CColorSlotGroup::changeLeft(int32_t idx, int32_t fx)
{
    if (!inEditRange(idx)) return;
    const int32_t p = findPrev(idx), n = findNext(idx);
    if (p < 0 || n < 0) return;
    sCRSlot& prev = slotList[size_t(p)];
    sCRSlot& cur = slotList[size_t(idx)];
    const sCRSlot& next = slotList[size_t(n)];
    // A stop stays between its neighbours: a negative share would leave the group unusable.
    fx = std::clamp(fx, prev.left, std::max(prev.left, next.left));
    cur.left = fx;
    const int32_t pw = fx - prev.left, w = next.left - fx;
    const bool changed = pw != prev.width || w != cur.width;
    prev.width = pw;
    cur.width = w;
    // Positions and stretch lengths are derived from the widths: any change needs them again.
    if (changed) refresh();
}

bool CColorSlotGroup::InsertSlot(int32_t idx, int32_t fx, sRGBA c, bool trans)
{
    if (!inEditRange(idx) || !ensureCapacity(slotMaxIdx + 1)) return false;
    // Runs from the top down so that no slot is overwritten before it has been moved. The new stop
    // takes index idx, and the stop that was there follows it.
    for (int32_t i = slotMaxIdx; i >= idx; --i) slotList[size_t(i) + 1] = slotList[size_t(i)];
    ++slotMaxIdx;
    initSlot(idx);
    sCRSlot& s = slotList[size_t(idx)];
    s.enable = s.used = true;
    s.col = c;
    s.opaque = 255;
    s.width = 0;
    setSlotColor(idx, c, trans);
    recomputeEnd();
    // The neighbours still carry the positions of the last refresh, and these bound fx. The new
    // stop must already be enabled, as above, and have its place in the shifted array.
    changeLeft(idx, fx);
    refresh();
    return true;
}

bool CColorSlotGroup::DeleteSlot(int32_t idx)
{
    if (!(topIdx < idx && idx < endIdx) || idx + 1 > slotMaxIdx) return false;
    // Both positions are read before the shift overwrites them. The previous stop's width then
    // becomes the whole gap, so the later stops hold their places: deleting the middle of 0, 16384
    // and 65536 gives the first stop width 65536.
    const int32_t l1 = slotList[size_t(idx) + 1].left;
    const int32_t l0 = slotList[size_t(idx) - 1].left;
    for (int32_t i = idx; i < slotMaxIdx; ++i) slotList[size_t(i)] = slotList[size_t(i) + 1];
    initSlot(slotMaxIdx);
    --slotMaxIdx;
    recomputeEnd();
    slotList[size_t(idx) - 1].width = std::max(l1 - l0, 0);
    refresh();
    return true;
}

int32_t CColorSlotGroup::getPrevIdx_Pos(int32_t fx) const
{
    for (int32_t a = topIdx; a >= 0 && a <= endIdx; a = findNext(a))
        if (slotList[size_t(a)].left >= fx) return std::max(a - 1, 0);
    return topIdx;
}

int32_t CColorSlotGroup::getNextIdx_Pos(int32_t fx) const
{
    for (int32_t a = topIdx; a >= 0 && a <= endIdx; a = findNext(a))
        if (slotList[size_t(a)].left >= fx) return a;
    return endIdx;
}

// A tie goes to the later stop: with stops at 0 and 65536, position 32768 returns the second.
int32_t CColorSlotGroup::getNearIdx_Pos(int32_t fx) const
{
    const int32_t i = getPrevIdx_Pos(fx);
    const int32_t j = findNext(i);
    if (j >= 0 && i >= 0 && int64_t(fx) - slotList[size_t(i)].left >= int64_t(slotList[size_t(j)].left) - fx) return j;
    return i;
}

bool CColorSlotGroup::getIdxRange(int32_t from_fx, int32_t to_fx, int32_t& from_idx, int32_t& to_idx) const
{
    from_idx = to_idx = -1;
    for (int32_t a = topIdx; a >= 0 && a <= endIdx; a = findNext(a)) {
        const int32_t l = slotList[size_t(a)].left;
        // Both ends of the range count as inside, so a stop exactly at from_fx or to_fx is
        // included.
        if (l < from_fx || l > to_fx) continue;
        if (from_idx < 0) from_idx = a;
        to_idx = a;
    }
    return from_idx >= 0;
}

void CColorSlotGroup::drawPreview(TMTC& tc, const sBox& box) const
{
    sBox b = box;
    if (box.w <= 0 || !tc.isEnable() || !BoxClipToSize(b, *tc.PSZ())) return;
    for (int32_t x = b.x; x < b.x + b.w; ++x) {
        // Measured from the unclipped box, so a preview partly outside the image shows the
        // matching part of the gradient instead of squeezing all of it into view. In a box 101
        // wide, column 50 is position 32768.
        const int32_t col = x - box.x;
        // A box one pixel wide shows the first stop instead of dividing by zero.
        const int32_t pos = box.w > 1 ? int32_t(std::nearbyint(double(col) / double(box.w - 1) * kPosOne)) : 0;
        const uint32_t c = GradColorToBGRA(getColor(pos));
        for (int32_t y = b.y; y < b.y + b.h; ++y) tc.pixelAt(x, y)->all = c;
    }
}

// ---------------------------------------------------------------- CGradObj

CGradObj::CGradObj() : Fid(NextGradID()), crsg(std::make_unique<CColorSlotGroup>(16)) { InitGradAttr(attr); }

// Delegates first because copy needs an existing stop group to fill. The new object keeps its own
// id and does not take src's.
CGradObj::CGradObj(const CGradObj& src) : CGradObj() { copy(src); }

// The fourth byte of c0 and c1 becomes the link tag, not opacity: 0 makes the stop follow the
// foreground, 1 the background and 255 keeps its own colour.
CGradObj::CGradObj(sRGBA c0, sRGBA c1, const std::string& n) : CGradObj()
{
    crsg->setColor(0, c0, kPosOne, 255);
    crsg->setColor(1, c1, kPosOne, 255);
    crsg->setName(n);
    crsg->refresh();
}

void CGradObj::setDefaultName(int32_t idx) { crsg->setName("untitled" + std::to_string(idx)); }

void CGradObj::copyGradAttr(const SGradAttr& a)
{
    attr = a;
    // CGradation::setGradType rejects a count of 0 or below, so the stored attributes stay usable
    // there.
    if (attr.gradRepCnt <= 0) attr.gradRepCnt = 1;
}

// The attributes are taken over even when the stops cannot be copied; the result reports on the
// stops alone.
bool CGradObj::copy(const CGradObj& src)
{
    copyGradAttr(src.attr);
    return src.crsg->CopyAll(crsg.get());
}

int32_t CGradObj::setNewID()
{
    const int32_t old = Fid;
    Fid = NextGradID();
    return old;
}

bool CGradObj::switchEnbGradAttr(bool sw)
{
    const bool old = attr.enbAttr;
    attr.enbAttr = sw;
    return old;
}

// ---------------------------------------------------------------- CGradation

CGradation::CGradation(const CColorSlotGroup* crsg) { init(gtLinear, crsg); }

CGradation::CGradation(const sPos& p0, const sPos& p1, const CColorSlotGroup* crsg) { init(gtLinear, p0, p1, crsg); }

void CGradation::init(eGradType gt, const CColorSlotGroup* crsg) { init(gt, {0, 0}, {100 * kPosOne, 0}, crsg); }

void CGradation::init(eGradType gt, const sPos& p0, const sPos& p1, const CColorSlotGroup* crsg)
{
    setGradGroup(crsg);
    setPos(p0, p1);
    setGradType(gt, gmNormal, grTimes, 1);
}

// Gives the direction as a fraction of a full turn from 0 to 1: (1, 1) gives 0.125, and (1, -1)
// gives -0.125, which wraps to 0.875.
float CGradation::direction(float x, float y) const
{
    if (x != 0.0f) {
        float a = float(std::atan2(double(y), double(x)) / kTwoPi);
        if (a < 0.0f) a += 1.0f;
        return a;
    }
    const bool down = y >= 0.0f;
    // For a vertical or zero offset, y >= 0 gives 0.25 and y < 0 gives 0.75; a negative unit
    // height swaps the two.
    return (down != (unitSz.y < 0.0f)) ? 0.25f : 0.75f;
}

void CGradation::setPos(const sPos& p0, const sPos& p1)
{
    fxpos0 = p0;
    fxpos1 = p1;
    fpos0 = {float(p0.x) / float(kPosOne), float(p0.y) / float(kPosOne)};
    fpos1 = {float(p1.x) / float(kPosOne), float(p1.y) / float(kPosOne)};
    V = {WrapSub(p1.x, p0.x), WrapSub(p1.y, p0.y)};
    FV = {float(V.x) / float(kPosOne), float(V.y) / float(kPosOne)};
    R2 = FV.x * FV.x + FV.y * FV.y;
    // The direction reads the unit size of the previous call; the unit size follows after.
    angle = direction(FV.x, FV.y);
    if (gradAttr.gradType == gtGrade) {
        // A zero component borrows the other one, so a purely horizontal or vertical drag gives a
        // circle: (50, 0) becomes 50 by 50. Otherwise the two components are the half-axes of an
        // ellipse. Their signs vanish when positionAt squares the quotients.
        unitSz.x = FV.x != 0.0f ? FV.x : FV.y;
        unitSz.y = FV.y != 0.0f ? FV.y : FV.x;
    } else {
        unitSz.x = unitSz.y = std::max(std::fabs(FV.x), std::fabs(FV.y));
    }
}

void CGradation::getPosFX(sPos& p0, sPos& p1) const
{
    p0 = fxpos0;
    p1 = fxpos1;
}

// Everything is checked before anything is stored, so a refused call leaves the old settings
// whole. rotUnit is one repetition's share of the circle, 0.25 for rep 4. The unit size is left
// alone; setPos recomputes it.
bool CGradation::setGradType(int32_t gt, int32_t gm, int32_t gr, int32_t rep)
{
    if (gt < 0 || gt > 2 || gm < 0 || gm > 1 || gr < 0 || gr > 1 || rep <= 0) return false;
    gradAttr.gradType = eGradType(gt);
    gradAttr.gradMap = eGradMap(gm);
    gradAttr.gradRep = eGradRep(gr);
    gradAttr.gradRepCnt = rep;
    rotUnit = 1.0f / float(rep);
    return true;
}

int32_t CGradation::positionAt(float dx, float dy) const
{
    float t;
    switch (gradAttr.gradType) {
    case gtLinear:
        if (R2 == 0.0f) return 0;
        // Projects the offset onto the start-to-end vector, so movement across that vector changes
        // nothing. For a vector of (100, 0), any pixel with dx = 25 gives 0.25, position 16384.
        t = (FV.x * dx + FV.y * dy) / R2;
        break;
    case gtRot:
        if (R2 == 0.0f) return 0;
        // Measured from the direction of the end point, so the first colour lies along the drawn
        // line. The difference can be negative, and the loops below bring it back into one turn.
        t = direction(dx, dy) - angle;
        while (t < 0.0f) t += 1.0f;
        while (t > 1.0f) t -= 1.0f;
        break;
    case gtGrade: {
        if (unitSz.x == 0.0f || unitSz.y == 0.0f) return 0;
        const float a = dx / unitSz.x, b = dy / unitSz.y;
        t = std::sqrt(a * a + b * b);
        break;
    }
    default:
        return 0;
    }
    if (!std::isfinite(t)) return 0;
    // Repetition: a rotational gradient repeats its colours around the circle; the others repeat
    // a number of times (beyond the last repetition the end colours hold) or endlessly.
    if (gradAttr.gradType == gtRot) {
        // gradRep plays no part here. With four repetitions, a turn of 0.3 becomes 1.2 and then
        // 0.2.
        t = Frac(t / rotUnit);
    } else if (gradAttr.gradRep == grTimes) {
        // With a count of 3, 1.25 becomes 0.25, but 3.5 stays as it is and ends up at the last
        // colour. The strict upper test keeps t = 1 with a count of 1 at the end colour instead of
        // wrapping it to the first.
        if (t > 0.0f && t < float(gradAttr.gradRepCnt)) t = Frac(t);
    } else {
        // Negative positions count back from the end, so the pattern runs on unbroken through the
        // start point: -0.25 becomes 0.75.
        t = t >= 0.0f ? Frac(t) : 1.0f - Frac(-t);
    }
    // Runs out and back: 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5 again. At and beyond
    // either end the first stop's colour holds, not the last one's.
    if (gradAttr.gradMap == gmReturn) t = (t <= 0.0f || t >= 1.0f) ? 0.0f : t <= 0.5f ? 2.0f * t : 2.0f * (1.0f - t);
    // Anything beyond the ends gives the end colours; clamping first keeps the conversion defined.
    const float p = std::clamp(t * float(kPosOne), -2.0f * kPosOne, 2.0f * kPosOne);
    return int32_t(std::nearbyint(p));
}

uint32_t CGradation::getColor(const sPos& pos) const
{
    return getColor(sFPos{float(pos.x), float(pos.y)});
}

uint32_t CGradation::getColor(const sFPos& pos) const
{
    if (crsGroup == nullptr) return 0;
    return crsGroup->getColor(positionAt(pos.x - fpos0.x, pos.y - fpos0.y));
}

void CGradation::drawGradation(TMTC& tc, const sBox& box) const
{
    sBox b = box;
    if (!tc.isEnable() || !BoxClipToSize(b, *tc.PSZ())) return;
    // Generic so that the evaluator and the table share one loop; both offer getColor for a
    // whole-pixel position and both return 0 when there is no stop group.
    auto draw = [&](const auto& g) {
        for (int32_t y = b.y; y < b.y + b.h; ++y) {
            sBGRA* row = tc.pixelAt(0, y);
            for (int32_t x = b.x; x < b.x + b.w; ++x) row[x].all = GradColorToBGRA(g.getColor(sPos{x, y}));
        }
    };
    // Counted on the clipped box, since only those pixels are drawn. A 512 by 512 fill has 262144
    // pixels and just reaches the table; 500 by 500 does not.
    if (CGradationLookup::Pays(int64_t(b.w) * b.h)) draw(CGradationLookup(*this));
    else draw(*this);
}

CGradationLookup::CGradationLookup(const CGradation& g) : grad(g)
{
    if (g.crsGroup == nullptr) return;
    // One entry more than 65536, because the position of the last stop is itself a valid index.
    table.resize(size_t(kPosOne) + 1);
    for (int32_t n = 0; n <= kPosOne; ++n) table[size_t(n)] = g.crsGroup->getColor(n);
}

uint32_t CGradationLookup::getColor(const sPos& pos) const
{
    if (table.empty()) return 0;
    // The stops give their end colours at and beyond either end, as the table's ends hold.
    const int32_t n = grad.positionAt(float(pos.x) - grad.fpos0.x, float(pos.y) - grad.fpos0.y);
    // positionAt can return values from -131072 to 131072, so the clamp is what keeps the index
    // inside the table.
    return table[size_t(std::clamp(n, 0, kPosOne))];
}
