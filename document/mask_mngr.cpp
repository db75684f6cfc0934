/*
 * Keeps a document's selection masks in an ordered owning list and carries out the commands that
 * change it. Apart from in-place inversion, a command that alters pixels builds a new mask outside
 * the list and then puts it in, so a failed build leaves the old entry untouched. The mask pushed
 * out is handed back to the caller or dropped. The raw list operations leave the stored indices
 * alone, and commands that shift entries call renumberIndex afterwards. All placement rests on one
 * rule: image pixel = document position + viewPos, so a mask's document rectangle starts at
 * -viewPos.
 */
#include "document/mask_mngr.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/resource_strings.h"
#include "image/utils_debug.h"
#include "base/warning.h"

namespace {

void MixMin1(uint8_t* dst, uint8_t a)
{
    if (a < *dst) *dst = a;
}

// The selection's rectangle in document coordinates: 100 wide with ofs.x 10 covers columns -10 to
// 89, that is x0 = -10 and x1 = 90.
sRect SelectionRect(const sSize& sz, const sPos& ofs) { return {-ofs.x, -ofs.y, sz.x - ofs.x, sz.y - ofs.y}; }

sRect Union(sRect a, const sRect& b)
{
    RectIncludeRect(a, b);
    return a;
}

bool Contains(const sRect& outer, const sRect& inner)
{
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

}  // namespace

// Only references to the two images are kept, so both must outlive this object. The sizes are read
// once here; an image must not change size while it is being scaled.
CScaleMaskImage::CScaleMaskImage(CBlockVCH& src, CBlockVCH& dst) : srcImg(src), dstImg(dst)
{
    srcSize = *src.PSZ();
    dstSize = *dst.PSZ();
}

bool ScaleMaskImageHQ(CBlockVCH& src, CBlockVCH& dst)
{
    CScaleMaskImage sc(src, dst);
    const sBox sb = SizeToBox(*src.PSZ()), db = SizeToBox(*dst.PSZ());
    const bool r = sc.scale(&sb, &db);
    dst.shrinkMemory();
    src.shrinkMemory();  // reads through pixel addresses committed the source's blocks
    return r;
}

std::string GetMaskAddTypeCaption(int32_t mat)
{
    if (mat < matNew || mat > matAnd) return std::string();
    // Relies on the caption string ids following rsMaskAddNew in the same order as eMaskAddType; a
    // new mode needs its string at the matching place.
    return LoadResString(TResString(rsMaskAddNew + mat));
}

// ---------------------------------------------------------------- CMaskMngr

CMaskMngr::CMaskMngr(TPaper* obj, int32_t cap) : ownerObj(obj), capacity(cap)
{
    // cap only reserves room and does not limit the list. A negative value is raised to 0, since
    // as a size_t it would become an enormous request.
    list_.reserve(size_t(std::max(cap, 0)));
    // The list is still empty, so index 0 equals the count and setCurIndex creates the first mask
    // as well as activating it.
    setCurIndex(0);
    setDefaultCaption(0, 1);
}

CMaskMngr::~CMaskMngr() { deleteAll(); }

int32_t CMaskMngr::setCurIndex(int32_t idx)
{
    // An index one past the end appends an empty mask. Any other index outside the list changes
    // nothing, and the returned value tells the caller which mask is really active.
    if (idx == getMaskCount()) list_.push_back(std::make_unique<CMaskData>(idx));
    if (chkIndex(idx)) curIndex = idx;
    return curIndex;
}

void CMaskMngr::chkCurIndex()
{
    // An emptied list gives -1, for which getActiveMask returns nullptr.
    if (curIndex >= getMaskCount()) curIndex = getMaskCount() - 1;
}

void CMaskMngr::renumberIndex()
{
    for (size_t i = 0; i < list_.size(); ++i) list_[i]->__setIndex(int32_t(i));
}

int32_t CMaskMngr::resetTotalNum(int32_t n)
{
    const int32_t old = totalNum;
    totalNum = n;
    return old;
}

bool CMaskMngr::setDefaultCaption(int32_t idx, int32_t d)
{
    CMaskData* md = getMask(idx);
    if (!md) return false;
    // The number comes from a running counter, not from the list position, and deleting masks does
    // not lower it. With d = 0 the current number is used again.
    totalNum += d;
    md->title = std::string(LoadResString(rsMask)) + std::to_string(totalNum);
    return true;
}

int32_t CMaskMngr::findLastIndexMaskImage() const
{
    for (int32_t i = getMaskCount() - 1; i >= 0; --i)
        if (list_[size_t(i)]->hasMask()) return i;
    return -1;
}

bool CMaskMngr::getMaskRect(const CMaskData* md, sRect& r) const
{
    if (!md || !md->hasMask()) return false;
    md->getMaskRect(r);
    // x1 and y1 are exclusive, so the last covered pixel is x1 - 1. A false result can mean that
    // the mask reaches beyond the paper; r is filled in that case, but not when there is no image.
    return r.x0 >= 0 && r.x0 < paperSize.x && r.x1 - 1 >= 0 && r.x1 - 1 < paperSize.x && r.y0 >= 0 &&
           r.y0 < paperSize.y && r.y1 - 1 >= 0 && r.y1 - 1 < paperSize.y;
}

int32_t CMaskMngr::findMaxRect(sRect& ar) const
{
    int32_t n = 0;
    for (const auto& m : list_) {
        if (!m->hasMask()) continue;
        sRect r;
        // ar is extended, not reset, so whatever rectangle the caller passes in takes part in the
        // result.
        RectIncludeRect(ar, m->getMaskRect(r));
        ++n;
    }
    return n;
}

bool CMaskMngr::hasExtendSize(int32_t idx, const sSize& APaperSize) const
{
    const CMaskData* md = getMask(idx < 0 ? curIndex : idx);
    if (!md || !md->hasMask()) return false;
    const CBlockVCH& m = *md->maskTC();
    // A positive viewPos means the image starts left of or above the paper. Width - viewPos.x is
    // its right edge in the document: 80 wide with viewPos.x -30 ends at 110 and overruns a paper
    // of 100.
    return md->viewPos.x > 0 || md->viewPos.y > 0 || m.Width() - md->viewPos.x > APaperSize.x ||
           m.Height() - md->viewPos.y > APaperSize.y;
}

uint64_t CMaskMngr::calcMemSize() const
{
    uint64_t n = 0;
    for (const auto& m : list_) n += m->calcMemSize();
    return n;
}

int32_t CMaskMngr::insertAt(int32_t idx, CMaskDataPtr& md)
{
    // md is moved from only on success; after -1 the caller still owns the mask. curIndex is not
    // shifted, so inserting at or before it makes a different mask the active one.
    if (!md || idx < 0 || idx > getMaskCount()) return -1;
    list_.insert(list_.begin() + idx, std::move(md));
    return idx;
}

CMaskDataPtr CMaskMngr::replaceAt(int32_t idx, CMaskDataPtr md)
{
    // An index outside the list appends the mask instead, and nullptr then says that nothing was
    // replaced.
    if (!chkIndex(idx)) {
        list_.push_back(std::move(md));
        return nullptr;
    }
    std::swap(list_[size_t(idx)], md);
    return md;
}

CMaskDataPtr CMaskMngr::removeAt(int32_t idx)
{
    if (!chkIndex(idx)) return nullptr;
    CMaskDataPtr r = std::move(list_[size_t(idx)]);
    list_.erase(list_.begin() + idx);
    return r;
}

void CMaskMngr::deleteAt(int32_t idx) { removeAt(idx); }

int32_t CMaskMngr::deleteAll()
{
    const int32_t n = getMaskCount();
    list_.clear();
    chkCurIndex();
    return n;
}

CMaskDataPtr CMaskMngr::newMask(int32_t idx, const sSize& sz) const
{
    try {
        auto md = std::make_unique<CMaskData>(idx);
        // adoptImage creates the reduced levels without filling them, so whoever writes the pixels
        // must call updateMipmap afterwards.
        if (!md->adoptImage(std::make_unique<CBlockVCH>(sz.x, sz.y, kBlockVCHUnit))) return nullptr;
        return md;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CMaskMngr::finishMask(CMaskData& md) const
{
    // Needs the final level-0 pixels: anything written later would be missing from the reduced
    // levels and the preview.
    md.maskTC()->shrinkMemory();
    md.updateMipmap();
    md.makePreview(paperSize.x, paperSize.y);
}

CMaskDataPtr CMaskMngr::createMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs,
                                   eMaskAddType mat)
{
    const CMaskData* old = getMask(idx);
    const bool hasOld = old && old->hasMask();
    // Adding to nothing is the same as a new selection, while subtracting from or intersecting
    // with nothing yields no mask, reported as nullptr.
    if (mat == matAdd && !hasOld) mat = matNew;
    if ((mat == matSub || mat == matAnd) && !hasOld) return nullptr;
    const sRect S = SelectionRect(sz, ofs);
    const sBox selBox{0, 0, sz.x, sz.y};
    CMaskDataPtr m;
    switch (mat) {
    case matNew:
        m = newMask(idx, sz);
        if (!m) return nullptr;
        m->maskTC()->copy(src, {0, 0}, selBox);
        m->viewPos = ofs;
        break;
    case matAdd:
    case matAnd: {
        sRect O;
        old->getMaskRect(O);
        // The new image spans both rectangles. With the selection on columns 0 to 10 and the old
        // mask on -5 to 5, U runs from -5 to 10: the selection goes to image column 5, the old
        // mask to column 0, and viewPos.x becomes 5.
        const sRect U = Union(S, O);
        m = newMask(idx, RectToSize(U));
        if (!m) return nullptr;
        CBlockVCH& img = *m->maskTC();
        img.copy(src, {S.x0 - U.x0, S.y0 - U.y0}, selBox);
        const sPos op{O.x0 - U.x0, O.y0 - U.y0};
        const sBox ob = SizeToBox(*old->maskTC()->PSZ());
        if (mat == matAdd) {
            img.copyArea(*old->maskTC(), op, ob, MixMax1);
        } else {
            // This step reaches only the old mask's rectangle, so selection values beyond it would
            // remain without the fill that follows.
            img.copyArea(*old->maskTC(), op, ob, MixMul1);
            // Nothing outside the old mask survives an intersection.
            img.fillOutside(sRect{op.x, op.y, op.x + ob.w, op.y + ob.h}, 0);
        }
        m->viewPos = {-U.x0, -U.y0};
        break;
    }
    case matSub: {
        sRect O;
        old->getMaskRect(O);
        // Subtraction can only lower values, so the old mask's rectangle is large enough and its
        // viewPos carries over.
        m = newMask(idx, RectToSize(O));
        if (!m) return nullptr;
        CBlockVCH& img = *m->maskTC();
        img.copy(src, {S.x0 - O.x0, S.y0 - O.y0}, selBox);
        // min(old, 255 - selection): the old mask is read, never changed.
        img.FilterXor(255);
        // A selection value of 200 has become 55, which cuts an old 128 down to 55. Where nothing
        // was selected the image holds 255, and the old value stays.
        img.copyArea(*old->maskTC(), {0, 0}, SizeToBox(*old->maskTC()->PSZ()), MixMin1);
        m->viewPos = old->viewPos;
        break;
    }
    }
    m->__setIndex(idx);
    finishMask(*m);
    return m;
}

bool CMaskMngr::insertMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs, eMaskAddType mat)
{
    // The selection is combined with the mask now at idx, but that mask is kept: the result goes
    // in before it. With idx equal to the count there is no old mask, so only matNew and matAdd
    // succeed.
    CMaskDataPtr m = createMask(idx, src, sz, ofs, mat);
    if (!m) return false;
    if (insertAt(idx, m) < 0) return false;  // m still owns the new mask and frees it
    renumberIndex();
    return true;
}

bool CMaskMngr::replaceMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs, CMaskDataPtr& mask,
                            eMaskAddType mat)
{
    // Cleared first, so that after a failure mask is null and not a leftover from the caller.
    mask.reset();
    if (!chkIndex(idx)) return false;
    CMaskDataPtr m = createMask(idx, src, sz, ofs, mat);
    if (!m) return false;
    m->title = list_[size_t(idx)]->title;
    mask = replaceAt(idx, std::move(m));
    renumberIndex();
    // The enlarged mask that shrinkSize may replace is dropped here; mask still holds the entry
    // from before the addition.
    if (mat == matAdd) shrinkSize(idx);
    return true;
}

bool CMaskMngr::deleteMask(int32_t idx, CMaskDataPtr& md)
{
    if (!chkIndex(idx)) return false;
    // The entry is emptied, not taken out: an imageless mask with the same title fills its place,
    // so the other indices and curIndex stay valid.
    auto e = std::make_unique<CMaskData>(idx);
    e->title = list_[size_t(idx)]->title;
    md = replaceAt(idx, std::move(e));
    return true;
}

bool CMaskMngr::removeMask(int32_t idx, CMaskDataPtr& md)
{
    if (!chkIndex(idx)) return false;
    md = removeAt(idx);
    // Must follow the removal, because it compares curIndex with the new count. Removing the last
    // entry while it is active activates the one before it.
    chkCurIndex();
    renumberIndex();
    return true;
}

bool CMaskMngr::replaceMask(int32_t idx, CMaskDataPtr& md)
{
    if (!chkIndex(idx) || !md) return false;
    // md receives the former entry, so a second call with the same md restores the list.
    std::swap(list_[size_t(idx)], md);
    chkCurIndex();
    renumberIndex();
    return true;
}

int32_t CMaskMngr::insertMask(int32_t idx)
{
    if (idx < 0) idx = curIndex;
    try {
        CMaskDataPtr m = std::make_unique<CMaskData>(idx);
        if (insertAt(idx, m) < 0) return -1;
        // Done only after the insertion succeeded, so a failed call does not use up a number.
        setDefaultCaption(idx, 1);
        renumberIndex();
        return idx;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int32_t CMaskMngr::insertMask(int32_t idx, CMaskDataPtr& md)
{
    if (idx < 0) idx = curIndex;
    const int32_t r = insertAt(idx, md);
    renumberIndex();
    return r;
}

int32_t CMaskMngr::duplicateMask(int32_t idx)
{
    if (idx < 0) idx = curIndex;
    const CMaskData* src = getMask(idx);
    if (!src) return -1;
    CMaskDataPtr c = CMaskData::CreateCopy(*src);
    // The copy takes position idx and pushes the original to idx + 1. It keeps the original's
    // title but has its own unique id.
    if (!c || insertAt(idx, c) < 0) return -1;
    renumberIndex();
    return idx;
}

int32_t CMaskMngr::moveMask(int32_t dst, int32_t src)
{
    if (!chkIndex(dst) || !chkIndex(src) || dst == src) return -1;
    CMaskDataPtr m = removeAt(src);
    // dst is the final position, counted after the removal: moving entry 0 of A, B, C, D to 2
    // leaves B, C, D and then gives B, C, A, D. curIndex keeps its number and may now denote
    // another mask.
    list_.insert(list_.begin() + dst, std::move(m));
    renumberIndex();
    return dst;
}

bool CMaskMngr::copyMask(int32_t dst, int32_t src, CMaskDataPtr& md)
{
    if (!chkIndex(dst) || !chkIndex(src)) return false;
    // The copy is complete before the entry at dst is replaced, so dst and src may be equal.
    CMaskDataPtr c = CMaskData::CreateCopy(*list_[size_t(src)]);
    if (!c) return false;
    md = replaceAt(dst, std::move(c));
    renumberIndex();
    return true;
}

bool CMaskMngr::bindMask(int32_t dst, int32_t src, CMaskDataPtr& md, eMaskAddType mat)
{
    const CMaskData* s = getMask(src);
    if (!s || !s->hasMask() || !chkIndex(dst)) return false;
    const CMaskData* d = getMask(dst);
    if (mat != matNew && d->hasMask()) {
        // createMask takes its selection as a channel, so the source mask's pixels are copied into
        // one and passed with the source's own size and view position.
        TChannel ch(s->maskTC()->PSZ());
        if (!ch.isEnable()) return false;
        s->maskTC()->copyTo(ch, {0, 0}, SizeToBox(*s->maskTC()->PSZ()), false);
        CMaskDataPtr nm = createMask(dst, ch, *s->maskTC()->PSZ(), s->viewPos, mat);
        if (!nm) return false;
        nm->title = d->title;
        md = replaceAt(dst, std::move(nm));
        renumberIndex();
        return true;
    }
    // Reached with matNew or when the target has no image. matAdd then amounts to a plain copy,
    // while the other two modes have nothing to work on.
    if (mat == matSub || mat == matAnd) return false;
    const std::string title = d->title;
    // copyMask brings the source's title along; the target's own title is put back afterwards.
    if (!copyMask(dst, src, md)) return false;
    list_[size_t(dst)]->title = title;
    return true;
}

bool CMaskMngr::makeExtendMask(const CMaskData& md, CMaskDataPtr& nmd) const
{
    if (!md.hasMask()) return false;
    sRect E;
    md.getMaskRect(E);
    // With no paper size set, the result covers just the mask's own rectangle. No preview is made
    // here, which is left to the caller.
    if (paperSize.x > 0 && paperSize.y > 0) E = Union(E, SizeToRect(paperSize));
    nmd = newMask(md.getIndex(), RectToSize(E));
    if (!nmd) {
        ShowWarningMessage("makeExtendMask: exception!");
        return false;
    }
    sRect O;
    md.getMaskRect(O);
    nmd->maskTC()->copyArea(*md.maskTC(), sPos{O.x0 - E.x0, O.y0 - E.y0}, SizeToBox(*md.maskTC()->PSZ()));
    nmd->maskTC()->shrinkMemory();
    nmd->updateMipmap();
    nmd->viewPos = {-E.x0, -E.y0};
    nmd->title = md.title;
    return true;
}

bool CMaskMngr::invertMask(int32_t idx)
{
    CMaskData* md = getMask(idx);
    if (!md || !md->hasMask()) return false;
    // Inverting twice restores the values, since XOR with 255 turns v into 255 - v.
    md->maskTC()->FilterXor(255);
    md->maskTC()->shrinkMemory();
    md->updateMipmap();
    updatePreview(md);
    return true;
}

bool CMaskMngr::invertMaskEx(int32_t idx, CMaskDataPtr& omd)
{
    // A true result with omd still null means the mask was inverted in place; otherwise omd holds
    // the mask that was replaced.
    omd.reset();
    CMaskData* md = getMask(idx);
    if (!md || !md->hasMask()) return false;
    sRect r;
    md->getMaskRect(r);
    // In place only when the image already covers the whole paper; otherwise unselected paper
    // outside the image would stay unselected after the inversion.
    if (Contains(r, SizeToRect(paperSize))) return invertMask(idx);
    CMaskDataPtr ext;
    if (!makeExtendMask(*md, ext)) return false;
    ext->maskTC()->FilterXor(255);
    ext->maskTC()->shrinkMemory();
    // The levels made by makeExtendMask show the values before inversion, so they are built again.
    ext->updateMipmap();
    ext->makePreview(paperSize.x, paperSize.y);
    omd = replaceAt(idx, std::move(ext));
    renumberIndex();
    return true;
}

bool CMaskMngr::cutOutside(int32_t idx, CMaskDataPtr& md)
{
    const CMaskData* old = getMask(idx);
    if (!old || !hasExtendSize(idx, paperSize)) return false;
    CMaskDataPtr nm = newMask(idx, paperSize);
    if (!nm) return false;
    // Document position 0 lies at old column viewPos.x, so shifting by -viewPos brings the paper's
    // corner to pixel (0, 0). The new mask therefore keeps its initial viewPos of 0.
    nm->maskTC()->copyArea(*old->maskTC(), sPos{-old->viewPos.x, -old->viewPos.y},
                           SizeToBox(*old->maskTC()->PSZ()));
    nm->title = old->title;
    finishMask(*nm);
    md = replaceAt(idx, std::move(nm));
    renumberIndex();
    return true;
}

bool CMaskMngr::cutOutside(int32_t idx)
{
    CMaskDataPtr md;
    return cutOutside(idx, md);
}

bool CMaskMngr::shrinkSize(int32_t idx, CMaskDataPtr& md)
{
    const CMaskData* old = getMask(idx);
    if (!old || !hasExtendSize(idx, paperSize)) return false;
    sRect N;
    // Without any non-zero value there is no rectangle to shrink to, and the result is a blank
    // mask of paper size.
    if (!old->getMaskEnbRect(N)) return cutOutside(idx, md);
    sRect O;
    old->getMaskRect(O);
    // The new image starts at the first non-zero column and row and is at least as large as the
    // paper. Values on columns -20 to 130 over a paper 100 wide give a width of 150 and viewPos.x
    // 20.
    const sSize sz{std::max(paperSize.x, N.x1 - N.x0), std::max(paperSize.y, N.y1 - N.y0)};
    CMaskDataPtr nm = newMask(idx, sz);
    if (!nm) return false;
    nm->maskTC()->copyArea(*old->maskTC(), sPos{O.x0 - N.x0, O.y0 - N.y0}, SizeToBox(*old->maskTC()->PSZ()));
    nm->viewPos = {-N.x0, -N.y0};
    nm->title = old->title;
    finishMask(*nm);
    md = replaceAt(idx, std::move(nm));
    renumberIndex();
    return true;
}

bool CMaskMngr::shrinkSize(int32_t idx)
{
    CMaskDataPtr md;
    return shrinkSize(idx, md);
}

CMaskDataPtr CMaskMngr::makeResizeMask(int32_t idx, const sSize& size, int32_t mode) const
{
    const CMaskData* src = getMask(idx);
    if ((mode != 1 && mode != 2) || !src) return nullptr;
    try {
        if (!src->hasMask()) {
            auto e = std::make_unique<CMaskData>(src->getIndex());
            e->title = src->title;
            return e;
        }
        // paperSize is the divisor of both ratios below.
        if (paperSize.x <= 0 || paperSize.y <= 0) return nullptr;
        // Sizes and positions rounded as the layers' are, so that a selection keeps covering the
        // same pixels of them: v x r rounded half up with r a single-precision ratio.
        const float rx = float(size.x) / float(paperSize.x), ry = float(size.y) / float(paperSize.y);
        auto scaled = [](int64_t v, float r) { return int64_t(std::floor(double(v) * double(r) + 0.5)); };
        const CBlockVCH& s = *src->maskTC();
        // From paper width 100 to 150 the ratio is 1.5: a width of 101 gives 151.5 and becomes
        // 152, a viewPos of -3 gives -4.5 and becomes -4. A side that rounds to 0 makes the call
        // fail.
        const int64_t w = scaled(s.Width(), rx), h = scaled(s.Height(), ry);
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return nullptr;
        CMaskDataPtr nm = newMask(src->getIndex(), sSize{int32_t(w), int32_t(h)});
        if (!nm) return nullptr;
        if (mode == 1) s.FilterSmallenHQ(*nm->maskTC());
        else ScaleMaskImageHQ(const_cast<CBlockVCH&>(s), *nm->maskTC());
        nm->viewPos = {int32_t(scaled(src->viewPos.x, rx)), int32_t(scaled(src->viewPos.y, ry))};
        nm->title = src->title;
        nm->updateMipmap();
        nm->makePreview(size.x, size.y);
        return nm;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CMaskMngr::changeResolution(const sSize& size, int32_t mode)
{
    for (int32_t i = 0; i < getMaskCount(); ++i) {
        // The ratio is taken from the current paperSize, which is not updated here, so the caller
        // must set the new paper size only after this call.
        CMaskDataPtr nm = makeResizeMask(i, size, mode);
        if (!nm) return false;
        replaceAt(i, std::move(nm));
    }
    return true;
}

std::unique_ptr<CMaskMngr> CMaskMngr::makeZoomMask(const sSize& size, int32_t mode) const
{
    try {
        auto z = std::make_unique<CMaskMngr>(ownerObj, 16);
        // The constructor has already put one mask in the list, which would otherwise end up
        // behind the resized ones.
        z->deleteAll();
        z->paperSize = paperSize;
        for (int32_t i = 0; i < getMaskCount(); ++i) {
            CMaskDataPtr nm = makeResizeMask(i, size, mode);
            if (!nm || z->insertAt(i, nm) < 0) return nullptr;
        }
        z->paperSize = size;
        // Insertion does not set the active index and deleteAll left it at -1, so it is copied
        // once the list is complete.
        z->curIndex = curIndex;
        z->renumberIndex();
        return z;
    } catch (const std::bad_alloc&) {
        DebugOut("makeZoomMask: Exception!\\n");
        return nullptr;
    }
}

bool CMaskMngr::updatePreview(CMaskData* md) const
{
    if (!md) return false;
    return md->makePreview(paperSize.x, paperSize.y, GetMaskPreviewMax(), GetMaskPreviewMax());
}

void CMaskMngr::updatePreviewAll() const
{
    for (const auto& m : list_) updatePreview(m.get());
}

int32_t CMaskMngr::getMaskValue(int32_t x, int32_t y, int32_t k) const
{
    const CMaskData* md = getActiveMask();
    return md && md->hasMask() ? md->getMaskValue(x, y, k) : 0;
}
