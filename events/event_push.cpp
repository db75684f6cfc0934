// The recording operations: one per command family. Each states the status set its family needs,
// then writes its packet; every payload is built field by field in its stored layout.
#include <algorithm>
#include <bit>
#include <cstring>

#include "events/event_mngr.h"
#include "events/packet_length.h"
#include "platform/sablewick_compress.h"

namespace {

// Turns drawing commands into packets of the event stream. A fixed-layout operation builds its
// payload with EvWriter and hands it to Pusher, which checks the length, writes the status records
// the family depends on and then writes the packet that closes the event. Text, images, selection
// masks and rulers take more steps: supporting packets go out first and leave the event open, and
// the last packet closes it. While the stream is not recording, an operation writes nothing and
// reports success, so callers may invoke it unconditionally; false means that a recording stream
// did not get the event.
enum class Status { None, Control, Basic, All };

// Membership test for the code lists below. Each list names the codes that share the one payload
// layout its operation builds, so a code belongs in a list only if its packet has exactly that
// layout.
bool In(uint8_t c, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

// The packet's own length rule must agree with what was built; a mismatch would desynchronise
// every reader after it.
bool Consistent(uint8_t group, uint8_t code, const std::vector<uint8_t>& payload) {
  // Works the length out from the built bytes, count fields included, so counts and lengths must
  // already be patched in. A negative result counts as a mismatch, which also turns away kinds the
  // length rule does not know.
  const int64_t n = EvPacketLengthInBuffer(group, code, payload.data(), payload.size());
  return n >= 0 && static_cast<uint64_t>(n) == payload.size();
}

void PutFPos(EvWriter& w, const sFPos& p) { w.f32(p.x); w.f32(p.y); }
void PutPos(EvWriter& w, const sPos& p) { w.i32(p.x); w.i32(p.y); }
void PutBox(EvWriter& w, const sBox& b) { w.i32(b.x); w.i32(b.y); w.i32(b.w); w.i32(b.h); }
void PutRect(EvWriter& w, const sRect& r) { w.i32(r.x0); w.i32(r.y0); w.i32(r.x1); w.i32(r.y1); }

// UTF-16 text with its NUL; the byte count (including the NUL) is returned.
uint16_t PutText(EvWriter& w, const std::u16string& s) {
  // Writes UTF-16 code units, not characters, so a surrogate pair takes four bytes. The text "ab"
  // gives 6 bytes: two units and the NUL. The 16-bit result is right only for text that passed
  // TextFits or an equal check.
  for (char16_t c : s) w.u16(c);
  w.u16(0);
  return static_cast<uint16_t>((s.size() + 1) * 2);
}

// The longest text that passes has 32766 units: (32766 + 1) * 2 = 65534. One unit more gives
// 65536, which would wrap to 0 in the 16-bit length field.
bool TextFits(const std::u16string& s) { return (s.size() + 1) * 2 <= 0xFFFF; }

}  // namespace

namespace {
// Writes the status set, then the packet as one closing event. Shared by all fixed-layout ops.
struct Pusher {
  // Held by reference; a Pusher is built as a temporary for one call and keeps nothing between
  // events.
  CEventMngr& m;
  bool status(Status s) {
    switch (s) {
      case Status::None: return true;
      case Status::Control: return m.writeControlStatus();
      case Status::Basic: return m.writeBasicStatus();
      case Status::All: return m.writeAllStatus();
    }
    return false;
  }
  bool event(Status s, uint8_t group, uint8_t code, const std::vector<uint8_t>& payload) {
    // Not recording counts as success, and the test comes first so that neither status records nor
    // the packet are attempted.
    if (!m.canRecord()) return true;
    // Checked before the status set goes out, so a payload of the wrong length leaves the stream
    // untouched.
    if (!Consistent(group, code, payload)) return false;
    // Status records must lie in front of the packet they describe. If they cannot be written the
    // packet is dropped as well, rather than recorded without its context.
    if (!status(s)) return false;
    return m.writeEventBytes(group, code, payload);
  }
};
}  // namespace

// ---- document ----

bool CEventMngr::pushEventCreatePaperEx(int32_t paperW, int32_t paperH, int32_t layerW, int32_t layerH,
                                        int32_t resolution, bool canvasHidden, bool transparent) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  for (int32_t v : {paperW, paperH, layerW, layerH, resolution}) w.i32(v);
  // Both bytes are stored inverted: a hidden canvas gives 0 and a shown one 0xFF, and likewise a
  // transparent paper gives 0 and an opaque one 0xFF.
  w.u8(canvasHidden ? 0 : 0xFF);
  w.u8(transparent ? 0 : 0xFF);
  w.u16(0);
  w.u32(0);
  // The two paper creation events ask for the control status set, while the other document events
  // here ask for the basic one.
  return Pusher{*this}.event(Status::Control, 2, 8, p);
}

bool CEventMngr::pushEventCreatePaper(int32_t paperW, int32_t paperH, int32_t layerW, int32_t layerH) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  for (int32_t v : {paperW, paperH, layerW, layerH}) w.i32(v);
  return Pusher{*this}.event(Status::Control, 2, 0, p);
}

bool CEventMngr::pushEventPaperColor(uint32_t color) {
  std::vector<uint8_t> p;
  EvWriter(p).u32(color);
  return Pusher{*this}.event(Status::Basic, 2, 1, p);
}

bool CEventMngr::pushEventResize(int32_t w_, int32_t h, uint8_t place, uint8_t version) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  // Two bytes packed into one word, place in the low half: place 4 with version 1 gives 0x0104.
  w.u16(static_cast<uint16_t>(place | (version << 8)));
  w.i32(w_);
  w.i32(h);
  return Pusher{*this}.event(Status::Basic, 2, 2, p);
}

namespace {
// Ten bytes with the version in front, shared by codes 3, 9 and 12. The three resolution events
// differ only in their code, so a change here alters all of them.
std::vector<uint8_t> ResolutionPayload(int32_t w_, int32_t h, uint16_t version) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(version);
  w.i32(w_);
  w.i32(h);
  return p;
}
// Twelve bytes: two 16-bit words, then two 32-bit ones. Commands of groups 2, 4 and 5 share this
// layout, so it cannot be changed for one of them alone.
std::vector<uint8_t> ThreeWord(uint16_t index, uint16_t word1, int32_t word2, int32_t word3) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u16(word1);
  w.i32(word2);
  w.i32(word3);
  return p;
}
}  // namespace

bool CEventMngr::pushEventResolutionOld(int32_t w, int32_t h, uint16_t version) {
  return Pusher{*this}.event(Status::Basic, 2, 3, ResolutionPayload(w, h, version));
}
bool CEventMngr::pushEventResolutionHQ(int32_t w, int32_t h, uint16_t version) {
  return Pusher{*this}.event(Status::Basic, 2, 9, ResolutionPayload(w, h, version));
}
bool CEventMngr::pushEventResolutionHQ2(int32_t w, int32_t h, uint16_t version) {
  return Pusher{*this}.event(Status::Basic, 2, 12, ResolutionPayload(w, h, version));
}

bool CEventMngr::pushEventGlobalCmd(uint8_t code) {
  // An unsupported code is an error only while recording: the expression gives false then, and
  // true when nothing would have been written anyway. The same form guards the other operations
  // that test their arguments before the recording state.
  if (!In(code, {4, 5, 7, 16, 17, 18, 19, 32, 33, 34, 35})) return !canRecord();
  // These commands carry no data, so the payload is empty and the code alone says what happened.
  return Pusher{*this}.event(Status::Basic, 2, code, {});
}

bool CEventMngr::pushEventGlobalData2(uint8_t code, uint16_t index, uint16_t word1, int32_t word2, int32_t word3) {
  if (!In(code, {10, 13})) return !canRecord();
  return Pusher{*this}.event(Status::Basic, 2, code, ThreeWord(index, word1, word2, word3));
}

bool CEventMngr::pushEventGlobalVis(int16_t index, uint16_t value, uint8_t code) {
  if (!In(code, {24, 25, 26})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.u16(value);
  return Pusher{*this}.event(Status::Basic, 2, code, p);
}

bool CEventMngr::pushEventCrop(int16_t index, const sBox& box) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  PutBox(w, box);
  return Pusher{*this}.event(Status::Basic, 2, 6, p);
}

// Same box as the plain crop, but with a version word between the index and the box. The box
// therefore starts at byte 4 instead of byte 2, which is why the two need separate codes.
bool CEventMngr::pushEventCropEx(int16_t index, const sBox& box, uint16_t version) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.u16(version);
  PutBox(w, box);
  return Pusher{*this}.event(Status::Basic, 2, 11, p);
}

// ---- layers ----

bool CEventMngr::pushEventLayerCreate(int16_t index, int32_t w_, int32_t h, uint8_t mode, uint8_t opacity,
                                      uint16_t flags) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i32(w_);
  w.i32(h);
  w.u8(mode);
  w.u8(opacity);
  w.u16(flags);
  return Pusher{*this}.event(Status::Basic, 4, 0, p);
}

bool CEventMngr::pushEventLayerCreateEx(int16_t index, int32_t w_, int32_t h, uint8_t mode, uint8_t opacity,
                                        uint16_t flags, uint32_t color, const std::u16string& name) {
  // Tested before anything is built, because the name's length has to fit the 16-bit field patched
  // below.
  if (!TextFits(name)) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i32(w_);
  w.i32(h);
  w.zeros(8);
  w.u8(mode);
  w.u8(opacity);
  w.u16(flags);
  w.u32(color);
  w.zeros(14);
  // The length field precedes the text but is known only once the text is written, so a zero holds
  // its place and is patched afterwards. It lies at byte 40, after the 26 bytes up to the colour
  // and 14 zero bytes.
  const size_t at = w.size();
  w.u16(0);
  w.patchU16(at, PutText(w, name));
  return Pusher{*this}.event(Status::Basic, 4, 14, p);
}

bool CEventMngr::pushEventLayerCmd(int16_t first, int16_t second, uint8_t code) {
  // Codes whose packet is just two layer indexes. Commands that need two further 32-bit words go
  // through pushEventLayerCmdEx, whose list shares no code with this one.
  if (!In(code, {1, 2, 3, 4, 5, 8, 9, 24, 25, 32, 33, 34, 35, 36, 37})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(first);
  w.i16(second);
  return Pusher{*this}.event(Status::Basic, 4, code, p);
}

bool CEventMngr::pushEventLayerCmdEx(int16_t first, int16_t second, int32_t word1, int32_t word2, uint8_t code) {
  if (!In(code, {10, 38, 39, 40, 41, 48, 49, 50, 51, 85})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(first);
  w.i16(second);
  w.i32(word1);
  w.i32(word2);
  return Pusher{*this}.event(Status::Basic, 4, code, p);
}

// Fills out with the layer's current state as the document reports it: 6 bytes, or 18 when
// extended. Fails without an owner or when the owner cannot report the layer. The callers patch
// single fields by byte offset (mode at 2, opacity at 3, flags at 4, dither amount at 6, dither
// state at 8), so the order of the writes is fixed.
bool CEventMngr::layerStatusForm(int16_t index, std::vector<uint8_t>& out, bool extended) {
  SEvLayerState ls;
  if (!ownerSource || !ownerSource->layerState(index, ls)) return false;
  out.clear();
  EvWriter w(out);
  w.i16(index);
  w.u8(ls.blendMode);
  w.u8(ls.opacity);
  // One bit per property; a visible, clipped layer without lock or dither gives 1 | 4 = 5. The
  // values 1, 2, 4 and 16 are repeated by the callers of SetStatusFlag and must stay in step with
  // them.
  w.u16(static_cast<uint16_t>((ls.visible ? 1 : 0) | (ls.lockTransparent ? 2 : 0) | (ls.clipped ? 4 : 0) |
                              (ls.ditherEnabled ? 16 : 0)));
  if (extended) {
    w.u8(ls.ditherAmount);
    w.u8(ls.layerType);
    w.u32(ls.ditherRandom);
    w.u32(0);
    w.u16(0);
  }
  return true;
}

namespace {
// Changes one field of an already built layer status form.
void SetStatusFlag(std::vector<uint8_t>& form, uint16_t bit, bool on) {
  // The flags word sits at bytes 4 and 5, low byte first. Clearing bit 1 in a form that holds 5
  // leaves 4, so the layer becomes hidden and stays clipped.
  uint16_t f = static_cast<uint16_t>(form[4] | (form[5] << 8));
  f = on ? static_cast<uint16_t>(f | bit) : static_cast<uint16_t>(f & ~bit);
  form[4] = static_cast<uint8_t>(f);
  form[5] = static_cast<uint8_t>(f >> 8);
}
}  // namespace

// The layer status form of the layer as it is, with the command's one change applied.
template <class Change>
static bool PushLayerStatus(CEventMngr& m, int16_t index, uint8_t code, bool extended, Change change,
                            bool (CEventMngr::*form)(int16_t, std::vector<uint8_t>&, bool)) {
  // Tested before the form is asked for, since building it needs the owner and a layer it can
  // report; without recording neither has to exist. The form builder arrives as a member pointer
  // because it is private to CEventMngr and this is a free function.
  if (!m.canRecord()) return true;
  std::vector<uint8_t> p;
  if (!(m.*form)(index, p, extended)) return false;
  // The change goes into the copied form and not into the document, so the packet states the new
  // value whether or not the layer has been updated yet. The other fields come from the layer as
  // it is at this moment.
  change(p);
  return Pusher{m}.event(Status::Basic, 4, code, p);
}

bool CEventMngr::pushEventLayerMode(int16_t index, uint8_t mode) {
  return PushLayerStatus(*this, index, 16, false, [&](auto& p) { p[2] = mode; }, &CEventMngr::layerStatusForm);
}

bool CEventMngr::pushEventLayerTrans(int16_t index, uint8_t opacity) {
  return PushLayerStatus(*this, index, 17, false, [&](auto& p) { p[3] = opacity; }, &CEventMngr::layerStatusForm);
}

bool CEventMngr::pushEventLayerVisible(int16_t index, bool visible) {
  return PushLayerStatus(*this, index, 18, false, [&](auto& p) { SetStatusFlag(p, 1, visible); },
                         &CEventMngr::layerStatusForm);
}

bool CEventMngr::pushEventLayerMaskProtected(int16_t index, bool locked) {
  // Sets bit 2, the one layerStatusForm fills from the layer's lockTransparent state.
  return PushLayerStatus(*this, index, 20, false, [&](auto& p) { SetStatusFlag(p, 2, locked); },
                         &CEventMngr::layerStatusForm);
}

bool CEventMngr::pushEventLayerClipping(int16_t index, bool clipped) {
  // Switching clipping on and off has a code for each direction, and the flag in the form is set
  // to agree with the code.
  return PushLayerStatus(*this, index, clipped ? 52 : 53, false, [&](auto& p) { SetStatusFlag(p, 4, clipped); },
                         &CEventMngr::layerStatusForm);
}

bool CEventMngr::pushEventLayerDither(int16_t index, bool enabled, uint8_t amount, uint32_t randomState) {
  // Needs the extended form: the amount at byte 6 and the random state at bytes 8 to 11 do not
  // exist in the 6-byte one, and writing there would run past its end.
  return PushLayerStatus(
      *this, index, 21, true,
      [&](auto& p) {
        SetStatusFlag(p, 16, enabled);
        p[6] = amount;
        EvWriter(p).patchU32(8, randomState);
      },
      &CEventMngr::layerStatusForm);
}

namespace {
// Layer index, two bytes, two i32: the layout of the layer move codes 6, 7 and 73.
std::vector<uint8_t> MovePayload(int16_t index, uint8_t b0, uint8_t b1, int32_t x, int32_t y) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.u8(b0);
  w.u8(b1);
  w.i32(x);
  w.i32(y);
  return p;
}
}  // namespace

bool CEventMngr::pushEventLayerMove(int16_t index, int32_t dx, int32_t dy) {
  return Pusher{*this}.event(Status::Basic, 4, 6, MovePayload(index, 0, 0, dx, dy));
}

bool CEventMngr::pushEventLayerMoveEx(int16_t index, uint8_t kind, uint8_t version, int32_t dx, int32_t dy) {
  return Pusher{*this}.event(Status::Basic, 4, 7, MovePayload(index, kind, version, dx, dy));
}

bool CEventMngr::pushEventLayerMoveEx2(int16_t index, bool moveMask, int32_t x, int32_t y) {
  // The first of the two free bytes says whether the mask is moved; the second stays zero. The
  // plain move leaves both zero, and pushEventLayerMoveEx puts its kind and version there.
  return Pusher{*this}.event(Status::Basic, 4, 73, MovePayload(index, moveMask ? 1 : 0, 0, x, y));
}

bool CEventMngr::pushEventLayerSelectMove(int16_t index, int16_t mask, const sPos& ofs) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i16(mask);
  PutPos(w, ofs);
  w.zeros(8);
  return Pusher{*this}.event(Status::Basic, 4, 12, p);
}

bool CEventMngr::pushEventLayerSelectMoveEx(int16_t index, int16_t mask, const sPos& ofs, uint16_t kind) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i16(mask);
  PutPos(w, ofs);
  // The kind takes the first two of the eight trailing bytes that the plain select move leaves
  // zero, so both packets are 20 bytes long.
  w.u16(kind);
  w.zeros(6);
  return Pusher{*this}.event(Status::Basic, 4, 13, p);
}

bool CEventMngr::pushEventLayerLink(uint8_t code, uint16_t primary, uint16_t secondary) {
  if (!In(code, {64, 65})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(primary);
  w.u16(secondary);
  return Pusher{*this}.event(Status::Basic, 4, code, p);
}

bool CEventMngr::pushEventLayerLinkMove(int16_t index, const sPos& ofs) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  // Byte for byte the layout of MovePayload with both middle bytes zero, sent under the code for
  // linked layers.
  w.i16(index);
  w.u8(0);
  w.u8(0);
  PutPos(w, ofs);
  return Pusher{*this}.event(Status::Basic, 4, 66, p);
}

bool CEventMngr::pushEventLayerLinkSelectMove(int16_t index, int16_t mask, const sPos& ofs) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i16(mask);
  PutPos(w, ofs);
  w.zeros(8);
  return Pusher{*this}.event(Status::Basic, 4, 67, p);
}

bool CEventMngr::pushEventLayersVisible(bool visible, const std::vector<bool>& targets) {
  // The count field has 16 bits, so a longer list is refused instead of being recorded with a
  // wrapped count.
  if (targets.size() > 0xFFFF) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(visible ? 1 : 0);
  w.u16(static_cast<uint16_t>(targets.size()));
  // One whole byte per layer, although the vector packs its bools. An empty list is recorded as a
  // count of zero with nothing after it.
  for (bool t : targets) w.u8(t ? 1 : 0);
  return Pusher{*this}.event(Status::Basic, 4, 81, p);
}

bool CEventMngr::pushEventLayerClippingGroupData(uint8_t code, uint16_t index, uint16_t word1, int32_t word2,
                                                 int32_t word3) {
  if (!In(code, {54, 55, 86})) return !canRecord();
  return Pusher{*this}.event(Status::Basic, 4, code, ThreeWord(index, word1, word2, word3));
}

bool CEventMngr::pushEventObjName(uint8_t group, uint8_t code, uint16_t index, const std::u16string& name) {
  if (!TextFits(name)) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u16(0);
  // PutText is evaluated first and appends the text; its byte count then replaces the zero at byte
  // 2, right behind the index. Text "ab" stores 6 there, and the packet has 4 + 6 = 10 bytes.
  w.patchU16(2, PutText(w, name));
  return Pusher{*this}.event(Status::Basic, group, code, p);
}

bool CEventMngr::pushEventLayerName(uint16_t index, const std::u16string& name) {
  return pushEventObjName(4, 26, index, name);
}

bool CEventMngr::pushEventSelectName(uint16_t index, const std::u16string& name) {
  return pushEventObjName(10, 15, index, name);
}

namespace {
// Four corners of 8 bytes each, then the simple flag and a zero byte: 34 bytes. Reads exactly four
// points, so the caller's array must hold that many.
std::vector<uint8_t> CornersPayload(const sFPos corners[4], bool simple) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  for (int i = 0; i < 4; ++i) PutFPos(w, corners[i]);
  w.u8(simple ? 1 : 0);
  w.u8(0);
  return p;
}
}  // namespace

bool CEventMngr::pushEventLayerFreeTransform(const sFPos corners[4], uint8_t code, bool simple) {
  if (!In(code, {56, 57})) return !canRecord();
  return Pusher{*this}.event(Status::Basic, 4, code, CornersPayload(corners, simple));
}

bool CEventMngr::pushEventSelectFreeTransform(const sFPos corners[4], bool simple) {
  return Pusher{*this}.event(Status::Basic, 10, 32, CornersPayload(corners, simple));
}

bool CEventMngr::pushEventFreeTransformEx(uint16_t index, uint8_t mode, uint8_t code,
                                          const std::vector<sFPos>& points, const uint8_t options[4]) {
  // The code alone decides the group: 33 belongs to selections (group 10) and 80 to layers (group
  // 4). Any other code is refused before the points are looked at.
  uint8_t group;
  if (code == 33) group = 10;
  else if (code == 80) group = 4;
  else return !canRecord();
  if (points.size() > 0xFFFF) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u8(mode);
  w.bytes(options, 4);
  w.u8(0);
  w.u16(static_cast<uint16_t>(points.size()));
  w.zeros(4);
  // The points follow a 14-byte head, so a four-point transform takes 14 + 4 * 8 = 46 bytes. The
  // count is stored at byte 8, where the length rule can find it.
  for (const auto& pt : points) PutFPos(w, pt);
  return Pusher{*this}.event(Status::Basic, group, code, p);
}

bool CEventMngr::pushEventLayerDrawText(int32_t index, int32_t w_, int32_t h, const sPos& pos, const sBox& box,
                                        const std::vector<SEvTextChar>& text, uint8_t align, bool vertical,
                                        bool newLayer, bool targetMask) {
  // One event made of several packets in a fixed order: the new layer if there is one, the text
  // attributes, one record per character, and the closing draw packet. A failure at any step ends
  // the operation before the closing packet is written.
  if (!canRecord()) return true;
  if (text.size() > 0xFFFF) return false;
  if (newLayer && !writeCreateTextLayer(index, w_, h, 3, 255)) return false;
  // Carries the layer index and the number of characters that follow. The draw packet itself names
  // no layer, so this record has to come before it.
  if (!writeFontAttr2(static_cast<uint16_t>(index), static_cast<uint16_t>(text.size()), align,
                      vertical ? 1 : 0, targetMask ? 1 : 0))
    return false;
  for (const auto& ch : text)
    if (!writeFontText2(ch)) return false;
  std::vector<uint8_t> p;
  EvWriter w(p);
  PutPos(w, pos);
  PutBox(w, box);
  w.zeros(4);
  // No status set here: the attribute and character records written above are what this packet
  // needs in front of it.
  return Pusher{*this}.event(Status::None, 4, 68, p);
}

bool CEventMngr::pushEventLayerMoveText(int16_t index, int32_t dx, int32_t dy) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.i32(dx);
  w.i32(dy);
  w.zeros(4);
  return Pusher{*this}.event(Status::None, 4, 69, p);
}

bool CEventMngr::pushEventLayerRasterizeText(int16_t index) {
  // Tested ahead of the form for the same reason as in PushLayerStatus: without recording there
  // need be no owner and no layer to describe.
  if (!canRecord()) return true;
  std::vector<uint8_t> p;
  if (!layerStatusForm(index, p, true)) return false;
  return Pusher{*this}.event(Status::Basic, 4, 70, p);
}

// ---- layer sets ----

bool CEventMngr::pushEventLayersetCreate(int16_t index, uint8_t mode, const std::u16string& caption) {
  if (!TextFits(caption)) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.zeros(16);
  w.u8(mode);
  w.u8(0);
  w.u16(0);
  w.zeros(18);
  // Again byte 40, as in pushEventLayerCreateEx: 22 bytes up to the mode fields and 18 zero bytes
  // come before the caption's length.
  const size_t at = w.size();
  w.u16(0);
  w.patchU16(at, PutText(w, caption));
  return Pusher{*this}.event(Status::Basic, 7, 1, p);
}

bool CEventMngr::pushEventLayersetInsert(int16_t src, int16_t dst) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(src);
  w.i16(dst);
  w.zeros(8);
  return Pusher{*this}.event(Status::Basic, 7, 2, p);
}

bool CEventMngr::pushEventLayersetDuplicate(int16_t index, bool changeCaption) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.u16(0);
  w.u32(changeCaption ? 1 : 0);
  w.u32(0);
  return Pusher{*this}.event(Status::Basic, 7, 5, p);
}

bool CEventMngr::pushEventLayersetDelete(int16_t index) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.zeros(10);
  return Pusher{*this}.event(Status::Basic, 7, 3, p);
}

bool CEventMngr::pushEventLayersetMerge(int16_t index, int32_t version) {
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.i16(index);
  w.u16(0);
  w.i32(version);
  w.u32(0);
  return Pusher{*this}.event(Status::Basic, 7, 4, p);
}

// ---- layer groups of the older model ----

bool CEventMngr::pushEventGroupIn(uint16_t index, bool in, uint16_t count, const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after) {
  // Both level tables must hold exactly count entries, because the packet stores one count for the
  // two and a reader splits the bytes by it.
  if (before.size() != count || after.size() != count) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u16(count);
  w.u16(0);
  w.u8(1);  // table kind
  w.u8(2);  // element size
  w.zeros(4);
  // Bytes of both tables together, one byte per layer in each. With 3 layers this is 6, and the
  // packet is 24 + 6 = 30 bytes, the levels before the change coming first.
  w.u32(uint32_t{count} * 2);
  w.zeros(8);
  w.bytes(before.data(), before.size());
  w.bytes(after.data(), after.size());
  return Pusher{*this}.event(Status::Basic, 5, in ? 0 : 1, p);
}

bool CEventMngr::pushEventGroupData2(uint8_t code, uint16_t index, uint16_t word1, int32_t word2, int32_t word3) {
  if (!In(code, {8, 11, 12, 13, 16})) return !canRecord();
  return Pusher{*this}.event(Status::Basic, 5, code, ThreeWord(index, word1, word2, word3));
}

bool CEventMngr::pushEventGroupMovePos(uint8_t code, uint16_t index, uint16_t mask, const sPos& ofs, int32_t word1,
                                       int32_t word2) {
  if (!In(code, {9, 10})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u16(mask);
  PutPos(w, ofs);
  w.i32(word1);
  w.i32(word2);
  return Pusher{*this}.event(Status::Basic, 5, code, p);
}

// ---- images ----

bool CEventMngr::writeImageObject(SEventHdr hdr, uint16_t target, int32_t width, int32_t height,
                                  const ImageRowSource& row, const std::vector<uint8_t>& layerHeader,
                                  const std::u16string& name, bool closes) {
  // The rows are copied into the stream as whole 32-bit words, without going through EvWriter, so
  // their byte order is the machine's own.
  static_assert(std::endian::native == std::endian::little, "pixel words are stored as they lie in memory");
  // A layer header is all or nothing: absent, or exactly 72 bytes. The flag byte in the fixed part
  // only tells whether it is there, not how long it is.
  if (width < 0 || height < 0 || (!layerHeader.empty() && layerHeader.size() != 72)) return false;
  // Computed in 64 bits. Even two sides of 2^31 - 1 stay below 2^64 after the factor 4, so an
  // oversized picture reaches the limit test below as its true size and not as a wrapped small
  // one.
  const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
  const uint64_t nameBytes = name.empty() ? 0 : (name.size() + 1) * 2;
  const uint64_t tail = layerHeader.size() + nameBytes + pixelBytes;
  // The lengths are stored in 16 and 32 bits, and the margin of 64 leaves room for the fixed part.
  // A missing row source is accepted only when there are no pixels to fetch.
  if (nameBytes > 0xFFFF || tail > UINT32_MAX - 64 || (pixelBytes && !row)) return false;
  std::vector<uint8_t> fixed;
  EvWriter w(fixed);
  w.u16(target);
  w.i32(width);
  w.i32(height);
  w.u8(32);
  w.u8(layerHeader.empty() ? 0 : 1);
  // Length of all that follows the fixed part, rounded up to even. A 3 x 2 picture named "ab"
  // without a layer header has 6 + 24 = 30 bytes here.
  w.u32(static_cast<uint32_t>((tail + 1) & ~uint64_t{1}));
  w.u16(static_cast<uint16_t>(nameBytes));
  w.u32(static_cast<uint32_t>(pixelBytes));
  std::vector<uint8_t> var;
  EvWriter v(var);
  v.bytes(layerHeader.data(), layerHeader.size());
  if (nameBytes) PutText(v, name);
  // The place to fall back to if the pixels or the closing step fail. It is taken after the
  // caller's status records, so those stay in the stream.
  const uint32_t start = curLength;
  // This writes only the head, layer header and name. The fixed part already announces the pixel
  // bytes, so from here on the pixels must follow in full or the packet must be taken back.
  if (!writePacket(hdr, fixed.data(), static_cast<uint32_t>(fixed.size()), var.data(),
                   static_cast<uint32_t>(var.size())))
    return false;
  // The pixels follow a few rows at a time, straight from where they live into the stream.
  if (pixelBytes) {
    const size_t rowWords = size_t(width);
    // Pieces of at most 256 KiB, but at least one row. A width of 1000 takes 4000 bytes a row, so
    // 65 rows go at once; a width of 100000 exceeds the limit and goes row by row. The width
    // cannot be zero here, because pixelBytes is not.
    const int32_t rowsPerPiece = int32_t(std::max<size_t>(1, (size_t{256} << 10) / (rowWords * 4)));
    std::vector<uint32_t> piece(rowWords * size_t(std::min(rowsPerPiece, height)));
    for (int32_t y = 0; y < height; y += rowsPerPiece) {
      // The last piece may be shorter: 200 rows at 65 a piece go out as 65, 65, 65 and 5.
      const int32_t n = std::min(rowsPerPiece, height - y);
      for (int32_t i = 0; i < n; ++i) row(y + i, piece.data() + size_t(i) * rowWords);
      const uint32_t bytes = static_cast<uint32_t>(size_t(n) * rowWords * 4);
      if (writeDataEx(piece.data(), bytes) != bytes) {
        // Setting the length back drops the head together with the pixels written so far, so no
        // reader meets a packet shorter than it claims.
        curLength = start;
        return false;
      }
    }
  }
  // With closes false the image stays part of the open event, and a later packet has to close it,
  // as in pushEventFilterFloor.
  if (closes && !closeEvent()) {
    curLength = start;
    return false;
  }
  return true;
}

namespace {
CEventMngr::ImageRowSource FlatRows(const uint32_t* pixels, int32_t width) {
  // A null array gives an empty row source, which writeImageObject refuses unless the picture has
  // no pixels.
  if (!pixels) return nullptr;
  // Only the pointer is captured, so the array must stay alive until the rows have been fetched.
  // Rows are taken as tightly packed, width words apart.
  return [pixels, width](int32_t y, uint32_t* out) {
    std::memcpy(out, pixels + size_t(y) * size_t(width), size_t(width) * 4);
  };
}
}  // namespace

bool CEventMngr::pushEventImage(uint16_t target, int32_t width, int32_t height, const uint32_t* pixels,
                                const std::vector<uint8_t>& layerHeader, const std::u16string& name,
                                uint8_t code) {
  return pushEventImageRows(target, width, height, FlatRows(pixels, width), layerHeader, name, code);
}

bool CEventMngr::pushEventImageRows(uint16_t target, int32_t width, int32_t height, const ImageRowSource& row,
                                    const std::vector<uint8_t>& layerHeader, const std::u16string& name,
                                    uint8_t code) {
  if (!canRecord()) return true;
  if (code < 1 || code > 5) return false;
  // The checks on state and code come first, so a refused call leaves no status records behind.
  if (!writeAllStatus()) return false;
  return writeImageObject({12, code}, target, width, height, row, layerHeader, name, true);
}

bool CEventMngr::writeAlphaPacket(std::vector<uint8_t>& fixed, size_t storedAt, uint8_t code, const sRect& rect,
                                  const uint8_t* channel) {
  // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
  // bits. An inverted rectangle is refused; an empty one is valid and records three zero lengths
  // with no data.
  const int64_t rw = int64_t{rect.x1} - rect.x0;
  const int64_t rh = int64_t{rect.y1} - rect.y0;
  if (rw < 0 || rh < 0) return false;
  const uint64_t raw = uint64_t(rw) * uint64_t(rh);
  if (raw > UINT32_MAX || (raw && !channel)) return false;
  std::vector<uint8_t> packed;
  // Zero from the compressor is taken as failure. Empty input never reaches it, so the two cases
  // are not confused.
  if (raw && sablewick::CompressToMemory(channel, static_cast<size_t>(raw), packed) == 0) return false;
  const uint32_t compressed = static_cast<uint32_t>(packed.size());
  // Padded to an even length. If 7 bytes come out of the compressor, the stored length is 8 and
  // the compressed length stays 7, so a reader can skip the packet by one and unpack by the other.
  if (packed.size() & 1) packed.push_back(0);
  EvWriter w(fixed);
  // Fills the three words the caller left zero: stored, raw and compressed length, in that order.
  // storedAt must be the offset of the first, and it differs between the two fixed layouts.
  w.patchU32(storedAt, static_cast<uint32_t>(packed.size()));
  w.patchU32(storedAt + 4, static_cast<uint32_t>(raw));
  w.patchU32(storedAt + 8, compressed);
  const uint32_t start = curLength;
  if (!writePacket({13, code}, fixed.data(), static_cast<uint32_t>(fixed.size()), packed.data(),
                   static_cast<uint32_t>(packed.size())))
    return false;
  // The packet is already in the stream when closing fails, so the length goes back to where the
  // packet began.
  if (!closeEvent()) {
    curLength = start;
    return false;
  }
  return true;
}

namespace {
// Maps the packet code to the kind byte stored inside the payload; the two numberings differ, for
// example code 32 stores 6. Codes 0 and 4 share kind 0.
uint8_t ShortAlphaKind(uint8_t code) {
  switch (code) {
    case 1: return 1;
    case 16: return 2;
    case 17: return 3;
    case 32: return 6;
    default: return 0;  // 0, 4
  }
}
std::vector<uint8_t> ShortAlphaFixed(uint16_t layer, uint16_t mask, uint8_t code, const uint8_t options[3],
                                     uint16_t option, int32_t imgW, int32_t imgH, const sPos& offset,
                                     const sRect& rect) {
  std::vector<uint8_t> f;
  EvWriter w(f);
  w.u16(layer);
  w.u16(mask);
  w.i32(imgW);
  w.i32(imgH);
  PutPos(w, offset);
  w.u8(ShortAlphaKind(code));
  w.bytes(options, 3);
  w.u16(option);
  PutRect(w, rect);
  // These words start at byte 42: 20 bytes up to the offset, 4 for kind and options, 2 for the
  // option word and 16 for the rectangle. Callers pass that 42 to writeAlphaPacket, so a field
  // added in front means changing it there too.
  w.zeros(12);  // stored, raw and compressed lengths
  return f;
}
}  // namespace

bool CEventMngr::pushEventAlpha(uint16_t layer, uint16_t mask, uint8_t code, const uint8_t options[3],
                                uint16_t option, int32_t imgW, int32_t imgH, const sPos& offset,
                                const sRect& rect, const uint8_t* channel) {
  if (!canRecord()) return true;
  if (!In(code, {0, 1, 4, 16, 17, 32})) return false;
  if (!writeAllStatus()) return false;
  auto f = ShortAlphaFixed(layer, mask, code, options, option, imgW, imgH, offset, rect);
  return writeAlphaPacket(f, 42, code, rect, channel);
}

bool CEventMngr::pushEventAlphaEx(uint16_t layer, uint16_t mask, uint8_t code, uint8_t fillTarget,
                                  uint8_t option1, uint16_t option, const sSize& size, const sPos& p0,
                                  const sPos& p1, const sRect& rect, const uint8_t* channel) {
  if (!canRecord()) return true;
  if (!In(code, {2, 3, 5})) return false;
  if (!writeAllStatus()) return false;
  std::vector<uint8_t> f;
  EvWriter w(f);
  w.u16(layer);
  w.u16(mask);
  w.i32(size.x);
  w.i32(size.y);
  PutPos(w, p0);
  PutPos(w, p1);
  w.zeros(8);
  // Kind 5 goes with code 3; codes 2 and 5 both store 4.
  w.u8(code == 3 ? 5 : 4);
  w.u8(0);
  w.u8(fillTarget);
  w.u8(option1);
  w.u16(option);
  w.u16(0);
  PutRect(w, rect);
  w.zeros(12);
  // The longer head puts the length words at byte 60: 36 bytes up to the first zeros, 8 for the
  // small fields and 16 for the rectangle.
  return writeAlphaPacket(f, 60, code, rect, channel);
}

bool CEventMngr::pushEventAlphaFont(uint16_t layer, uint16_t mask, uint8_t code, const LOGFONTW& font,
                                    uint16_t spacing, uint16_t leading, const std::u16string& text,
                                    const uint8_t options[3], uint16_t option, int32_t imgW, int32_t imgH,
                                    const sPos& offset, const sRect& rect, const uint8_t* channel) {
  if (!canRecord()) return true;
  if (!In(code, {16, 17})) return false;
  if (!writeAllStatus()) return false;
  // The font and its text travel as records of their own between the status set and the image, so
  // the image packet keeps the short layout used without a font.
  if (!writeFontAttr(font, spacing, leading) || !writeFontText(text)) return false;
  auto f = ShortAlphaFixed(layer, mask, code, options, option, imgW, imgH, offset, rect);
  return writeAlphaPacket(f, 42, code, rect, channel);
}

bool CEventMngr::pushEventAlphaColorRange(uint16_t layer, uint16_t mask, const std::vector<uint8_t>& colorRange,
                                          const uint8_t options[3], uint16_t option, int32_t imgW, int32_t imgH,
                                          const sRect& rect, const uint8_t* channel) {
  if (!canRecord()) return true;
  if (colorRange.size() > UINT32_MAX - 64) return false;
  if (!writeAllStatus()) return false;
  std::vector<uint8_t> cr;
  EvWriter w(cr);
  w.u32(static_cast<uint32_t>(colorRange.size()));
  // The colour range goes in front as a status packet of group 0, its length first and the bytes
  // after it. It does not close the event, so it stays together with the image packet that
  // follows.
  if (!writePacket({0, 136}, cr.data(), 4, colorRange.data(), static_cast<uint32_t>(colorRange.size())))
    return false;
  // This image is recorded with a zero offset and always under code 32.
  auto f = ShortAlphaFixed(layer, mask, 32, options, option, imgW, imgH, sPos{0, 0}, rect);
  return writeAlphaPacket(f, 42, 32, rect, channel);
}

// ---- fills ----

bool CEventMngr::pushEventFillCmd(uint16_t index, const sPos& seed, const uint8_t options[4], uint8_t code) {
  // The seed fills. Their codes do not overlap with those of the overload below, and code 4, the
  // polygon, has an operation of its own.
  if (!In(code, {7, 8, 9})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  PutPos(w, seed);
  w.bytes(options, 4);
  w.zeros(2);
  return Pusher{*this}.event(Status::All, 6, code, p);
}

bool CEventMngr::pushEventFillCmd(uint16_t index, uint32_t color, const sFPos& p0, const sFPos& p1, uint8_t code) {
  if (!In(code, {0, 1, 2, 3, 5, 6})) return !canRecord();
  if (!canRecord()) return true;
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u32(color);
  PutFPos(w, p0);
  PutFPos(w, p1);
  if (!writeAllStatus()) return false;
  // The gradient fill always states its colours, whether or not the stroke uses gradation.
  if (code == 2 && writeGradGroup(true) == 2) return false;
  return writeEventBytes(6, code, p);
}

bool CEventMngr::pushEventFillPoly(uint16_t index, const std::vector<sFPos>& points) {
  if (points.size() > 0xFFFF) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(index);
  w.u16(static_cast<uint16_t>(points.size()));
  // Eight bytes a point after the 4-byte head, so a triangle takes 4 + 3 * 8 = 28 bytes.
  for (const auto& pt : points) PutFPos(w, pt);
  return Pusher{*this}.event(Status::All, 6, 4, p);
}

// ---- selections ----

bool CEventMngr::pushEventSelectCmd(uint16_t layer, uint16_t mask, uint8_t code) {
  if (!In(code, {0, 1, 2, 3, 4, 5, 6, 11, 20, 21})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(layer);
  w.u16(mask);
  return Pusher{*this}.event(Status::Basic, 10, code, p);
}

bool CEventMngr::pushEventSelectCmdData2(uint16_t layer, uint16_t mask, int32_t data1, int32_t data2, uint8_t code) {
  // Shares no code with pushEventSelectCmd: these packets have two more 32-bit words, and sending
  // a code through the wrong operation would give it the wrong length.
  if (!In(code, {7, 8, 9, 10, 13, 14, 22, 24, 25, 26, 34})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(layer);
  w.u16(mask);
  w.i32(data1);
  w.i32(data2);
  return Pusher{*this}.event(Status::Basic, 10, code, p);
}

bool CEventMngr::pushEventSelectDrawCmd(uint16_t layer, uint16_t mask, uint8_t combine, const sFPos& p0,
                                        const sFPos& p1, uint8_t code) {
  if (!In(code, {16, 17, 19})) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(layer);
  w.u16(mask);
  w.u8(combine);
  w.u8(0);
  PutFPos(w, p0);
  PutFPos(w, p1);
  return Pusher{*this}.event(Status::Basic, 10, code, p);
}

bool CEventMngr::pushEventSelectPoly(uint16_t layer, uint16_t mask, uint8_t combine,
                                     const std::vector<sFPos>& points) {
  if (points.size() > 0xFFFF) return !canRecord();
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(layer);
  w.u16(mask);
  w.u8(combine);
  w.u8(0);
  // The count comes after the combine byte and its padding, at byte 6, so the points begin at byte
  // 8.
  w.u16(static_cast<uint16_t>(points.size()));
  for (const auto& pt : points) PutFPos(w, pt);
  return Pusher{*this}.event(Status::Basic, 10, 18, p);
}

// ---- rulers ----

bool CEventMngr::writeRulerAttrOf(const SEvRulerRef& ruler) {
  return writeRulerAttr(ruler.index, ruler.rulerType, ruler.dens, ruler.visible);
}

bool CEventMngr::pushEventRuler(const SEvRulerRef& ruler, uint8_t kind, int32_t value, int32_t destination,
                                const std::vector<uint8_t>& options) {
  if (!canRecord()) return true;
  std::vector<uint8_t> p;
  EvWriter w(p);
  // Set by the kinds whose payload does not name the ruler; for them a ruler attribute record is
  // written first to identify it.
  bool attr = false;
  switch (kind) {
    case 1: case 2: case 4: case 7:
      w.u16(ruler.index);
      w.u16(ruler.rulerType);
      w.u8(0);
      // Kind 7 stores the new visibility taken from value, any nonzero value becoming 1. The other
      // three kinds store the ruler's present visibility in the same byte.
      w.u8(kind == 7 ? static_cast<uint8_t>(value != 0) : ruler.visible);
      w.u16(0);
      w.u16(0);
      break;
    case 3:
      w.u16(ruler.index);
      w.u16(static_cast<uint16_t>(destination));
      w.u16(0);
      w.u16(0);
      break;
    case 5:
      if (!TextFits(ruler.title)) return false;
      w.u16(0);
      // The title's length is the first field, patched in once the text is written.
      w.patchU16(0, PutText(w, ruler.title));
      attr = true;
      break;
    case 6:
      w.u16(ruler.index);
      // Values outside a byte are clamped rather than wrapped: 300 is stored as 255 and -5 as 0.
      w.u16(static_cast<uint16_t>(std::clamp(value, 0, 255)));
      w.u16(0);
      w.u16(0);
      break;
    case 19:
      if (options.size() != 36) return false;
      w.bytes(options.data(), options.size());
      attr = true;
      break;
    default:
      return false;
  }
  // Checked before the attribute record goes out, so a rejected payload leaves nothing in the
  // stream.
  if (!Consistent(14, kind, p)) return false;
  if (attr && !writeRulerAttrOf(ruler)) return false;
  return writeEventBytes(14, kind, p);
}

bool CEventMngr::pushEventRulerCreate(const SEvRulerRef& ruler, const sRect& rect) {
  if (!canRecord()) return true;
  if (!TextFits(ruler.title)) return false;
  std::vector<uint8_t> p;
  EvWriter w(p);
  PutRect(w, rect);
  w.u16(0);
  w.zeros(4);
  // The length sits at byte 16, straight after the rectangle. Four zero bytes separate it from the
  // text, which starts at byte 22.
  w.patchU16(16, PutText(w, ruler.title));
  if (!writeRulerAttrOf(ruler)) return false;
  return writeEventBytes(14, 0, p);
}

namespace {
// For edits whose payload the caller has already encoded. The code must belong to the ruler type,
// and the bytes must have the length that code calls for.
bool RulerEditOk(uint8_t code, std::initializer_list<int> codes, const std::vector<uint8_t>& payload) {
  return In(code, codes) && Consistent(14, code, payload);
}
}  // namespace

bool CEventMngr::pushEventRulerPers(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload) {
  if (!canRecord()) return true;
  if (!RulerEditOk(code, {16, 17, 18}, payload)) return false;
  // The attribute record identifies the ruler and so comes first; if it fails, the edit is not
  // written.
  return writeRulerAttrOf(ruler) && writeEventBytes(14, code, payload);
}

bool CEventMngr::pushEventRulerParallel(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload) {
  if (!canRecord()) return true;
  if (!RulerEditOk(code, {33, 34}, payload)) return false;
  return writeRulerAttrOf(ruler) && writeEventBytes(14, code, payload);
}

bool CEventMngr::pushEventRulerRadiant(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload) {
  if (!canRecord()) return true;
  if (!RulerEditOk(code, {35, 36}, payload)) return false;
  return writeRulerAttrOf(ruler) && writeEventBytes(14, code, payload);
}

// ---- filters ----

bool CEventMngr::pushEventFilter(uint16_t layer, uint16_t mask, const uint32_t* data, int words, uint8_t code) {
  if (!canRecord()) return true;
  // Data words come in pairs, because the group number below is derived from half their count.
  if (words != 0 && words != 2 && words != 4 && words != 6) return false;
  std::vector<uint8_t> p;
  EvWriter w(p);
  w.u16(layer);
  w.u16(mask);
  for (int i = 0; i < words; ++i) w.u32(data[i]);
  // The length rule lists exactly the codes each group accepts.
  const uint8_t group = static_cast<uint8_t>(32 + words / 2);
  return Pusher{*this}.event(Status::All, group, code, p);
}

bool CEventMngr::pushEventFilterComplex(uint8_t code, const SEvFilterComplex& rec, const uint8_t* data) {
  if (!canRecord()) return true;
  if (!In(code, {39, 51, 54, 74})) return false;
  // A null pointer is fine as long as the record announces no data.
  if (rec.allLen && !data) return false;
  std::vector<uint8_t> p = EncodeRecord(rec);
  // The parameter bytes follow the encoded record directly, exactly allLen of them. Pusher then
  // compares the total with the length rule before anything is written.
  EvWriter(p).bytes(data, rec.allLen);
  return Pusher{*this}.event(Status::All, 38, code, p);
}

bool CEventMngr::pushEventFilterFloor(uint16_t layer, uint16_t mask, uint16_t res0, uint16_t res1,
                                      const uint8_t param[63], const SEvTexture* tex0, const SEvTexture* tex1) {
  if (!canRecord()) return true;
  if (!writeAllStatus()) return false;
  const SEvTexture* tex[2] = {tex0, tex1};
  for (int i = 0; i < 2; ++i) {
    // An unused texture is skipped without shifting the other: the code is tied to the slot, so a
    // second texture on its own is still written as 129.
    if (!tex[i]) continue;
    // Passing false leaves the event open, so the images and the filter packet at the end form one
    // event that is undone as a whole.
    if (!writeImageObject({0, static_cast<uint8_t>(128 + i)}, layer, tex[i]->width, tex[i]->height,
                          FlatRows(tex[i]->pixels, tex[i]->width), {}, tex[i]->name, false))
      return false;
  }
  SEvFilterComplex rec;
  InitEvFilterComplex(rec, layer, mask, 63, 1);
  // Two 16-bit values share the first data word, res0 in the low half: 0x0102 and 0x0003 give
  // 0x00030102.
  rec.data[0] = uint32_t{res0} | (uint32_t{res1} << 16);
  std::vector<uint8_t> p = EncodeRecord(rec);
  // Must match the 63 given to InitEvFilterComplex above, and the caller's array must hold that
  // many bytes.
  EvWriter(p).bytes(param, 63);
  return writeEventBytes(38, 99, p);
}
