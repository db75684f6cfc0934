/*
 * Makes rulers and keeps a document's rulers in an owning, ordered list with one active index. The
 * create methods build a ruler and hand it to addNew, which goes through addData for the title and
 * active index and insertData for the slot. Inserting, removing and moving renumber the list so
 * that a ruler's own index matches its slot. Ids and title numbers come from one counter shared by
 * the whole process, so a ruler has to be constructed before addData titles it.
 */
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
    // Unsigned addition wraps where signed overflow would be undefined: after 2147483647 comes
    // -2147483648.
    g_rulerCounter = int32_t(uint32_t(g_rulerCounter) + 1u);
}

// Visibility is not taken from the source: a copy of a hidden ruler is visible. The defaulted copy
// constructors of the line rulers run this one too.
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

// Chooses the class by kind, so the kind must agree with the object's real class. The plain base
// object that replaceData returns keeps its old kind without being of that class and must not be
// passed here.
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
    if (!obj)
        return false;
    // The counter has already moved past this ruler: the sixth ruler made has id 5, the counter
    // reads 6, and the title gets 6 - 5 = 1. The 64-bit subtraction cannot overflow.
    obj->setTitle(LoadResString(kRulerTitleWord) + std::to_string(int64_t(RulerCounter()) - kInitialRulerCount));
    const bool atPos = insertData(idx, obj);
    FActiveIndex = atPos ? idx : 0;
    return atPos;
}

bool TRulerMngr::insertData(int32_t idx, std::unique_ptr<TRulerData>& obj)
{
    if (!obj)
        return false;
    // A position off the list still takes the ruler, at the front: after the last ruler of a list
    // is removed the active index is 0 on an empty list, and the next ruler must not be lost.
    const bool atPos = isInsertPos(idx);
    FItems.insert(FItems.begin() + (atPos ? idx : 0), std::move(obj));
    renumber();
    FTotalNum = count();
    return atPos;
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
    // Taken before the assignment below frees the old ruler; it holds the shared fields but none
    // of the kind's own data.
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
    // The copy keeps the source's id and takes no number from the ruler counter: the next new
    // ruler is titled as if the duplicate had not been made.
    std::unique_ptr<TRulerData> copy = CopyRuler(*src);
    if (!copy)
        return false;
    const std::string title = src->title();
    // addData empties the unique_ptr and writes a numbered title, so the title is saved and a
    // plain pointer kept to put it back.
    TRulerData* raw = copy.get();
    addData(idx + 1, copy);
    raw->setTitle(title);
    return true;
}

// Runs after the erase, so count() is already the shorter one. The ruler before the removed one
// becomes active, whichever was active: removing 3 of 0..3 gives 2. Removing 0 leaves 0, even on
// an emptied list.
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
    // dst is the slot in the shortened list: moving 0 to 2 in A B C D gives B C A D.
    FItems.insert(FItems.begin() + dst, std::move(r));
    FActiveIndex = dst;
    renumber();
    return true;
}

bool TRulerMngr::addNew(std::unique_ptr<TRulerData> obj)
{
    // addData reports whether the position was one of the list's; the ruler is added either way.
    if (!obj)
        return false;
    addData(FActiveIndex + 1, obj);
    return true;
}

namespace {
template <class Layout>
std::unique_ptr<TRulerData> NewPers(bool initialRuler, Layout layout)
{
    auto p = std::make_unique<TPerspectiveData>(initialRuler);
    layout(*p);
    return p;
}
}  // namespace

bool TRulerMngr::createOnePointPers(const sRect& r, bool initialRuler)
{
    return addNew(NewPers(initialRuler, [&](TPerspectiveData& p) { p.initOnePointParam(r); }));
}

bool TRulerMngr::createTwoPointPers(const sRect& r, bool initialRuler)
{
    return addNew(NewPers(initialRuler, [&](TPerspectiveData& p) { p.initTwoPointParam(r); }));
}

bool TRulerMngr::createThreePointPers(const sRect& r, bool initialRuler)
{
    return addNew(NewPers(initialRuler, [&](TPerspectiveData& p) { p.initThreePointParam(r); }));
}

bool TRulerMngr::createParallelRuler(bool initialRuler)
{
    return addNew(std::make_unique<TParallelData>(initialRuler));
}

bool TRulerMngr::createRadiantRuler(const sRect& rect, bool initialRuler)
{
    return addNew(std::make_unique<TRadiantData>(rect, initialRuler));
}

// Expects an empty list. Each ruler goes in after the active one, so the five land in slots 0 to 4
// in call order, and that order must match kInitialRulerTitles.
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
