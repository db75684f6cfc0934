// What the rest of the program asks of the palette's brush apart from any widget: the nib size the
// document window shows and resizes, and one step of the nib-size keys on the size control of
// either option layout.
#pragma once

#include <functional>

class TNumMngr;
class TPaintParam;

// The size of the nib as its control shows it: the image scale in per cent for a shape-image
// brush, else the radius in pixels.
float SelectNibRadius(const TPaintParam& p);
// The radius the brush really paints with (what the outline on the canvas shows).
float SelectNibRealRadius(const TPaintParam& p);

// One step of the nib-size keys on the brush frame's size model: three hundredths of its slider.
void StepNibSizePosition(TNumMngr& size, bool up);
// The same on a size control of the old layout: the step is taken on the slider as the user sees
// it (through the control's filters, so that the middle value stays in the middle), five
// hundredths of it.
void StepNibSizeFiltered(TNumMngr& size, bool up, const std::function<float(float)>& in,
                         const std::function<float(float)>& out);
