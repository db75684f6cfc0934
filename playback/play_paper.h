// A document with no window for render and viewer mode: the player's commands reach the real
// document, merging happens on the calling thread.
#pragma once

#include <memory>

#include "playback/render_mode_run.h"

class TPaper;

// nullptr when the document cannot be made. document (when given) receives the document behind
// it, which lives as long as the returned object.
std::unique_ptr<IRenderDocument> CreatePaperRenderDocument(TPaper** document = nullptr);
