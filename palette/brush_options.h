// The brush options of the tool palette apart from any widget: which rows the brush frame shows for
// a paint mode, how a control's value (in the units it shows: per cent, pixels, degrees) is written
// into the brush being edited, the reshaping filters of the nib-size sliders, and which option frame a tool shows.
#pragma once

#include <cstdint>

class TPaintParam;

// The controls of the brush frame, each standing for one brush parameter.
enum class eBrushControl : uint8_t {
    maxRadius, imageScale, minRadius, density, spacing, extend, blur, effectDistance, blurStrength, exposure,
    smoothLevel, antiAlias, gamma, prsDensity, prsSize, flat, add, nibAspect, nibRotation,
};

// What the brush frame shows for one paint mode and brush.
struct SBrushFrameLayout {
    bool maxRadius = false, imageScale = false;    // one of the two, on the same row
    bool extendRows = false;                       // extend, blur and effect distance
    bool blurStrength = false, exposure = false;   // on the extend row's place
    bool spacing = false;
    bool strokePanel = false;                      // the stroke panel (version 4 and 5 brushes)
    bool smoothRow = false, antiAlias = false;     // rows of the stroke panel
    bool distributeFrame = false, distributeRows = false;
};
SBrushFrameLayout BrushFrameLayout(uint8_t paintMode, const TPaintParam& param);

// The value a control shows for the brush (per cent for fractions, 100 - aspect x 100 for the nib's
// flattening).
float BrushControlValue(const TPaintParam& p, eBrushControl c);
// How a control's value is compared with the brush's before it is written.
enum class eBrushCompare : uint8_t {
    exact,
    // The nib control of the brush frame shows the shape scale, minimum radius and aspect as
    // whole numbers: a fraction of a per cent it does not show is no change.
    whole,
};
// Writes a control's value into the brush when the brush has that parameter and the value differs;
// true when the brush changed. The radius is written only without an image nib, the scale only
// with one.
bool ApplyBrushControl(TPaintParam& p, eBrushControl c, float value, eBrushCompare compare = eBrushCompare::exact);

// The nib-size slider's filters: the middle of the slider is a useful middle value. Radius: with
// the range 0.1 .. 200 the position 0.5 shows 20 px. Position in, position out, each clamped to
// 0 .. 1 first.
float NibRadiusInFilter(float position);
float NibRadiusOutFilter(float position);
// Shape scale over lo .. hi (fractions, 1 = 100 %): 100 % sits in the middle. A range that starts
// or ends at 100 % has no middle to bend to and passes positions through.
float ShapeScaleInFilter(float position, float lo, float hi);
float ShapeScaleOutFilter(float position, float lo, float hi);

// The option frames of the tool palette's option view.
enum class eOptionFrame : uint8_t { none, brush, gradation, fillFigure, seedFill, select, freeTransform, layerMove,
                                    grabber, ruler };
eOptionFrame OptionFrameForSubKind(uint8_t subKind);
