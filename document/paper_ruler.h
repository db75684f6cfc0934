// The document's ruler commands: every change of the rulers by the window, the ruler list or
// event playback goes through them. A command checks its index, and with undo records its
// drawing event and pushes an undo step before it changes the ruler stack; playback and
// commands whose change is committed elsewhere pass undo false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/geometry.h"

class CEventMngr;
class CLayerMngr;
class CUndoMngrEx;
class TPerspectiveData;
class TRulerData;
class TRulerMngr;

class TPaperRulers {
public:
    // The document's ruler list with what the commands record into; layers gives the active
    // layer that undo steps are filed under. undo and events may be null (nothing recorded).
    TPaperRulers(TRulerMngr& rulers, const CLayerMngr* layers, CUndoMngrEx* undo, CEventMngr* events)
        : FRulers(rulers), FLayers(layers), FUndo(undo), FEvents(events)
    {
    }

    // ---- queries ----
    TRulerData* getActiveRulerData() const;
    int32_t getActiveRulerIndex() const;
    int32_t getRulerCount() const;
    TRulerData* getRulerData(int32_t idx) const;

    // The five rulers of a new document, fitted to the paper; nothing is recorded.
    void setInitialtRuler(int32_t paperWidth, int32_t paperHeight);

    // ---- creation: after the active ruler, made active and visible ----
    bool eventCreateOnePointPers(const sRect& r, bool undo);
    bool eventCreateTwoPointPers(const sRect& r, bool undo);
    bool eventCreateThreePointPers(const sRect& r, bool undo);
    bool eventCreateRadiantRuler(const sRect& r, bool undo);
    bool eventCreateParallelRuler(bool undo);

    // ---- the list ----
    // False when idx is no ruler, or is active already with that visibility.
    bool eventRulerActivate(int32_t idx, bool vis, bool undo);
    // Moves the ruler at from to position to, which becomes active.
    bool eventRulerMove(int32_t from, int32_t to, bool undo);
    bool eventRulerDuplicate(int32_t idx, bool undo);
    // Removes ruler idx; with undo the step keeps it, without it is freed.
    bool eventRulerRemove(int32_t idx, bool undo);
    bool eventRulerChangeName(int32_t idx, const std::string& name, bool undo);
    bool eventRulerChangeDens(int32_t idx, uint8_t dens, bool undo);
    bool eventRulerVisible(int32_t idx, bool visible, bool undo);
    // Commits the options edited in obj's working copy (obj may be the ruler at idx itself).
    bool eventRulerChangeOption(int32_t idx, TRulerData& obj, bool undo);

    // ---- perspective rulers: the edit is applied to a fresh working copy and committed ----
    bool eventPersMove(int32_t rulerIdx, int32_t vanishIdx, int32_t cmd, const sFPos& movePos, bool undo);
    bool eventPersMoveFloor(int32_t rulerIdx, int32_t cmd, const sFPos& floor1, const sFPos& floor2,
                            const sFPos& floor3, const sFPos& floor4, bool undo);
    bool eventPersRot(int32_t idx, float angle, bool undo);
    // Commits the colours and visibility of edited's working copy (nullptr: the ruler's own).
    bool eventPersChangeOption(int32_t idx, const TPerspectiveData* edited, bool undo);

    // ---- parallel and radiating rulers ----
    bool eventParallelRulerEdit(int32_t idx, float angle, bool undo);
    bool eventParallelChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo);
    bool eventRadiantRulerMove(int32_t idx, const sFPos& pos, bool undo);
    bool eventRadiantChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo);

private:
    bool create(int kind, const sRect& r, bool undo);
    bool pushStep(int cn, int32_t v0, int32_t v1, int32_t v2, int32_t v3, std::unique_ptr<TRulerData> obj = nullptr);
    // The step of an edit that exchanges the whole ruler: a snapshot of idx as it is now.
    bool pushSnapshot(int cn, int32_t idx);

    TRulerMngr& FRulers;
    const CLayerMngr* FLayers;
    CUndoMngrEx* FUndo;
    CEventMngr* FEvents;
};

// Bounding box of n points grown by 2 pixels on every side.
void PointListBounds(const sFPos* points, int32_t n, int32_t& x, int32_t& y, int32_t& w, int32_t& h);
