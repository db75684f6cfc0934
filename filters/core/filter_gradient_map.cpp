// The gradient map's event carries its gradient as a gradient chunk, so that a recording replays
// with the colours it was made with whatever the gradient set holds by then.
#include <memory>

#include "brush/gradation.h"
#include "brush/gradient_set_file.h"
#include "filters/core/filter_replay.h"
#include "image/chunk_frame.h"
#include "image/streams.h"

bool MakeGradientMapEvent(const sFltObjGradientMap& g, sFltObjComplex& rec)
{
    if (!g.crsg) return false;
    // The chunk writer takes a gradient object; the record only refers to the stops.
    CGradObj obj;
    if (!g.crsg->CopyAll(&obj.getColorSlotGroup())) return false;
    obj.copyGradAttr(g.attr);
    TMemoryStream s;
    if (WriteGradientChunk(s, obj) != kKviOk) return false;
    // A chunk longer than the event can state would replay as damage: it is not recorded.
    const int64_t n = s.Size();
    if (n <= 0 || n > 0xFFFF || !InitFltObjComplex(rec, 1, uint16_t(n))) return false;
    rec.data[0] = uint32_t(obj.getColorSlotGroup().EndIndex() + 1);
    rec.data[1] = uint32_t(g.reverse ? 1 : 0) | uint32_t(g.protect ? 1 : 0) << 8;
    const uint8_t* bytes = static_cast<const uint8_t*>(s.Memory());
    rec.block.assign(bytes, bytes + n);
    return true;
}

bool ReplayFilterGradientMapChunk(const SFilterTarget& t, int32_t layer, bool protect, bool reverse,
                                  const uint8_t* block, uint32_t len, bool push)
{
    if (!block) return false;
    CFixedMemStream s(static_cast<const void*>(block), int64_t(len));
    SChunkHeader h;
    if (ReadChunkHeader(s, h) != kKviOk || CheckChunkTag(h, kTagKGRD) != kKviOk) return false;
    if (uint64_t(h.size) > uint64_t(len) - uint64_t(kChunkHeaderBytes)) return false;
    CGradObj grad;
    if (ReadGradientChunk(s, h.size, grad) != kKviOk || !grad.refresh()) return false;
    return ReplayFilterGradientMap(t, layer, protect, reverse, grad.getColorSlotGroup(), push);
}
