// The palette's five preset sets (brushes, nibs, swatches, gradients, screen tones) and how they
// are loaded when the palette starts: each from its default set file, and, when that file cannot
// be read whole, from the built-in set instead, with one warning for the set. Start-up goes on
// whatever the files hold. Headless.
#pragma once

#include <memory>

#include "brush/grad_mngr.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"

class TToolPresets {
public:
    TToolPresets();
    TToolPresets(const TToolPresets&) = delete;
    TToolPresets& operator=(const TToolPresets&) = delete;

    CPenMethodMngr& PenMtdMngr() { return FPenMtdMngr; }
    CPenShapeMngr& PenNibMngr() { return FPenNibMngr; }
    TSwatchMngr& SwtMngr() { return FSwtMngr; }
    CGradMngr& GradMngr() { return FGradMngr; }
    CToneMngr& ToneMngr() { return FToneMngr; }

    // Loads the five default sets; the number of sets that fell back to the built-in one.
    int LoadDefaults();
    // A brush of the mode from the brush set (its first preset of that mode), nullptr when the set
    // has none.
    std::unique_ptr<TPaintParam> BrushFor(uint8_t mode) const;

private:
    CPenMethodMngr FPenMtdMngr;
    CPenShapeMngr FPenNibMngr;
    TSwatchMngr FSwtMngr;
    CGradMngr FGradMngr{false};
    CToneMngr FToneMngr;
};
