/*
 * Reads a brush's nib size and moves a nib-size control by one step.
 */
#include "palette/palette_operations.h"

#include "brush/paint_param.h"
#include "controls/num_mngr.h"

float SelectNibRadius(const TPaintParam& p) { return p.UseShapeImage() ? p.FShapeImageScale * 100.0f : p.FRadius; }

float SelectNibRealRadius(const TPaintParam& p) { return p.RealRadius(); }

void StepNibSizePosition(TNumMngr& size, bool up) { size.setPosition(size.Position() + (up ? 0.03f : -0.03f)); }

void StepNibSizeFiltered(TNumMngr& size, bool up, const std::function<float(float)>& in,
                         const std::function<float(float)>& out)
{
    // The step is 0.05 of the bent position, so in and out must undo each other or the size
    // drifts.
    const float shown = in(size.Position()) + (up ? 0.05f : -0.05f);
    size.setPosition(out(shown));
}
