// Status records: the recorder keeps a copy of every state record it wrote and writes a record in
// front of an event only when the state differs from that copy. A copy changes only after its
// packet is in the stream, so a failed write never leaves the cache claiming what the stream lacks.
#include <algorithm>

#include "events/event_mngr.h"
#include "platform/sablewick_compress.h"

namespace {

// Results of the single-record writers. The set writers treat kWriteFailed alone as an error, so
// kWriteNothing covers both an unchanged state and a recorder that isn't recording.
constexpr uint8_t kWriteNothing = 0;
constexpr uint8_t kWritten = 1;
constexpr uint8_t kWriteFailed = 2;

// Compressed image bytes padded to an even length, with the three lengths the packets carry.
struct PackedImage {
  std::vector<uint8_t> stored;
  uint32_t raw = 0, compressed = 0;
};

// Empty input succeeds with all lengths zero, which lets a tone without an image be defined. Both
// callers check that rawLen fits 32 bits before calling, as the cast below relies on it.
bool PackImage(const uint8_t* pixels, size_t rawLen, PackedImage& out) {
  out.raw = static_cast<uint32_t>(rawLen);
  out.compressed = 0;
  out.stored.clear();
  if (rawLen == 0) return true;
  if (sablewick::CompressToMemory(pixels, rawLen, out.stored) == 0) return false;
  // Taken before the padding byte is added, so the packet carries both sizes: 101 compressed bytes
  // give compressed = 101 and a stored size of 102.
  out.compressed = static_cast<uint32_t>(out.stored.size());
  if (out.stored.size() & 1) out.stored.push_back(0);
  return true;
}

}  // namespace

// The bit in evEnbStat tells whether cache holds something the stream has already stated. While it
// is clear the record is written even if it happens to equal the cache. With compare false the
// equality test is skipped and the record is written on each call.
template <class T>
uint8_t CEventMngr::writeStatusRecord(uint8_t code, T& cache, bEvEnb bit, const T& fresh, bool compare) {
  if (!canRecord()) return kWriteNothing;
  // Records are compared in their stored form, so that float fields compare bit for bit.
  EncodeRecordInto(fresh, scratchFresh);
  if (compare && evEnbStat.has(bit)) {
    // Both scratch buffers are members reused from call to call, so scratchFresh must stay
    // untouched until the packet is written below.
    EncodeRecordInto(cache, scratchCache);
    if (scratchFresh == scratchCache) return kWriteNothing;
  }
  // Leaving here keeps both the cache and the bit as they were, so the next call tries the same
  // record again.
  if (!writePacketBytes(0, code, scratchFresh)) return kWriteFailed;
  cache = fresh;
  evEnbStat.set(bit);
  return kWritten;
}

// Needs no ownerSource, because the versions are constants. Once written, it compares equal and
// stays silent until its bit is cleared.
uint8_t CEventMngr::writeAppStat() {
  SEvAppStat r;
  r.verMajor = kAppVerMajor;
  r.verMinor = kAppVerMinor;
  return writeStatusRecord(0, appStat, enbAppStat, r);
}

// A missing source counts as a failure rather than as nothing to write, which makes
// writeBasicStatus stop.
uint8_t CEventMngr::writePaperColor() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvPaperColor r;
  // Drops the top byte of the colour word: 0x00112233 becomes B 0x33, G 0x22, R 0x11.
  r.color = BGRFromColor(ps.canvasColor);
  return writeStatusRecord(2, paperColor, enbPaperColor, r);
}

// Joins two sources, the colour from the stroke and the flags from the paper, so a change in
// either one produces a new record.
uint8_t CEventMngr::writeBgColor() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvStrokeState st = strokeSnapshot();
  SEvBgColor r;
  r.color = BGRFromColor(st.bgColor);
  // Bit 0 is inverted: a visible canvas colour with a pattern gives 2, a hidden one without a
  // pattern gives 1.
  r.flags = static_cast<uint8_t>((ps.canvasColorVisible ? 0 : 1) | (ps.bgPatternVisible ? 2 : 0));
  return writeStatusRecord(3, bgColor, enbBgColor, r);
}

uint8_t CEventMngr::writeGradPos() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvGradPos r;
  r.fxpos0 = ps.gradFx0;
  r.fxpos1 = ps.gradFx1;
  return writeStatusRecord(4, gradPos, enbGradPos, r);
}

// Covers the gradient's kind, map and repetition; the slot contents go out through writeGradGroup.
uint8_t CEventMngr::writeGradType() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvGradType r;
  InitEvGradType(r, ps.gradType, ps.gradMap, ps.gradRep, ps.gradRepCnt, 0);
  return writeStatusRecord(5, gradType, enbGradType, r);
}

uint8_t CEventMngr::writeTrgtObj() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvTrgtObj r;
  // Narrowing keeps the low 16 bits, so an index of -1 is stored as 65535.
  r.layer = static_cast<uint16_t>(ps.activeLayer);
  r.select = static_cast<uint16_t>(ps.activeMask);
  // Playback activates whatever the target names; it is stated in front of every event.
  return writeStatusRecord(8, trgtObj, enbTrgtObj, r, /*compare=*/false);
}

// Besides recording the flags, this fills the evFlags copy that writeToneStatus and writeGradGroup
// consult, so it has to run before them.
uint8_t CEventMngr::writeEvFlags() {
  if (!ownerSource) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvStrokeState st = strokeSnapshot();
  SEvFlags r;
  // Value 4 is not set here: mask and gradation together give 1 + 8 = 9.
  r.flags = static_cast<uint16_t>((ps.maskEnabled ? 1 : 0) | (st.useTone ? 2 : 0) | (st.useGradation ? 8 : 0));
  return writeStatusRecord(12, evFlags, enbEvFlags, r);
}

uint8_t CEventMngr::writePenFlags() {
  if (!ownerSource) return kWriteFailed;
  SEvStrokeState st = strokeSnapshot();
  SEvPenFlags r;
  // Bits for size, transparency and edge: size and edge without transparency give 5.
  r.flags = static_cast<uint16_t>((st.penIfSize ? 1 : 0) | (st.penIfTrans ? 2 : 0) | (st.penIfEdge ? 4 : 0));
  return writeStatusRecord(13, penFlags, enbPenFlags, r);
}

// writeStrokeStatus also calls this on its own for the two newer paint levels, which skip the rest
// of the pen set.
uint8_t CEventMngr::writePenAttr() {
  if (!ownerSource) return kWriteFailed;
  SEvStrokeState st = strokeSnapshot();
  SEvPenAttr r;
  r.color = BGRFromColor(st.drawColor);
  r.mode = st.drawMode;
  r.opaque = st.opaque;
  return writeStatusRecord(16, penAttr, enbPenAttr, r);
}

uint8_t CEventMngr::writePenSize() {
  if (!ownerSource) return kWriteFailed;
  SEvStrokeState st = strokeSnapshot();
  SEvPenSize r;
  r.size = st.penWidth;
  r.min = st.penMin;
  return writeStatusRecord(17, penSize, enbPenSize, r);
}

// pad1 keeps its zero, so it can't make two equal states compare as different.
uint8_t CEventMngr::writePenEffect() {
  if (!ownerSource) return kWriteFailed;
  SEvStrokeState st = strokeSnapshot();
  SEvPenEffect r;
  r.effect = st.effect;
  r.env = st.env;
  r.speed = st.speed;
  r.gamma = st.gamma;
  r.space = st.spacing;
  r.gradmap = st.airMap;
  return writeStatusRecord(18, penEffect, enbPenEffect, r);
}

// Records the current tone in one of two ways: a serial already in mapToneObj gets the short
// record 37, a new one gets the full definition 36 with its image.
uint8_t CEventMngr::writeToneStatus() {
  if (!evEnbStat.has(enbEvFlags)) return kWriteFailed;
  // Tests the flags last recorded, not the live stroke, so the decision agrees with what the
  // stream says.
  if (!(evFlags.flags & 2)) return kWriteNothing;
  SEvToneSource t;
  if (!ownerSource || !ownerSource->toneState(t)) return kWriteNothing;
  if (t.objType > 1) return kWriteFailed;
  SEvToneID id;
  id.serial = t.serial;
  id.objType = t.objType;
  // Bit 1 follows objType: a negative generated tone gives 3, a negative pattern image 1.
  id.flags = static_cast<uint8_t>((t.negative ? 1 : 0) | (t.objType == 1 ? 2 : 0));
  // The density is stored for generated tones only; for a pattern image it is forced to 0, so a
  // differing density there doesn't trigger a record.
  id.d = t.objType == 1 ? t.density : 0.0f;
  id.zoom = t.zoom;
  id.ofs = t.ofs;
  if (mapToneObj.find(t.serial)) return writeStatusRecord(37, toneCache, enbToneObj, id);
  // writeStatusRecord makes this check itself, but the definition below goes straight to
  // writePacket and needs its own.
  if (!canRecord()) return kWriteNothing;

  // First use of this pattern: its definition.
  const uint64_t rawLen = t.pixels.empty() ? 0 : uint64_t(std::max(t.width, 0)) * uint64_t(std::max(t.height, 0));
  // Negative sizes were clamped to 0 and the product taken in 64 bits. A buffer longer than width
  // * height is accepted and only the product is packed; a shorter one would be read past its end.
  if (rawLen > t.pixels.size() || rawLen > UINT32_MAX) return kWriteFailed;
  PackedImage img;
  if (!PackImage(t.pixels.data(), static_cast<size_t>(rawLen), img)) return kWriteFailed;
  std::vector<uint8_t> rec;
  EvWriter w(rec);
  w.u32(t.serial);
  // Layout being built: serial at 0, these zeros at 4, item record at 12, name at 84, three
  // lengths at 148, so 160 bytes before the image. The patch offsets below depend on it.
  w.zeros(8);
  std::vector<uint8_t> item = t.itemRecord;
  // Cuts or zero-fills the copy to exactly 72 bytes, so the write below can't read past it.
  item.resize(72, 0);
  w.bytes(item.data(), 72);
  // The name is kept as UTF-16 on both sides: at most 32 units in the 64-byte field, the byte
  // count in the item record's name-length word.
  const size_t units = std::min<size_t>(t.name.size(), 32);
  // The field is zeroed first and the units patched in, so a short name is zero-filled. Three
  // units occupy bytes 84 to 89 and give a byte count of 6; a name of 32 units leaves no
  // terminator.
  w.zeros(64);
  for (size_t i = 0; i < units; ++i) w.patchU16(84 + 2 * i, t.name[i]);
  // These patches overwrite words inside the copied item record, which starts at 12: offset 16 is
  // its byte 4 and offset 36 its byte 24. The live values thus win over those in the copy.
  w.patchU16(12, 8);
  w.patchU16(14, t.objType);
  w.patchU16(16, static_cast<uint16_t>(units * 2));
  w.patchU32(36, static_cast<uint32_t>(t.width));
  w.patchU32(40, static_cast<uint32_t>(t.height));
  w.u32(img.raw);
  w.u32(img.compressed);
  w.u32(static_cast<uint32_t>(img.stored.size()));
  // Read before writePacket so that the map gets the value from before the definition was added.
  const uint32_t at = curLength;
  if (!writePacket({0, 36}, rec.data(), static_cast<uint32_t>(rec.size()), img.stored.data(),
                   static_cast<uint32_t>(img.stored.size())))
    return kWriteFailed;
  // Entered only after the packet succeeded; otherwise later calls would refer to a serial the
  // stream never defined.
  mapToneObj.set(t.serial, at);
  // The definition also counts as the current tone status, so an unchanged tone writes no record
  // 37 on the next call.
  toneCache = id;
  evEnbStat.set(enbToneObj);
  return kWritten;
}

// With force the gradation flag is ignored, but an unchanged slot group is still not written
// again.
uint8_t CEventMngr::writeGradGroup(bool force) {
  if (!force) {
    if (!evEnbStat.has(enbEvFlags)) return kWriteFailed;
    if (!(evFlags.flags & 8)) return kWriteNothing;
  }
  if (!ownerSource) return kWriteFailed;
  std::vector<uint8_t> slots;
  ownerSource->gradSlotImage(slots);
  // Only the slot bytes are compared; a change of kind or repetition alone is left to
  // writeGradType.
  if (evEnbStat.has(enbGradGroup) && slots == curGradGroup) return kWriteNothing;
  if (!canRecord()) return kWriteNothing;
  // The length must fit the 16-bit slotlen in whole 24-byte slots, so 2730 slots (65520 bytes) is
  // the most that passes.
  if (slots.empty() || slots.size() % 24 != 0 || slots.size() > 0xFFFF) return kWriteFailed;
  SEvPaperState ps = paperSnapshot();
  SEvGradType hdr;
  InitEvGradType(hdr, ps.gradType, ps.gradMap, ps.gradRep, ps.gradRepCnt,
                 static_cast<uint16_t>(slots.size()));
  const std::vector<uint8_t> h = EncodeRecord(hdr);
  if (!writePacket({0, 40}, h.data(), static_cast<uint32_t>(h.size()), slots.data(),
                   static_cast<uint32_t>(slots.size())))
    return kWriteFailed;
  // Moving has to wait until here, since writePacket reads from slots.
  curGradGroup = std::move(slots);
  evEnbStat.set(enbGradGroup);
  return kWritten;
}

// Not recording counts as success, so callers need no check of their own before an event.
bool CEventMngr::writeControlStatus() {
  if (!canRecord()) return true;
  return writeAppStat() != kWriteFailed;
}

bool CEventMngr::writeBasicStatus() {
  if (!canRecord()) return true;
  using Writer = uint8_t (CEventMngr::*)();
  // The order matters: writeEvFlags must come before writeToneStatus and the gradient group after
  // the loop, which both fail without recorded flags. A failure stops the set, but records already
  // written stay cached, so a retry repeats only the target among them.
  for (Writer wr : {&CEventMngr::writeAppStat, &CEventMngr::writePaperColor, &CEventMngr::writeBgColor,
                    &CEventMngr::writeGradPos, &CEventMngr::writeGradType, &CEventMngr::writeTrgtObj,
                    &CEventMngr::writeEvFlags, &CEventMngr::writeToneStatus}) {
    if ((this->*wr)() == kWriteFailed) return false;
  }
  return writeGradGroup(false) != kWriteFailed;
}

// Unlike writeBasicStatus, returns false when nothing is being recorded, so the caller can tell
// that case from success.
bool CEventMngr::writeBasicStatusIfRecording() {
  if (!canRecord()) return false;
  return writeBasicStatus();
}

bool CEventMngr::writePenStatus() {
  if (!canRecord()) return true;
  using Writer = uint8_t (CEventMngr::*)();
  // These four don't depend on each other; their order only fixes the packet order.
  for (Writer wr : {&CEventMngr::writePenFlags, &CEventMngr::writePenAttr, &CEventMngr::writePenSize,
                    &CEventMngr::writePenEffect}) {
    if ((this->*wr)() == kWriteFailed) return false;
  }
  return true;
}

// Works like writeToneStatus: the short record (45 or 75) for a known serial, the full definition
// (44 or 74) for a new one, with cache and bit chosen by engine.
uint8_t CEventMngr::writePenNib(int engine) {
  const bool e5 = engine == 5;
  // The engine's parameter record must already be in the stream; writePenEngineStatus writes it
  // before calling here.
  if (!evEnbStat.has(e5 ? enbPen5Param : enbPen4Param)) return kWriteFailed;
  SEvNibSource nib;
  if (!ownerSource || !ownerSource->activeNib(nib) || !nib.enabled || nib.pixels.empty())
    return kWriteNothing;
  SEvPenShapeID id;
  id.serial = nib.serial;
  id.zoom = nib.zoomRate;
  id.imgW = nib.width;
  id.imgH = nib.height;
  SEvPenShapeID& cache = e5 ? pen5ShapeID : pen4ShapeID;
  const bEvEnb bit = e5 ? enbPen5ShapeID : enbPen4ShapeID;
  if (mapPenShapeObj.find(nib.serial)) return writeStatusRecord(e5 ? 75 : 45, cache, bit, id);
  if (!canRecord()) return kWriteNothing;
  // Only an image nib has a picture to record; any other kind is recorded as no nib, so that one
  // odd nib never stops the strokes after it from being recorded.
  if (nib.shapeType != 1) return kWriteNothing;
  const uint64_t rawLen = uint64_t(std::max(nib.width, 0)) * uint64_t(std::max(nib.height, 0));
  // Unlike a tone, a nib definition needs an image, so a zero or negative size fails here. The
  // remaining tests keep the read inside the buffer and the length within 32 bits.
  if (rawLen == 0 || rawLen > nib.pixels.size() || rawLen > UINT32_MAX) return kWriteFailed;
  PackedImage img;
  if (!PackImage(nib.pixels.data(), static_cast<size_t>(rawLen), img)) return kWriteFailed;
  std::vector<uint8_t> rec;
  EvWriter w(rec);
  // The head comes to 40 bytes: 12 up to zoomMax, 8 zeros, 8 for the size and 12 for the three
  // lengths.
  w.u32(nib.serial);
  w.u16(nib.zoomRate);
  w.u16(0);
  w.u16(nib.zoomMin);
  w.u16(nib.zoomMax);
  w.zeros(8);
  w.i32(nib.width);
  w.i32(nib.height);
  w.u32(img.raw);
  w.u32(img.compressed);
  w.u32(static_cast<uint32_t>(img.stored.size()));
  const uint32_t at = curLength;
  if (!writePacket({0, static_cast<uint8_t>(e5 ? 74 : 44)}, rec.data(), static_cast<uint32_t>(rec.size()),
                   img.stored.data(), static_cast<uint32_t>(img.stored.size())))
    return kWriteFailed;
  mapPenShapeObj.set(nib.serial, at);
  // As with tones, the definition stands for the current shape, so an unchanged nib writes nothing
  // next time.
  cache = id;
  evEnbStat.set(bit);
  return kWritten;
}

// Any engine number other than 5 is recorded as engine 4.
bool CEventMngr::writePenEngineStatus(int engine) {
  if (!canRecord()) return true;
  if (!ownerSource) return false;
  SEvPenEngineState s;
  // One call fills the state for the whole set, so the records written below describe the same
  // moment, apart from the nib, which is fetched separately.
  ownerSource->penEngineState(engine, s);
  const bool e5 = engine == 5;
  const auto ok = [](uint8_t r) { return r != kWriteFailed; };
  // The && chain fixes the packet order and stops at the first failure. The parameter record has
  // to stay ahead of writePenNib, which checks for it.
  if (e5) {
    return ok(writeStatusRecord(64, pen5Map, enbPen5Map, s.map)) &&
           ok(writeStatusRecord(65, pen5Color, enbPen5Color, s.color)) &&
           ok(writeStatusRecord(66, pen5Param, enbPen5Param, s.param)) &&
           ok(writeStatusRecord(67, pen5Attr, enbPen5Attr, s.attr)) && ok(writePenNib(5)) &&
           ok(writeStatusRecord(68, pen5RenderMode, enbPen5RenderMode, s.renderMode)) &&
           ok(writeStatusRecord(69, pen5RenderParam, enbPen5RenderParam, s.renderParam)) &&
           ok(writeStatusRecord(70, pen5RenderOpt, enbPen5RenderOpt, s.renderOpt)) &&
           ok(writeStatusRecord(71, pen5StrokeParam, enbPen5StrokeParam, s.stroke5));
  }
  return ok(writeStatusRecord(48, pen4Map, enbPen4Map, s.map)) &&
         ok(writeStatusRecord(50, pen4Color, enbPen4Color, s.color)) &&
         ok(writeStatusRecord(52, pen4Param, enbPen4Param, s.param)) &&
         ok(writeStatusRecord(53, pen4Attr, enbPen4Attr, s.attr)) && ok(writePenNib(4)) &&
         ok(writeStatusRecord(56, pen4RenderMode, enbPen4RenderMode, s.renderMode)) &&
         ok(writeStatusRecord(57, pen4RenderParam, enbPen4RenderParam, s.renderParam)) &&
         ok(writeStatusRecord(58, pen4RenderOpt, enbPen4RenderOpt, s.renderOpt)) &&
         ok(writeStatusRecord(60, pen4StrokeParam, enbPen4StrokeParam, s.stroke4));
}

bool CEventMngr::writePen4Status() { return writePenEngineStatus(4); }
bool CEventMngr::writePen5Status() { return writePenEngineStatus(5); }

bool CEventMngr::writeAllStatus() {
  if (!canRecord()) return true;
  return writeBasicStatus() && writePenStatus() && writePen4Status() && writePen5Status();
}

// Picks the records the current paint level needs. While not recording, the writers report
// success, so false then means a missing source or an unhandled level.
bool CEventMngr::writeStrokeStatus() {
  if (!ownerSource) return false;
  switch (ownerSource->paintLevel()) {
    case PAINT_LEVEL_kV2: return writeBasicStatus() && writePenStatus();
    case PAINT_LEVEL_kV4: return writeBasicStatus() && writePenAttr() != kWriteFailed && writePen4Status();
    case PAINT_LEVEL_kV5: return writeBasicStatus() && writePenAttr() != kWriteFailed && writePen5Status();
    default: return false;
  }
}

// Hands the caller a copy of all bits as they were, then clears the target's bit alone. The next
// successful writeTrgtObj sets it again.
void CEventMngr::disableEnbStat(bEvEnbF& flags) {
  flags = evEnbStat;
  evEnbStat.clear(enbTrgtObj);
}

bool CEventMngr::writeCreateTextLayer(int32_t index, int32_t width, int32_t height, uint8_t mode,
                                      uint8_t opacity) {
  if (!canRecord()) return true;
  std::vector<uint8_t> p;
  EvWriter w(p);
  // The index is stored as a signed 16-bit value, so a larger one wraps. The whole payload is 14
  // bytes.
  w.i16(static_cast<int16_t>(index));
  w.i32(width);
  w.i32(height);
  w.u8(mode);
  w.u8(opacity);
  w.u16(0);
  if (!writePacketBytes(0, 35, p)) return false;
  evEnbStat.set(enbTextLayer);
  return true;
}

// Written on each call without comparing; the fontAttr copy is updated once the packet is in.
bool CEventMngr::writeFontAttr(const LOGFONTW& font, uint16_t spacing, uint16_t leading) {
  if (!canRecord()) return true;
  SEvFontAttr r;
  r.lfont = font;
  r.spacing = spacing;
  r.leading = leading;
  if (!writePacketBytes(0, 34, EncodeRecord(r))) return false;
  fontAttr = r;
  evEnbStat.set(enbFontAttr);
  return true;
}

bool CEventMngr::writeFontAttr2(uint16_t index, uint16_t length, uint8_t align, uint8_t vert, uint8_t mask) {
  if (!canRecord()) return true;
  // Starts from the last recorded data, so the reserved fields carry over. The bit set below is
  // the one writeFontAttr uses, so it doesn't tell which of the two was written.
  SEvTextData r = textData;
  r.idx = index;
  r.length = length;
  r.align = align;
  r.vert = vert;
  r.mask = mask;
  if (!writePacketBytes(0, 46, EncodeRecord(r))) return false;
  textData = r;
  evEnbStat.set(enbFontAttr);
  return true;
}

namespace {
// u16 byte count (text and NUL, rounded up to even) followed by the UTF-16 text and its NUL.
void AppendCountedText(EvWriter& w, const std::u16string& text) {
  // Counts bytes including the NUL: three characters give 8. The cast relies on the caller's
  // length check.
  const size_t bytes = (text.size() + 1) * 2;
  w.u16(static_cast<uint16_t>(bytes));
  for (char16_t c : text) w.u16(c);
  w.u16(0);
}
}  // namespace

bool CEventMngr::writeFontText(const std::u16string& text) {
  if (!canRecord()) return true;
  // The byte count must fit 16 bits: 32766 units give 65534 and pass, 32767 give 65536 and are
  // refused.
  if ((text.size() + 1) * 2 > 0xFFFF) return false;
  std::vector<uint8_t> p;
  EvWriter w(p);
  AppendCountedText(w, text);
  if (!writePacketBytes(0, 33, p)) return false;
  fontText = text;
  evEnbStat.set(enbFontText);
  return true;
}

bool CEventMngr::writeFontText2(const SEvTextChar& ch) {
  if (!canRecord()) return true;
  // At 16 bytes a segment, 4095 segments (65520 bytes) fit the 16-bit length and 4096 don't.
  if (ch.outline.size() * SEvTextOutLineData::kSize > 0xFFFF) return false;
  SEvCharRecord rec = ch.rec;
  // Replaces whatever length ch.rec carried, so it always matches the segments appended below:
  // three segments give 48 and a payload of 234 + 48 = 282 bytes.
  rec.outlineBytes = static_cast<uint16_t>(ch.outline.size() * SEvTextOutLineData::kSize);
  std::vector<uint8_t> p = EncodeRecord(rec);
  EvWriter w(p);
  for (const auto& seg : ch.outline) seg.write(w);
  if (!writePacketBytes(0, 47, p)) return false;
  evEnbStat.set(enbFontText);
  return true;
}

bool CEventMngr::writeRulerAttr(uint16_t index, uint16_t rulerType, uint8_t dens, uint8_t visible) {
  if (!canRecord()) return true;
  SEvRulerAttr r;
  r.index = index;
  r.rulerType = rulerType;
  r.dens = dens;
  r.visible = visible;
  // Like the font records, written unconditionally; copy and bit follow only on success.
  if (!writePacketBytes(0, 80, EncodeRecord(r))) return false;
  rulerAttr = r;
  evEnbStat.set(enbRulerAttr);
  return true;
}

bool CEventMngr::writeInfoSysTime() {
  if (!canRecord()) return true;
  SEvInfoSysTime r;
  r.time = GetSystemTimeUtc();
  std::vector<uint8_t> p;
  EvWriter w(p);
  // The payload starts with the record's size, so it is 4 + 16 = 20 bytes and can't be decoded as
  // a bare SEvInfoSysTime. It goes out in group 1, unlike the status records in group 0, and has
  // no bit in evEnbStat.
  w.u32(SEvInfoSysTime::kSize);
  r.write(w);
  if (!writePacketBytes(1, 17, p)) return false;
  infoSysTime = r;
  return true;
}

bool CEventMngr::writeInfoAll() {
  if (!canRecord()) return true;
  return writeInfoSysTime();
}
