/*
 * Serialises the event records one field at a time instead of copying whole structs, so compiler
 * padding never reaches the stream. Each write has a mirror read that must take the same fields,
 * at the same widths, in the same order; changing one side alone shifts what follows. The widths
 * must add up to the record's kSize, which EncodeRecord and EncodeRecordInto assert. The reads
 * report no failure themselves: DecodeRecord asks the reader's ok() once, after the whole record.
 * The two functions at the end fill records that need narrowed or derived values.
 */
#include "events/event_records.h"

namespace {

// Stores three bytes without padding; each record that uses it adds one more byte (pad, flags or
// mode) to fill four.
void WriteBGR(EvWriter& w, const sBGR& c) { w.u8(c.B); w.u8(c.G); w.u8(c.R); }
void ReadBGR(EvReader& r, sBGR& c) { c.B = r.u8(); c.G = r.u8(); c.R = r.u8(); }
void WritePoint(EvWriter& w, const sPos& p) { w.i32(p.x); w.i32(p.y); }
void ReadPoint(EvReader& r, sPos& p) { p.x = r.i32(); p.y = r.i32(); }

}  // namespace

// Four 16-bit words and one 32-bit word give the 12 bytes of kSize. Reserved words are carried in
// both directions, so decoding and encoding again keeps them.
void SEvAppStat::write(EvWriter& w) const { w.u16(verMajor); w.u16(verMinor); w.u16(extFlags); w.u16(resv0); w.i32(resv1); }
void SEvAppStat::read(EvReader& r) { verMajor = r.u16(); verMinor = r.u16(); extFlags = r.u16(); resv0 = r.u16(); resv1 = r.i32(); }

void SEvPaperColor::write(EvWriter& w) const { WriteBGR(w, color); w.u8(pad); }
void SEvPaperColor::read(EvReader& r) { ReadBGR(r, color); pad = r.u8(); }

void SEvBgColor::write(EvWriter& w) const { WriteBGR(w, color); w.u8(flags); }
void SEvBgColor::read(EvReader& r) { ReadBGR(r, color); flags = r.u8(); }

void SEvGradPos::write(EvWriter& w) const { WritePoint(w, fxpos0); WritePoint(w, fxpos1); }
void SEvGradPos::read(EvReader& r) { ReadPoint(r, fxpos0); ReadPoint(r, fxpos1); }

void SEvGradType::write(EvWriter& w) const {
  w.u8(kind); w.u8(map); w.u8(rep); w.u8(res0); w.u16(repCnt); w.u16(slotlen); w.u32(res2);
}
void SEvGradType::read(EvReader& r) {
  kind = r.u8(); map = r.u8(); rep = r.u8(); res0 = r.u8(); repCnt = r.u16(); slotlen = r.u16(); res2 = r.u32();
}

void SEvTrgtObj::write(EvWriter& w) const { w.u16(layer); w.u16(select); }
void SEvTrgtObj::read(EvReader& r) { layer = r.u16(); select = r.u16(); }

void SEvFlags::write(EvWriter& w) const { w.u16(flags); }
void SEvFlags::read(EvReader& r) { flags = r.u16(); }

void SEvPenAttr::write(EvWriter& w) const { WriteBGR(w, color); w.u8(mode); w.f32(opaque); }
void SEvPenAttr::read(EvReader& r) { ReadBGR(r, color); mode = r.u8(); opaque = r.f32(); }

void SEvPenSize::write(EvWriter& w) const { w.f32(size); w.f32(min); }
void SEvPenSize::read(EvReader& r) { size = r.f32(); min = r.f32(); }

// Five floats and two bytes make 22 stored bytes, while the struct in memory is rounded up to 24
// by float alignment; sizeof can't stand in for kSize here.
void SEvPenEffect::write(EvWriter& w) const {
  w.f32(effect); w.f32(env); w.f32(speed); w.f32(gamma); w.f32(space); w.u8(gradmap); w.u8(pad1);
}
void SEvPenEffect::read(EvReader& r) {
  effect = r.f32(); env = r.f32(); speed = r.f32(); gamma = r.f32(); space = r.f32(); gradmap = r.u8(); pad1 = r.u8();
}

// The ANSI font takes 60 bytes and the four words 8, giving 68. The wide form below has the same
// tail, but its face name uses two bytes per character: 92 + 8 = 100.
void SEvFontAttrA::write(EvWriter& w) const { lfont.write(w); w.u16(spacing); w.u16(leading); w.u16(resv0); w.u16(resv1); }
void SEvFontAttrA::read(EvReader& r) { lfont.read(r); spacing = r.u16(); leading = r.u16(); resv0 = r.u16(); resv1 = r.u16(); }

void SEvFontAttr::write(EvWriter& w) const { lfont.write(w); w.u16(spacing); w.u16(leading); w.u16(resv0); w.u16(resv1); }
void SEvFontAttr::read(EvReader& r) { lfont.read(r); spacing = r.u16(); leading = r.u16(); resv0 = r.u16(); resv1 = r.u16(); }

// The float starts at offset 6 (4 + 1 + 1), where a struct in memory would have padding, so the
// record can't be read by overlaying the struct.
void SEvToneID::write(EvWriter& w) const { w.u32(serial); w.u8(objType); w.u8(flags); w.f32(d); w.u16(zoom); WritePoint(w, ofs); }
void SEvToneID::read(EvReader& r) { serial = r.u32(); objType = r.u8(); flags = r.u8(); d = r.f32(); zoom = r.u16(); ReadPoint(r, ofs); }

void SEvPenShapeID::write(EvWriter& w) const {
  w.u32(serial); w.u16(flags); w.u16(zoom); w.u16(resv0); w.u16(resv1); w.u32(resv2); w.i32(imgW); w.i32(imgH);
}
void SEvPenShapeID::read(EvReader& r) {
  serial = r.u32(); flags = r.u16(); zoom = r.u16(); resv0 = r.u16(); resv1 = r.u16(); resv2 = r.u32(); imgW = r.i32(); imgH = r.i32();
}

// Three single bytes put resv0 at the odd offset 7, and the last byte, resv2, completes the 12.
void SEvTextData::write(EvWriter& w) const {
  w.u16(idx); w.u16(length); w.u8(align); w.u8(vert); w.u8(mask); w.u16(resv0); w.u16(resv1); w.u8(resv2);
}
void SEvTextData::read(EvReader& r) {
  idx = r.u16(); length = r.u16(); align = r.u8(); vert = r.u8(); mask = r.u8(); resv0 = r.u16(); resv1 = r.u16(); resv2 = r.u8();
}

void SEvPenMap::write(EvWriter& w) const { w.u16(mapType); w.u16(flatRate); w.u16(addRate); w.u16(resv); }
void SEvPenMap::read(EvReader& r) { mapType = r.u16(); flatRate = r.u16(); addRate = r.u16(); resv = r.u16(); }

void SEvPenColor::write(EvWriter& w) const { w.u32(fgCol); w.u32(bgCol); }
void SEvPenColor::read(EvReader& r) { fgCol = r.u32(); bgCol = r.u32(); }

void SEvPenParam::write(EvWriter& w) const {
  w.u16(radius); w.u16(radiusMin); w.u16(flatRate); w.u16(degree); w.u8(shapeType); w.u8(resv0); w.u16(resv1);
}
void SEvPenParam::read(EvReader& r) {
  radius = r.u16(); radiusMin = r.u16(); flatRate = r.u16(); degree = r.u16(); shapeType = r.u8(); resv0 = r.u8(); resv1 = r.u16();
}

// The loop covers the whole resv array: 4 + 4 * 2 = 12 bytes. Resizing the array would change the
// stored size.
void SEvPenEngineAttr::write(EvWriter& w) const { w.i32(antiOff); for (uint16_t v : resv) w.u16(v); }
void SEvPenEngineAttr::read(EvReader& r) { antiOff = r.i32(); for (uint16_t& v : resv) v = r.u16(); }

void SEvPenRenderMode::write(EvWriter& w) const {
  w.u8(flags); w.u8(renderMode); w.u8(subRenderMode); w.u8(shapeMode); w.u16(resv1); w.u16(resv2);
}
void SEvPenRenderMode::read(EvReader& r) {
  flags = r.u8(); renderMode = r.u8(); subRenderMode = r.u8(); shapeMode = r.u8(); resv1 = r.u16(); resv2 = r.u16();
}

void SEvPenRenderParam::write(EvWriter& w) const { w.u32(param1); w.u32(param2); w.u32(param3); w.u32(resv0); }
void SEvPenRenderParam::read(EvReader& r) { param1 = r.u32(); param2 = r.u32(); param3 = r.u32(); resv0 = r.u32(); }

void SEvPenRenderOpt::write(EvWriter& w) const { w.u16(flags); w.u16(resv); }
void SEvPenRenderOpt::read(EvReader& r) { flags = r.u16(); resv = r.u16(); }

// The order inside the braces is the stored order, so it must match the list in read; the order of
// the struct's declarations has no effect.
void SEvPen4StrokeParam::write(EvWriter& w) const {
  for (uint16_t v : {flags, opaque, resv0, prsGamma, spacing, everyFreqR, highDensityR, resv1}) w.u16(v);
}
// The list holds addresses because the elements of a braced list are constant copies; values could
// not be assigned back to the fields.
void SEvPen4StrokeParam::read(EvReader& r) {
  for (uint16_t* v : {&flags, &opaque, &resv0, &prsGamma, &spacing, &everyFreqR, &highDensityR, &resv1}) *v = r.u16();
}

// Seven words, two bytes and four double words: 14 + 2 + 16 = 32 bytes.
void SEvPen5StrokeParam::write(EvWriter& w) const {
  for (uint16_t v : {flags, opaque, version, prsGamma, spacing, everyFreqR, highDensityR}) w.u16(v);
  w.u8(smooth); w.u8(interpolateType);
  for (uint32_t v : {resv2, resv3, resv4, resv5}) w.u32(v);
}
void SEvPen5StrokeParam::read(EvReader& r) {
  for (uint16_t* v : {&flags, &opaque, &version, &prsGamma, &spacing, &everyFreqR, &highDensityR}) *v = r.u16();
  smooth = r.u8(); interpolateType = r.u8();
  for (uint32_t* v : {&resv2, &resv3, &resv4, &resv5}) *v = r.u32();
}

void SEvRulerAttr::write(EvWriter& w) const { w.u16(index); w.u16(rulerType); w.u8(dens); w.u8(visible); w.u16(resv0); w.u16(resv1); }
void SEvRulerAttr::read(EvReader& r) { index = r.u16(); rulerType = r.u16(); dens = r.u8(); visible = r.u8(); resv0 = r.u16(); resv1 = r.u16(); }

void SEvInfoSysTime::write(EvWriter& w) const { time.write(w); }
void SEvInfoSysTime::read(EvReader& r) { time.read(r); }

void SEvStrokeTarget::write(EvWriter& w) const { w.u16(layer); w.u16(select); }
void SEvStrokeTarget::read(EvReader& r) { layer = r.u16(); select = r.u16(); }

// All eight data words are stored whatever count says, which keeps the record at 10 + 8 + 32 = 50
// bytes.
void SEvFilterComplex::write(EvWriter& w) const {
  w.u16(layer); w.u16(select); w.u16(allLen); w.u16(count); w.u16(eachLen); w.u32(resv0); w.u32(resv1);
  for (uint32_t v : data) w.u32(v);
}
void SEvFilterComplex::read(EvReader& r) {
  layer = r.u16(); select = r.u16(); allLen = r.u16(); count = r.u16(); eachLen = r.u16(); resv0 = r.u32(); resv1 = r.u32();
  for (uint32_t& v : data) v = r.u32();
}

void SEvTextOutLineData::write(EvWriter& w) const { w.f32(startPoint.x); w.f32(startPoint.y); w.f32(endPoint.x); w.f32(endPoint.y); }
void SEvTextOutLineData::read(EvReader& r) { startPoint.x = r.f32(); startPoint.y = r.f32(); endPoint.x = r.f32(); endPoint.y = r.f32(); }

void SEvStrokePoint::write(EvWriter& w) const { w.f32(x); w.f32(y); w.f32(pressure); }
void SEvStrokePoint::read(EvReader& r) { x = r.f32(); y = r.f32(); pressure = r.f32(); }

// Fixed part of a character packet; writeFontText2 appends the outline segments behind it, and
// outlineBytes tells how many bytes they take.
void SEvCharRecord::write(EvWriter& w) const {
  w.u16(ch);
  w.u8(faceLen);
  // The full 124-byte array is written, not just faceLen bytes, so that the fields after it stay
  // at fixed offsets.
  w.bytes(face, sizeof face);
  w.u16(charSet); w.u16(pointSize);
  tm.write(w);
  gm.write(w);
  w.i32(kerning); w.i32(leading); w.u32(style); w.u32(color);
  w.u16(outlineBytes);
  // Fills the record up to its 234 bytes; no field holds these five.
  w.zeros(5);
}
void SEvCharRecord::read(EvReader& r) {
  ch = r.u16();
  faceLen = r.u8();
  r.bytes(face, sizeof face);
  charSet = r.u16(); pointSize = r.u16();
  tm.read(r);
  gm.read(r);
  kerning = r.i32(); leading = r.i32(); style = r.u32(); color = r.u32();
  outlineBytes = r.u16();
  // What the five bytes held is dropped, so encoding the record again writes zeros there.
  r.skip(5);
}

void InitEvGradType(SEvGradType& out, uint8_t gradType, uint8_t gradMap, uint8_t gradRep,
                    int32_t gradRepCnt, uint16_t slotlen) {
  // Clears res0 and res2 too, so a reused record carries nothing over from its earlier content.
  out = SEvGradType{};
  out.kind = gradType;
  out.map = gradMap;
  out.rep = gradRep;
  // Keeps the low 16 bits: 65537 is stored as 1 and -1 as 65535.
  out.repCnt = static_cast<uint16_t>(gradRepCnt);
  out.slotlen = slotlen;
}

void InitEvFilterComplex(SEvFilterComplex& out, uint16_t layer, uint16_t select, uint16_t eachLen,
                         uint16_t count) {
  // Zeroes the reserved words and all eight data words; the caller has to fill data after this
  // call, not before it.
  out = SEvFilterComplex{};
  out.layer = layer;
  out.select = select;
  out.eachLen = eachLen;
  out.count = count;
  // Widening first keeps the multiplication unsigned, since two large 16-bit values would overflow
  // int. The cast then wraps: 4 * 8 gives 32, but 300 * 300 = 90000 is stored as 24464.
  out.allLen = static_cast<uint16_t>(uint32_t{eachLen} * count);
}
