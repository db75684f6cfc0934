// Playback of text: the status records that carry a text layer's characters (46, the list's
// settings; 47, one character with its outline) and the layer events that draw the collected
// characters (68) and turn a text layer into a raster layer (70). The characters are rendered
// from the outlines recorded with them, so a recording plays without its fonts.
#include "events/event_text.h"
#include "playback/player.h"

namespace {

constexpr size_t kDrawTextPayload = 28;

}  // namespace

bool CEventPlayer::readTextData(const Payload& p) {
  SEvTextData t;
  if (!DecodeRecord(p.data(), p.size(), t)) return false;
  if (!target.initTextList(t.idx, t.mask != 0, t.align, t.vert != 0)) return false;
  mngr.textData = t;
  mngr.evEnbStat.set(enbFontAttr);
  return true;
}

bool CEventPlayer::readTextOutline(const Payload& p) {
  if (p.size() < SEvCharRecord::kSize || !mngr.evEnbStat.has(enbFontAttr)) return false;
  SEvCharRecord rec;
  EvReader r(p.data(), SEvCharRecord::kSize);
  rec.read(r);
  if (!r.ok()) return false;
  const SEvTextData& t = mngr.textData;
  const bool mask = t.mask != 0;
  // A text holds the characters its settings record announced, no more.
  const int32_t have = target.textCount(t.idx, mask);
  if (have < 0 || have >= int32_t(t.length)) return false;
  std::unique_ptr<TEditTextData> cell =
      CellFromTextChar(rec, p.data() + SEvCharRecord::kSize, p.size() - SEvCharRecord::kSize);
  if (!cell || !target.eventAddText(t.idx, std::move(cell), mask)) return false;
  mngr.evEnbStat.set(enbFontText);
  playUpdt |= updtRefresh;
  return true;
}

bool CEventPlayer::playTextEvent(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  if (code == 68) {
    if (p.size() < kDrawTextPayload) return false;
    sPos pos;
    pos.x = r.i32();
    pos.y = r.i32();
    sBox box;
    box.x = r.i32();
    box.y = r.i32();
    box.w = r.i32();
    box.h = r.i32();
    if (!r.ok() || !target.eventDrawText(mngr.textData.idx, mngr.textData.mask != 0, pos, box)) return false;
  } else {
    const int32_t idx = r.i16();
    if (!r.ok() || !target.eventRasterizeText(idx)) return false;
  }
  // What was drawn must show in the viewer too.
  playUpdt |= updtRefresh;
  return true;
}
