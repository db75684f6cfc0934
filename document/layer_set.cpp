// Layer sets and clipping groups: patterns of markers and clipped flags in the flat layer stack,
// the rules that keep them, and the merges that fold a set or a clipping group into one layer.
#include <algorithm>
#include <new>

#include "document/layer_blend_table.h"
#include "document/layer_mngr.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

// True for the layer types that take a single entry in the stack. getClipParent steps over these
// one index at a time, while a set has to be jumped from its end marker to below its begin marker.
bool IsPlainLayer(const CLayerData& ld)
{
    return ld.LayerType() == ltRaster || ld.LayerType() == ltText;
}

// The merges give nothing when memory runs out, freeing what they built.
template <class Fn>
CLayerDataPtr NoneOnOutOfMemory(Fn&& fn)
{
    // Only std::bad_alloc becomes null; any other exception passes through to the caller. Layers
    // under construction are held by unique pointers, so unwinding out of nested merges releases
    // them.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- structure

int32_t CLayerMngr::findMatchingMarker(int32_t idx, int32_t dir) const
{
    // A search upward must start on a begin marker and a search downward on an end marker. Any
    // other start, or an index out of range, gives -1.
    const eLayerType self = dir > 0 ? ltSetBegin : ltSetEnd;
    if (!chkIndex(idx) || list_[size_t(idx)]->LayerType() != self) return -1;
    int32_t depth = 0;
    for (int32_t i = idx + dir; i >= 0 && i < getLayerCount(); i += dir) {
        const eLayerType t = list_[size_t(i)]->LayerType();
        // Markers of the starting kind open a nested set and the opposite kind closes one, so the
        // match is the first opposite marker met at depth 0. With begin 0, begin 1, raster 2, end
        // 3, end 4, a search from 0 goes to depth 1 at 1, back to 0 at 3, and returns 4.
        if (t == self) {
            ++depth;
        } else if (t == ltSetBegin || t == ltSetEnd) {
            if (depth == 0) return i;
            --depth;
        }
    }
    return -1;
}

int32_t CLayerMngr::findSetEnd(int32_t ABeginIndex) const
{
    return findMatchingMarker(ABeginIndex, 1);
}

int32_t CLayerMngr::findSetBegin(int32_t AEndIndex) const
{
    return findMatchingMarker(AEndIndex, -1);
}

// Pairs begin and end markers by position with a stack of open begins. Pairs come out in closing
// order, inner sets before the sets around them: begin 0, begin 1, end 2, end 3 gives (1,2) and
// then (0,3). On false, pairs may already hold the sets closed before the fault was met, so
// callers drop it.
bool CLayerMngr::matchSetMarkers(std::vector<std::pair<int32_t, int32_t>>& pairs) const
{
    std::vector<int32_t> open;
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        const CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetBegin()) {
            open.push_back(i);
        } else if (ld.isSetEnd()) {
            if (open.empty()) return false;
            pairs.emplace_back(open.back(), i);
            open.pop_back();
        }
    }
    // A begin marker still on the stack has no end above it, which makes the structure broken as
    // well.
    return open.empty();
}

// Demands more than balanced markers: the stored pair pointers must also agree with the positions,
// in both directions. The public merges test this before they walk the stack.
bool CLayerMngr::checkSetStructure() const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (!matchSetMarkers(pairs)) return false;
    for (const auto& [b, e] : pairs) {
        const CLayerData* lo = list_[size_t(b)].get();
        const CLayerData* up = list_[size_t(e)].get();
        if (lo->LayerSetPair() != up || up->LayerSetPair() != lo) return false;
    }
    return true;
}

// Rebuilds the pair pointers from marker positions. The whole stack is matched first, so an
// unbalanced one returns false with no pointer changed.
bool CLayerMngr::pairSetMarkers()
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (!matchSetMarkers(pairs)) return false;
    for (const auto& [b, e] : pairs) list_[size_t(b)]->setLayerSetPair(list_[size_t(e)].get());
    return true;
}

// ---------------------------------------------------------------- nesting and visibility

int32_t CLayerMngr::getNestLevel(int32_t AIndex) const
{
    if (!chkIndex(AIndex)) return 0;
    const int32_t n = getLayerCount();
    const CLayerData& self = *list_[size_t(AIndex)];
    int32_t level = 0;
    // Counted from the nearer end; a marker never counts its own set, whose other marker lies on
    // the counted side when the count comes from the far side of it.
    if (AIndex > n / 2) {
        // From the top, end markers open a set and begin markers close it. In a stack of begin 0,
        // raster 1, raster 2, end 3, raster 4, index 3 is above 5/2 and meets only raster 4, so
        // its level is 0.
        for (int32_t i = n - 1; i > AIndex; --i) {
            if (list_[size_t(i)]->isSetEnd()) ++level;
            if (list_[size_t(i)]->isSetBegin()) --level;
        }
        if (self.isSetBegin()) --level;
    } else {
        for (int32_t i = 0; i < AIndex; ++i) {
            if (list_[size_t(i)]->isSetBegin()) ++level;
            if (list_[size_t(i)]->isSetEnd()) --level;
        }
        if (self.isSetEnd()) --level;
    }
    // Unbalanced markers can drive the count below zero; callers get 0 instead.
    return std::max(0, level);
}

// Returns the index of the end marker that closes the set around a layer, found as the first end
// marker above that has no begin marker of its own in between. A top-level layer and the topmost
// entry give back their own index, and a failed search gives the layer count, so a caller must
// check the result before using it as a set.
int32_t CLayerMngr::getParentSet(int32_t AIndex) const
{
    const int32_t n = getLayerCount();
    if (n == 0) return AIndex;
    // An index outside the stack is read as the nearest valid one, so the value returned may
    // differ from the argument even when no parent exists.
    AIndex = std::clamp(AIndex, 0, n - 1);
    if (getNestLevel(AIndex) == 0 || AIndex == n - 1) return AIndex;
    int32_t counter = 0;
    for (int32_t i = AIndex + 1; i < n; ++i) {
        if (list_[size_t(i)]->isSetEnd()) ++counter;
        if (list_[size_t(i)]->isSetBegin()) --counter;
        if (counter > 0) return i;
    }
    return n;
}

// Looks only at the sets around the layer; the layer's own visible flag plays no part. The walk
// goes down from the top and tests end markers, whose visible flag stands for the set.
bool CLayerMngr::isParentLayersetVisible(int32_t AIndex) const
{
    if (!chkIndex(AIndex)) return false;
    for (int32_t i = getMaxIndex(); i > AIndex;) {
        const CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetEnd()) {
            const int32_t b = findSetBegin(i);
            if (b >= AIndex) {
                i = b - 1;  // a set that does not contain AIndex
                continue;
            }
            // The begin marker lies below AIndex and the end marker above it, so this set encloses
            // the layer. One hidden set at any level is enough to hide it.
            if (b >= 0 && !ld.Visible()) return false;
        }
        --i;
    }
    return true;
}

// A layer shows only if three things hold: its own flag is on, the base it is clipped to is
// visible, and no set around it is hidden.
bool CLayerMngr::isLayerVisible(int32_t AIndex) const
{
    const CLayerData* ld = getLayer(AIndex);
    if (!ld || !ld->Visible()) return false;
    const int32_t base = getClipParent(AIndex);
    // getClipParent returns the index itself for a layer that is not clipped, so the base test is
    // skipped there.
    if (base != AIndex) {
        const CLayerData* b = getLayer(base);
        if (!b || !b->Visible()) return false;
    }
    return isParentLayersetVisible(AIndex);
}

// ---------------------------------------------------------------- set structure

int32_t CLayerMngr::InsertLayerSet(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AVisible)
{
    // A set costs two entries, so both must fit below the limit before anything is created.
    if (AIndex < 0 || getLayerCount() + 2 > limitNum) return -1;
    try {
        auto lo = std::make_unique<CLayerData>(AIndex, false);
        auto up = std::make_unique<CLayerData>(AIndex + 1, false);
        if (!lo->createLayer(wholeSize.x, wholeSize.y, AMode, ltSetBegin) ||
            !up->createLayer(wholeSize.x, wholeSize.y, AMode, ltSetEnd)) {
            ShowWarningMessage(LoadResString(rsLayerInitFailed));
            return -1;
        }
        // The pair is linked while both markers are still owned here, and the raw pointer to the
        // upper one is kept because insertAt takes over the ownership.
        lo->setLayerSetPair(up.get());
        lo->setCaption(kLayerSetBeginCaption);
        up->setCaption(ACaption);
        CLayerData* upper = up.get();
        insertAt(AIndex, lo);
        insertAt(AIndex + 1, up);
        renumberIndex();
        upper->setVisible(AVisible);
        ++FTotalLayerset;
        // The index is read back after renumbering, so the caller gets the end marker's place in
        // the stack, the index by which the other set operations address a set.
        return upper->getIndex();
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Takes a whole set out of the stack and hands its ownership to the caller, begin marker first and
// end marker last. An index that is not a matched end marker gives an empty vector and leaves the
// stack alone.
std::vector<CLayerDataPtr> CLayerMngr::ExtractLayerSet(int32_t AEndIndex)
{
    std::vector<CLayerDataPtr> out;
    const int32_t b = findSetBegin(AEndIndex);
    if (b < 0) return out;
    for (int32_t i = b; i <= AEndIndex; ++i) out.push_back(std::move(list_[size_t(i)]));
    // The moved entries are now null pointers, so they must leave the list before chkCurIndex and
    // renumberIndex look at it.
    list_.erase(list_.begin() + b, list_.begin() + AEndIndex + 1);
    chkCurIndex();
    renumberIndex();
    return out;
}

// Destroys the set with everything between its markers, nested sets included.
bool CLayerMngr::DeleteLayerSet(int32_t AEndIndex)
{
    const int32_t b = findSetBegin(AEndIndex);
    if (b < 0) return false;
    list_.erase(list_.begin() + b, list_.begin() + AEndIndex + 1);
    chkCurIndex();
    renumberIndex();
    return true;
}

bool CLayerMngr::MoveLayerSet(int32_t ACurEndIndex, int32_t ANewIndex)
{
    const int32_t b = findSetBegin(ACurEndIndex);
    // A target within the set's own range is refused, since a set cannot be moved into itself.
    if (b < 0 || (ANewIndex >= b && ANewIndex <= ACurEndIndex) || ANewIndex < 0) return false;
    const int32_t len = ACurEndIndex - b + 1;
    // The source index stays fixed while the layers move one by one. Going up, taking the entry at
    // b lets the next one slide down into b; going down, each entry put below pushes the next one
    // up to ACurEndIndex. For a set at 1 to 3 moving to 6, index 1 is taken three times.
    for (int32_t k = 0; k < len; ++k) {
        if (b < ANewIndex)
            moveLayer(ANewIndex, b);
        else
            moveLayer(ANewIndex, ACurEndIndex);
    }
    renumberIndex();
    return true;
}

void CLayerMngr::ExpandLayerSet(int32_t AIndex)
{
    CLayerData* ld = getLayer(AIndex);
    if (ld && ld->isSetEnd()) ld->ChangeExpand();
}

sBox CLayerMngr::calcLayersetArea(int32_t ABeginIndex) const
{
    // A merged set keeps what the paper can show. Its contents may reach far beyond the paper
    // (a recording may add a layer two hundred times the paper's height, then copy and merge it in
    // sets over and over), and every merge would carry, compose and copy all of that again.
    if (findSetEnd(ABeginIndex) < 0) return {0, 0, 0, 0};
    return SizeToBox(wholeSize);
}

// ADst is an insertion position, so it may equal the layer count, meaning above the top. ASrc must
// be an end marker, and positions from its begin marker up to itself are refused.
bool CLayerMngr::CanMoveLayerset(int32_t ADst, int32_t ASrc) const
{
    const int32_t n = getLayerCount();
    if (ADst < 0 || ADst > n || ASrc < 0 || ASrc > n || ADst == ASrc) return false;
    const int32_t b = findSetBegin(ASrc);
    if (b < 0) return false;
    return ADst < b || ADst > ASrc;
}

// The target must be the end marker of a set. When the dragged item is itself a set, a target
// inside it is refused, because a set cannot become its own content.
bool CLayerMngr::CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const
{
    if (!chkIndex(ADst) || !chkIndex(ASrc) || ADst == ASrc) return false;
    if (!list_[size_t(ADst)]->isSetEnd()) return false;
    if (list_[size_t(ASrc)]->isSetEnd()) {
        const int32_t b = findSetBegin(ASrc);
        if (b < 0 || (ADst >= b && ADst <= ASrc)) return false;
    }
    return true;
}

// Tells whether moving the parent carries the child along: through a link between the two, by
// lying inside the parent set, or because a set around the child is linked to the parent. Markers
// never count as children.
bool CLayerMngr::canMoveTogether(int32_t AParentIndex, int32_t AChildIndex) const
{
    const CLayerData* p = getLayer(AParentIndex);
    const CLayerData* c = getLayer(AChildIndex);
    if (!p || !c || p->isSetBegin() || c->isSetMarker()) return false;
    if (AParentIndex == AChildIndex) return true;
    // Link index 0 means no link, so a parent that is neither a set nor linked can carry nothing
    // but itself.
    if (!p->isSetEnd() && p->getLinkIndex() == 0) return false;
    if (isLinked(AParentIndex, AChildIndex)) return true;
    if (p->isSetEnd()) {
        const int32_t b = findSetBegin(AParentIndex);
        if (b >= 0 && b < AChildIndex && AChildIndex < AParentIndex) return true;
    }
    int32_t s = AChildIndex;
    // Climbs one enclosing set per nesting level. getParentSet may answer with the layer count
    // when it finds none, and the index check ends the climb there.
    for (int32_t k = getNestLevel(AChildIndex); k > 0; --k) {
        s = getParentSet(s);
        if (!chkIndex(s)) break;
        if (isLinked(AParentIndex, s)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- clipping groups

int32_t CLayerMngr::countClipMember(int32_t idx) const
{
    const CLayerData* ld = getLayer(idx);
    if (!ld || idx == getMaxIndex() || ld->isClipped() || ld->Mode() == LM_PASSTHROUGH) return 0;
    int32_t start = idx;
    // A set used as base may be named by either marker; its members start above the end marker in
    // both cases.
    if (ld->isSetBegin()) {
        start = findSetEnd(idx);
        if (start < 0) return 0;
    }
    int32_t n = 0;
    for (int32_t j = start + 1; j < getLayerCount();) {
        const CLayerData& m = *list_[size_t(j)];
        // The end marker test stops the run at the top of the enclosing set, so a group never
        // reaches out of the set that holds its base.
        if (!m.isClipped() || m.isSetEnd() || m.Mode() == LM_PASSTHROUGH) break;
        if (m.isSetBegin()) {
            const int32_t e = findSetEnd(j);
            if (e < 0) break;
            n += e - j + 1;
            j = e + 1;
        } else {
            ++n;
            ++j;
        }
    }
    return n;
}

// Walks down past clipped layers to the base. With base 2, a clipped set at 3 to 5 and a clipped
// raster at 6, index 6 goes to 5, jumps below marker 3 and ends at 2. The result may still be
// clipped when the walk stops at the bottom or at a marker it cannot pass, which is why
// isClippingGroup tests it again.
int32_t CLayerMngr::getClipParent(int32_t idx) const
{
    if (!chkIndex(idx)) return idx;
    int32_t i = idx;
    while (i > 0 && list_[size_t(i)]->isClipped()) {
        const CLayerData& ld = *list_[size_t(i)];
        if (IsPlainLayer(ld)) {
            --i;
        } else if (ld.isSetEnd() && ld.Mode() != LM_PASSTHROUGH) {
            const int32_t b = findSetBegin(i);
            // Either nothing lies below the set or its begin marker was not found; both end the
            // walk at index 0.
            if (b <= 0) return std::max(b, 0);
            i = b - 1;
        } else {
            return i;
        }
    }
    return i;
}

bool CLayerMngr::isClippedLayer(int32_t idx) const
{
    const CLayerData* ld = getLayer(idx);
    return ld && ld->isClipped();
}

bool CLayerMngr::isClippingOfUpperLayer(int32_t idx) const
{
    const CLayerData* up = getLayer(idx + 1);
    return chkIndex(idx) && up && up->isClipped() && !up->isSetEnd() && up->Mode() != LM_PASSTHROUGH;
}

// True for the base and for the members that lead down to it. The base may be a raster, a text
// layer or the end marker of a set, but neither pass-through nor clipped itself.
bool CLayerMngr::isClippingGroup(int32_t idx) const
{
    if (!chkIndex(idx)) return false;
    const int32_t p = getClipParent(idx);
    const CLayerData* b = getLayer(p);
    return b && !b->isClipped() && !b->isSetBegin() && b->Mode() != LM_PASSTHROUGH && isClippingOfUpperLayer(p);
}

bool CLayerMngr::releaseClipGroup(int32_t idx)
{
    if (!chkIndex(idx)) return false;
    const int32_t p = getClipParent(idx);
    const int32_t n = countClipMember(p);
    int32_t start = p;
    if (list_[size_t(p)]->isSetBegin()) start = findSetEnd(p);
    const int32_t end = start + n;
    if (end > getMaxIndex()) return false;
    for (int32_t j = start + 1; j <= end;) {
        CLayerData& m = *list_[size_t(j)];
        m.ChangeUnderLyrClip(false);
        // A member set is changed through its begin marker and then skipped whole, so layers
        // inside it keep the clipping they have among themselves.
        const int32_t e = m.isSetBegin() ? findSetEnd(j) : -1;
        j = e >= 0 ? e + 1 : j + 1;
    }
    return true;
}

// Builds a copy of the base with visible raster members blended in; idx must be the base, because
// a clipped index counts no members. The stack itself is not changed.
CLayerDataPtr CLayerMngr::bindClipGroup(int32_t idx) const
{
    const CLayerData* base = getLayer(idx);
    if (!base) return nullptr;
    try {
        auto rec = std::make_unique<CLayerData>(idx, false);
        if (!rec->createLayer(*base)) {
            ShowWarningMessage(LoadResString(rsLayerInitFailed));
            return nullptr;
        }
        const int32_t n = countClipMember(idx);
        for (int32_t j = idx + 1; j <= idx + n; ++j) {
            const CLayerData& m = *list_[size_t(j)];
            if (!m.Visible() || m.LayerType() != ltRaster || !m.Image()) continue;
            // A layer's pixel is the paper position plus its viewPos, so this difference is where
            // the member's origin falls in the base. With viewPos.x 10 for the base and -5 for the
            // member, the member starts at base column 15.
            const sPos d{base->viewPos.x - m.viewPos.x, base->viewPos.y - m.viewPos.y};
            rec->Image()->clipBltBlkTCToLyr(*m.Image(), m.blendAttr(LayerParamOf(m.Mode()).fnPutA, true), d,
                                            SizeToBox(*m.Image()->PSZ()));
        }
        rec->updateMipmapCaches();
        return rec;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- merges

CLayerDataPtr CLayerMngr::getMergedLayerSet(int32_t AEndIndex, uint32_t AVersion) const
{
    // A structure read from a file is walked only when every set is whole and paired.
    if (!checkSetStructure()) return nullptr;
    return NoneOnOutOfMemory([&] { return mergedLayerSet(AEndIndex, AVersion, 0); });
}

CLayerDataPtr CLayerMngr::getBindClippingGroupLayer(int32_t AIndex, uint32_t AVersion) const
{
    if (!checkSetStructure()) return nullptr;
    return NoneOnOutOfMemory([&] { return bindClippingGroup(AIndex, AVersion, 0); });
}

// Composites src into rec at src's offset with the opacity scaled by factor.
void CLayerMngr::compositeInto(CLayerData& rec, const CLayerData& src, uint32_t version, uint32_t factor) const
{
    // With a layer opacity of 128 inside a pass-through set of factor 127, this gives 128 * 127 /
    // 255 = 63. A product that rounds down to 0 draws nothing.
    const uint32_t opacity = src.Trans() * factor / 255;
    if (src.LayerType() == ltText) {
        const TMTC* ti = src.textImage(0);
        if (!ti || !ti->isEnable() || opacity == 0) return;
        // Text is placed by its box in paper coordinates, so the box is added to rec's offset
        // instead of a second viewPos being subtracted.
        const sPos d{rec.viewPos.x + src.textBox().x, rec.viewPos.y + src.textBox().y};
        rec.Image()->bltFromEx(*ti, d, SizeToBox(*ti->PSZ()), opacity, LayerParamOf(src.Mode()).fnMix);
        return;
    }
    if (!src.Image() || opacity == 0) return;
    const sPos d{rec.viewPos.x - src.viewPos.x, rec.viewPos.y - src.viewPos.y};
    // The opacity of rec belongs to the merged result and is read when that result is itself
    // composited one level up, so the mix must not leave another value in it.
    const uint8_t keep = rec.Trans();
    rec.mixWithExAt(src, d, SizeToBox(*src.Image()->PSZ()), version, opacity);
    rec.FTransparent = keep;
}

// Folds the layers between the markers into one raster, from the bottom up. Ordinary nested sets
// and clipping groups are first merged to a layer of their own by recursion, while pass-through
// sets are walked in place. Any nested merge that fails makes the whole result null, so no picture
// with missing layers is returned.
CLayerDataPtr CLayerMngr::mergedLayerSet(int32_t AEndIndex, uint32_t AVersion, int32_t depth) const
{
    if (depth > kMaxSetMergeDepth) return nullptr;
    const int32_t b = findSetBegin(AEndIndex);
    if (b < 0) return nullptr;
    const CLayerData& upper = *list_[size_t(AEndIndex)];
    // A single raster has nothing to pass through, so a pass-through set merges as a standard
    // layer.
    const TLayerMode mode = upper.Mode() == LM_PASSTHROUGH ? LM_STD : upper.Mode();
    const sBox area = calcLayersetArea(b);
    auto rec = std::make_unique<CLayerData>(AEndIndex, false);
    if (!rec->createLayer(area.w, area.h, mode, ltRaster)) return nullptr;
    rec->copyAttr(upper, true);
    rec->viewPos = {-area.x, -area.y};
    rec->viewSize = wholeSize;
    // Type and mode are set again after copyAttr, since the attributes come from an end marker and
    // the result must be a plain raster.
    rec->FLayerType = ltRaster;
    rec->FLayerMode = mode;

    // Opacity factors of the pass-through sets the walk is inside, innermost last. The bottom
    // entry 255 stays for good, so back() is valid throughout. Two nested sets of opacity 128 give
    // 128 and then 128 * 128 / 255 = 64.
    std::vector<uint32_t> factors{255};
    for (int32_t i = b + 1; i < AEndIndex;) {
        const CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetEnd()) {
            // Leaving a pass-through set that the walk entered.
            if (factors.size() > 1) factors.pop_back();
            ++i;
            continue;
        }
        // Taken before the branches because a hidden base hides its clipped members too: the index
        // moves past them whether or not the base is drawn. A clipped layer with no base below it
        // counts 0 and is drawn as an ordinary layer.
        const int32_t n = countClipMember(i);
        if (ld.isSetBegin()) {
            const int32_t e = findSetEnd(i);
            if (e < 0 || e >= AEndIndex) return nullptr;
            if (!ld.Visible()) {
                i = e + 1 + n;
            } else if (ld.Mode() == LM_PASSTHROUGH) {
                factors.push_back(factors.back() * ld.Trans() / 255);
                ++i;
            } else {
                CLayerDataPtr img =
                    n > 0 ? bindClippingGroup(e, AVersion, depth + 1) : mergedLayerSet(e, AVersion, depth + 1);
                if (!img) return nullptr;
                compositeInto(*rec, *img, AVersion, factors.back());
                i = e + 1 + n;
            }
            continue;
        }
        if (ld.Visible()) {
            if (n > 0) {
                CLayerDataPtr img = bindClippingGroup(i, AVersion, depth + 1);
                if (!img) return nullptr;
                compositeInto(*rec, *img, AVersion, factors.back());
            } else {
                compositeInto(*rec, ld, AVersion, factors.back());
            }
        }
        i += n + 1;
    }
    rec->Image()->shrinkMemory(false);
    rec->updateMipmapCaches();
    rec->resizePreview(prevSize.x, prevSize.y);
    rec->updatePreview();
    return rec;
}

// Merges a clipping group into one layer; AIndex may be the base or a member. It calls
// mergedLayerSet for a set as base or as member, and both raise depth on each call, so deep
// nesting ends in null instead of endless recursion.
CLayerDataPtr CLayerMngr::bindClippingGroup(int32_t AIndex, uint32_t AVersion, int32_t depth) const
{
    if (depth > kMaxSetMergeDepth || !isClippingGroup(AIndex)) return nullptr;
    const int32_t base = getClipParent(AIndex);
    const CLayerData& bl = *list_[size_t(base)];
    CLayerDataPtr rec;
    if (bl.isSetEnd()) {
        rec = mergedLayerSet(base, AVersion, depth + 1);
    } else if (bl.Image()) {
        rec = bl.getBindBaseLayer(*bl.Image()->PSZ(), {0, 0});
    }
    if (!rec) return nullptr;
    // The result stands in for the base, so it carries the base's ID and is not clipped itself.
    rec->setUniqueID(bl.getUniqueID());
    rec->FClipped = false;

    const int32_t end = base + countClipMember(base);
    for (int32_t j = base + 1; j <= end;) {
        const CLayerData& m = *list_[size_t(j)];
        int32_t next = j + 1;
        if (m.isSetBegin()) {
            const int32_t e = findSetEnd(j);
            if (e < 0) return nullptr;
            // The set is passed as a whole even when hidden, so its contents are not blended one
            // by one as members.
            next = e + 1;
            if (m.Visible()) {
                CLayerDataPtr img = mergedLayerSet(e, AVersion, depth + 1);
                if (!img) return nullptr;
                const sPos d{rec->viewPos.x - img->viewPos.x, rec->viewPos.y - img->viewPos.y};
                // The set was merged at full strength, so its own opacity is applied here, once,
                // as it is blended into the base.
                if (!rec->bltWithExAt(*img, d, SizeToBox(*img->Image()->PSZ()), AVersion, img->Trans()))
                    return nullptr;
            }
        } else if (m.Visible() && m.LayerType() == ltText) {
            const TMTC* ti = m.textImage(0);
            if (ti && ti->isEnable() && m.Trans() != 0) {
                const sPos d{rec->viewPos.x + m.textBox().x, rec->viewPos.y + m.textBox().y};
                if (!rec->Image()->bltFromEx(*ti, d, SizeToBox(*ti->PSZ()), m.Trans(), LayerParamOf(m.Mode()).fnBlt))
                    return nullptr;
            }
        } else if (m.Visible() && m.LayerType() == ltRaster && m.Image() && m.Trans() != 0) {
            // A blend that fails leaves a half-bound group: the whole bind fails.
            const sPos d{rec->viewPos.x - m.viewPos.x, rec->viewPos.y - m.viewPos.y};
            if (!rec->bltWithEx(m, d, SizeToBox(*m.Image()->PSZ()), AVersion)) return nullptr;
        }
        j = next;
    }
    // Mipmaps and preview are derived from the pixels, so they are rebuilt only after the last
    // member has been blended.
    rec->Image()->shrinkMemory(false);
    rec->updateMipmapCaches();
    rec->resizePreview(prevSize.x, prevSize.y);
    rec->updatePreview();
    return rec;
}
