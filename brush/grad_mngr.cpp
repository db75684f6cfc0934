/*
 * Keeps a list of gradients, the selected one and a working copy of it. The list owns the
 * gradients; curGrad only points into it, and modGrad is a separate object refilled from the
 * selection, so edits to it leave the list alone. Common attributes are shared by the gradients
 * that have none of their own and are mirrored in the application profile. The optional special
 * gradient is inserted at the front and, while present, is where the common attributes are read
 * from.
 */
#include "brush/grad_mngr.h"

#include <algorithm>

#include "base/profile.h"
#include "base/resource_strings.h"

namespace {

// The alpha byte carries the colour's tag here, not an opacity.
sRGBA Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t tag)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = tag;
    return c;
}

}  // namespace

// Stored numbers are checked before they are cast to the enums: one out of range falls back to a
// default, and a repeat count of 0 or less becomes 1.
SGradAttr ProfileGradAttr()
{
    const CAppProfile& p = AppProfile();
    SGradAttr a;
    a.enbAttr = false;
    a.gradType = p.gradType >= 0 && p.gradType < gtMaxNum ? eGradType(p.gradType) : gtLinear;
    a.gradMap = p.gradMap >= 0 && p.gradMap < gmMaxNum ? eGradMap(p.gradMap) : gmNormal;
    a.gradRep = p.gradRep >= 0 && p.gradRep < grMaxNum ? eGradRep(p.gradRep) : grTimes;
    a.gradRepCnt = std::max(p.gradRepCnt, 1);
    return a;
}

CGradMngr::CGradMngr(bool special)
{
    useSpecialIndex(special);
    // Comes after the special gradient is settled, since that decides where the common attributes
    // are kept. It also writes the checked values back to the profile.
    SetCommonAttr(ProfileGradAttr());
}

CGradMngr::~CGradMngr()
{
    detachOnChange();
    curGrad = nullptr;
    items_.clear();
    modGrad.reset();
}

void CGradMngr::insertSpecial()
{
    // From the foreground colour (tag 0 follows it) to a white of its own.
    auto grad = std::make_unique<CGradObj>(Colour(0, 0, 0, kGradTagFore), Colour(255, 255, 255, kGradTagOwn),
                                           LoadResString(rsSpecialGradientName));
    SGradAttr a = ProfileGradAttr();
    a.enbAttr = false;
    grad->copyGradAttr(a);
    items_.insert(items_.begin(), std::move(grad));
    specialIdx = 0;
}

// Asking for the state already in place neither inserts nor deletes a gradient.
bool CGradMngr::useSpecialIndex(bool sw)
{
    if (!sw) {
        if (hasSpecialGrad()) deleteGrad(specialIdx);
        specialIdx = -1;
    } else if (!hasSpecialGrad()) {
        insertSpecial();
    }
    return true;
}

// Returns how many gradients were dropped. It calls neither changed() nor setModified().
int CGradMngr::reset()
{
    const int old = Count();
    specialIdx = -1;
    gradIdx = -1;
    curGrad = nullptr;
    items_.clear();
    modGrad.reset();
    return old;
}

// Clamps n to the list: with 4 gradients, 9 selects 3 and -2 selects 0. An empty list gives -1.
// The working copy is rebuilt, dropping its edits, before changed() is called, so it already
// matches the new selection by then.
int CGradMngr::setCurGrad(int n)
{
    if (items_.empty()) {
        gradIdx = -1;
        curGrad = nullptr;
        modGrad.reset();
        return -1;
    }
    gradIdx = std::clamp(n, 0, Count() - 1);
    curGrad = items_[size_t(gradIdx)].get();
    makeModifiedGrad();
    changed();
    return gradIdx;
}

int CGradMngr::appendGrad(sRGBA c0, sRGBA c1) { return appendGrad(std::make_unique<CGradObj>(c0, c1, std::string())); }

// Takes ownership and returns the new index, or -1 for null. The selection does not move.
int CGradMngr::appendGrad(std::unique_ptr<CGradObj> grad)
{
    if (grad == nullptr) return -1;
    items_.push_back(std::move(grad));
    setModified(true);
    return Count() - 1;
}

bool CGradMngr::deleteGrad(int idx)
{
    if (!isValidIndex(idx)) return false;
    items_.erase(items_.begin() + idx);
    if (idx == specialIdx) specialIdx = -1;
    if (idx == gradIdx) {
        // Count() is already one lower. Deleting selected entry 3 of 4 selects 2; deleting the
        // only entry passes -1 and the selection is cleared, so curGrad is not left pointing at
        // the erased object.
        setCurGrad(std::min(idx, Count() - 1));
    } else if (idx < gradIdx) {
        --gradIdx;  // the same gradient stays selected
    }
    setModified(true);
    return true;
}

int CGradMngr::duplicateGrad(int idx)
{
    const CGradObj* src = getGrad(idx);
    if (src == nullptr) return -1;
    auto copy = std::make_unique<CGradObj>();
    if (!copy->copy(*src)) return -1;
    return appendGrad(std::move(copy));
}

// Refills the existing object instead of replacing it, so a pointer returned earlier stays usable
// until modGrad is reset.
CGradObj* CGradMngr::makeModifiedGrad()
{
    if (curGrad == nullptr) return nullptr;
    if (modGrad == nullptr) modGrad = std::make_unique<CGradObj>();
    modGrad->copy(*curGrad);
    return modGrad.get();
}

bool CGradMngr::changeGradAttr(int idx, const SGradAttr& attr, bool newid)
{
    CGradObj* g = getGrad(idx);
    if (g == nullptr) return false;
    g->copyGradAttr(attr);
    if (newid) g->setNewID();
    // A gradient that follows the common attributes does not mark the list as modified.
    if (g->isEnbGradAttr()) setModified(true);
    return true;
}

// Changes the working copy only; the next makeModifiedGrad overwrites it.
bool CGradMngr::changeModGradAttr(const SGradAttr& attr, bool newid)
{
    if (modGrad == nullptr) return false;
    modGrad->copyGradAttr(attr);
    if (newid) modGrad->setNewID();
    return true;
}

bool CGradMngr::changeGradCrsg(int idx, const CColorSlotGroup& crsg, bool newid)
{
    CGradObj* g = getGrad(idx);
    if (g == nullptr) return false;
    const bool ok = crsg.CopyAll(&g->getColorSlotGroup());
    if (newid) g->setNewID();
    setModified(true);
    return ok;
}

// Gives the tagged pair to each gradient's slot group, then refills the working copy from the
// selected gradient, which discards edits made to the copy.
bool CGradMngr::setColors(sRGBA fore, sRGBA back)
{
    if (items_.empty()) return false;
    fore.A = kGradTagFore;
    back.A = kGradTagBack;
    for (auto& g : items_) g->getColorSlotGroup().setColors(fore, back);
    makeModifiedGrad();
    return true;
}

SGradAttr CGradMngr::CommonAttr() const
{
    const CGradObj* special = getSpecialGrad();
    return special != nullptr ? special->getGradAttr() : comAttr;
}

void CGradMngr::SetCommonAttr(const SGradAttr& attr)
{
    SGradAttr a = attr;
    // Cleared so that receiving the common attributes does not turn a gradient into one with its
    // own.
    a.enbAttr = false;
    if (!hasSpecialGrad()) comAttr = a;
    for (auto& g : items_)
        if (!g->isEnbGradAttr()) g->copyGradAttr(a);
    // Must follow the loop: saveProfile reads through CommonAttr, which may read the special
    // gradient just updated.
    saveProfile();
}

void CGradMngr::saveProfile() const
{
    const SGradAttr a = CommonAttr();
    CAppProfile& p = AppProfile();
    p.gradType = a.gradType;
    p.gradMap = a.gradMap;
    p.gradRep = a.gradRep;
    p.gradRepCnt = a.gradRepCnt;
}

bool CGradMngr::createTestGrad()
{
    struct Stop {
        uint8_t r, g, b;
        int32_t width;
    };
    // In each gradient the widths before the last stop add up to 65536. The fourth repeats its
    // colours, with a width of 0 at each change, and its last third takes the remainder: 21845 +
    // 21845 + 21846.
    const std::vector<std::vector<Stop>> grads = {
        {{0, 0, 0, 65536}, {255, 255, 255, 65536}},
        {{0, 0, 0, 65536}, {255, 255, 0, 65536}},
        {{0, 0, 255, 32768}, {0, 255, 0, 32768}, {255, 0, 0, 65536}},
        {{0, 0, 255, 21845}, {0, 0, 255, 0}, {0, 255, 0, 21845}, {0, 255, 0, 0}, {255, 0, 0, 21846}, {255, 0, 0, 65536}},
    };
    for (size_t i = 0; i < grads.size(); ++i) {
        auto grad = std::make_unique<CGradObj>();
        SGradAttr a;
        InitGradAttr(a);
        grad->copyGradAttr(a);
        CColorSlotGroup& g = grad->getColorSlotGroup();
        for (size_t k = 0; k < grads[i].size(); ++k) {
            const Stop& s = grads[i][k];
            if (!g.setColor(int32_t(k), Colour(s.r, s.g, s.b, kGradTagOwn), s.width, 255)) return false;
        }
        if (!grad->refresh()) return false;
        grad->setDefaultName(int32_t(i + 1));
        appendGrad(std::move(grad));
    }
    return true;
}

// Adds the built-in gradients to whatever the list holds and selects the first entry only if
// nothing valid is selected. The modified state is cleared last because each append sets it.
bool CGradMngr::makeDefault()
{
    const bool ok = createTestGrad();
    if (ok && !isValidIndex(gradIdx)) setCurGrad(0);
    clearModifiedQuietly();
    return ok;
}
