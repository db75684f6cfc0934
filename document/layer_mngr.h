// The layer stack of one document: a flat ordered list of layer records that it owns (index 0 is
// the bottom), the active index, the counters that default captions are made from, and the
// paper and preview sizes given to new layers. Layer sets and clipping groups are patterns in
// this list (layer_set.cpp); the older group model keeps a level per layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/layer_data.h"

// Most records a stack may hold.
inline constexpr int32_t kLayerLimit = 10000;
// How deep merges of nested sets and clipping groups may recurse; deeper nesting is refused.
inline constexpr int32_t kMaxSetMergeDepth = 64;

class CLayerMngr {
public:
    explicit CLayerMngr(int32_t limit = kLayerLimit);
    ~CLayerMngr();
    CLayerMngr(const CLayerMngr&) = delete;
    CLayerMngr& operator=(const CLayerMngr&) = delete;

    // ---- sizes ----
    void setPaperSize(int32_t w, int32_t h) { wholeSize = {w, h}; }
    const sSize& PaperSize() const { return wholeSize; }
    const sSize& PreviewSize() const { return prevSize; }
    void setPreviewSize(const sSize& s) { prevSize = s; }
    bool canAddLayer() const { return getLayerCount() < limitNum; }
    // Whether n more records fit.
    bool canAddLayers(int32_t n) const { return n >= 0 && int64_t(getLayerCount()) + n <= limitNum; }
    bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getLayerCount(); }

    // ---- captions ----
    std::string makeDefaultCaption(int32_t d) const;
    std::string getNextCaption() const { return makeDefaultCaption(1); }
    void setDefaultCaption(int32_t idx, int32_t d);
    void copyCaption(int32_t dst, int32_t src);
    // The caption for a copy of entry AIndex: the first free number after the copy word.
    std::string GetCopyCaption(int32_t AIndex) const;
    int32_t TotalNumber() const { return totalNum; }
    void setTotalNumber(int32_t n) { totalNum = n; }
    int32_t TotalLayerSet() const { return FTotalLayerset; }
    void setTotalLayerSet(int32_t n) { FTotalLayerset = n; }

    // ---- inserting and removing (ownership passes with the record) ----
    // Inserts at idx when idx is an index of the stack, else on top; -1 (ld kept by the caller)
    // when the stack is full. No renumbering.
    int32_t insertAt(int32_t idx, CLayerDataPtr& ld);
    int32_t insertLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t trans, bool vis);
    int32_t insertLayer(int32_t AIndex, int32_t AWidth, int32_t AHeight, TLayerMode AMode, eLayerType AType,
                        bool AOldUndo, uint8_t ATrans, bool AVisible);
    // Takes ld on success; on failure (-1) ld stays with the caller.
    int32_t insertLayer(int32_t idx, CLayerDataPtr& ld);
    int32_t addLayer(int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t trans, bool vis)
    {
        return insertLayer(getLayerCount(), w, h, lm, undo, trans, vis);
    }
    int32_t addLayerAt(int32_t idx, int32_t w, int32_t h, TLayerMode lm, bool undo, uint8_t trans, bool vis)
    {
        return insertLayer(idx, w, h, lm, undo, trans, vis);
    }
    CLayerDataPtr popAt(int32_t idx);
    CLayerDataPtr removeAt(int32_t idx);
    void deleteAt(int32_t idx);
    bool deleteLayer(int32_t idx);
    int32_t deleteAll();
    CLayerDataPtr replaceLayerData(int32_t idx, CLayerDataPtr ld);
    bool copyLayer(int32_t dst, int32_t src);
    int32_t moveLayer(int32_t dst, int32_t src);
    bool swapLayer(int32_t idx0, CLayerMngr& mngr, int32_t idx1, bool renum);
    void renumberIndex();

    // ---- queries ----
    // nullptr for an index outside the stack.
    CLayerData* getLayer(int32_t idx) const { return chkIndex(idx) ? list_[size_t(idx)].get() : nullptr; }
    int32_t getLayerCount() const { return int32_t(list_.size()); }
    int32_t getMaxIndex() const { return getLayerCount() - 1; }
    int32_t MaxLayer() const { return getLayerCount() - 1; }
    int32_t getTextLayerCount() const;
    int32_t getVisibleCount() const;
    int32_t getFirstVisIndex() const;
    int32_t index2id(int32_t idx) const;
    int32_t findLayer(int32_t id) const;
    bool findLayer(int32_t id, int32_t& idx, CLayerData*& ld) const;
    uint64_t calcMemSize() const;
    uint64_t calcUndoMemSize() const;
    bool hasUndoMngr() const;
    void freeUndoMngrAll();
    void makeAllLayersMipmap();
    void updatePreviewAll();
    void resizeLayerPreview(int32_t idx);
    void resizeLayerPreview(int32_t idx, int32_t w, int32_t h);

    // ---- active index ----
    int32_t getCurIndex() const { return curIndex; }
    int32_t ActiveLayer() const { return curIndex; }
    int32_t setCurIndex(int32_t idx);
    void chkCurIndex();

    // ---- layer-list rows ----
    int32_t getListviewableLayerCount() const;
    int32_t ListviewIndex2LayerIndex(int32_t AIndex) const;
    int32_t LayerIndex2ListviewIndex(int32_t AIndex) const;

    // ---- visibility ----
    void SetLayerVisible(int32_t AIndex, bool AVisible);
    bool visAll(bool vis);
    bool visFlip();
    bool visOnly(int32_t idx);
    int32_t changeVis(int32_t idx, int32_t cnt, bool vis);
    bool makeVisBackup(std::vector<uint8_t>& buffer) const;

    // ---- older group model ----
    int32_t countGroupMember(int32_t idx, bool mk);
    int32_t findGroupParent(int32_t idx, int32_t* lvlmax, bool mk);
    int32_t findGroupVisibleParent(int32_t idx, bool mk);
    bool isTopParentVis(int32_t idx, bool mk);
    int32_t getMaxGroupLevel();
    bool initGroupAry(bool mk);
    const std::vector<uint8_t>& getGroupAry() const { return groupAry; }
    bool canGroupIn(int32_t idx, bool mk);
    bool canGroupOut(int32_t idx, bool mk);
    bool doGroup(int32_t idx, bool in, bool mk);
    // Levels of idx..idx + cnt - 1 := tbl at the same stack positions.
    void changeGroupLevel(const std::vector<uint8_t>& tbl, int32_t idx, int32_t cnt);
    int32_t modifyGroup(int32_t idx, int32_t cnt, int32_t d, bool mk);
    bool canMoveLayers(int32_t dst, int32_t src, int32_t cnt, bool mk);
    int32_t moveLayers(int32_t dst, int32_t src, int32_t cnt);
    bool canBindBelow(int32_t idx);

    // ---- links ----
    void linkLayer(int32_t primary, int32_t secondary);
    void unlinkLayer(int32_t primary, int32_t secondary);
    int32_t countLinkLayers(int32_t idx) const;
    bool isLinked(int32_t idx) const { return countLinkLayers(idx) > 0; }
    bool isLinked(int32_t idx1, int32_t idx2) const;
    void setLinkIndex(int32_t idx, int32_t index);
    bool makeAllLinkBackup(std::vector<int32_t>& out) const;
    // Pairs of (16-bit layer index, low 16 bits of the link number) for the records linking
    // would change.
    bool makeLinkBackup(int32_t primary, int32_t secondary, std::vector<uint16_t>& buffer,
                        int32_t& changeLayerCount) const;
    bool makeUnlinkBackup(int32_t primary, int32_t secondary, std::vector<uint16_t>& buffer,
                          int32_t& changeLayerCount) const;

    // ---- merging two layers ----
    // Merges src into dst in place (src stays); with undo the old dst record is handed to
    // oldDst instead of being freed.
    bool bindLayer(int32_t dst, int32_t src, uint32_t ver, bool undo, CLayerDataPtr* oldDst = nullptr);
    CLayerDataPtr getBindLayer(int32_t ABaseIndex, int32_t ABindIndex, uint32_t ABindVersion) const;

    // ---- layer sets (layer_set.cpp) ----
    int32_t getNestLevel(int32_t AIndex) const;
    int32_t getParentSet(int32_t AIndex) const;
    bool isParentLayersetVisible(int32_t AIndex) const;
    bool isLayerVisible(int32_t AIndex) const;
    // Index of the lower marker of the set whose upper marker is AEndIndex (and the reverse);
    // -1 when the structure does not say.
    int32_t findSetBegin(int32_t AEndIndex) const;
    int32_t findSetEnd(int32_t ABeginIndex) const;
    // Whether every lower marker has exactly one matching upper marker above it, properly nested
    // and paired: a stack read from a file is checked before anything walks it.
    bool checkSetStructure() const;
    // Pairs the markers of every set by the structure (a reader's records arrive unpaired);
    // false, with nothing changed, when the structure is unbalanced.
    bool pairSetMarkers();
    int32_t InsertLayerSet(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AVisible);
    std::vector<CLayerDataPtr> ExtractLayerSet(int32_t AEndIndex);
    bool DeleteLayerSet(int32_t AEndIndex);
    bool MoveLayerSet(int32_t ACurEndIndex, int32_t ANewIndex);
    void ExpandLayerSet(int32_t AIndex);
    sBox calcLayersetArea(int32_t ABeginIndex) const;
    CLayerDataPtr getMergedLayerSet(int32_t AEndIndex, uint32_t AVersion) const;
    bool CanMoveLayerset(int32_t ADst, int32_t ASrc) const;
    bool CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const;
    bool canMoveTogether(int32_t AParentIndex, int32_t AChildIndex) const;

    // ---- clipping groups (layer_set.cpp) ----
    int32_t countClipMember(int32_t idx) const;
    int32_t getClipParent(int32_t idx) const;
    bool isClippedLayer(int32_t idx) const;
    bool isClippingOfUpperLayer(int32_t idx) const;
    bool isClippingGroup(int32_t idx) const;
    bool releaseClipGroup(int32_t idx);
    CLayerDataPtr bindClipGroup(int32_t idx) const;
    CLayerDataPtr getBindClippingGroupLayer(int32_t AIndex, uint32_t AVersion) const;

private:
    bool prepareGroupAry(bool mk);
    // The other marker of the set whose marker idx is, walking in dir (+1 from a lower marker,
    // -1 from an upper one); -1 when there is none.
    int32_t findMatchingMarker(int32_t idx, int32_t dir) const;
    // (lower, upper) index pairs of every set by the structure; false when it is unbalanced.
    bool matchSetMarkers(std::vector<std::pair<int32_t, int32_t>>& pairs) const;
    int32_t groupLevelAt(int32_t i) const { return groupAry[size_t(i)]; }
    int32_t smallestFreeLink() const;
    // One (16-bit index, low 16 bits of the link number) pair of a link backup.
    void appendLinkPair(std::vector<uint16_t>& buffer, int32_t idx, int32_t& count) const;
    CLayerDataPtr mergedLayerSet(int32_t AEndIndex, uint32_t AVersion, int32_t depth) const;
    CLayerDataPtr bindClippingGroup(int32_t AIndex, uint32_t AVersion, int32_t depth) const;
    void compositeInto(CLayerData& rec, const CLayerData& src, uint32_t version, uint32_t factor) const;

    std::vector<CLayerDataPtr> list_;
    int32_t limitNum = kLayerLimit;
    int32_t curIndex = -1;
    sSize wholeSize{0, 0};
    sSize prevSize{0, 0};
    int32_t totalNum = 0;
    int32_t FTotalLayerset = 0;
    std::vector<uint8_t> groupAry;
};
