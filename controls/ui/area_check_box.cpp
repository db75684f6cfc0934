/*
 * Accepts a press anywhere in the widget's rectangle, whatever the caption's width.
 */
#include "controls/ui/area_check_box.h"

bool TAreaCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }
