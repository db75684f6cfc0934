/*
 * Writes the filters' parameter blocks to bytes, reads them back, and sets records to their
 * starting state. Each encoder appends its fields in a fixed order and the matching decoder reads
 * them in the same order, so a field added, moved or resized on one side must change on the other
 * and in the size constant. Decoders check the length only: a lamp's kind, for instance, comes
 * through whatever its value.
 */
#include "filters/core/filter_records.h"

#include "base/byte_fields.h"

bool InitFltObjComplex(sFltObjComplex& r, uint16_t count, uint16_t eachLen)
{
    r.data = {};
    r.block.clear();
    // Widened before multiplying, so two 16-bit factors cannot wrap: 606 items of 108 bytes give
    // 65448 and pass, 607 give 65556 and are refused.
    const uint32_t all = uint32_t(count) * eachLen;
    if (all > 0xFFFF) {
        r.count = r.eachLen = r.allLen = 0;
        return false;
    }
    r.count = count;
    r.eachLen = eachLen;
    r.allLen = uint16_t(all);
    return true;
}

std::vector<uint8_t> EncodeFltCustom(const SFltCustom& c)
{
    std::vector<uint8_t> out;
    out.reserve(kFltCustomSize);
    EvWriter w(out);
    for (int32_t v : c.matrix) w.i32(v);
    w.i32(c.scale);
    w.i32(c.offset);
    return out;
}

bool DecodeFltCustom(const uint8_t* p, size_t n, SFltCustom& out)
{
    // Refused before out is touched. The reader is bounded to the block's own size, so a longer
    // buffer is accepted and its tail ignored.
    if (n < kFltCustomSize) return false;
    EvReader r(p, kFltCustomSize);
    for (int32_t& v : out.matrix) v = r.i32();
    out.scale = r.i32();
    out.offset = r.i32();
    return r.ok();
}

bool FltLightEqual(const SFltLight& a, const SFltLight& b)
{
    // With float ==, 0 equals -0, and a lamp holding a NaN is not equal even to itself.
    return a.kind == b.kind && a.power == b.power && a.color == b.color && a.range == b.range &&
           a.posx == b.posx && a.posy == b.posy && a.posz == b.posz && a.theta == b.theta && a.phi == b.phi &&
           a.wide == b.wide;
}

std::vector<uint8_t> EncodeFltLight(const SFltLight& l)
{
    std::vector<uint8_t> out;
    out.reserve(kFltLightSize);
    EvWriter w(out);
    w.i32(l.kind);
    w.i32(l.power);
    w.u32(l.color);
    w.i32(l.range);
    w.f32(l.posx);
    w.f32(l.posy);
    w.i32(l.posz);
    w.f32(l.theta);
    w.f32(l.phi);
    w.i32(l.wide);
    for (uint32_t v : l.resv) w.u32(v);
    return out;
}

bool DecodeFltLight(const uint8_t* p, size_t n, SFltLight& out)
{
    if (n < kFltLightSize) return false;
    EvReader r(p, kFltLightSize);
    out.kind = r.i32();
    out.power = r.i32();
    out.color = r.u32();
    out.range = r.i32();
    out.posx = r.f32();
    out.posy = r.f32();
    out.posz = r.i32();
    out.theta = r.f32();
    out.phi = r.f32();
    out.wide = r.i32();
    for (uint32_t& v : out.resv) v = r.u32();
    return r.ok();
}

void InitFltFloorParam(SFltFloorParam& p)
{
    p = SFltFloorParam{};
    p.drawfar = 1;
    p.maxfar = 30;
}

std::vector<uint8_t> EncodeFltFloorParam(const SFltFloorParam& p)
{
    std::vector<uint8_t> out;
    out.reserve(kFltFloorParamSize);
    EvWriter w(out);
    w.i32(p.x);
    w.f32(p.y);
    w.i32(p.z);
    w.f32(p.head);
    w.f32(p.pitch);
    w.f32(p.bank);
    w.i32(p.eye2scr);
    w.i32(p.skyheight);
    w.i32(p.alpha);
    w.u32(p.farcol);
    w.u8(p.useOrgPic);
    w.u8(p.clear);
    w.u8(p.texEnbFlag);
    w.u8(p.texTypeFlag);
    w.u8(p.drawfar);
    w.u8(p.version);
    w.u8(p.maxfar);
    // Ten words and seven bytes make 47, so these halves start at an odd offset; 47 + 8 + 8 gives
    // the 63. Copying the struct whole would bring in alignment padding.
    w.u16(p.tex0w);
    w.u16(p.tex0h);
    w.u16(p.tex1w);
    w.u16(p.tex1h);
    w.u32(p.resv3);
    w.u32(p.resv4);
    return out;
}

bool DecodeFltFloorParam(const uint8_t* p, size_t n, SFltFloorParam& out)
{
    if (n < kFltFloorParamSize) return false;
    EvReader r(p, kFltFloorParamSize);
    out.x = r.i32();
    out.y = r.f32();
    out.z = r.i32();
    out.head = r.f32();
    out.pitch = r.f32();
    out.bank = r.f32();
    out.eye2scr = r.i32();
    out.skyheight = r.i32();
    out.alpha = r.i32();
    out.farcol = r.u32();
    out.useOrgPic = r.u8();
    out.clear = r.u8();
    out.texEnbFlag = r.u8();
    out.texTypeFlag = r.u8();
    out.drawfar = r.u8();
    out.version = r.u8();
    out.maxfar = r.u8();
    out.tex0w = r.u16();
    out.tex0h = r.u16();
    out.tex1w = r.u16();
    out.tex1h = r.u16();
    out.resv3 = r.u32();
    out.resv4 = r.u32();
    return r.ok();
}

void InitFltFloor(SFltFloor& f)
{
    InitFltFloorParam(f.sfloor);
    // Also releases an image the texture still owned.
    for (SFltTexture& t : f.stex) InitFltTexture(t);
}
