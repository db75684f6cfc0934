/*
 * Puts a copied layer's stored attributes onto the layer a paste made.
 */
#include "document/layer_attr.h"

#include <algorithm>

#include "document/chunk_layer.h"
#include "document/layer_data.h"

void ApplyClipLayerAttr(CLayerData& layer, const SOlyHeader& hdr, const std::string* title)
{
    layer.setMode(TLayerMode(std::min<uint32_t>(hdr.mode, LM_PASSTHROUGH)));
    layer.setTrans(hdr.trans);
    layer.viewPos = hdr.viewPos;
    if (layer.Image()) layer.Image()->setBgCol(hdr.bgCol);
    layer.setVisible((hdr.flags & kOlyVisible) != 0);
    layer.setMaskProtected((hdr.flags & kOlyProtected) != 0);
    if (title) layer.setCaption(*title);
    // Comes last because the stored view position may not fit this image; true corrects it in
    // place.
    layer.checkViewPos(true);
}
