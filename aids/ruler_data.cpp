#include "aids/ruler_data.h"

#include <utility>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"

namespace {
// The initial rulers of the first document take 0..4, so a user's first ruler is number 1.
int32_t g_rulerCounter = 0;
constexpr int32_t kInitialRulerCount = 5;
}  // namespace

int32_t RulerCounter() { return g_rulerCounter; }

TRulerData::TRulerData(TRulerType ruler, bool /*initialRuler*/) : FUniqueID(g_rulerCounter), FRulerType(ruler)
{
    g_rulerCounter = int32_t(uint32_t(g_rulerCounter) + 1u);
}

TRulerData::TRulerData(const TRulerData& obj)
    : FIndex(obj.FIndex),
      FUniqueID(obj.FUniqueID),
      FTitle(obj.FTitle),
      FRulerType(obj.FRulerType),
      FDens(obj.FDens),
      FTmpDens(obj.FTmpDens),
      FVisible(true)
{
}

void TRulerData::takeNewUniqueID()
{
    FUniqueID = g_rulerCounter;
    g_rulerCounter = int32_t(uint32_t(g_rulerCounter) + 1u);
}

std::unique_ptr<TRulerData> CopyRuler(const TRulerData& src)
{
    switch (src.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
        return std::make_unique<TPerspectiveData>(static_cast<const TPerspectiveData&>(src));
    case typeRulerParallel:
        return std::make_unique<TParallelData>(static_cast<const TParallelData&>(src));
    case typeRulerRadiation:
        return std::make_unique<TRadiantData>(static_cast<const TRadiantData&>(src));
    default:
        return nullptr;
    }
}

TRulerData* TRulerMngr::getRulerData(int32_t idx) const { return isIndex(idx) ? FItems[size_t(idx)].get() : nullptr; }

void TRulerMngr::renumber()
{
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->setIndex(int32_t(i));
}

bool TRulerMngr::addData(int32_t idx, std::unique_ptr<TRulerData>& obj)
{
    if (!obj || !isInsertPos(idx))
        return false;
    obj->setTitle(LoadResString(kRulerTitleWord) + std::to_string(int64_t(RulerCounter()) - kInitialRulerCount));
    FItems.insert(FItems.begin() + idx, std::move(obj));
    renumber();
    FActiveIndex = idx;
    FTotalNum = count();
    return true;
}

bool TRulerMngr::insertData(int32_t idx, std::unique_ptr<TRulerData>& obj)
{
    if (!obj || !isInsertPos(idx))
        return false;
    FItems.insert(FItems.begin() + idx, std::move(obj));
    renumber();
    FTotalNum = count();
    return true;
}

bool TRulerMngr::setData(int32_t idx, std::unique_ptr<TRulerData>& obj)
{
    if (!obj || !isIndex(idx))
        return false;
    FItems[size_t(idx)] = std::move(obj);
    return true;
}

std::unique_ptr<TRulerData> TRulerMngr::replaceData(int32_t idx, std::unique_ptr<TRulerData>& obj)
{
    if (!obj || !isIndex(idx))
        return nullptr;
    auto copy = std::make_unique<TRulerData>(*FItems[size_t(idx)]);
    FItems[size_t(idx)] = std::move(obj);
    renumber();
    return copy;
}

bool TRulerMngr::duplicateData(int32_t idx)
{
    TRulerData* src = getRulerData(idx);
    if (!src)
        return false;
    std::unique_ptr<TRulerData> copy = CopyRuler(*src);
    if (!copy)
        return false;
    copy->takeNewUniqueID();
    const std::string title = src->title();
    TRulerData* raw = copy.get();
    if (!addData(idx + 1, copy))
        return false;
    raw->setTitle(title);
    return true;
}

void TRulerMngr::activeAfterRemoval(int32_t idx)
{
    if (idx == 0) {
        FActiveIndex = 0;
        return;
    }
    int32_t a = idx - 1;
    if (a > count() - 1)
        a = count() - 1;
    FActiveIndex = a < -1 ? -1 : a;
}

std::unique_ptr<TRulerData> TRulerMngr::extractData(int32_t idx)
{
    if (!isIndex(idx))
        return nullptr;
    std::unique_ptr<TRulerData> out = std::move(FItems[size_t(idx)]);
    FItems.erase(FItems.begin() + idx);
    activeAfterRemoval(idx);
    renumber();
    FTotalNum = count();
    return out;
}

bool TRulerMngr::removeData(int32_t idx) { return extractData(idx) != nullptr; }

bool TRulerMngr::setActiveIndex(int32_t idx)
{
    if (!isIndex(idx))
        return false;
    FActiveIndex = idx;
    return true;
}

bool TRulerMngr::moveData(int32_t src, int32_t dst)
{
    if (!isIndex(src) || !isIndex(dst))
        return false;
    std::unique_ptr<TRulerData> r = std::move(FItems[size_t(src)]);
    FItems.erase(FItems.begin() + src);
    FItems.insert(FItems.begin() + dst, std::move(r));
    FActiveIndex = dst;
    renumber();
    return true;
}

namespace {
template <class Layout>
bool AddPers(TRulerMngr& m, bool initialRuler, Layout layout)
{
    auto p = std::make_unique<TPerspectiveData>(initialRuler);
    layout(*p);
    std::unique_ptr<TRulerData> r = std::move(p);
    return m.addData(m.activeIndex() + 1, r);
}
}  // namespace

bool TRulerMngr::createOnePointPers(const sRect& r, bool initialRuler)
{
    return AddPers(*this, initialRuler, [&](TPerspectiveData& p) { p.initOnePointParam(r); });
}

bool TRulerMngr::createTwoPointPers(const sRect& r, bool initialRuler)
{
    return AddPers(*this, initialRuler, [&](TPerspectiveData& p) { p.initTwoPointParam(r); });
}

bool TRulerMngr::createThreePointPers(const sRect& r, bool initialRuler)
{
    return AddPers(*this, initialRuler, [&](TPerspectiveData& p) { p.initThreePointParam(r); });
}

bool TRulerMngr::createParallelRuler(bool initialRuler)
{
    std::unique_ptr<TRulerData> r = std::make_unique<TParallelData>(initialRuler);
    return addData(FActiveIndex + 1, r);
}

bool TRulerMngr::createRadiantRuler(const sRect& rect, bool initialRuler)
{
    std::unique_ptr<TRulerData> r = std::make_unique<TRadiantData>(rect, initialRuler);
    return addData(FActiveIndex + 1, r);
}

void TRulerMngr::createInitialRulers(int32_t paperWidth, int32_t paperHeight)
{
    const sRect r{0, 0, paperWidth, paperHeight};
    createParallelRuler(true);
    createRadiantRuler(r, true);
    createOnePointPers(r, true);
    createTwoPointPers(r, true);
    createThreePointPers(r, true);
    for (int32_t i = 0; i < kInitialRulerCount; ++i)
        if (TRulerData* d = getRulerData(i))
            d->setTitle(LoadResString(kInitialRulerTitles[i]));
    setActiveIndex(count() - 1);
}
