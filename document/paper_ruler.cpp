/*
 * Carries out ruler commands on the document's ruler manager and, when undo is asked for, leaves a
 * drawing event and an undo step behind. An edit looks its ruler up by index, returns false if
 * there is none of the right type, records the old state and then changes the ruler. Creation and
 * duplication record afterwards, because the new ruler's index and id exist only then. Simple
 * values go into a step as numbers or titles, while shape and option edits store a settled copy of
 * the whole ruler. Perspective edits pass through a working copy that is then committed. TPaper
 * hands out the command object as a light view of its own managers.
 */
#include "document/paper_ruler.h"

#include <algorithm>
#include <vector>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "document/undo_ruler_mask.h"
#include "base/byte_fields.h"
#include "events/event_mngr.h"

namespace {

// Event codes of the ruler group.
enum : uint8_t {
    // These numbers are written into the events, so whatever replays them must use the same
    // values. Creation has no code here because it goes through pushEventRulerCreate.
    kEvDuplicate = 1,
    kEvRemove = 2,
    kEvMove = 3,
    kEvActivate = 4,
    kEvTitle = 5,
    kEvDens = 6,
    kEvVisible = 7,
    kEvPersMove = 16,
    kEvPersFloor = 17,
    kEvPersRot = 18,
    kEvPersOption = 19,
    kEvParallelEdit = 33,
    kEvParallelOption = 34,
    kEvRadiantMove = 35,
    kEvRadiantOption = 36,
};

// Decodes UTF-8 by letting the lead byte give the sequence length and then adding six bits per
// following byte. The bytes C3 A9, for example, give 3 from the lead byte, then (3 << 6) | 0x29 =
// 0xE9, which is one UTF-16 unit.
std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            n = 4;
        } else {
            // A byte that cannot start a sequence becomes one replacement character. Just that
            // byte is skipped, so decoding picks up again at the next one.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // A sequence cut off by the end of the string yields a single replacement character and
        // ends the loop. This check also keeps the loop below from reading past the end.
        if (i + n > s.size()) {
            out.push_back(u'\uFFFD');
            break;
        }
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (uint8_t(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600 after the
            // subtraction, whose upper ten bits give 0xD83D and whose lower ten give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// Describes the ruler as it stands at the time of the call. A command that wants its event to
// carry the new title or visibility must overwrite that field afterwards.
CEventMngr::SEvRulerRef Ref(const TRulerData& r, int32_t index)
{
    CEventMngr::SEvRulerRef ref;
    ref.index = uint16_t(index);
    ref.rulerType = r.rulerType();
    ref.dens = r.dens();
    ref.visible = r.visible() ? 1 : 0;
    ref.title = ToUtf16(r.title());
    return ref;
}

// A snapshot of a perspective ruler as it stands committed: an undo must never bring back a
// half-finished working copy or a hover mark.
std::unique_ptr<TRulerData> Snapshot(const TRulerData& r)
{
    std::unique_ptr<TRulerData> s = CopyRuler(r);
    if (!s)
        return s;
    if (IsPerspectiveRuler(s->rulerType())) {
        auto& p = static_cast<TPerspectiveData&>(*s);
        // Preparing refills the working copy from the committed state, which drops an edit in
        // progress. Completing then commits those same values, so the two agree in the copy. The
        // ruler passed in is left alone.
        p.prepareMovePoint();
        p.completeMovePoint();
        p.setActiveStatusAll(false);
    } else if (s->rulerType() == typeRulerParallel) {
        auto& p = static_cast<TParallelData&>(*s);
        // Taken by value, so the committed values stay fixed while the setters below write them
        // over the working ones.
        const SParallelData d = p.rulerData();
        p.setAngle(d.angle, true);
        p.setColor(d.color, true);
        p.setSpace(d.space, true);
    } else if (s->rulerType() == typeRulerRadiation) {
        auto& p = static_cast<TRadiantData&>(*s);
        p.copyData(p.rulerData());
    }
    // The working density is kept apart from the ruler data reset above, so it has to be brought
    // back to the committed one separately.
    s->setTmpDens(s->dens());
    return s;
}

// Null comes back both for a missing ruler and for one of another type, so a command covers a bad
// index and a wrong type with one test. The type check is what makes the static_cast valid.
TPerspectiveData* Pers(TRulerData* r)
{
    return r && IsPerspectiveRuler(r->rulerType()) ? static_cast<TPerspectiveData*>(r) : nullptr;
}
TParallelData* Parallel(TRulerData* r)
{
    return r && r->rulerType() == typeRulerParallel ? static_cast<TParallelData*>(r) : nullptr;
}
TRadiantData* Radiant(TRulerData* r)
{
    return r && r->rulerType() == typeRulerRadiation ? static_cast<TRadiantData*>(r) : nullptr;
}

}  // namespace

// ---- queries ----

TRulerData* TPaperRulers::getActiveRulerData() const { return FRulers.getActiveData(); }
int32_t TPaperRulers::getActiveRulerIndex() const { return FRulers.activeIndex(); }
int32_t TPaperRulers::getRulerCount() const { return FRulers.count(); }
// The commands below take a null result to mean that the index names no ruler.
TRulerData* TPaperRulers::getRulerData(int32_t idx) const { return FRulers.getRulerData(idx); }

void TPaperRulers::setInitialtRuler(int32_t paperWidth, int32_t paperHeight)
{
    FRulers.createInitialRulers(paperWidth, paperHeight);
}

// Packs the numbers of a step. In the calls here v0 is the ruler's position and v1 its unique id,
// while v2 and v3 depend on the command, such as old and new density. Without an undo manager it
// returns false, and an obj passed in is freed.
bool TPaperRulers::pushStep(int cn, int32_t v0, int32_t v1, int32_t v2, int32_t v3, std::unique_ptr<TRulerData> obj)
{
    if (!FUndo)
        return false;
    SRulerUndoValues v;
    v.v0 = v0;
    v.v1 = v1;
    v.v2 = v2;
    v.v3 = v3;
    v.obj = std::move(obj);
    // The step is filed under the layer that is current now, or under none when there is no layer
    // manager.
    const CLayerData* layer = FLayers ? FLayers->getLayer(FLayers->getCurIndex()) : nullptr;
    return FUndo->pushRecord(MakeRulerUndoRecord(FRulers, layer, udCmdName(cn), std::move(v)));
}

// Must be called before the edit, since it copies the ruler as it is at that moment. Called later,
// the step would hold the edited ruler and undo would change nothing.
bool TPaperRulers::pushSnapshot(int cn, int32_t idx)
{
    TRulerData* r = FRulers.getRulerData(idx);
    if (!r)
        return false;
    return pushStep(cn, idx, r->uniqueID(), 0, 0, Snapshot(*r));
}

// ---- creation ----

bool TPaperRulers::create(int kind, const sRect& r, bool undo)
{
    // Read before anything is created, because the new ruler becomes the active one and undo needs
    // to know which was active before.
    const int32_t activeBefore = FRulers.activeIndex();
    bool ok = false;
    switch (kind) {
    case typeRulerPersOne: ok = FRulers.createOnePointPers(r, false); break;
    case typeRulerPersTwo: ok = FRulers.createTwoPointPers(r, false); break;
    case typeRulerPersThree: ok = FRulers.createThreePointPers(r, false); break;
    case typeRulerParallel: ok = FRulers.createParallelRuler(false); break;
    case typeRulerRadiation: ok = FRulers.createRadiantRuler(r, false); break;
    default: break;
    }
    // The creating calls report only success, so the new ruler is found through the active index
    // it has just taken.
    TRulerData* made = FRulers.getActiveData();
    if (!ok || !made)
        return false;
    if (undo) {
        const int32_t at = FRulers.activeIndex();
        // A parallel ruler is created without a rectangle, so its event carries a zero one instead
        // of whatever r holds.
        if (FEvents)
            FEvents->pushEventRulerCreate(Ref(*made, at), kind == typeRulerParallel ? sRect{0, 0, 0, 0} : r);
        pushStep(udcnRulerInsert, at, made->uniqueID(), activeBefore, 0);
    }
    // Stands outside the undo branch so that a ruler created without recording is shown as well.
    made->setVisible(true);
    return true;
}

bool TPaperRulers::eventCreateOnePointPers(const sRect& r, bool undo) { return create(typeRulerPersOne, r, undo); }
bool TPaperRulers::eventCreateTwoPointPers(const sRect& r, bool undo) { return create(typeRulerPersTwo, r, undo); }
bool TPaperRulers::eventCreateThreePointPers(const sRect& r, bool undo) { return create(typeRulerPersThree, r, undo); }
bool TPaperRulers::eventCreateRadiantRuler(const sRect& r, bool undo) { return create(typeRulerRadiation, r, undo); }
bool TPaperRulers::eventCreateParallelRuler(bool undo) { return create(typeRulerParallel, {0, 0, 0, 0}, undo); }

// ---- the list ----

bool TPaperRulers::eventRulerActivate(int32_t idx, bool vis, bool undo)
{
    TRulerData* r = FRulers.getRulerData(idx);
    // Nothing is recorded when nothing would change. With ruler 2 active and visible, a call for
    // (2, true) returns false, while (2, false) goes on and hides it.
    if (!r || (idx == FRulers.activeIndex() && r->visible() == vis))
        return false;
    if (undo) {
        if (FEvents) {
            CEventMngr::SEvRulerRef ref = Ref(*r, idx);
            // The ruler still has its old visibility here, so the event's copy is set to the one
            // being asked for.
            ref.visible = vis ? 1 : 0;
            FEvents->pushEventRuler(ref, kEvActivate, vis ? 1 : 0, 0);
        }
        TRulerData* prev = FRulers.getActiveData();
        if (FUndo) {
            // Filled in by hand because pushStep has no place for the target's visibility before
            // and after. Besides those, the step keeps the formerly active index and whether that
            // ruler was visible, all read before the change below.
            SRulerUndoValues v;
            v.v0 = idx;
            v.v1 = r->uniqueID();
            v.v2 = FRulers.activeIndex();
            v.v3 = prev && prev->visible() ? 1 : 0;
            v.targetVisBefore = r->visible();
            v.targetVisAfter = vis;
            const CLayerData* layer = FLayers ? FLayers->getLayer(FLayers->getCurIndex()) : nullptr;
            FUndo->pushRecord(MakeRulerUndoRecord(FRulers, layer, udcnRulerActivate, std::move(v)));
        }
    }
    r->setVisible(vis);
    return FRulers.setActiveIndex(idx);
}

bool TPaperRulers::eventRulerMove(int32_t from, int32_t to, bool undo)
{
    TRulerData* r = FRulers.getRulerData(from);
    // Both positions must hold a ruler, so a target equal to the count is refused rather than
    // taken as the end of the list.
    if (!r || !FRulers.getRulerData(to))
        return false;
    if (undo) {
        // Playback moves the ruler at the first index to the second: record them in that order.
        if (FEvents)
            FEvents->pushEventRuler(Ref(*r, from), kEvMove, 0, to);
        // The target comes first, because v0 is where the ruler will stand once it has moved. The
        // source position follows as v2, and the active index is read before moveData can change
        // it.
        pushStep(udcnRulerMove, to, r->uniqueID(), from, FRulers.activeIndex());
    }
    return FRulers.moveData(from, to);
}

bool TPaperRulers::eventRulerDuplicate(int32_t idx, bool undo)
{
    // Kept from before the copy is made, since duplicating makes the copy active and the old index
    // would be lost to undo.
    const int32_t activeBefore = FRulers.activeIndex();
    if (!FRulers.getRulerData(idx) || !FRulers.duplicateData(idx))
        return false;
    TRulerData* copy = FRulers.getActiveData();
    if (undo && copy) {
        // The event names the source position, which is what playback has to duplicate, together
        // with the copy's own title and settings. The step below names the position of the copy
        // instead.
        if (FEvents)
            FEvents->pushEventRuler(Ref(*copy, idx), kEvDuplicate, 0, 0);
        pushStep(udcnRulerDuplicate, FRulers.activeIndex(), copy->uniqueID(), activeBefore, 0);
    }
    return true;
}

bool TPaperRulers::eventRulerRemove(int32_t idx, bool undo)
{
    TRulerData* r = FRulers.getRulerData(idx);
    if (!r)
        return false;
    // Without undo nobody needs the ruler afterwards, so it is removed directly and no event is
    // written.
    if (!undo)
        return FRulers.removeData(idx);
    if (FEvents)
        FEvents->pushEventRuler(Ref(*r, idx), kEvRemove, 0, 0);
    // The id and the active index are read while the ruler is still in the list. Once it has been
    // extracted and handed to the step it may already be freed, so r must not be used below.
    const int32_t id = r->uniqueID();
    const int32_t activeBefore = FRulers.activeIndex();
    std::unique_ptr<TRulerData> taken = FRulers.extractData(idx);
    // The step owns the removed ruler; when it cannot be stored the ruler is freed with it.
    pushStep(udcnRulerRemove, idx, id, activeBefore, 0, std::move(taken));
    return true;
}

bool TPaperRulers::eventRulerChangeName(int32_t idx, const std::string& name, bool undo)
{
    TRulerData* r = FRulers.getRulerData(idx);
    if (!r)
        return false;
    if (undo) {
        if (FEvents) {
            // Ref still reads the old title, so the event's copy is given the new one.
            CEventMngr::SEvRulerRef ref = Ref(*r, idx);
            ref.title = ToUtf16(name);
            FEvents->pushEventRuler(ref, kEvTitle, 0, 0);
        }
        if (FUndo) {
            // Titles have their own fields in the step, which pushStep cannot fill. Old and new
            // are both kept so that the step can go either way.
            SRulerUndoValues v;
            v.v0 = idx;
            v.v1 = r->uniqueID();
            v.oldTitle = r->title();
            v.newTitle = name;
            const CLayerData* layer = FLayers ? FLayers->getLayer(FLayers->getCurIndex()) : nullptr;
            FUndo->pushRecord(MakeRulerUndoRecord(FRulers, layer, udcnRulerName, std::move(v)));
        }
    }
    r->setTitle(name);
    return true;
}

bool TPaperRulers::eventRulerChangeDens(int32_t idx, uint8_t dens, bool undo)
{
    TRulerData* r = FRulers.getRulerData(idx);
    if (!r)
        return false;
    if (undo) {
        if (FEvents)
            FEvents->pushEventRuler(Ref(*r, idx), kEvDens, dens, 0);
        // Holds the old density and then the new one. The old value has to be read here, before
        // setDens overwrites it.
        pushStep(udcnRulerDens, idx, r->uniqueID(), r->dens(), dens);
    }
    r->setDens(dens);
    return true;
}

bool TPaperRulers::eventRulerVisible(int32_t idx, bool visible, bool undo)
{
    TRulerData* r = FRulers.getRulerData(idx);
    if (!r)
        return false;
    if (undo) {
        if (FEvents)
            FEvents->pushEventRuler(Ref(*r, idx), kEvVisible, visible ? 1 : 0, 0);
        // Undo restores what was there, also when the visibility did not change.
        pushStep(udcnRulerVisible, idx, r->uniqueID(), r->visible() ? 1 : 0, visible ? 1 : 0);
    }
    r->setVisible(visible);
    return true;
}

bool TPaperRulers::eventRulerChangeOption(int32_t idx, TRulerData& obj, bool undo)
{
    if (!FRulers.getRulerData(idx))
        return false;
    // The choice follows the type of obj, not that of the ruler at idx. If the two differ in kind,
    // the command called finds no matching ruler at idx and returns false.
    switch (obj.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree:
        return eventPersChangeOption(idx, &static_cast<TPerspectiveData&>(obj), undo);
    case typeRulerParallel: {
        const auto& p = static_cast<TParallelData&>(obj);
        // The working values are passed by value, so obj may be the very ruler being changed
        // without its values shifting during the commit.
        return eventParallelChangeOption(idx, p.tmpRulerData().color, p.tmpDens(), p.tmpRulerData().space, undo);
    }
    case typeRulerRadiation: {
        const auto& p = static_cast<TRadiantData&>(obj);
        return eventRadiantChangeOption(idx, p.tmpRulerData().color, p.tmpDens(), p.tmpRulerData().space, undo);
    }
    default:
        return false;
    }
}

// ---- perspective rulers ----

bool TPaperRulers::eventPersMove(int32_t rulerIdx, int32_t vanishIdx, int32_t cmd, const sFPos& movePos, bool undo)
{
    TPerspectiveData* p = Pers(FRulers.getRulerData(rulerIdx));
    // A command of 0 moves nothing, so it is turned away before an event or a step is made.
    if (!p || cmd == 0)
        return false;
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            w.u16(uint16_t(cmd));
            w.u16(uint16_t(vanishIdx));
            w.f32(movePos.x);
            w.f32(movePos.y);
            w.u16(0);
            w.u16(0);
            FEvents->pushEventRulerPers(Ref(*p, rulerIdx), kEvPersMove, pl);
        }
        // Comes before prepareMovePoint and the move, so the step holds the ruler without this
        // edit.
        pushSnapshot(udcnRulerPersEdit, rulerIdx);
    }
    // The order matters: a fresh working copy is made first, the move changes it, and completing
    // commits it. Without the first call, leftovers of an abandoned edit would be committed too.
    p->prepareMovePoint();
    p->movePoint(movePos, vanishIdx, cmd);
    p->completeMovePoint();
    p->setActiveStatusAll(false);
    return true;
}

bool TPaperRulers::eventPersMoveFloor(int32_t rulerIdx, int32_t cmd, const sFPos& floor1, const sFPos& floor2,
                                      const sFPos& floor3, const sFPos& floor4, bool undo)
{
    TPerspectiveData* p = Pers(FRulers.getRulerData(rulerIdx));
    if (!p || cmd == 0)
        return false;
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            w.u16(uint16_t(cmd));
            // The four points go out in argument order, x before y, and playback has to read them
            // back in that order.
            for (const sFPos* f : {&floor1, &floor2, &floor3, &floor4}) {
                w.f32(f->x);
                w.f32(f->y);
            }
            w.u16(0);
            w.u16(0);
            FEvents->pushEventRulerPers(Ref(*p, rulerIdx), kEvPersFloor, pl);
        }
        pushSnapshot(udcnRulerPersEdit, rulerIdx);
    }
    p->prepareMovePoint();
    p->movePointFloor(floor1, floor2, floor3, floor4, cmd);
    p->completeMovePoint();
    p->setActiveStatusAll(false);
    return true;
}

bool TPaperRulers::eventPersRot(int32_t idx, float angle, bool undo)
{
    TPerspectiveData* p = Pers(FRulers.getRulerData(idx));
    if (!p)
        return false;
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            // The same fixed code goes into the event and into rotEyeLevel below, which is why
            // this command takes no cmd argument.
            w.u16(pecEyeAngle);
            w.f32(angle);
            w.u16(0);
            FEvents->pushEventRulerPers(Ref(*p, idx), kEvPersRot, pl);
        }
        pushSnapshot(udcnRulerPersEdit, idx);
    }
    p->prepareMovePoint();
    p->rotEyeLevel(angle, pecEyeAngle);
    p->completeMovePoint();
    p->setActiveStatusAll(false);
    return true;
}

bool TPaperRulers::eventPersChangeOption(int32_t idx, const TPerspectiveData* edited, bool undo)
{
    TPerspectiveData* p = Pers(FRulers.getRulerData(idx));
    if (!p)
        return false;
    // Without an edited ruler, the pending changes in the ruler's own working copy are what gets
    // committed.
    const TPerspectiveData& src = edited ? *edited : *p;
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            // The payload has three line slots whatever the ruler type. With a single vanishing
            // point the other two stay null and are written as colour 0 and not visible, so the
            // later fields keep their places.
            const SPersLineData* lines[3] = {nullptr, nullptr, nullptr};
            for (size_t i = 0; i < 3 && i < src.FTmpVanishings.size(); ++i)
                lines[i] = &src.FTmpVanishings[i].persLine1;
            const SPersGridData& g = src.FTmpGridPoint;
            // Seven colours come first, for the eye level, three lines, floor and two walls. Seven
            // visibility bytes follow in the same order, then a closing zero.
            w.u32(src.FTmpEyeLevel.color);
            for (const SPersLineData* l : lines)
                w.u32(l ? l->color : 0);
            w.u32(g.floorColor);
            w.u32(g.wall1Color);
            w.u32(g.wall2Color);
            w.u8(src.FTmpEyeLevel.visible ? 1 : 0);
            for (const SPersLineData* l : lines)
                w.u8(l && l->visible ? 1 : 0);
            w.u8(g.floorVisible ? 1 : 0);
            w.u8(g.wall1Visible ? 1 : 0);
            w.u8(g.wall2Visible ? 1 : 0);
            w.u8(0);
            FEvents->pushEventRuler(Ref(*p, idx), kEvPersOption, 0, 0, pl);
        }
        // The snapshot resets the working state of its own copy only, so the edits waiting in p
        // survive for the commit below.
        pushSnapshot(udcnRulerOption, idx);
    }
    if (&src != p) {
        p->FTmpEyeLevel = src.FTmpEyeLevel;
        p->FTmpVanishings = src.FTmpVanishings;
        p->FTmpGridPoint = src.FTmpGridPoint;
    }
    // prepareMovePoint is left out on purpose here, as it would refill the working copy and throw
    // away the options about to be committed.
    p->completeMovePoint();
    p->setActiveStatusAll(false);
    return true;
}

// ---- parallel and radiating rulers ----

bool TPaperRulers::eventParallelRulerEdit(int32_t idx, float angle, bool undo)
{
    TParallelData* p = Parallel(FRulers.getRulerData(idx));
    // The angle is compared exactly with the committed one, so repeating the same value makes no
    // event and no step.
    if (!p || p->rulerData().angle == angle)
        return false;
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            w.f32(angle);
            w.u16(0);
            FEvents->pushEventRulerParallel(Ref(*p, idx), kEvParallelEdit, pl);
        }
        pushSnapshot(udcnRulerParallelEdit, idx);
    }
    // Set once for the committed angle and once for the working one, so that a later edit starts
    // from the new value.
    p->setAngle(angle, false);
    p->setAngle(angle, true);
    return true;
}

namespace {
// Shared by parallel and radiating rulers, whose option events have the same layout. The density
// is a byte but is written as 16 bits.
std::vector<uint8_t> OptionPayload(uint32_t col, uint8_t dens, uint16_t space)
{
    std::vector<uint8_t> pl;
    EvWriter w(pl);
    w.u32(col);
    w.u16(dens);
    w.u16(space);
    w.u16(0);
    return pl;
}

// Options of a parallel or radiating ruler: committed and working copies agree after the commit.
template <class TLineRuler>
void ApplyLineRulerOption(TLineRuler& p, uint32_t col, uint8_t dens, uint16_t space)
{
    for (bool editing : {false, true}) {
        p.setColor(col, editing);
        p.setSpace(space, editing);
    }
    p.setDens(dens);
    p.setTmpDens(dens);
}
}  // namespace

bool TPaperRulers::eventParallelChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo)
{
    TParallelData* p = Parallel(FRulers.getRulerData(idx));
    if (!p)
        return false;
    if (undo) {
        // The snapshot is taken before ApplyLineRulerOption, so undo brings back colour, density
        // and spacing together.
        pushSnapshot(udcnRulerParallelEdit, idx);
        if (FEvents)
            FEvents->pushEventRulerParallel(Ref(*p, idx), kEvParallelOption, OptionPayload(col, dens, space));
    }
    ApplyLineRulerOption(*p, col, dens, space);
    return true;
}

bool TPaperRulers::eventRadiantRulerMove(int32_t idx, const sFPos& pos, bool undo)
{
    TRadiantData* p = Radiant(FRulers.getRulerData(idx));
    if (!p)
        return false;
    // The position is not compared with the current one, so a move to the same place is recorded
    // too.
    if (undo) {
        if (FEvents) {
            std::vector<uint8_t> pl;
            EvWriter w(pl);
            w.f32(pos.x);
            w.f32(pos.y);
            w.u16(0);
            FEvents->pushEventRulerRadiant(Ref(*p, idx), kEvRadiantMove, pl);
        }
        pushSnapshot(udcnRulerRadiantEdit, idx);
    }
    p->setRulerPos(pos);
    p->move(pos);
    return true;
}

bool TPaperRulers::eventRadiantChangeOption(int32_t idx, uint32_t col, uint8_t dens, uint16_t space, bool undo)
{
    TRadiantData* p = Radiant(FRulers.getRulerData(idx));
    if (!p)
        return false;
    if (undo) {
        pushSnapshot(udcnRulerRadiantEdit, idx);
        if (FEvents)
            FEvents->pushEventRulerRadiant(Ref(*p, idx), kEvRadiantOption, OptionPayload(col, dens, space));
    }
    ApplyLineRulerOption(*p, col, dens, space);
    return true;
}

TPaperRulers TPaper::Rulers()
{
    // The result holds a reference and plain pointers into this paper and owns nothing, so it must
    // not be used after the paper is gone.
    return TPaperRulers(*FRulerMngr, layerMngr.get(), undoMngrEx.get(), eventMngr.get());
}

void TPaper::setInitialtRuler() { FRulerMngr->createInitialRulers(m_paperSize.x, m_paperSize.y); }

void PointListBounds(const sFPos* points, int32_t n, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    // An empty or missing list gives an all-zero box, without the margin that is added below.
    if (n <= 0 || !points) {
        x = y = w = h = 0;
        return;
    }
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (int32_t i = 1; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    // The corner moves out by 2 and the size grows by 4. Points (10, 20) and (30, 25) give x 8, y
    // 18, w 24 and h 9. Fractions are cut off towards zero.
    x = int32_t(x0) - 2;
    y = int32_t(y0) - 2;
    w = int32_t(x1 - x0) + 4;
    h = int32_t(y1 - y0) + 4;
}
