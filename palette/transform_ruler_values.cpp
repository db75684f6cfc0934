/*
 * Turns the numbers of the tool options into changes of a running free transform or of the active
 * ruler, and shows the window's own changes in those numbers. A number's change callback leads to
 * TransformOptionChange or RulerOptionChange, which act on the bound window; reports coming the
 * other way set the same numbers under a flag that makes the callbacks return at once. Ruler
 * values go to the working record while they move, and commit compares the final number with the
 * committed ruler before it records an event. A ruler edit therefore runs in the order start,
 * changes, end, and the working record is reset at both ends.
 */
#include "palette/transform_ruler_values.h"

#include <cmath>

#include "aids/ruler_lines.h"
#include "aids/ruler_options.h"
#include "aids/ruler_pers.h"
#include "document/paper.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295769;

// Sets a flag for the life of a scope, also when an exception passes.
struct SFlagScope {
    // Leaving the scope sets the flag to false whatever it was on entry, so an inner scope on the
    // same flag also ends the protection of the outer one.
    bool& flag;
    explicit SFlagScope(bool& f) : flag(f) { flag = true; }
    ~SFlagScope() { flag = false; }
};

// The exact comparisons in commit rely on the committed angle passing through this same conversion
// as when initView showed it.
float ToDegrees(float rad) { return float(double(rad) / kDegToRad); }
float ToRadians(float deg) { return float(double(deg) * kDegToRad); }

}  // namespace

// ---- the free transform ----

TTransformOptionValues::TTransformOptionValues()
{
    NumMngrRot.setValueMin(-180);
    NumMngrRot.setValueMax(180);
    NumMngrRot.setAmount(1);
    // Both scales are percentages, where 100 is the original size; the lower limit of 0.1 keeps a
    // scale from reaching zero.
    for (TNumMngr* m : {&NumMngrWidth, &NumMngrHeight}) {
        m->setValueMin(0.1f);
        m->setValueMax(1600);
        m->setValueDefault(100);
        m->setUseCenter(true);
        m->setValueCenter(100);
        m->setAmount(1);
        m->setValue(100);
    }
    NumMngrPers.setValueMin(0);
    NumMngrPers.setValueMax(100);
    NumMngrPers.setValueDefault(100);
    NumMngrPers.setValue(100);
    // The callbacks are attached after the limits and starting values, so the setup above triggers
    // none of them. They capture this, so the object has to stay at its address.
    NumMngrX.setOnChange([this] { changed(sndX); });
    NumMngrY.setOnChange([this] { changed(sndY); });
    NumMngrWidth.setOnChange([this] { changed(sndWidth); });
    NumMngrHeight.setOnChange([this] { changed(sndHeight); });
    NumMngrRot.setOnChange([this] { changed(sndRot); });
    NumMngrPers.setOnChange([this] { changed(sndPers); });
}

void TTransformOptionValues::changed(ESender s)
{
    // A value written by the code, either at the start of a transform or from a window report,
    // must not come back as a user's change.
    if (FOptionUpdate || FValueInit) return;
    TransformOptionChange(s);
}

void TTransformOptionValues::initView(int32_t w, int32_t h, float x, float y)
{
    SFlagScope init(FValueInit);
    // The pivot may lie up to half a paper outside either edge, and its default is the middle. A
    // width of 1000 gives a range of -500 to 1500 with the centre at 500. The halves are integer
    // divisions, so a width of 1001 gives -500 to 1501 and also 500.
    auto axis = [](TNumMngr& m, int32_t size, float v) {
        m.setUseCenter(true);
        m.SetValues(nullptr, m.Value(), float(-(size / 2)), float(size + size / 2));
        m.SetWraps(nullptr, false, float(-(size / 2)), float(size + size / 2));
        m.setValueCenter(float(size / 2));
        m.setValueDefault(float(size / 2));
        m.setValue(v);
    };
    axis(NumMngrX, w, x);
    axis(NumMngrY, h, y);
    NumMngrWidth.setValue(100);
    NumMngrHeight.setValue(100);
    NumMngrRot.setValue(0);
    // Every transform starts at 100, and the perspective slider, this model's one view, follows it to
    // its right end. Left at an earlier transform's ratio, a click that put the slider straight back
    // there would change nothing, and the transform would keep 100 under a slider showing less.
    NumMngrPers.setValue(100);
}

// The number is shown while FOptionUpdate is set, so its callback stops in changed and the
// window's report is not sent back to it. The angle, pivot and perspective setters work the same
// way.
void TTransformOptionValues::setTransScale(float width, float height)
{
    SFlagScope update(FOptionUpdate);
    if (NumMngrWidth.Value() != width) NumMngrWidth.setValue(width);
    if (NumMngrHeight.Value() != height) NumMngrHeight.setValue(height);
}

void TTransformOptionValues::setTransAngle(float degrees)
{
    SFlagScope update(FOptionUpdate);
    if (NumMngrRot.Value() != degrees) NumMngrRot.setValue(degrees);
}

void TTransformOptionValues::setTransDat(float x, float y)
{
    SFlagScope update(FOptionUpdate);
    if (NumMngrX.Value() != x) NumMngrX.setValue(x);
    if (NumMngrY.Value() != y) NumMngrY.setValue(y);
}

// The ratio is compared with the floor of the number: at 57.6 a report of 57 leaves the number
// alone, while a report of 60 replaces it.
void TTransformOptionValues::setTransPers(int32_t ratio)
{
    SFlagScope update(FOptionUpdate);
    // The model keeps the fraction the slider left it at while that is the ratio the window uses.
    if (int32_t(std::floor(NumMngrPers.Value())) != ratio) NumMngrPers.setValue(float(ratio));
}

void TTransformOptionValues::TransformOptionChange(ESender sender)
{
    if (!FWindow || FWindow->optionPlaying() || FOptionUpdate) return;
    TPaper* p = FWindow->optionPaper();
    TSelectTransform* t = p ? p->getSelectTransform() : nullptr;
    if (!t) return;
    eTransformType type = TRANSFORM_NONE;
    float x = 0, y = 0;
    {
        // The flag covers the whole switch, so a number corrected or coupled below does not enter
        // this method a second time.
        SFlagScope update(FOptionUpdate);
        const float r = ToRadians(NumMngrRot.Value());
        // Supplies the coordinate the user did not touch: with the pivot at (80, 60), an X of 120
        // is sent as (120, 60).
        const sFPos pivot = t->getViewMarkerPoint(kMarkerPivot);
        switch (sender) {
            case sndX:
                type = TRANSFORM_ANCHOR;
                x = NumMngrX.Value();
                y = pivot.y;
                break;
            case sndY:
                type = TRANSFORM_ANCHOR;
                x = pivot.x;
                y = NumMngrY.Value();
                break;
            case sndWidth:
            case sndHeight: {
                TNumMngr& own = sender == sndWidth ? NumMngrWidth : NumMngrHeight;
                TNumMngr& other = sender == sndWidth ? NumMngrHeight : NumMngrWidth;
                const float v = own.Value();
                // Written as a negated comparison so that NaN is caught along with zero and
                // negative values. The number is put back to 0.1 and the window is not told.
                if (!(v > 0.0f)) {
                    own.setValue(0.1f);
                    return;
                }
                // With the sides fixed together, the other one takes the same percentage, not its
                // former proportion: a width of 150 makes the height 150 even if it was 80.
                if (chkFix) other.setValue(v);
                x = NumMngrWidth.Value();
                y = NumMngrHeight.Value();
                type = TRANSFORM_SCALE;
                break;
            }
            // Only the angle matters here, so x and y stay 0.
            case sndRot:
            case sndRotDial: type = TRANSFORM_ROTATE; break;
            // Ticking the box changes nothing by itself; it takes effect at the next width or
            // height change.
            case sndFix: return;
            case sndPers:
            // Fractions are dropped, so 57.9 is sent as 57, the same floor setTransPers compares
            // with.
            case sndPersBar: FWindow->setPerspectiveRatio(int32_t(std::floor(NumMngrPers.Value()))); return;
            case sndFlipLR: FWindow->TransformFlipLR(); return;
            case sndFlipTB: FWindow->TransformFlipTB(); return;
            case sndOk:
            case sndCancel:
                // The window finishes the transform before OnEnd runs. The scope above still
                // writes its flag after OnEnd returns, so that callback must not destroy this
                // object.
                FWindow->transformEnd(sender == sndOk);
                if (OnEnd) OnEnd();
                return;
        }
        FWindow->transformParam(type, x, y, r);
    }
}

void TTransformOptionValues::BeginTransformParamChange()
{
    if (FWindow) FWindow->changeTransformParamStart();
}

void TTransformOptionValues::EndTransformParamChange()
{
    if (FWindow) FWindow->changeTransformParamEnd();
}

// ---- the ruler ----

TRulerOptionValues::TRulerOptionValues()
{
    numRot.setValueMin(-180);
    numRot.setValueMax(180);
    numRot.SetWraps(nullptr, true, -180, 180);
    numRot.setAmount(1);
    numOpacity.setValueMin(1);
    numOpacity.setValueMax(100);
    numOpacity.setValueDefault(80);
    numOpacity.setAmount(1);
    numOpacity.setValue(80);
    numRot.setOnChange([this] {
        if (!FOptionUpdate) RulerOptionChange(sndRot);
    });
    numOpacity.setOnChange([this] {
        if (!FOptionUpdate) RulerOptionChange(sndOpacity);
    });
}

// Null when no window is bound, the window has no paper, or the paper has no active ruler.
TRulerData* TRulerOptionValues::ruler() const
{
    TPaper* p = FWindow ? FWindow->optionPaper() : nullptr;
    return p ? p->getActiveRulerData() : nullptr;
}

// Nothing is checked here, so call it only after ruler() has returned a ruler, as commit does.
int32_t TRulerOptionValues::rulerIndex() const { return FWindow->optionPaper()->__getRulerMngr()->activeIndex(); }

bool TRulerOptionValues::initView(const TRulerData* obj, bool useEditData)
{
    // Cleared first, so that no ruler, or one of a kind not handled below, leaves every row
    // hidden.
    rotShown = opacityShown = lockShown = false;
    if (!obj) return false;
    SFlagScope update(FOptionUpdate);
    // A hidden ruler still has its values loaded and returns true, but its rows stay off.
    const bool v = obj->visible();
    const int kind = obj->rulerType();
    if (IsPerspectiveRuler(kind)) {
        const auto& p = static_cast<const TPerspectiveData&>(*obj);
        rotShown = opacityShown = lockShown = v;
        numRot.setValue(ToDegrees(useEditData ? p.FTmpEyeLevel.angle : p.FEyeLevel.angle));
        lockHeight = p.FLockHeight;
    } else if (kind == typeRulerParallel) {
        const auto& p = static_cast<const TParallelData&>(*obj);
        rotShown = opacityShown = v;
        numRot.setValue(ToDegrees(useEditData ? p.tmpRulerData().angle : p.rulerData().angle));
    } else if (kind == typeRulerRadiation) {
        opacityShown = v;
    } else {
        return false;
    }
    numOpacity.setValue(DensToPercent(useEditData ? obj->tmpDens() : obj->dens()));
    return true;
}

// Previews a change on the working record without recording an event. The height lock is the
// exception: it is written straight to the perspective ruler.
void TRulerOptionValues::RulerOptionChange(ESender sender)
{
    if (!FWindow || FWindow->optionPlaying() || FOptionUpdate) return;
    if (TRulerData* r = ruler()) {
        SFlagScope update(FOptionUpdate);
        const bool rot = sender == sndRot || sender == sndRotBar;
        const bool opacity = sender == sndOpacity || sender == sndOpacityBar;
        const int kind = r->rulerType();
        if (IsPerspectiveRuler(kind)) {
            auto& p = static_cast<TPerspectiveData&>(*r);
            if (rot) p.rotEyeLevel(ToRadians(numRot.Value()), pecEyeAngle);
            if (opacity) r->setTmpDens(PercentToDens(numOpacity.Value()));
            if (sender == sndLockHeight) p.FLockHeight = lockHeight;
        } else if (kind == typeRulerParallel) {
            if (rot) static_cast<TParallelData&>(*r).setAngle(ToRadians(numRot.Value()), true);
            if (opacity) r->setTmpDens(PercentToDens(numOpacity.Value()));
        } else if (kind == typeRulerRadiation) {
            if (opacity) r->setTmpDens(PercentToDens(numOpacity.Value()));
        }
    }
    FWindow->rulerRedraw();
}

void TRulerOptionValues::RulerTrackBarMouseDown(ESender sender)
{
    if (!FWindow || FWindow->optionPlaying() || FOptionUpdate) return;
    TRulerData* r = ruler();
    if (!r) return;
    FWindow->setIsRulerEditing(true);
    // The drag starts from the committed ruler.
    ResetRulerWorkingCopy(*r);
    (void)sender;
}

void TRulerOptionValues::RulerEditStart(ESender sender)
{
    // Set even if the call below returns early; RulerEditEnd acts only while it is set.
    FIsEditing = true;
    RulerTrackBarMouseDown(sender);
}

// Acts only on the senders for a slider's release or a finished edit. The window is told of a
// modification only if the recording call returns true.
void TRulerOptionValues::commit(ESender sender, bool fromEdit)
{
    TRulerData* r = ruler();
    if (!r) return;
    TPaper& paper = *FWindow->optionPaper();
    const int32_t idx = rulerIndex();
    const int kind = r->rulerType();
    const bool rot = sender == sndRotBar || sender == sndEdtRot;
    const bool opacity = sender == sndOpacityBar || sender == sndEdtOpacity;
    bool changed = false;
    if (rot && IsPerspectiveRuler(kind)) {
        auto& p = static_cast<TPerspectiveData&>(*r);
        // Compared as shown: the committed horizon in degrees against the dial's degrees.
        if (numRot.Value() != ToDegrees(p.FEyeLevel.angle)) {
            const float angle = ToRadians(numRot.Value());
            p.rotEyeLevel(angle, pecEyeAngle);
            changed = paper.Rulers().eventPersRot(idx, angle, true);
            p.completeMovePoint();
        }
    } else if (rot && kind == typeRulerParallel) {
        // Against the committed angle: the slider has already turned the working one.
        auto& p = static_cast<TParallelData&>(*r);
        if (numRot.Value() != ToDegrees(p.rulerData().angle))
            changed = paper.Rulers().eventParallelRulerEdit(idx, ToRadians(numRot.Value()), true);
    } else if (opacity && fromEdit && IsPerspectiveRuler(kind)) {
        // The opacity typed for a perspective ruler goes to its lines.
        auto& p = static_cast<TPerspectiveData&>(*r);
        // The lines' opacity is the top byte of the horizon's colour: 0x80FF0000 gives 0x80. A
        // slider release on the same ruler skips this branch and changes the density of the whole
        // ruler below.
        const uint8_t alpha = PercentToDens(numOpacity.Value());
        if (alpha != uint8_t(p.FEyeLevel.color >> 24)) {
            p.prepareMovePoint();
            p.setLineOpacityAll(alpha);
            changed = paper.Rulers().eventRulerChangeOption(idx, p, true);
        }
    } else if (opacity) {
        const uint8_t d = PercentToDens(numOpacity.Value());
        // Compared after the conversion, so a percentage that gives the density already committed
        // records nothing.
        if (d != r->dens()) {
            r->setTmpDens(d);
            changed = paper.Rulers().eventRulerChangeDens(idx, d, true);
        }
    }
    if (changed) FWindow->optionModified();
}

void TRulerOptionValues::RulerTrackBarMouseUp(ESender sender)
{
    if (!FWindow || FWindow->optionPlaying() || FOptionUpdate) return;
    // The commit has to come before the reset, which puts the working record back to the committed
    // ruler whether or not an event was recorded. The redraw comes last, when the editing flag is
    // off.
    commit(sender, false);
    if (TRulerData* r = ruler()) ResetRulerWorkingCopy(*r);
    FWindow->setIsRulerEditing(false);
    FWindow->rulerRedraw();
}

void TRulerOptionValues::RulerEditEnd(ESender sender)
{
    if (!FWindow || !FIsEditing) return;
    // Cleared before the commit, so a second end for the same edit, even one arriving during the
    // commit, does nothing.
    FIsEditing = false;
    commit(sender, true);
    if (TRulerData* r = ruler()) ResetRulerWorkingCopy(*r);
    FWindow->setIsRulerEditing(false);
    FWindow->rulerRedraw();
}
