/*
 * Keeps an owning list of patterns and tones, one selected entry and a working copy of it that
 * painting reads through effectScreenTone. Selecting an entry, or deleting or replacing the
 * selected one, goes through setCurPat, which has makeModifiedPattern build the copy at the
 * entry's held zoom. A successful build ends in updateModifiedPatParam, which carries over name,
 * offset and negative state and raises the change event. curPat is a bare pointer into the list,
 * so code that destroys its object must reset it. Tones created here and the tone working copy are
 * built on the manager's one maker.
 */
#include "brush/tone_mngr.h"

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "image/channel_draw.h"
#include "image/pixel_tables.h"
#include "image/scale_image.h"

// --- CPatMngrBase ---

CPatMngrBase::CPatMngrBase() = default;

CPatMngrBase::~CPatMngrBase()
{
    // The copy is reset directly further down, because freeModPattern would raise the change event
    // in the middle of destruction.
    detachOnChange();
    curPat = nullptr;
    items_.clear();
    modPat.reset();
}

int CPatMngrBase::reset()
{
    const int old = Count();
    patIdx = -1;
    // curPat points at an object the list owns, so it is cleared before the list frees it.
    curPat = nullptr;
    items_.clear();
    changed();
    return old;
}

void CPatMngrBase::freeModPattern()
{
    modPat.reset();
    changed();
}

bool CPatMngrBase::changeName(int idx, const std::string& name)
{
    CPatObj* p = getPattern(idx);
    if (p == nullptr) return false;
    p->setName(name);
    // The working copy holds its own name, so a renamed selection is passed on without building
    // the copy again.
    if (idx == patIdx && modPat != nullptr) modPat->setName(name);
    setModified(true);
    return true;
}

int CPatMngrBase::setCurPat(int n)
{
    if (items_.empty()) {
        patIdx = -1;
        curPat = nullptr;
        freeModPattern();
        return -1;
    }
    // A non-empty list ends up with a selection whatever n is: with 3 items, 7 selects row 2 and
    // -1 selects row 0.
    patIdx = std::clamp(n, 0, Count() - 1);
    curPat = items_[size_t(patIdx)].get();
    makeModifiedPattern();
    return patIdx;
}

// Takes ownership and returns the new row without selecting it. A null pattern gives -1, which
// lets the create functions' failures pass straight through the append overloads.
int CPatMngrBase::appendPattern(std::unique_ptr<CPatObj> pat)
{
    if (pat == nullptr) return -1;
    items_.push_back(std::move(pat));
    setModified(true);
    return Count() - 1;
}

bool CPatMngrBase::deletePattern(int idx)
{
    if (!isValidIndex(idx)) return false;
    // Erasing moves only the owning pointers, so curPat stays valid unless its own object goes. In
    // that case the next row, or the new last one, is selected: deleting row 4 of 5 selects row 3.
    // Deleting the sole item passes -1 to setCurPat, whose empty-list branch clears the selection.
    items_.erase(items_.begin() + idx);
    if (idx == patIdx)
        setCurPat(std::min(idx, Count() - 1));
    else if (idx < patIdx)
        --patIdx;  // the same pattern stays selected
    setModified(true);
    return true;
}

bool CPatMngrBase::replacePattern(int idx, std::unique_ptr<CPatObj> pat)
{
    if (!isValidIndex(idx) || pat == nullptr) return false;
    items_[size_t(idx)] = std::move(pat);
    // The old object is already freed here, so curPat has to be pointed at the new one.
    if (idx == patIdx) setCurPat(idx);
    setModified(true);
    return true;
}

CPatObj* CPatMngrBase::updateModifiedPatParam()
{
    if (modPat == nullptr) return nullptr;
    if (curPat != nullptr) {
        modPat->setName(curPat->Name());
        modPat->setOffset(curPat->Offset());
    }
    // The copy's picture or pitch already includes the zoom; keeping the entry's zoom as well
    // would apply it twice.
    modPat->setZoom(100);
    changed();
    return modPat.get();
}

// --- CToneMngr ---

CToneMngr::CToneMngr() : patWork(kWorkEdge, kWorkEdge) {}

CToneMngr::~CToneMngr()
{
    // The working copy and the tones may share the maker; they go before it.
    modPat.reset();
    // The base destructor would be too late for this, since toneMaker is a member of this class
    // and is gone when that runs.
    items_.clear();
    curPat = nullptr;
}

std::unique_ptr<CPat8> CToneMngr::createPattern(float w, float h, float pit, float r)
{
    // Sizes are held to 1..256 and lose their fraction: 300 becomes 256, 64.9 becomes 64, and NaN
    // or infinity becomes 1.
    const int32_t iw = std::isfinite(w) ? int32_t(std::clamp(w, 1.0f, float(kWorkEdge))) : 1;
    const int32_t ih = std::isfinite(h) ? int32_t(std::clamp(h, 1.0f, float(kWorkEdge))) : 1;
    auto pat = std::make_unique<CPat8>(iw, ih, CPatObj::kFlagAlpha);
    if (!patWork.isEnable() || !pat->Image().isEnable()) return nullptr;
    // The work image is reused between calls, so dots of the previous pattern must be wiped.
    patWork.PixelFill(0);
    // The dots go straight into the work image whatever pixel routine a document has installed.
    const fptrChannelPixelPut previous = GetChannelPixelPut();
    SetChannelPixelPut(nullptr);
    // The first dot's centre lies one pitch from the corner along the diagonal: pitch 8 gives
    // about 5.66 in both x and y.
    const float first = pit * 1.41421356f / 2.0f;
    patWork.drawPattern(first, first, float(iw), float(ih), pit, pit, r);
    SetChannelPixelPut(previous);
    pat->copyImage(patWork);
    pat->setEnable(true);
    return pat;
}

int CToneMngr::appendPattern(float w, float h, float pit, float r)
{
    return CPatMngrBase::appendPattern(createPattern(w, h, pit, r));
}

std::unique_ptr<CPat8> CToneMngr::createPattern(const TChannel& ch, int32_t zoom, const sPos* ofs)
{
    if (!ch.isEnable() || ch.Width() < 1 || ch.Height() < 1) return nullptr;
    auto pat = std::make_unique<CPat8>(ch.Width(), ch.Height(), CPatObj::kFlagAlpha);
    if (!pat->Image().isEnable() || !pat->copyImage(ch)) return nullptr;
    pat->setEnable(true);
    pat->setZoom(zoom);
    if (ofs != nullptr) pat->setOffset(*ofs);
    return pat;
}

int CToneMngr::appendPattern(const TChannel& ch, int32_t zoom, const sPos* ofs)
{
    return CPatMngrBase::appendPattern(createPattern(ch, zoom, ofs));
}

std::unique_ptr<CPat8Tone> CToneMngr::createTone(const SToneAttr& attr, bool mk, const TChannel* ch)
{
    auto tone = std::make_unique<CPat8Tone>();
    if (!tone->build(&attr, &toneMaker, mk, ch)) return nullptr;
    tone->setName(attr.name);
    return tone;
}

int CToneMngr::appendTone(const SToneAttr& attr, bool mk, const TChannel* ch)
{
    return CPatMngrBase::appendPattern(createTone(attr, mk, ch));
}

int CToneMngr::duplicateTone(int idx)
{
    const CPatObj* p = getPattern(idx);
    // Tones are tested first because a CPat8Tone is also a CPat8; the plain branch would copy only
    // its base part.
    if (const auto* tone = dynamic_cast<const CPat8Tone*>(p)) return CPatMngrBase::appendPattern(std::make_unique<CPat8Tone>(*tone));
    if (const auto* plain = dynamic_cast<const CPat8*>(p)) return CPatMngrBase::appendPattern(std::make_unique<CPat8>(*plain));
    return -1;
}

bool CToneMngr::changeToneAttr(int idx, const SToneAttr& attr, bool newid)
{
    CPat8Tone* tone = getToneObj(idx);
    if (tone == nullptr || !tone->build(&attr, &toneMaker, true, nullptr)) return false;
    tone->setName(attr.name);
    if (newid) tone->setNewID();
    setModified(true);
    return true;
}

uint32_t CToneMngr::effectScreenTone(int32_t x, int32_t y, uint32_t a) const
{
    if (modPat == nullptr) return a;
    // A value of 0 in the copy blanks a, while 255 leaves it at full strength.
    const uint32_t v = modPat->getValue(x + ofsPos.x, y + ofsPos.y);
    return (a * v * kDiv255Mul) >> kDiv255Shift;
}

namespace {

// The zoom a working copy is made at: the pattern's own, held inside its range so that the copy
// is never smaller than a pixel nor its pitch outside what a tone can build.
int32_t HeldZoom(const CPatObj& pat)
{
    // The largest zoom always holds; a pattern too small for its smallest zoom (the range turned
    // over) takes the largest.
    const SPatZoomRange rng = pat.getZoomRange();
    // std::clamp needs its lower bound not above the upper one, hence the inner min. A range of
    // 150..120 with zoom 100 becomes 120..120 and gives 120.
    return std::max(std::clamp(pat.Zoom(), std::min(rng.min, rng.max), rng.max), 1);
}

}  // namespace

CPatObj* CToneMngr::makeModifiedPattern()
{
    if (curPat == nullptr) {
        freeModPattern();
        return nullptr;
    }
    const int32_t zoom = HeldZoom(*curPat);
    if (const auto* tone = dynamic_cast<const CPat8Tone*>(curPat)) {
        if (dynamic_cast<CPat8Tone*>(modPat.get()) == nullptr) modPat = std::make_unique<CPat8Tone>();
        SToneAttr attr = tone->Tone();
        // A tone is zoomed through its pitch, dpi / line, instead of by resampling: 600 dpi at 60
        // lines is pitch 10, and zoom 200 makes it 1200 dpi and pitch 20.
        if (zoom != 100) attr.dpi = attr.dpi * float(zoom) / 100.0f;
        if (!static_cast<CPat8Tone*>(modPat.get())->build(&attr, &toneMaker, true, nullptr)) {
            freeModPattern();
            return nullptr;
        }
    } else if (const auto* plain = dynamic_cast<const CPat8*>(curPat)) {
        // The product is taken in 64 bits so that a large zoom cannot overflow it. A width of 3 at
        // zoom 25 would round down to 0 and is raised to 1.
        const int32_t w = std::max(1, int32_t(int64_t(zoom) * plain->Width() / 100));
        const int32_t h = std::max(1, int32_t(int64_t(zoom) * plain->Height() / 100));
        auto* copy = dynamic_cast<CPat8*>(modPat.get());
        // The old copy is reused only if it is a plain pattern of the same size; a leftover tone
        // also passes the cast to CPat8 and is ruled out separately.
        if (copy == nullptr || dynamic_cast<CPat8Tone*>(copy) != nullptr || copy->Width() != w || copy->Height() != h) {
            modPat = std::make_unique<CPat8>(w, h, CPatObj::kFlagAlpha);
            copy = static_cast<CPat8*>(modPat.get());
            if (!copy->Image().isEnable()) {
                freeModPattern();
                return nullptr;
            }
        }
        if (zoom == 100) {
            copy->copyImage(plain->Image());
        } else {
            TChannel scaled(w, h);
            CScaleImageCH scaler(&plain->Image(), &scaled);
            const sBox from = SizeToBox(sSize{plain->Width(), plain->Height()});
            const sBox to = SizeToBox(sSize{w, h});
            if (scaled.isEnable() && scaler.scale(&from, &to)) copy->copyImage(scaled);
        }
        copy->setEnable(true);
    } else {
        return nullptr;
    }
    return updateModifiedPatParam();
}

CPatObj* CToneMngr::updateModifiedPatParam()
{
    CPatObj* mod = CPatMngrBase::updateModifiedPatParam();
    auto* copy = dynamic_cast<CPat8*>(mod);
    const auto* cur = dynamic_cast<const CPat8*>(curPat);
    // The negative state belongs to CPat8, so the base version, which works on CPatObj, cannot
    // carry it over.
    if (copy != nullptr && cur != nullptr) copy->setNega(cur->Nega());
    return mod;
}

bool CToneMngr::createTestTones()
{
    return appendPattern(64, 64, 8, 2) >= 0 && appendPattern(64, 64, 16, 3) >= 0;
}

bool CToneMngr::makeDefault()
{
    const bool ok = createTestTones();
    if (ok && !hasCurPat()) setCurPat(0);
    // Appending the patterns set the modified flag, though a default set is no user edit.
    clearModifiedQuietly();
    return ok;
}
