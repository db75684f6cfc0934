// The option frames' keyboard rules now live with the controls, where the ruler dialogs share them.
#pragma once

#include "controls/ui/frame_focus.h"
