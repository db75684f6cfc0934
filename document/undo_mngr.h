// The undo managers: an undo stack and a redo stack of records with their limits. CUndoMngr is
// the plain manager of image steps that a layer keeps at the oldest paint level; CUndoMngrEx is
// the document's manager of every kind of step, whose limits count only heavy steps (those
// holding images or marked heavy by their command) while light steps ride along.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/undo_data.h"

class CLayerData;
class CLayerMngr;
class TPaper;

class CUndoMngr {
public:
    CUndoMngr(int32_t undo, int32_t redo);
    virtual ~CUndoMngr();
    CUndoMngr(const CUndoMngr&) = delete;
    CUndoMngr& operator=(const CUndoMngr&) = delete;

    bool isUndoEnable() const { return undoMaxCnt > 0; }
    bool isRedoEnable() const { return redoMaxCnt > 0; }
    bool canUndo() const { return undoList.count() > 0; }
    bool canRedo() const { return redoList.count() > 0; }
    int32_t getUndoCnt() const { return undoList.count(); }
    int32_t getRedoCnt() const { return redoList.count(); }
    int32_t undoLimit() const { return undoMaxCnt; }
    int32_t redoLimit() const { return redoMaxCnt; }
    const CUndoList& getUndoList() const { return undoList; }
    const CUndoList& getRedoList() const { return redoList; }

    int32_t cleanUndoAll() { return undoList.deleteAll(); }
    int32_t cleanRedoAll() { return redoList.deleteAll(); }
    void cleanAll()
    {
        cleanUndoAll();
        cleanRedoAll();
    }

    virtual int32_t cleanUndoLimit();
    virtual bool copy(const CUndoMngr& src);
    virtual void addUndoData(std::unique_ptr<CUndoData> undo);
    virtual void addRedoData(std::unique_ptr<CUndoData> redo);

    // Saves box (widened to whole blocks) of layer image tc as one step.
    bool pushUndo(int32_t idx, int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn = udcnNothing);
    // The same for a step that changes tc's pixels only inside changed and commits the rest of
    // box as it stands (a stroke's write-back): only the blocks meeting changed and those of box
    // that are solid now are saved; the others stay the same through the step and its undo.
    bool pushUndo(int32_t idx, int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn,
                  const std::vector<sRect>& changed);
    // Applies the top image step to tc; box receives the changed box.
    bool popUndo(CBlockVMTC& tc, sBox& box);
    bool popRedo(CBlockVMTC& tc, sBox& box);

    uint64_t getUsedMemSize() const { return undoList.getUsedMemSize() + redoList.getUsedMemSize(); }

protected:
    // The common end of every push: onto the undo list, trim, and no redo after a new step.
    void finishPush(std::unique_ptr<CUndoData> rec);
    bool popImage(bool redo, CBlockVMTC& tc, sBox& box);
    CUndoList& listOf(bool redo) { return redo ? redoList : undoList; }
    void addTo(bool redo, std::unique_ptr<CUndoData> rec)
    {
        if (redo) addRedoData(std::move(rec));
        else addUndoData(std::move(rec));
    }

    int32_t undoMaxCnt;
    int32_t redoMaxCnt;
    CUndoList undoList;
    CUndoList redoList;
};

class CUndoMngrEx;

// How a step of the layer-stack, mask or ruler kinds is applied, one per command. The handler
// gets the record taken off the top; it leaves it in rec (direction flipped) to move it to the
// other list, or takes it (rec empty) when the step is spent. idx and box are as for popUndo.
using UndoStepHandler =
    std::function<bool(CUndoMngrEx& mngr, bool redo, int32_t& idx, std::unique_ptr<CUndoData>& rec, sBox& box)>;
void SetUndoStepHandler(udCmdName cn, UndoStepHandler handler);

class CUndoMngrEx : public CUndoMngr {
public:
    // Both lists extendable: up to ext light records beyond the undo limit.
    CUndoMngrEx(TPaper* pp, CLayerMngr* obj, int32_t undo, int32_t redo, int32_t ext);

    TPaper* ownerPaper() const { return ownerPaper_; }
    CLayerMngr* ownerObj() const { return ownerObj_; }
    CLayerMngr* __replaceOwner(CLayerMngr* obj);
    int32_t autoExtCount() const { return autoExtCnt; }

    int32_t cleanUndoLimit() override;
    bool copy(const CUndoMngr& src) override;
    void addUndoData(std::unique_ptr<CUndoData> undo) override;
    void addRedoData(std::unique_ptr<CUndoData> redo) override;
    // Both limits; redo never above undo, both 0 when undo <= 0. True when either changed.
    bool changeLimit(int32_t undo, int32_t redo);

    bool getTopUndo(CUndoData*& undo) const;
    bool getTopRedo(CUndoData*& redo) const;
    int32_t getTopUndoLayerID() const;
    int32_t getTopRedoLayerID() const;
    // Discard the top step without applying it.
    bool popUndo();
    bool popRedo();
    // Apply the top step. obj is the layer whose unique id the step names (nullptr only for
    // layer-stack steps); idx comes in as its index and returns the index to make active; box
    // receives the changed box in layer-image coordinates.
    bool popUndo(int32_t& idx, CLayerData* obj, sBox& box) { return popStep(false, idx, obj, box); }
    bool popRedo(int32_t& idx, CLayerData* obj, sBox& box) { return popStep(true, idx, obj, box); }

    // ---- recording (each false, and nothing recorded, unless isUndoEnable) ----
    // An image, alpha or command step of box of layer obj, by the command's kind.
    bool pushUndo(CLayerData* obj, const sBox& box, udCmdName cn);
    // An image step of box of layer obj whose pixels change only inside changed (see above).
    bool pushUndo(CLayerData* obj, const sBox& box, udCmdName cn, const std::vector<sRect>& changed);
    // A value step of layer obj (cn from udcnValueLayerTrans to udcnValueLayerClipping, the
    // name excepted), pushed before the attribute changes.
    bool pushUndo(CLayerData* obj, LDATA val1, LDATA val2, udCmdName cn);
    // The canvas-colour step of the document (val1: the new colour).
    bool pushUndo(TPaper* paper, LDATA val1, LDATA val2, udCmdName cn);
    // The title step of layer obj.
    bool pushUndoName(CLayerData* obj, const std::string& oldTitle, const std::string& newTitle);
    // An image step of an image already taken (the record adopts it): n0 the layer index, n1
    // its unique id.
    bool pushUndo(std::unique_ptr<CBlockVMTC> image, udCmdName cn, int32_t n0, int32_t n1);
    // A record built by a layer-stack, mask or ruler command; with updateBox its pos and size
    // become that box.
    bool pushRecord(std::unique_ptr<CUndoData> rec, const sBox* updateBox = nullptr);

    using CUndoMngr::pushUndo;

private:
    bool popStep(bool redo, int32_t& idx, CLayerData* obj, sBox& box);
    void addLimited(CUndoList& list, int32_t n, std::unique_ptr<CUndoData> rec);
    bool applyValue(CUndoData& rec, CLayerData& layer, bool redo);
    bool pushValue(CLayerData* layer, int32_t id, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3,
                   const std::function<void(CUndoData&)>& extra);

    TPaper* ownerPaper_;
    CLayerMngr* ownerObj_;
    int32_t autoExtCnt;
};

// The document's undo and redo as the layer stack runs them: the top step's layer is found by
// its unique id; a step whose layer is gone is discarded and reported as a failure. A failed
// step shows the warning and clears every step. updt receives the step's refresh set.
bool LayerStackDoUndo(CLayerMngr& layers, CUndoMngrEx& mngr, int32_t& idx, sBox& box, udUpdateType& updt);
bool LayerStackDoRedo(CLayerMngr& layers, CUndoMngrEx& mngr, int32_t& idx, sBox& box, udUpdateType& updt);
