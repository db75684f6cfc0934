// The stops of a gradient as the gradient editor edits them: a first stop fixed at 0, a last one
// fixed at 1 and inner stops between, each with a colour of its own or one that follows the
// foreground or background colour, and an opacity. Two neighbouring inner stops can be united at
// one position to make a hard step; the flag sits on the left member. The stops load from and
// store to a colour-slot group, the form gradients are kept in. Headless: the stop bar draws and
// forwards the mouse (controls/ui/gradient_edit.h).
//
// Invariants every operation keeps: positions never decrease with the index; the first stop is
// at 0 and the last at 1, and neither moves, goes or unites; a united pair is two inner stops at
// one position; no stop belongs to two pairs; the selection never rests on a pair's right member.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "controls/color_model.h"

class CColorSlotGroup;
struct sCRSlot;

enum TGradientEditPosType : uint8_t { gepCustom, gepForeground, gepBackground };
enum TGradientEditUnion : uint8_t { geuNone, geuLeft, geuRight };

struct TGradientEditPos {
    float FPosition = 0;
    TGradientEditPosType FType = gepCustom;
    // For a linked stop, the copy of the foreground or background colour taken when it was
    // linked or loaded.
    TColorPickerValue FColor;
    float FOpaque = 1;
    bool FUnionRight = false;

    // Opaque black of its own at p.
    static TGradientEditPos Make(float p);
    static TGradientEditPos Make(float p, TGradientEditPosType type, const TColorPickerValue& color, float opaque);
    // The stop of a slot; false (stop untouched) unless the slot is used and enabled.
    bool SetColorSlot(const sCRSlot& slot);
    // The slot of the stop with id, its width reaching to next.
    sCRSlot GetColorSlot(int32_t id, float next) const;
};

class TGradientStops {
public:
    TGradientStops();

    int32_t Count() const { return int32_t(FStops.size()); }
    bool IsValidIndex(int32_t i) const { return i >= 0 && i < Count(); }
    const TGradientEditPos& Stop(int32_t i) const { return FStops[size_t(resolve(i))]; }
    int32_t Capacity = 256;
    TColorPickerValue Foreground, Background;

    int32_t SelectIndex() const { return FSelectIndex; }
    // The left member of a pair when i is its right one; OnChange also when nothing changed.
    void setSelectIndex(int32_t i);

    // In the operations below an invalid index stands for the selected stop.
    float GetPosition(int32_t i) const { return Stop(i).FPosition; }
    TGradientEditPosType GetType(int32_t i) const { return Stop(i).FType; }
    TColorPickerValue GetColor(int32_t i) const { return Stop(i).FColor; }
    float GetOpaque(int32_t i) const { return Stop(i).FOpaque; }
    // The colour the stop shows: its own, or the current foreground or background colour.
    TColor32 ShownColor(int32_t i) const;

    bool CanMove(int32_t i) const;
    // The neighbours of a stop (-1 beyond the ends) and its partner (-1 outside a pair); a pair's
    // neighbours are those of the pair.
    void GetSibling(int32_t& left, int32_t& right, int32_t& partner, int32_t i) const;
    void GetRange(float& lo, float& hi, int32_t i) const;
    bool SetPosition(float p, int32_t i);
    bool MoveCenter(int32_t i);
    bool SetType(TGradientEditPosType t, int32_t i);
    bool SetColor(const TColorPickerValue& c, int32_t i);
    bool SetOpaque(float o, int32_t i);
    // These take their index as given.
    bool CanUnionRight(int32_t i) const;
    bool CanUnionLeft(int32_t i) const { return CanUnionRight(i - 1); }
    TGradientEditUnion GetUnion(int32_t i) const;
    bool UnionLeft(int32_t i);
    bool UnionRight(int32_t i);
    bool DisUnion(int32_t i);
    bool CanSplit(int32_t i, int32_t n) const;
    // The stretch after stop i divided into n equal parts.
    bool Split(int32_t i, int32_t n);
    bool CopyColor(int32_t dst, int32_t src);
    bool ExchangeColor(int32_t dst, int32_t src);
    // Mirrors the gradient: the ends exchange colours, inner stops go to 1 - p, pairs stay pairs.
    bool FlipPosition();

    // A stop at p (in [0, 1]) with colour and opacity between its neighbours; its index, -1 for a
    // p outside.
    int32_t InsertPos(bool select, float p);
    // Inner stops only; either member of a pair takes the other along.
    bool DeletePos(int32_t i);

    // The stops into group (named as group was).
    bool GetColorSlotGroup(CColorSlotGroup& group) const;
    // The stops of a group read from a file or a recording. Positions are held to 0..1 and in
    // order, a flag that would not make a pair of two inner stops is dropped and the pair's
    // members brought to one position; a group with fewer than two usable stops is refused and
    // nothing changes.
    bool SetColorSlotGroup(const CColorSlotGroup& group);

    // Redraw requests: the strip changed (stops) or only the markers (selection).
    std::function<void(bool stops)> OnRedraw;
    std::function<void()> OnChange;

private:
    int32_t resolve(int32_t i) const { return IsValidIndex(i) ? i : FSelectIndex; }
    TGradientEditPos& at(int32_t i) { return FStops[size_t(resolve(i))]; }
    void redraw(bool stops)
    {
        if (OnRedraw) OnRedraw(stops);
    }
    void changed(bool stops)
    {
        redraw(stops);
        if (OnChange) OnChange();
    }
    // Brings loaded stops to the invariants.
    void normalise();

    std::vector<TGradientEditPos> FStops;
    int32_t FSelectIndex = 0;
};
