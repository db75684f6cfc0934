#include "app/render_document.h"

#include "events/play_paper.h"

std::unique_ptr<IRenderDocument> CreateRenderDocument() { return CreatePaperRenderDocument(); }
