/*
 * Stores brush presets and keeps a set of them complete. A preset takes its engine data through
 * setData, which also enables it, while nib and icon are optional parts copied or built
 * separately. The set functions build new presets and hand them to the list through appendMethod.
 * check and makeDefault share one scan that maps each preset's render attributes to a brush mode,
 * and makeDefault fills the gaps that scan shows.
 */
#include "brush/pen_method.h"

#include <array>
#include <atomic>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "image/scale_helpers.h"
#include "image/tmtc.h"

namespace {

// Brush identities count apart from nib identities.
std::atomic<int32_t> g_nextBrushId{1};

bool HasPixels(const TMTC* image) { return image != nullptr && image->isEnable() && image->Width() > 0 && image->Height() > 0; }

}  // namespace

// --- CPenMethodObj ---

CPenMethodObj::CPenMethodObj() : Fid(g_nextBrushId++)
{
    // The preset gets usable defaults but stays disabled until setData receives attributes.
    InitPenRenderAttr(methodData.renderAttr);
    InitStrokeParam(methodData.strokeParam);
}

CPenMethodObj::CPenMethodObj(const SPenMethodData& data) : CPenMethodObj() { setData(data); }

CPenMethodObj::~CPenMethodObj() = default;

// Returns the id it had before, so a caller can still match references to the old one.
int32_t CPenMethodObj::setNewID()
{
    const int32_t old = Fid;
    Fid = g_nextBrushId++;
    return old;
}

bool CPenMethodObj::setData(const SPenRenderAttr* attr, const SPenRenderOpt* opt, const SStrokeParam* param)
{
    // Null attributes also disable a preset that was enabled before, though its stored data stays.
    enable = attr != nullptr;
    if (attr == nullptr) return false;
    methodData.renderAttr = *attr;
    if (opt != nullptr) methodData.renderOpt = *opt;
    if (param != nullptr) methodData.strokeParam = *param;
    return true;
}

bool CPenMethodObj::setData(const SPenMethodData& data)
{
    return setData(&data.renderAttr, &data.renderOpt, &data.strokeParam);
}

bool CPenMethodObj::getData(SPenMethodData& out) const
{
    // A disabled preset leaves out untouched.
    if (enable) out = methodData;
    return enable;
}

bool CPenMethodObj::copy(const CPenMethodObj& src)
{
    // The target keeps its own id. A source without a nib leaves the target's present nib in
    // place.
    if (!src.enable) return false;
    methodName = src.methodName;
    setIcon(src.orgIconTC.get());
    const bool data = setData(src.methodData);
    const bool nib = src.shapeObj == nullptr || setShape(*src.shapeObj);
    return data && nib;
}

bool CPenMethodObj::getShape(SPenShapeData& out) const { return hasShape() && shapeObj->getData(out); }

bool CPenMethodObj::setShape(const CPenShapeObj& nib)
{
    // An existing nib object is refilled rather than replaced, so pointers from getShapeObj stay
    // valid here, unlike after attachShape.
    if (shapeObj == nullptr) shapeObj = std::make_unique<CPenShapeObj>();
    return shapeObj->copy(nib);
}

bool CPenMethodObj::setShape(const SPenShapeData& data)
{
    if (shapeObj == nullptr) shapeObj = std::make_unique<CPenShapeObj>();
    shapeObj->setData(data);
    return true;
}

bool CPenMethodObj::hasIcon() const { return HasPixels(orgIconTC.get()) && HasPixels(curIconTC.get()); }

bool CPenMethodObj::setIcon(const TMTC* image)
{
    // The old icons go first, so a failed scaling leaves no stale picture behind.
    orgIconTC.reset();
    curIconTC.reset();
    if (!HasPixels(image)) return true;
    // A 100 x 60 picture is stored as it is; 200 x 60 exceeds the edge on one side and is scaled.
    if (image->Width() <= kIconEdge && image->Height() <= kIconEdge)
        orgIconTC = std::make_unique<TMTC>(*image);
    else
        orgIconTC = MakeScaledImage({kIconEdge, kIconEdge}, *image, true, true, 0);
    if (!HasPixels(orgIconTC.get())) {
        orgIconTC.reset();
        return false;
    }
    // Made from the stored icon, not the incoming picture. If this fails the stored icon remains,
    // but hasIcon reports false because it needs both.
    curIconTC = MakeScaledImage({kListIconEdge, kListIconEdge}, *orgIconTC, false, false, 0);
    return curIconTC != nullptr;
}

bool PenMethodObjToPaintMode(const CPenMethodObj& obj, uint8_t& mode)
{
    return RenderAttrToPaintMode(mode, obj.getRenderAttr());
}

// --- CPenMethodMngr ---

int CPenMethodMngr::findIndex(int32_t id) const
{
    for (int i = 0; i < Count(); ++i)
        if (getObj(i)->ID() == id) return i;
    return -1;
}

CPenMethodObj* CPenMethodMngr::getObjFromID(int32_t id, int& idx) const
{
    // idx is -1 when no preset has the id.
    idx = findIndex(id);
    return getObj(idx);
}

int CPenMethodMngr::appendMethodDup(const CPenMethodObj* obj)
{
    if (obj == nullptr) return -1;
    // The duplicate has an id of its own from the constructor; copying a disabled source fails,
    // and nothing is appended.
    auto dup = std::make_unique<CPenMethodObj>();
    if (!dup->copy(*obj)) return -1;
    return appendMethod(std::move(dup));
}

int CPenMethodMngr::appendMethod(const SPenMethodData& data, const SPenShapeData* nibData, const std::string* name)
{
    auto obj = std::make_unique<CPenMethodObj>(data);
    if (name != nullptr) obj->setName(*name);
    if (nibData != nullptr) obj->attachShape(std::make_unique<CPenShapeObj>(*nibData));
    return appendMethod(std::move(obj));
}

namespace {

// Which brush modes the set offers, indexed by mode.
std::array<bool, kPaintModeCount> OfferedModes(const CPenMethodMngr& mngr)
{
    std::array<bool, kPaintModeCount> offered{};
    for (int i = 0; i < mngr.Count(); ++i) {
        // Read only after the conversion succeeded, since a failed one may leave it unset; modes
        // beyond the table are ignored.
        uint8_t mode;
        if (PenMethodObjToPaintMode(*mngr.getObj(i), mode) && mode < kPaintModeCount) offered[mode] = true;
    }
    return offered;
}

bool AllModesOffered(const std::array<bool, kPaintModeCount>& offered)
{
    for (int m = CPenMethodMngr::kFirstPresetMode; m <= CPenMethodMngr::kLastPresetMode; ++m)
        if (!offered[size_t(m)]) return false;
    return true;
}

}  // namespace

bool CPenMethodMngr::check() const { return AllModesOffered(OfferedModes(*this)); }

bool CPenMethodMngr::makeDefault()
{
    std::array<bool, kPaintModeCount> offered = OfferedModes(*this);
    for (int m = kFirstPresetMode; m <= kLastPresetMode; ++m) {
        // Presets already there are kept, and gaps are filled at the end of the list: a set
        // lacking modes 3 and 7 gets 3, then 7.
        if (offered[size_t(m)]) continue;
        TPaintParam param{static_cast<uint8_t>(m)};
        auto obj = std::make_unique<CPenMethodObj>();
        // The nib is attached before Write, so that Write finds one on the preset. On failure the
        // brushes appended so far remain.
        obj->attachShape(std::make_unique<CPenShapeObj>());
        if (!param.Write(obj.get()) || appendMethod(std::move(obj)) < 0) return false;
        offered[size_t(m)] = true;
    }
    // A selection that is still valid is left alone; otherwise the first brush is selected.
    if (!isValid(getCurIndex())) setCurIndex(0);
    clearModifiedQuietly();
    return AllModesOffered(offered);
}
