/*
 * Passes the request on to the paper document's own factory.
 */
#include "app/render_document.h"

#include "playback/play_paper.h"

std::unique_ptr<IRenderDocument> CreateRenderDocument() { return CreatePaperRenderDocument(); }
