/*
 * Edits an ordered list of gradient stops and converts it to and from a colour-slot group. A
 * typical edit turns its index into a real one with resolve, checks that the change is allowed,
 * alters FStops and reports through changed, which calls OnRedraw before OnChange. A united pair
 * is two adjacent entries, so moving or deleting one member has to treat its partner alike.
 * Foreground and Background are plain fields: assigning them reports nothing, and linked stops
 * pick up the new colour when ShownColor is next asked.
 */
#include "controls/gradient_stops.h"

#include <algorithm>
#include <cmath>

#include "brush/gradation.h"

namespace {

constexpr float kFix16 = 65536.0f;
// Neighbours closer than this count as one position when a new stop is placed between them.
constexpr float kSingleEpsilon = 1.1920929e-7f;

TColorPickerValue Black()
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(0, 0, 0, 255), v);
    return v;
}

TColorPickerValue White()
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(255, 255, 255, 255), v);
    return v;
}

// Rounds to the 16.16 fixed point the slots use: 0.3 becomes 19661 and 1 becomes 65536.
int32_t Fix(float v) { return int32_t(std::trunc(v * kFix16 + 0.5f)); }

}  // namespace

// ---------------------------------------------------------------- one stop

TGradientEditPos TGradientEditPos::Make(float p) { return Make(p, gepCustom, Black(), 1.0f); }

TGradientEditPos TGradientEditPos::Make(float p, TGradientEditPosType type, const TColorPickerValue& color, float opaque)
{
    TGradientEditPos s;
    s.FPosition = p;
    s.FType = type;
    s.FColor = color;
    s.FOpaque = opaque;
    return s;
}

bool TGradientEditPos::SetColorSlot(const sCRSlot& slot)
{
    if (!slot.used || !slot.enable) return false;
    FPosition = float(slot.left) / kFix16;
    // The alpha byte of a slot's colour holds the kind of stop, not its opacity, which has a field
    // of its own. A tag that is neither fore nor back gives a custom stop.
    FType = slot.col.A == kGradTagFore ? gepForeground : slot.col.A == kGradTagBack ? gepBackground : gepCustom;
    RGBToPickerValue({slot.col.R / 255.0f, slot.col.G / 255.0f, slot.col.B / 255.0f}, FColor);
    FOpaque = slot.opaque / 255.0f;
    // The stored flag is the reverse of FUnionRight: 0 means united with the next stop.
    FUnionRight = slot.unionFlag == 0;
    return true;
}

sCRSlot TGradientEditPos::GetColorSlot(int32_t id, float next) const
{
    sCRSlot s;
    s.id = id;
    s.left = Fix(FPosition);
    // Subtracting the two rounded ends, instead of rounding the difference, makes each slot end
    // exactly where the next begins. Stops at 0.3 and 0.5 give left 19661 and width 32768 - 19661
    // = 13107.
    s.width = Fix(next) - s.left;
    s.rate = 65536;
    const TColor32 c = PickerValueToColor32(FColor, 255);
    s.col = sRGBA{c.r, c.g, c.b, uint8_t(FType == gepForeground ? kGradTagFore : FType == gepBackground ? kGradTagBack : kGradTagOwn)};
    s.opaque = uint8_t(std::trunc(FOpaque * 255.0f + 0.5f));
    s.unionFlag = FUnionRight ? 0 : 1;
    s.used = s.enable = true;
    return s;
}

// ---------------------------------------------------------------- the stops

TGradientStops::TGradientStops()
{
    Foreground = Black();
    Background = White();
    FStops.push_back(TGradientEditPos::Make(0.0f, gepCustom, Foreground, 1.0f));
    FStops.push_back(TGradientEditPos::Make(1.0f, gepCustom, Background, 1.0f));
}

void TGradientStops::setSelectIndex(int32_t i)
{
    if (!IsValidIndex(i)) return;
    FSelectIndex = (i > 0 && FStops[size_t(i - 1)].FUnionRight) ? i - 1 : i;
    redraw(false);
    if (OnChange) OnChange();
}

TColor32 TGradientStops::ShownColor(int32_t i) const
{
    const TGradientEditPos& s = Stop(i);
    // A linked stop takes the current colour here, since its own FColor is a copy that may be
    // older.
    const TColorPickerValue& c = s.FType == gepForeground ? Foreground : s.FType == gepBackground ? Background : s.FColor;
    return PickerValueToColor32(c, uint8_t(std::trunc(s.FOpaque * 255.0f + 0.5f)));
}

bool TGradientStops::CanMove(int32_t i) const
{
    i = resolve(i);
    return i > 0 && i < Count() - 1;
}

void TGradientStops::GetSibling(int32_t& left, int32_t& right, int32_t& partner, int32_t i) const
{
    // With stops 2 and 3 united among six, either member gets left 1 and right 4, and the two name
    // each other as partner.
    i = resolve(i);
    left = i - 1;
    right = i + 1 < Count() ? i + 1 : -1;
    partner = -1;
    if (FStops[size_t(i)].FUnionRight && i + 1 < Count()) {
        partner = i + 1;
        right = i + 2 < Count() ? i + 2 : -1;
    } else if (i > 0 && FStops[size_t(i - 1)].FUnionRight) {
        partner = i - 1;
        left = i - 2;
    }
}

void TGradientStops::GetRange(float& lo, float& hi, int32_t i) const
{
    int32_t l, r, u;
    GetSibling(l, r, u, i);
    // An end stop has no neighbour on its outer side, so its own position closes the range there.
    const float own = Stop(i).FPosition;
    lo = l >= 0 ? FStops[size_t(l)].FPosition : own;
    hi = r >= 0 ? FStops[size_t(r)].FPosition : own;
}

bool TGradientStops::SetPosition(float p, int32_t i)
{
    i = resolve(i);
    int32_t l, r, u;
    GetSibling(l, r, u, i);
    if (!CanMove(i) || l < 0 || r < 0) return false;
    // Holds p between the siblings: with neighbours at 0.2 and 0.6, 0.9 becomes 0.6. A NaN fails
    // the comparison and so lands on the left neighbour's position.
    float v = p > FStops[size_t(l)].FPosition ? p : FStops[size_t(l)].FPosition;
    if (v >= FStops[size_t(r)].FPosition) v = FStops[size_t(r)].FPosition;
    FStops[size_t(i)].FPosition = v;
    if (u >= 0) FStops[size_t(u)].FPosition = v;
    changed(true);
    return true;
}

bool TGradientStops::MoveCenter(int32_t i)
{
    i = resolve(i);
    int32_t l, r, u;
    GetSibling(l, r, u, i);
    if (!CanMove(i) || l < 0 || r < 0) return false;
    const float v = (FStops[size_t(l)].FPosition + FStops[size_t(r)].FPosition) / 2.0f;
    FStops[size_t(i)].FPosition = v;
    if (u >= 0) FStops[size_t(u)].FPosition = v;
    changed(true);
    return true;
}

bool TGradientStops::SetType(TGradientEditPosType t, int32_t i)
{
    TGradientEditPos& s = at(i);
    // Linking copies the current colour into FColor. Going back to gepCustom leaves that copy in
    // place, so the stop keeps the colour it was linked with.
    if (s.FType != t) {
        s.FType = t;
        if (t == gepForeground) s.FColor = Foreground;
        else if (t == gepBackground) s.FColor = Background;
    }
    changed(true);
    return true;
}

bool TGradientStops::SetColor(const TColorPickerValue& c, int32_t i)
{
    TGradientEditPos& s = at(i);
    // A linked stop's colour comes from Foreground or Background, so it must be made custom with
    // SetType first.
    if (s.FType != gepCustom) return false;
    s.FColor = c;
    changed(true);
    return true;
}

bool TGradientStops::SetOpaque(float o, int32_t i)
{
    // The value is stored as given and later scaled by 255 into a byte, so callers must keep it
    // within 0 to 1.
    TGradientEditPos& s = at(i);
    if (s.FOpaque != o) {
        s.FOpaque = o;
        changed(true);
    }
    return true;
}

bool TGradientStops::CanUnionRight(int32_t i) const
{
    // Both i and i + 1 must be inner stops: with five stops only 1 and 2 qualify. A flag on i - 1,
    // i or i + 1 means that one of the two already belongs to a pair.
    if (i <= 0 || i >= Count() - 2) return false;
    return !FStops[size_t(i - 1)].FUnionRight && !FStops[size_t(i)].FUnionRight && !FStops[size_t(i + 1)].FUnionRight;
}

TGradientEditUnion TGradientStops::GetUnion(int32_t i) const
{
    i = resolve(i);
    if (i <= 0 || i >= Count() - 1) return geuNone;
    if (FStops[size_t(i)].FUnionRight) return geuRight;
    if (FStops[size_t(i - 1)].FUnionRight) return geuLeft;
    return geuNone;
}

bool TGradientStops::UnionLeft(int32_t i)
{
    i = resolve(i);
    if (!CanUnionLeft(i)) return false;
    // The stop given moves to its neighbour and not the other way round; UnionRight does the same
    // towards the right.
    FStops[size_t(i)].FPosition = FStops[size_t(i - 1)].FPosition;
    FStops[size_t(i - 1)].FUnionRight = true;
    --FSelectIndex;
    changed(true);
    return true;
}

bool TGradientStops::UnionRight(int32_t i)
{
    i = resolve(i);
    if (!CanUnionRight(i)) return false;
    FStops[size_t(i)].FPosition = FStops[size_t(i + 1)].FPosition;
    FStops[size_t(i)].FUnionRight = true;
    changed(true);
    return true;
}

bool TGradientStops::DisUnion(int32_t i)
{
    i = resolve(i);
    // Clearing the flag of i and that of i - 1 lets either member be given. The two stops stay at
    // one position until one is moved.
    FStops[size_t(i)].FUnionRight = false;
    if (i > 0) FStops[size_t(i - 1)].FUnionRight = false;
    changed(true);
    return true;
}

bool TGradientStops::CanSplit(int32_t i, int32_t n) const
{
    return i >= 0 && i < Count() - 1 && n >= 1 && Count() + n <= Capacity;
}

bool TGradientStops::Split(int32_t i, int32_t n)
{
    if (!CanSplit(i, n)) return false;
    const float p = FStops[size_t(i)].FPosition;
    // From the left member of a pair the next entry is its partner at the same position, so the
    // stretch has to run to the stop after the pair.
    const int32_t next = FStops[size_t(i)].FUnionRight && i + 2 < Count() ? i + 2 : i + 1;
    const float q = FStops[size_t(next)].FPosition;
    const float part = 1.0f / float(n);
    // From 0.2 to 0.8 with n = 3 this inserts stops at 0.4 and 0.6. InsertPos finds each place by
    // position, so the growing list does not upset the loop.
    for (int32_t k = 1; k < n; ++k) InsertPos(false, p + part * ((q - p) * float(k)));
    changed(true);
    return true;
}

bool TGradientStops::CopyColor(int32_t dst, int32_t src)
{
    // Here an invalid index is refused and does not stand for the selected stop. Position and
    // union flag stay with their stops.
    if (!IsValidIndex(dst) || !IsValidIndex(src)) return false;
    TGradientEditPos& d = FStops[size_t(dst)];
    const TGradientEditPos& s = FStops[size_t(src)];
    d.FType = s.FType;
    d.FColor = s.FColor;
    d.FOpaque = s.FOpaque;
    changed(true);
    return true;
}

bool TGradientStops::ExchangeColor(int32_t dst, int32_t src)
{
    if (!IsValidIndex(dst) || !IsValidIndex(src)) return false;
    TGradientEditPos& d = FStops[size_t(dst)];
    TGradientEditPos& s = FStops[size_t(src)];
    std::swap(d.FType, s.FType);
    std::swap(d.FColor, s.FColor);
    std::swap(d.FOpaque, s.FOpaque);
    changed(true);
    return true;
}

bool TGradientStops::FlipPosition()
{
    std::reverse(FStops.begin(), FStops.end());
    for (TGradientEditPos& s : FStops) s.FPosition = 1.0f - s.FPosition;
    FStops.front().FPosition = 0.0f;
    FStops.back().FPosition = 1.0f;
    // After the reversal a pair's flag sits on its right member. Walking upward each stop takes
    // its right neighbour's flag before that neighbour is visited, so every flag moves one stop
    // left; walking downward would copy the cleared last flag into every stop.
    for (int32_t i = 0; i + 1 < Count(); ++i) FStops[size_t(i)].FUnionRight = FStops[size_t(i + 1)].FUnionRight;
    FStops.back().FUnionRight = false;
    redraw(true);
    // Must follow the moving of the flags: a selected left member mirrors onto the right member of
    // its pair, and setSelectIndex steps back to the left one by reading the flag. It also makes
    // the OnChange call for the flip.
    setSelectIndex(Count() - 1 - FSelectIndex);
    return true;
}

int32_t TGradientStops::InsertPos(bool select, float p)
{
    // Written as a negated test so that a NaN is refused too.
    if (!(p >= 0.0f && p <= 1.0f)) return -1;
    int32_t v = Count() - 1;
    // Stops before the first inner stop at or beyond p, so a new stop at a pair's position goes in
    // front of the pair and never between its members.
    for (int32_t k = 1; k < Count() - 1; ++k)
        if (FStops[size_t(k)].FPosition >= p) {
            v = k;
            break;
        }
    const TGradientEditPos& a = FStops[size_t(v - 1)];
    const TGradientEditPos& b = FStops[size_t(v)];
    const float span = b.FPosition - a.FPosition;
    // With neighbours at 0.2 and 0.6, p = 0.3 gives t = 0.25, so opacities 1 and 0 blend to 0.75.
    // The fixed 0.5 avoids dividing by a zero span.
    const float t = span <= kSingleEpsilon ? 0.5f : (p - a.FPosition) / span;
    TGradientEditPos s;
    s.FPosition = p;
    // The new stop stays linked only when both neighbours follow the same colour; otherwise it
    // gets a blended colour of its own.
    s.FType = (a.FType == b.FType && a.FType != gepCustom) ? a.FType : gepCustom;
    if (s.FType == gepForeground) {
        s.FColor = Foreground;
    } else if (s.FType == gepBackground) {
        s.FColor = Background;
    } else {
        const TRGBSingle& ca = a.FColor.rgb;
        const TRGBSingle& cb = b.FColor.rgb;
        RGBToPickerValue({ca.r + t * (cb.r - ca.r), ca.g + t * (cb.g - ca.g), ca.b + t * (cb.b - ca.b)}, s.FColor);
    }
    s.FOpaque = a.FOpaque + t * (b.FOpaque - a.FOpaque);
    // a and b refer into FStops and may dangle after the insertion, so all reading from them has
    // to be finished by now.
    FStops.insert(FStops.begin() + v, s);
    if (select) setSelectIndex(v);
    redraw(true);
    return v;
}

bool TGradientStops::DeletePos(int32_t i)
{
    i = resolve(i);
    if (i <= 0 || i >= Count() - 1) return false;
    // The right partner goes first because erasing it leaves i valid. Erasing a left partner
    // shifts the stop down by one, hence the decrement.
    if (FStops[size_t(i)].FUnionRight) FStops.erase(FStops.begin() + i + 1);
    if (FStops[size_t(i - 1)].FUnionRight) {
        FStops.erase(FStops.begin() + i - 1);
        --i;
    }
    FStops.erase(FStops.begin() + i);
    // Selects the stop before the gap, which exists because i is at least 1. For the pair 2 and 3,
    // either index ends with stop 1 selected.
    setSelectIndex(i - 1);
    redraw(true);
    return true;
}

bool TGradientStops::GetColorSlotGroup(CColorSlotGroup& group) const
{
    // The slots are built in a separate group, so one that is refused returns before the caller's
    // group is written.
    CColorSlotGroup work(Count());
    for (int32_t i = 0; i < Count(); ++i) {
        // The last stop's width means nothing; the group takes no negative one, so it is 0.
        const float next = FStops[size_t(i + 1 < Count() ? i + 1 : i)].FPosition;
        if (!work.setColor(i, FStops[size_t(i)].GetColorSlot(i, next))) return false;
    }
    if (!work.refresh()) return false;
    work.setName(group.getName());
    return work.CopyAll(&group);
}

bool TGradientStops::SetColorSlotGroup(const CColorSlotGroup& group)
{
    std::vector<TGradientEditPos> stops;
    // A negative TopIndex ends the loop at once, and slots that are null, unused or disabled are
    // skipped.
    for (int32_t i = group.TopIndex(); i >= 0 && i <= group.EndIndex(); ++i) {
        const sCRSlot* slot = group.getSlot(i);
        TGradientEditPos s;
        if (slot && s.SetColorSlot(*slot)) stops.push_back(s);
    }
    // Two stops are needed because normalise pins the first to 0 and the last to 1. The old stops
    // are still in place at this point.
    if (stops.size() < 2) return false;
    FStops = std::move(stops);
    normalise();
    // The old index could lie beyond the new list, so the selection returns to the first stop.
    FSelectIndex = 0;
    changed(true);
    return true;
}

void TGradientStops::normalise()
{
    // Has to run before the sort, since a NaN would break the ordering the comparison must give.
    // An infinite position becomes 0 rather than the nearer end.
    for (TGradientEditPos& s : FStops)
        s.FPosition = std::isfinite(s.FPosition) ? std::clamp(s.FPosition, 0.0f, 1.0f) : 0.0f;
    FStops.front().FPosition = 0.0f;
    FStops.back().FPosition = 1.0f;
    // Inner stops in order of position; equal positions keep their stored order.
    std::stable_sort(FStops.begin() + 1, FStops.end() - 1,
                     [](const TGradientEditPos& a, const TGradientEditPos& b) { return a.FPosition < b.FPosition; });
    // A flag makes a pair only between two inner stops, and a stop belongs to one pair at most.
    FStops.front().FUnionRight = false;
    FStops.back().FUnionRight = false;
    const int32_t n = Count();
    for (int32_t i = 1; i < n - 1; ++i) {
        TGradientEditPos& s = FStops[size_t(i)];
        if (!s.FUnionRight) continue;
        // Going upward, the left neighbour is already settled when i is looked at. If stops 1, 2
        // and 3 of seven are all flagged, 1 takes 2 and clears its flag, and 3 then pairs with 4.
        if (i + 1 >= n - 1 || FStops[size_t(i - 1)].FUnionRight) {
            s.FUnionRight = false;
            continue;
        }
        // Pulling the right member down to the left one cannot break the order, because the stop
        // after it lies at or beyond its old position.
        FStops[size_t(i + 1)].FPosition = s.FPosition;
        FStops[size_t(i + 1)].FUnionRight = false;
    }
}
