// Undo steps of the selection masks and of the rulers: how a record is filled from a command's
// values and how undo and redo apply it. Every record of these kinds carries an attachment that
// names the stack it works on and holds the mask or ruler it has taken out of that stack; what
// is outside a stack belongs to the record and is freed with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "aids/ruler_data.h"
#include "document/mask_data.h"
#include "document/undo_data.h"
#include "image/geometry.h"

class CLayerData;
class CMaskMngr;
class CUndoMngrEx;

// The ruler stack a ruler step works on and the ruler it holds while that is outside the stack.
class CRulerUndoAttachment : public CUndoAttachment {
public:
    explicit CRulerUndoAttachment(TRulerMngr& rulers) : rulers(&rulers) {}
    void release(bool) override {}
    uint64_t memSize(bool) const override;

    TRulerMngr* rulers;
    std::unique_ptr<TRulerData> obj;
    // Activation steps: the visibility of the activated ruler before and after the command, so
    // that undo gives back exactly what was there.
    bool targetVisBefore = false;
    bool targetVisAfter = false;
};

// The values of one ruler step (the command's AParam0 .. AParam3 and its object).
struct SRulerUndoValues {
    int32_t v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    std::unique_ptr<TRulerData> obj;
    std::string oldTitle, newTitle;  // udcnRulerName
    bool targetVisBefore = false, targetVisAfter = false;  // udcnRulerActivate
};

// A ruler step of command cn (udcnRulerInsert .. udcnRulerRadiantEdit) for the document whose
// active layer is activeLayer (its id and box go into the record). nullptr for another command.
std::unique_ptr<CUndoData> MakeRulerUndoRecord(TRulerMngr& rulers, const CLayerData* activeLayer, udCmdName cn,
                                               SRulerUndoValues values);

// The mask stack a mask step works on and the mask it refers to. A mask is owned by the record
// only while it is outside the stack.
class CMaskUndoAttachment : public CUndoAttachment {
public:
    explicit CMaskUndoAttachment(CMaskMngr& masks) : masks(&masks) {}
    ~CMaskUndoAttachment() override;
    void release(bool) override;
    uint64_t memSize(bool) const override;
    // Takes md as the record's own (outside the stack).
    void hold(std::unique_ptr<CMaskData> md);
    // Gives the held mask back to the caller (into the stack); the record keeps referring to it.
    std::unique_ptr<CMaskData> give();

    CMaskMngr* masks;
    CMaskData* mask = nullptr;
    bool owned = false;
    // Full unique ids of the two masks of a bind step (the values keep only their low halves).
    int32_t insideID = -1, outsideID = -1;
    // udcnMaskState: how the document's selection is enabled and shown (without recording).
    std::function<void(bool enable, bool visible)> applyState;
};

struct SMaskUndoValues {
    int32_t layerIdx = -1;  // AParam0
    int32_t p1 = 0, p2 = 0, p3 = 0;
    std::unique_ptr<CMaskData> obj;
    // udcnMaskInsert2: the mask stays in the stack; the record only refers to it.
    CMaskData* ref = nullptr;
    sBox transformBox{0, 0, 0, 0};  // udcnMaskTransform
    std::string oldTitle, newTitle;  // udcnMaskName
    std::function<void(bool enable, bool visible)> applyState;  // udcnMaskState
};

// A mask step of command cn (udcnMaskTransform, udcnMaskInsert .. udcnMaskName); layer is the
// layer at values.layerIdx (nullptr: none). nullptr for another command.
std::unique_ptr<CUndoData> MakeMaskUndoRecord(CMaskMngr& masks, const CLayerData* layer, udCmdName cn,
                                              SMaskUndoValues values);

// Installs the undo and redo of the mask and ruler steps in the undo manager's table. The record
// builders call it, so a step is never pushed before its handler exists.
void RegisterRulerMaskUndoHandlers();
