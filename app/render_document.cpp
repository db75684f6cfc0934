#include "app/render_document.h"

// The headless document joins here once the document's command layer (creation, layers, stroke
// entry points) is in place; until then a run ends with the failure outcome instead of a picture.
std::unique_ptr<IRenderDocument> CreateRenderDocument() { return nullptr; }
