// Pasted layer attributes: the layer header that travels with a copied layer (on the clipboard or
// in a recorded paste) applied to the layer the paste made.
#pragma once

#include <string>

class CLayerData;
struct SOlyHeader;

// Blend mode (an unknown value becomes pass-through, the last mode), opacity, view position
// (kept inside the image), the image's initial colour, visibility, protection and, when title
// is given, the title.
void ApplyClipLayerAttr(CLayerData& layer, const SOlyHeader& hdr, const std::string* title);
