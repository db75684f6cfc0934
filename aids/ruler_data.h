// The rulers of a document: the part every ruler kind shares (TRulerData) and the document's
// ordered, owning ruler list with its active index (TRulerMngr). Only the active ruler is drawn and
// snaps. Users switch on rulerType() and cast to the kind's class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/geometry.h"
#include "base/resource_strings.h"

enum TRulerType : uint8_t {
    typeRulerUnknown = 0,
    typeRulerPersOne = 1,
    typeRulerPersTwo = 2,
    typeRulerPersThree = 3,
    typeRulerParallel = 4,
    typeRulerRadiation = 5,
};

inline bool IsPerspectiveRuler(int t) { return t >= typeRulerPersOne && t <= typeRulerPersThree; }

// Density of a new ruler's overlay (60 %).
inline constexpr uint8_t kRulerDefaultDens = 153;

class TRulerData {
public:
    // A new ruler: takes its unique id from the process-wide ruler counter.
    TRulerData(TRulerType ruler, bool initialRuler);
    // A copy for undo snapshots and duplicates: same id and title, visible; takes no number.
    TRulerData(const TRulerData& obj);
    TRulerData& operator=(const TRulerData&) = delete;
    virtual ~TRulerData() = default;

    int32_t idx() const { return FIndex; }
    int32_t uniqueID() const { return FUniqueID; }
    const std::string& title() const { return FTitle; }
    TRulerType rulerType() const { return FRulerType; }
    uint8_t dens() const { return FDens; }
    uint8_t tmpDens() const { return FTmpDens; }
    bool visible() const { return FVisible; }

    void setIndex(int32_t idx) { FIndex = idx; }
    void setTitle(const std::string& s) { FTitle = s; }
    void setRulerType(int32_t t) { FRulerType = TRulerType(t); }
    void setDens(uint8_t v) { FDens = v; }
    void setTmpDens(uint8_t v) { FTmpDens = v; }
    void setVisible(bool v) { FVisible = v; }

protected:
    int32_t FIndex = 0;
    int32_t FUniqueID = 0;
    std::string FTitle;
    TRulerType FRulerType = typeRulerUnknown;
    uint8_t FDens = kRulerDefaultDens;
    uint8_t FTmpDens = kRulerDefaultDens;
    bool FVisible = false;
};

// The process-wide ruler counter: the next unique id. Every ruler constructor (not the copies)
// takes its value and increments it.
int32_t RulerCounter();

// A whole copy through the kind's copy constructor (same unique id); nullptr for kind 0.
std::unique_ptr<TRulerData> CopyRuler(const TRulerData& src);

// Default titles of the five rulers a new document starts with, by position.
inline constexpr TResString kInitialRulerTitles[5] = {rsRulerParallel, rsRulerRadial, rsRulerPerspective1,
                                                      rsRulerPerspective2, rsRulerPerspective3};
// The word a new ruler's default title starts with.
inline constexpr TResString kRulerTitleWord = rsRuler;

class TRulerMngr {
public:
    TRulerMngr() = default;
    TRulerMngr(const TRulerMngr&) = delete;
    TRulerMngr& operator=(const TRulerMngr&) = delete;

    int32_t count() const { return int32_t(FItems.size()); }
    int32_t totalNum() const { return FTotalNum; }
    int32_t activeIndex() const { return FActiveIndex; }

    TRulerData* getRulerData(int32_t idx) const;
    TRulerData* getActiveData() const { return getRulerData(FActiveIndex); }

    // Titles obj "定規"+n and inserts it at idx (0..count), making it active. Any other idx puts
    // it at 0 (made active there) and gives false; the list owns obj either way.
    bool addData(int32_t idx, std::unique_ptr<TRulerData>& obj);
    // Inserts obj at idx (0..count) without touching title or active index; any other idx puts it
    // at 0 and gives false, as addData.
    bool insertData(int32_t idx, std::unique_ptr<TRulerData>& obj);
    // Puts obj in place of the ruler at idx, which is freed; no renumbering.
    bool setData(int32_t idx, std::unique_ptr<TRulerData>& obj);
    // Puts obj at idx and returns a plain base copy of the ruler it replaced (freed); nullptr
    // and no change for a bad index.
    std::unique_ptr<TRulerData> replaceData(int32_t idx, std::unique_ptr<TRulerData>& obj);
    // Inserts a copy of ruler idx after it, with the source's title and unique id, made active.
    bool duplicateData(int32_t idx);
    bool deleteAt(int32_t idx) { return removeData(idx); }
    // Removes and frees the ruler at idx.
    bool removeData(int32_t idx);
    // Takes the ruler at idx out of the list; the caller owns it. nullptr for a bad index.
    std::unique_ptr<TRulerData> extractData(int32_t idx);
    bool setActiveIndex(int32_t idx);
    bool moveData(int32_t src, int32_t dst);

    // New rulers of each kind, added right after the active one (at 0 when that is no place in
    // the list) and made active.
    bool createOnePointPers(const sRect& r, bool initialRuler);
    bool createTwoPointPers(const sRect& r, bool initialRuler);
    bool createThreePointPers(const sRect& r, bool initialRuler);
    bool createParallelRuler(bool initialRuler);
    bool createRadiantRuler(const sRect& r, bool initialRuler);

    // The five rulers of a new document, fitted to the paper, titled, the last one active.
    void createInitialRulers(int32_t paperWidth, int32_t paperHeight);

private:
    bool isIndex(int32_t idx) const { return idx >= 0 && idx < count(); }
    bool isInsertPos(int32_t idx) const { return idx >= 0 && idx <= count(); }
    // A new ruler after the active one; true once the list holds it.
    bool addNew(std::unique_ptr<TRulerData> obj);
    void renumber();
    void activeAfterRemoval(int32_t idx);

    std::vector<std::unique_ptr<TRulerData>> FItems;
    int32_t FTotalNum = 0;
    int32_t FActiveIndex = -1;
};
