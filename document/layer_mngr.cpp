/*
 * Keeps the layer stack in order and answers questions about it by walking the list from end to
 * end. Records travel as owning pointers: an insertion takes one, a removal or replacement hands
 * one back. After a change of order renumberIndex refreshes the position stored in each record;
 * insertAt, popAt and deleteAt leave that, and the check of the active index, to their caller. The
 * group queries share the table groupAry, so a run of calls passes mk true first and false while
 * no level changes. Merging finds a common rectangle on the paper, builds a base record of that
 * size and mixes the other layer into it, in the stack or apart from it.
 */
#include "document/layer_mngr.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "document/layer_blend_table.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

void Warn(TResString id)
{
    ShowWarningMessage(LoadResString(id));
}

// The place a layer takes on the paper. A text layer is measured by its text box, any other by its
// image rectangle, so that getBindLayer can unite the two kinds.
sRect LayerRectOf(const CLayerData& ld)
{
    sRect r;
    if (ld.LayerType() == ltText)
        r = BoxToRect(ld.textBox());
    else
        ld.getLayerRect(r);
    return r;
}

// The box of a layer made by merging two: both layers' boxes and the paper. A merged layer is
// painted on as any other, and a stroke keeps only what falls on its layer's image: one fitted
// to two text boxes alone kept nothing of the strokes drawn on the paper outside them.
sRect MergedRectOf(const sRect& lower, const sRect& upper, const sSize& paper)
{
    sRect u = lower;
    RectUnion(u, upper);
    RectUnite(u, SizeToRect(paper));
    return u;
}

}  // namespace

// A limit of zero, below zero or above kLayerLimit falls back to kLayerLimit. That cap also keeps
// each index within the 16 bits used by the link backups.
CLayerMngr::CLayerMngr(int32_t limit) : limitNum(limit > 0 && limit <= kLayerLimit ? limit : kLayerLimit)
{
    const int32_t e = GetLayerPreviewMax();
    prevSize = {e, e};
}

CLayerMngr::~CLayerMngr()
{
    deleteAll();
}

// ---------------------------------------------------------------- captions

std::string CLayerMngr::makeDefaultCaption(int32_t d) const
{
    char num[16];
    // The sum is made in unsigned arithmetic because signed overflow is undefined. Sixteen
    // characters hold the longest result, a sign, ten digits and the terminator.
    std::snprintf(num, sizeof num, "%d", int32_t(uint32_t(totalNum) + uint32_t(d)));
    return std::string(LoadResString(rsLayer)) + num;
}

void CLayerMngr::setDefaultCaption(int32_t idx, int32_t d)
{
    if (!chkIndex(idx)) return;
    // The counter moves first and the caption is then made with an offset of 0: with totalNum 4
    // and d 1 the layer gets number 5 and totalNum stays 5. An index outside the stack leaves the
    // counter alone.
    totalNum = int32_t(uint32_t(totalNum) + uint32_t(d));
    list_[size_t(idx)]->setCaption(makeDefaultCaption(0));
}

void CLayerMngr::copyCaption(int32_t dst, int32_t src)
{
    if (chkIndex(dst) && chkIndex(src)) list_[size_t(dst)]->setCaption(list_[size_t(src)]->Caption());
}

// ---------------------------------------------------------------- inserting and removing

void CLayerMngr::renumberIndex()
{
    // Each record stores its own position, so this must run after every change of order before
    // anyone reads the stored index.
    for (size_t i = 0; i < list_.size(); ++i) list_[i]->setIndex(int32_t(i));
}

int32_t CLayerMngr::insertAt(int32_t idx, CLayerDataPtr& ld)
{
    // Both refusals come before the move below, so on -1 the caller's pointer still owns its
    // record.
    if (!ld || !canAddLayer()) return -1;
    if (!chkIndex(idx)) idx = getLayerCount();
    list_.insert(list_.begin() + idx, std::move(ld));
    return idx;
}

int32_t CLayerMngr::insertLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t trans, bool vis)
{
    const int32_t n = insertLayer(idx, w, h, lm, ltRaster, undo, trans, vis);
    // The clipping state depends on the neighbours, so it can be worked out only once the layer
    // stands in the stack.
    if (n >= 0) list_[size_t(n)]->FClipped = isClippingOfUpperLayer(n);
    return n;
}

// Builds the record completely before it enters the list, so a failed createLayer or a lack of
// memory leaves the stack as it was. A negative index is refused with a warning, while one past
// the top means on top.
int32_t CLayerMngr::insertLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                                bool AOldUndo, uint8_t ATrans, bool AVisible)
{
    if (AIndex < 0) {
        Warn(rsBadLayerIndex);
        return -1;
    }
    if (!canAddLayer()) {
        Warn(rsLayerAddFailed);
        return -1;
    }
    try {
        auto ld = std::make_unique<CLayerData>(AIndex, AOldUndo);
        if (!ld->createLayer(AWidth, AHeight, AMode, AType)) {
            Warn(rsLayerInitFailed);
            return -1;
        }
        // insertAt empties ld, so a plain pointer is kept to finish the attributes afterwards.
        CLayerData* p = ld.get();
        const int32_t n = insertAt(AIndex, ld);
        if (n < 0) {
            Warn(rsLayerAddFailed);
            return -1;
        }
        p->setTrans(ATrans);
        p->setVisible(AVisible);
        p->viewSize = wholeSize;
        // The first layer of a stack without an active one makes index 0 active. Otherwise
        // curIndex keeps its number, even when the new layer goes in below it.
        if (curIndex < 0) curIndex = 0;
        renumberIndex();
        return n;
    } catch (const std::bad_alloc&) {
        Warn(rsLayerAddFailed);
        return -1;
    }
}

// Inserts a ready record. Unlike the overload that creates one, it does not make a layer active
// when none was: chkCurIndex leaves -1 at -1. A full stack gives -1 without a warning.
int32_t CLayerMngr::insertLayer(int32_t idx, CLayerDataPtr& ld)
{
    if (idx < 0) {
        Warn(rsBadLayerIndex);
        return -1;
    }
    const int32_t n = insertAt(idx, ld);
    if (n < 0) return -1;
    chkCurIndex();
    renumberIndex();
    return n;
}

// Takes a record out and nothing more. Until the caller renumbers and checks the active index, the
// records above carry positions one too high and curIndex may point past the top.
CLayerDataPtr CLayerMngr::popAt(int32_t idx)
{
    if (!chkIndex(idx)) return nullptr;
    CLayerDataPtr ld = std::move(list_[size_t(idx)]);
    list_.erase(list_.begin() + idx);
    return ld;
}

CLayerDataPtr CLayerMngr::removeAt(int32_t idx)
{
    CLayerDataPtr ld = popAt(idx);
    if (ld) {
        chkCurIndex();
        renumberIndex();
    }
    return ld;
}

void CLayerMngr::deleteAt(int32_t idx)
{
    if (chkIndex(idx)) list_.erase(list_.begin() + idx);
}

bool CLayerMngr::deleteLayer(int32_t idx)
{
    if (!chkIndex(idx)) return false;
    deleteAt(idx);
    chkCurIndex();
    renumberIndex();
    return true;
}

int32_t CLayerMngr::deleteAll()
{
    const int32_t n = getLayerCount();
    // Only the records go. The caption counters keep their values, so numbering continues, and
    // chkCurIndex sets the active index to -1 for the empty list.
    list_.clear();
    chkCurIndex();
    return n;
}

CLayerDataPtr CLayerMngr::replaceLayerData(int32_t idx, CLayerDataPtr ld)
{
    // A refused exchange returns the caller's own record, so a non-null result alone does not
    // prove success. On success the result is the former record, ready to be kept for undo.
    if (!chkIndex(idx) || !ld) return ld;
    std::swap(list_[size_t(idx)], ld);
    renumberIndex();
    return ld;
}

bool CLayerMngr::copyLayer(int32_t dst, int32_t src)
{
    if (!chkIndex(dst) || !chkIndex(src)) return false;
    return list_[size_t(dst)]->copy(*list_[size_t(src)]);
}

// dst is the index the layer has after the move, not a gap between layers: of A B C D, moving 0 to
// 2 gives B C A D. It is clamped into the stack, and the clamped value is returned. curIndex keeps
// its number, so another record may become the active one.
int32_t CLayerMngr::moveLayer(int32_t dst, int32_t src)
{
    if (dst == src || !chkIndex(src)) return -1;
    dst = std::clamp(dst, 0, getMaxIndex());
    CLayerDataPtr ld = std::move(list_[size_t(src)]);
    list_.erase(list_.begin() + src);
    list_.insert(list_.begin() + dst, std::move(ld));
    renumberIndex();
    return dst;
}

// Exchanges records between two stacks; neither active index is touched. With renum false the
// other stack keeps the stored position that came with its new record, and its owner must
// renumber.
bool CLayerMngr::swapLayer(int32_t idx0, CLayerMngr& mngr, int32_t idx1, bool renum)
{
    if (!chkIndex(idx0) || !mngr.chkIndex(idx1)) return false;
    std::swap(list_[size_t(idx0)], mngr.list_[size_t(idx1)]);
    renumberIndex();
    if (renum) mngr.renumberIndex();
    return true;
}

// ---------------------------------------------------------------- queries

int32_t CLayerMngr::getTextLayerCount() const
{
    return int32_t(std::count_if(list_.begin(), list_.end(), [](const auto& l) { return l->LayerType() == ltText; }));
}

int32_t CLayerMngr::getVisibleCount() const
{
    return int32_t(std::count_if(list_.begin(), list_.end(), [](const auto& l) { return l->Visible(); }));
}

int32_t CLayerMngr::getFirstVisIndex() const
{
    for (int32_t i = 0; i < getLayerCount(); ++i)
        if (list_[size_t(i)]->Visible()) return i;
    return -1;
}

int32_t CLayerMngr::index2id(int32_t idx) const
{
    return chkIndex(idx) ? list_[size_t(idx)]->getUniqueID() : -1;
}

int32_t CLayerMngr::findLayer(int32_t id) const
{
    for (int32_t i = 0; i < getLayerCount(); ++i)
        if (list_[size_t(i)]->getUniqueID() == id) return i;
    return -1;
}

bool CLayerMngr::findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const
{
    idx = findLayer(id);
    // A failed search gives -1, for which getLayer returns nullptr, so ld and the result need no
    // separate check.
    ld = getLayer(idx);
    return ld != nullptr;
}

uint64_t CLayerMngr::calcMemSize() const
{
    uint64_t n = 0;
    for (const auto& l : list_) n += l->calcMemSize();
    return n;
}

uint64_t CLayerMngr::calcUndoMemSize() const
{
    uint64_t n = 0;
    for (const auto& l : list_) n += l->calcUndoMemSize();
    return n;
}

bool CLayerMngr::hasUndoMngr() const
{
    return std::any_of(list_.begin(), list_.end(), [](const auto& l) { return l->hasUndoMngr(); });
}

void CLayerMngr::freeUndoMngrAll()
{
    for (auto& l : list_) l->freeUndo();
}

void CLayerMngr::makeAllLayersMipmap()
{
    for (auto& l : list_) l->updateMipmapCaches();
}

void CLayerMngr::updatePreviewAll()
{
    for (auto& l : list_) l->updatePreview();
}

void CLayerMngr::resizeLayerPreview(int32_t idx)
{
    resizeLayerPreview(idx, prevSize.x, prevSize.y);
}

void CLayerMngr::resizeLayerPreview(int32_t idx, int32_t w, int32_t h)
{
    if (CLayerData* ld = getLayer(idx)) ld->resizePreview(w, h);
}

// ---------------------------------------------------------------- active index

int32_t CLayerMngr::setCurIndex(int32_t idx)
{
    // An index outside the stack is ignored, and the returned value tells the caller which layer
    // is active in fact. A lower set marker is accepted here; chkCurIndex is what moves off it.
    if (chkIndex(idx)) curIndex = idx;
    return curIndex;
}

// Settles the active index after records came or went. An index past the top falls to the top
// entry, an empty stack gives -1, and a lower marker is exchanged for its upper one, the marker
// that has a row in the layer list.
void CLayerMngr::chkCurIndex()
{
    const int32_t n = getLayerCount();
    if (curIndex >= n) curIndex = n - 1;
    if (curIndex < 0) {
        curIndex = n > 0 ? std::max(curIndex, -1) : -1;
        return;
    }
    const CLayerData* ld = list_[size_t(curIndex)].get();
    if (ld->isSetBegin() && ld->LayerSetPair()) {
        // The partner is found by its address rather than its stored index, since callers run this
        // before renumberIndex. When it is not above, the index stays on the lower marker.
        for (int32_t i = curIndex + 1; i < n; ++i) {
            if (list_[size_t(i)].get() == ld->LayerSetPair()) {
                curIndex = i;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- layer-list rows

int32_t CLayerMngr::getListviewableLayerCount() const
{
    int32_t rows = 0;
    for (int32_t i = getMaxIndex(); i >= 0; --i) {
        const CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetBegin()) continue;
        ++rows;
        if (ld.isSetEnd() && !ld.IsExpand()) {
            const int32_t b = findSetBegin(i);
            // The loop's own step then passes the lower marker, so nothing inside the collapsed
            // set is counted.
            if (b >= 0) i = b;
        }
    }
    return rows;
}

// Row 0 is the bottom row. With the stack layer, lower marker, layer, upper marker, an expanded
// set gives rows 0, 1, 2 for indices 0, 2, 3; a collapsed one gives rows 0, 1 for indices 0, 3. A
// negative row gives 0, and a row past the last gives the layer count, which insertion takes as on
// top.
int32_t CLayerMngr::ListviewIndex2LayerIndex(int32_t AIndex) const
{
    if (AIndex < 0) return 0;
    int32_t row = 0;
    for (int32_t i = 0; i < getLayerCount();) {
        const CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetBegin()) {
            // The lower marker is asked for the expanded state here, the upper one in the row
            // count, so the two walks agree only while both markers answer alike. An unmatched
            // lower marker is just stepped over.
            const int32_t e = ld.IsExpand() ? -1 : findSetEnd(i);
            i = e >= 0 ? e : i + 1;
            continue;
        }
        if (row == AIndex) return i;
        ++row;
        ++i;
    }
    return getLayerCount();
}

int32_t CLayerMngr::LayerIndex2ListviewIndex(int32_t AIndex) const
{
    if (!chkIndex(AIndex)) return -1;
    int32_t row = 0;
    for (int32_t i = 0; i < getLayerCount();) {
        const CLayerData& ld = *list_[size_t(i)];
        // Tested before the marker check, so a lower marker gets the row of the next entry that
        // has one. An entry inside a collapsed set is jumped over, and the result is then the
        // total number of rows.
        if (i == AIndex) return row;
        if (ld.isSetBegin()) {
            const int32_t e = ld.IsExpand() ? -1 : findSetEnd(i);
            i = e >= 0 ? e : i + 1;
            continue;
        }
        ++row;
        ++i;
    }
    return row;
}

// ---------------------------------------------------------------- visibility

void CLayerMngr::SetLayerVisible(int32_t AIndex, bool AVisible)
{
    if (CLayerData* ld = getLayer(AIndex)) ld->setVisible(AVisible);
}

bool CLayerMngr::visAll(bool vis)
{
    for (auto& l : list_) l->FVisible = vis;
    return !list_.empty();
}

bool CLayerMngr::visFlip()
{
    // A visible set is entered and its contents flipped; its upper marker, met on the way out,
    // stays as it is. A hidden set is shown and stepped over.
    for (int32_t i = 0; i < getLayerCount();) {
        CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetBegin()) {
            const int32_t e = findSetEnd(i);
            if (e < 0) {
                ld.FVisible = !ld.FVisible;
                ++i;
            } else if (ld.Visible()) {
                ++i;
            } else {
                ld.setVisible(true);
                i = e + 1;
            }
            continue;
        }
        // An upper marker is flipped only when it has no matching lower one and so stands as an
        // ordinary entry.
        if (!ld.isSetEnd() || findSetBegin(i) < 0) ld.FVisible = !ld.FVisible;
        ++i;
    }
    return !list_.empty();
}

// Shows entry idx and the sets around it. A set that holds idx is shown and entered; a set named
// by either of its markers is shown and stepped over, its contents keeping their own flags; any
// other set is hidden as a whole, contents untouched.
bool CLayerMngr::visOnly(int32_t idx)
{
    if (!chkIndex(idx)) return false;
    for (int32_t i = 0; i < getLayerCount();) {
        CLayerData& ld = *list_[size_t(i)];
        if (ld.isSetBegin()) {
            const int32_t e = findSetEnd(i);
            if (e < 0) {
                ld.FVisible = (i == idx);
                ++i;
            } else if (idx == i || idx == e) {
                ld.setVisible(true);
                i = e + 1;
            } else if (i < idx && idx < e) {
                ld.setVisible(true);
                ++i;
            } else {
                ld.setVisible(false);
                i = e + 1;
            }
            continue;
        }
        if (!ld.isSetEnd() || findSetBegin(i) < 0) ld.FVisible = (i == idx);
        ++i;
    }
    return true;
}

int32_t CLayerMngr::changeVis(int32_t idx, int32_t cnt, bool vis)
{
    if (!chkIndex(idx) || cnt <= 0) return 0;
    // Clamped by subtraction, so a very large cnt cannot overflow idx + cnt.
    cnt = std::min(cnt, getLayerCount() - idx);
    for (int32_t i = idx; i < idx + cnt; ++i) list_[size_t(i)]->setVisible(vis);
    return cnt;
}

bool CLayerMngr::makeVisBackup(std::vector<uint8_t>& buffer) const
{
    if (list_.empty()) return false;
    try {
        buffer.resize(list_.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < list_.size(); ++i) buffer[i] = list_[i]->Visible() ? 1 : 0;
    return true;
}

// ---------------------------------------------------------------- older group model

bool CLayerMngr::prepareGroupAry(bool mk)
{
    if (!mk) return !groupAry.empty() && groupAry.size() == list_.size();
    try {
        groupAry.resize(list_.size());
    } catch (const std::bad_alloc&) {
        groupAry.clear();
        return false;
    }
    for (size_t i = 0; i < list_.size(); ++i) groupAry[i] = uint8_t(std::clamp(list_[i]->getGroupLevel(), 0, 255));
    return !groupAry.empty();
}

bool CLayerMngr::initGroupAry(bool mk)
{
    return prepareGroupAry(mk);
}

// Members are the unbroken run of deeper levels directly above idx. For levels 0 1 2 1 0, index 0
// has three members, index 1 has one and index 2 none. -1 means a bad index or no table.
int32_t CLayerMngr::countGroupMember(int32_t idx, bool mk)
{
    if (!chkIndex(idx) || !prepareGroupAry(mk)) return -1;
    const int32_t base = groupLevelAt(idx);
    int32_t n = 0;
    for (int32_t j = idx + 1; j < getLayerCount() && groupLevelAt(j) > base; ++j) ++n;
    return n;
}

// The parent is the nearest entry below with a smaller level. For levels 0 1 2 1 the parent of
// index 3 is 0, and lvlmax becomes 2, the deepest level from above the parent up to idx. Without a
// parent lvlmax is not written.
int32_t CLayerMngr::findGroupParent(int32_t idx, int32_t* lvlmax, bool mk)
{
    if (!chkIndex(idx) || !prepareGroupAry(mk)) return -1;
    const int32_t lv = groupLevelAt(idx);
    for (int32_t j = idx - 1; j >= 0; --j) {
        if (groupLevelAt(j) < lv) {
            if (lvlmax) {
                int32_t m = 0;
                for (int32_t k = j + 1; k <= idx; ++k) m = std::max(m, groupLevelAt(k));
                *lvlmax = m;
            }
            return j;
        }
    }
    return -1;
}

int32_t CLayerMngr::findGroupVisibleParent(int32_t idx, bool mk)
{
    int32_t p = findGroupParent(idx, nullptr, mk);
    while (p >= 0) {
        if (list_[size_t(p)]->Visible()) return p;
        // The first search has prepared the table if asked to, and no level changes in between, so
        // the further steps reuse it.
        p = findGroupParent(p, nullptr, false);
    }
    return -1;
}

// True only when each ancestor up to the one at level 0 is visible. An entry without a parent
// gives false, and its own visibility is not looked at.
bool CLayerMngr::isTopParentVis(int32_t idx, bool mk)
{
    int32_t p = findGroupParent(idx, nullptr, mk);
    while (p >= 0) {
        if (!list_[size_t(p)]->Visible()) return false;
        if (groupLevelAt(p) == 0) return true;
        p = findGroupParent(p, nullptr, false);
    }
    return false;
}

int32_t CLayerMngr::getMaxGroupLevel()
{
    if (!prepareGroupAry(true)) return -1;
    return *std::max_element(groupAry.begin(), groupAry.end());
}

bool CLayerMngr::canGroupIn(int32_t idx, bool mk)
{
    if (!chkIndex(idx) || idx == 0 || !prepareGroupAry(mk)) return false;
    // The depth limit is tested against the deepest level of the whole stack, not only of this
    // group.
    const int32_t maxLv = *std::max_element(groupAry.begin(), groupAry.end());
    // The entry directly below must be at the same level or deeper, so that the raised entry finds
    // a parent. Levels 0 0 allow index 1 to go in; levels 0 1 do not, as it is a member already.
    return maxLv < kMaxGroupLevel - 1 && groupLevelAt(idx - 1) >= groupLevelAt(idx);
}

bool CLayerMngr::canGroupOut(int32_t idx, bool mk)
{
    if (!chkIndex(idx) || idx == 0 || !prepareGroupAry(mk)) return false;
    return groupLevelAt(idx) > 0;
}

bool CLayerMngr::doGroup(int32_t idx, bool in, bool mk)
{
    if (!(in ? canGroupIn(idx, mk) : canGroupOut(idx, mk))) return false;
    // Members are counted from the table before any level changes, so that the whole group moves
    // together. The table is rebuilt afterwards for callers that go on with mk false.
    const int32_t n = countGroupMember(idx, false);
    const int32_t d = in ? 1 : -1;
    for (int32_t j = idx; j <= idx + n; ++j) list_[size_t(j)]->addGroupLevel(d);
    prepareGroupAry(true);
    return true;
}

void CLayerMngr::changeGroupLevel(const std::vector<uint8_t>& tbl, int32_t idx, int32_t cnt)
{
    if (!chkIndex(idx) || cnt <= 0) return;
    cnt = std::min(cnt, getLayerCount() - idx);
    for (int32_t i = idx; i < idx + cnt && size_t(i) < tbl.size(); ++i) list_[size_t(i)]->setGroupLevel(tbl[size_t(i)]);
}

// Shifts the levels of a plain range without looking at group borders. The table is not rebuilt
// after the change, so the next group query must pass mk true.
int32_t CLayerMngr::modifyGroup(int32_t idx, int32_t cnt, int32_t d, bool mk)
{
    if (!chkIndex(idx) || cnt <= 0 || !prepareGroupAry(mk)) return 0;
    cnt = std::min(cnt, getLayerCount() - idx);
    for (int32_t i = idx; i < idx + cnt; ++i) list_[size_t(i)]->addGroupLevel(d);
    return cnt;
}

bool CLayerMngr::canMoveLayers(int32_t dst, int32_t src, int32_t cnt, bool mk)
{
    if (!chkIndex(src) || dst < 0 || dst > getLayerCount()) return false;
    const int32_t members = countGroupMember(src, mk);
    if (members < 0 || cnt != members + 1) return false;
    // dst names a gap in the present order, and gaps that would leave the block where it is, or
    // lie inside it, are refused: with src 2 and cnt 3 those are 2 to 5.
    return dst < src || dst > src + cnt;
}

int32_t CLayerMngr::moveLayers(int32_t dst, int32_t src, int32_t cnt)
{
    if (!canMoveLayers(dst, src, cnt, true)) return -1;
    try {
        int32_t target = 0;
        // The block takes the level of the entry below the gap, or one more if that entry has
        // members, so it joins that group. At the bottom the level is 0. The table read here was
        // built by canMoveLayers.
        if (dst > 0) target = groupLevelAt(dst - 1) + (countGroupMember(dst - 1, false) > 0 ? 1 : 0);
        // One shift for the whole block keeps its inner nesting: levels 2 3 moved to target 1
        // become 1 2.
        const int32_t delta = target - groupLevelAt(src);
        std::vector<CLayerDataPtr> block;
        // The room is reserved before any record leaves the list, so a lack of memory is met while
        // the stack is still whole. The later insertion puts back as many pointers as were erased
        // and needs no new storage.
        block.reserve(size_t(cnt));
        for (int32_t i = 0; i < cnt; ++i) block.push_back(std::move(list_[size_t(src + i)]));
        list_.erase(list_.begin() + src, list_.begin() + src + cnt);
        // Erasing the block lowers every gap above it by cnt: src 2, cnt 3 and dst 7 give 4.
        const int32_t at = dst > src ? dst - cnt : dst;
        for (auto& ld : block) ld->addGroupLevel(delta);
        list_.insert(list_.begin() + at, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
        renumberIndex();
        prepareGroupAry(true);
        return at;
    } catch (const std::bad_alloc&) {
        Warn(rsLayerMoveFailed);
        return -1;
    }
}

bool CLayerMngr::canBindBelow(int32_t idx)
{
    if (idx < 1 || idx > getMaxIndex()) return false;
    const CLayerData& up = *list_[size_t(idx)];
    const CLayerData& dn = *list_[size_t(idx - 1)];
    const auto plain = [](const CLayerData& l) { return l.LayerType() == ltRaster || l.LayerType() == ltText; };
    if (!plain(up) || !plain(dn)) return false;
    // An entry with members of its own cannot be merged down, for they would lose their parent.
    // The -1 of a failed table is refused here too.
    if (countGroupMember(idx, true) != 0) return false;
    const int32_t lv = up.getGroupLevel(), lb = dn.getGroupLevel();
    // The lower layer must be at the same level or be one level up, as a parent is.
    return lb >= lv - 1 && lb <= lv;
}

// ---------------------------------------------------------------- links

int32_t CLayerMngr::smallestFreeLink() const
{
    std::vector<int32_t> used;
    for (const auto& l : list_)
        if (l->getLinkIndex() > 0) used.push_back(l->getLinkIndex());
    // Sorting lets one pass find the first gap, repeated numbers being stepped over: 1 2 2 4 gives
    // 3. Zero means unlinked and is never given out.
    std::sort(used.begin(), used.end());
    int32_t n = 1;
    for (int32_t u : used) {
        if (u == n)
            ++n;
        else if (u > n)
            break;
    }
    return n;
}

void CLayerMngr::linkLayer(int32_t primary, int32_t secondary)
{
    if (!chkIndex(primary) || !chkIndex(secondary)) return;
    CLayerData& p = *list_[size_t(primary)];
    CLayerData& s = *list_[size_t(secondary)];
    // An existing link of the primary is extended to the secondary, whose former number is
    // overwritten. Only an unlinked primary needs a new number.
    if (p.getLinkIndex() != 0) {
        s.setLinkIndex(p.getLinkIndex());
    } else {
        const int32_t n = smallestFreeLink();
        p.setLinkIndex(n);
        s.setLinkIndex(n);
    }
}

void CLayerMngr::unlinkLayer(int32_t primary, int32_t secondary)
{
    if (!isLinked(primary, secondary)) return;
    list_[size_t(secondary)]->unlink();
    // Counted after the secondary has left, so a primary with no partner remaining does not keep a
    // link to nobody.
    if (countLinkLayers(primary) == 0) list_[size_t(primary)]->unlink();
}

int32_t CLayerMngr::countLinkLayers(int32_t idx) const
{
    if (!chkIndex(idx)) return 0;
    const int32_t link = list_[size_t(idx)]->getLinkIndex();
    if (link == 0) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < getLayerCount(); ++i)
        if (i != idx && list_[size_t(i)]->getLinkIndex() == link) ++n;
    return n;
}

bool CLayerMngr::isLinked(int32_t idx1, int32_t idx2) const
{
    if (idx1 == idx2 || !chkIndex(idx1) || !chkIndex(idx2)) return false;
    const int32_t l1 = list_[size_t(idx1)]->getLinkIndex();
    return l1 != 0 && l1 == list_[size_t(idx2)]->getLinkIndex();
}

void CLayerMngr::setLinkIndex(int32_t idx, int32_t index)
{
    if (chkIndex(idx) && index >= 0) list_[size_t(idx)]->setLinkIndex(index);
}

bool CLayerMngr::makeAllLinkBackup(std::vector<int32_t>& out) const
{
    try {
        out.resize(list_.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < list_.size(); ++i) out[i] = list_[i]->getLinkIndex();
    return true;
}

void CLayerMngr::appendLinkPair(std::vector<uint16_t>& buffer, int32_t idx, int32_t& count) const
{
    buffer.push_back(uint16_t(idx));
    buffer.push_back(uint16_t(list_[size_t(idx)]->getLinkIndex()));
    ++count;
}

bool CLayerMngr::makeLinkBackup(int32_t primary, int32_t secondary, std::vector<uint16_t>& buffer,
                                int32_t& changeLayerCount) const
{
    changeLayerCount = 0;
    buffer.clear();
    if (!chkIndex(primary) || !chkIndex(secondary)) return false;
    appendLinkPair(buffer, secondary, changeLayerCount);
    // A secondary that leaves a link of two would leave its partner alone in it, so the partner's
    // number is saved as well.
    if (countLinkLayers(secondary) == 1) {
        const int32_t link = list_[size_t(secondary)]->getLinkIndex();
        for (int32_t i = 0; i < getLayerCount(); ++i)
            if (i != secondary && list_[size_t(i)]->getLinkIndex() == link) appendLinkPair(buffer, i, changeLayerCount);
    }
    if (list_[size_t(primary)]->getLinkIndex() == 0) appendLinkPair(buffer, primary, changeLayerCount);
    return true;
}

bool CLayerMngr::makeUnlinkBackup(int32_t primary, int32_t secondary, std::vector<uint16_t>& buffer,
                                  int32_t& changeLayerCount) const
{
    changeLayerCount = 0;
    buffer.clear();
    if (!chkIndex(primary) || !chkIndex(secondary)) return false;
    appendLinkPair(buffer, secondary, changeLayerCount);
    // Taken before the unlinking, so one partner here is the case in which unlinkLayer also clears
    // the primary.
    if (countLinkLayers(primary) == 1) appendLinkPair(buffer, primary, changeLayerCount);
    return true;
}

// ---------------------------------------------------------------- merging two layers

bool CLayerMngr::bindLayer(int32_t dst, int32_t src, uint32_t ver, bool undo, CLayerDataPtr* oldDst)
{
    // Everything that can refuse the merge is checked before the stack changes.
    if (!chkIndex(dst) || !chkIndex(src) || dst == src) return false;
    const uint32_t low = ver & 0xFFFF;
    if (low > 3) return false;
    CLayerData& d = *list_[size_t(dst)];
    CLayerData& s = *list_[size_t(src)];
    if (!d.Image() || !s.Image() || d.isSetMarker() || s.isSetMarker()) return false;

    sRect rd, rs;
    d.getLayerRect(rd);
    s.getLayerRect(rs);
    // All three rectangles are on the paper; subtracting the corner of u turns them into image
    // positions. With a paper from 0 to 100, a base from -20 to 50 and a source from 30 to 130, u
    // runs from -20 to 130, the base lands at 0 and the source at 50.
    const sRect u = MergedRectOf(rd, rs, wholeSize);
    CLayerDataPtr nr = d.createResizeLayer(RectToSize(u), {rd.x0 - u.x0, rd.y0 - u.y0});
    if (!nr) {
        ShowWarningMessage(LoadResString(rsLayerBindResizeFailed));
        return false;
    }
    nr->resizePreview(prevSize.x, prevSize.y);
    // The merged record takes over the identity of the old one, so a search by ID still finds it.
    nr->setUniqueID(d.getUniqueID());
    if (ver & 0x20000) {
        nr->copyAttr(d, true);
    } else {
        nr->setCaption(d.Caption());
        nr->FTransparent = d.Trans();
        nr->FLayerType = d.LayerType();
    }
    const bool baseClipped = nr->isClipped();
    CLayerData* base = nr.get();
    CLayerDataPtr old = std::move(list_[size_t(dst)]);
    list_[size_t(dst)] = std::move(nr);
    if (undo && oldDst) *oldDst = std::move(old);
    // Without a taker in oldDst this frees the old record before the mix. The reference d must not
    // be used from here on; base stands for the destination.
    old.reset();

    const sPos spos{rs.x0 - u.x0, rs.y0 - u.y0};
    const sBox sbox = SizeToBox(*s.Image()->PSZ());
    // A layer nested deeper than the base in the older group model is seen through the base's
    // opacity.
    uint32_t opacity = s.Trans();
    const int32_t baseLevel = (ver & 0x20000) ? base->getGroupLevel() : 0;
    // Integer arithmetic rounds down: opacity 200 under a base of 128 gives 25600 / 255 = 100.
    if (baseLevel < s.getGroupLevel()) opacity = opacity * base->Trans() / 255;
    bool ok;
    // A clipped source goes through the clipping routine only over an unclipped base. When both
    // are clipped they are mixed like ordinary layers.
    if (s.isClipped() && !baseClipped) {
        SLayerBlendAttr attr = s.blendAttr(LayerParamOf(s.Mode()).fnPutA, false);
        attr.opacity = opacity;
        base->Image()->clipBltBlkTCToLyr(*s.Image(), attr, spos, sbox);
        ok = true;
    } else {
        // The low half chooses how many older mix pairs apply; bit 16 the skip of transparent
        // source pixels.
        ok = base->mixWithExAt(s, spos, sbox, (ver & 0x10000) | low, opacity);
    }
    base->Image()->shrinkMemory(false);
    base->updateMipmapCaches();
    base->updatePreview();
    renumberIndex();
    // The new record is already in its place and oldDst already filled when the mix reports its
    // result, unlike the refusals above, which leave the stack unchanged.
    return ok;
}

// Merges two entries into a separate record and leaves the stack as it is; the caller owns the
// result. Unlike bindLayer it accepts text layers. nullptr stands for a bad index, a set marker,
// or a base or mix that failed.
CLayerDataPtr CLayerMngr::getBindLayer(int32_t ABaseIndex, int32_t ABindIndex, uint32_t ABindVersion) const
{
    const CLayerData* b = getLayer(ABaseIndex);
    const CLayerData* s = getLayer(ABindIndex);
    if (!b || !s || b->isSetMarker() || s->isSetMarker()) return nullptr;
    const sRect rb = LayerRectOf(*b), rs = LayerRectOf(*s);
    const sRect u = MergedRectOf(rb, rs, wholeSize);
    // The result's paper origin lies at -u.x0, -u.y0 of its image.
    sPos shift;
    if (b->LayerType() == ltText)
        shift = {-u.x0, -u.y0};
    else
        shift = {rb.x0 - u.x0, rb.y0 - u.y0};
    CLayerDataPtr nr = b->getBindBaseLayer(RectToSize(u), shift);
    if (!nr) return nullptr;
    nr->setUniqueID(b->getUniqueID());
    nr->viewPos = {-u.x0, -u.y0};
    const bool clipped = s->isClipped() && !b->isClipped();
    bool ok = true;
    if (s->LayerType() == ltText) {
        const TMTC* ti = s->textImage(0);
        // A text source with no usable image or with zero opacity adds nothing, and the result is
        // the base alone. The same holds below for a source without an image.
        if (ti && ti->isEnable() && s->Trans() != 0) {
            const SLayerParam& row = LayerParamOf(s->Mode());
            // The text box lies on the paper and viewPos is the paper's origin in the image, so
            // their sum is the target: with u.x0 = -20 and a box at 30 the text starts at 50.
            const sPos d{nr->viewPos.x + s->textBox().x, nr->viewPos.y + s->textBox().y};
            ok = nr->Image()->bltFromEx(*ti, d, SizeToBox(*ti->PSZ()), s->Trans(), clipped ? row.fnBlt : row.fnMix);
        }
    } else if (s->Image()) {
        const sPos spos{rs.x0 - u.x0, rs.y0 - u.y0};
        const sBox sbox = SizeToBox(*s->Image()->PSZ());
        if (clipped && IsMixVersionBefore55(ABindVersion)) {
            nr->Image()->clipBltBlkTCToLyr(*s->Image(), s->blendAttr(LayerParamOf(s->Mode()).fnPutA, false), spos,
                                           sbox);
        } else if (clipped) {
            ok = nr->bltWithEx(*s, spos, sbox, ABindVersion);
        } else {
            ok = nr->mixWithEx(*s, spos, sbox, ABindVersion);
        }
    }
    if (!ok) return nullptr;
    // The caches and the preview are derived from the pixels, so they are made last, and the
    // preview gets its size before it is drawn.
    nr->Image()->shrinkMemory(false);
    nr->updateMipmapCaches();
    nr->resizePreview(prevSize.x, prevSize.y);
    nr->updatePreview();
    return nr;
}
