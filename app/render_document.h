// The document a render or viewer run plays into: a document with no window.
#pragma once

#include <memory>

#include "playback/render_mode_run.h"

// nullptr when no document can be made.
std::unique_ptr<IRenderDocument> CreateRenderDocument();
