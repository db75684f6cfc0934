/*
 * Plays a recorded event stream back onto a document. Packets, a group byte and a code byte
 * followed by a payload, are read from mngr, and dispatch turns them into calls on target.
 * startPlaying must come first: it checks the whole stream and plays the creation event. Then
 * playEventSingle plays one event per call, running through the status records before it. Those
 * records fill cached copies in mngr and the play stroke, which later events use. Bits in
 * mngr.evEnbStat carry the state of a stroke that spans several calls, and playUpdt collects what
 * the windows must redraw.
 */
#include "playback/player.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "brush/stroke.h"
#include "brush/tone_set_file.h"
#include "base/byte_fields.h"
#include "base/length_units.h"
#include "base/text_encoding.h"
#include "image/channel.h"
#include "image/image_chunk.h"
#include "document/paper_gradient.h"
#include "events/packet_length.h"
#include "platform/sablewick_compress.h"
#include "base/warning.h"

namespace {

// Images carried by a recording (nib and tone images) are small; a raw size beyond this comes
// from a damaged stream and is refused before anything is allocated.
constexpr uint64_t kMaxPlayImageBytes = uint64_t{64} << 20;

constexpr uint16_t kRefreshAll = updtRefresh | updtPreview | updtCaption;  // 0x7

// Packs a colour as 0xRRGGBB: R 0x12, G 0x34, B 0x56 give 0x123456.
uint32_t ColorWord(const sBGR& c) { return (uint32_t{c.R} << 16) | (uint32_t{c.G} << 8) | c.B; }

// Inflates a packed image of exactly raw bytes; false for a damaged block or an absurd size.
bool UnpackImage(const uint8_t* src, uint32_t srcLen, uint64_t raw, std::vector<uint8_t>& out) {
  // The size comes from the stream, so it is tested before assign allocates memory by it.
  if (raw == 0 || raw > kMaxPlayImageBytes) return false;
  out.assign(static_cast<size_t>(raw), 0);
  size_t produced = 0;
  if (sablewick::Decompress(src, srcLen, out.data(), out.size(), &produced) != sablewick::CompressResult::Ok)
    return false;
  // A block that unpacks without error but yields fewer bytes than announced is refused too, as
  // the rest would be zeros nobody recorded.
  return produced == raw;
}

// Reads up to a zero unit or the end of the field; an odd last byte is left out. After an early
// zero the reader stands inside the field, so a caller that needs what follows must compute its
// position from the field length.
std::u16string ReadUtf16(EvReader& r, uint32_t bytes) {
  std::u16string s;
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t c = r.u16();
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// Widens each byte to one UTF-16 unit, without a code page: byte 0xE9 becomes U+00E9. Stops at a
// zero byte or at the field's end.
std::u16string ReadAnsi(const uint8_t* p, uint32_t bytes) {
  std::u16string s;
  for (uint32_t i = 0; i < bytes && p[i]; ++i) s.push_back(static_cast<char16_t>(p[i]));
  return s;
}

// Lets the readers of pen values and stroke points refuse NaN and infinity in one test, before the
// values reach the document.
bool AllFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// The message for a start result. The returned text is a literal, so the caller need not free or
// copy it; a value outside the enum gets the general message.
const char* GetStartStatText(eEvStartStat stat) {
  switch (stat) {
    case ersOK: return "イベントファイル再生を開始します";
    case ersErrFile: return "ファイルエラーによりイベント再生の開始に失敗しました";
    case ersErrQuery: return "パケットチェックエラーによりイベント再生の開始に失敗しました";
    case ersErrVersion: return "バージョンエラーによりイベント再生の開始に失敗しました";
    case ersErrProtected: return "保護エラーによりイベント再生の開始に失敗しました";
    case ersErrOther:
    default: return "何らかのエラーによりイベント再生の開始に失敗しました";
  }
}

// Tested from the highest limit down, so each limit opens its own range: 47 gives .ke4 and 48
// gives .ke5.
const char* EventFileExtOfVersion(int version) {
  if (version >= 48) return ".ke5";
  if (version >= 32) return ".ke4";
  if (version >= 16) return ".ke3";
  return ".kes";
}

CEventPlayer::CEventPlayer(CEventMngr& m, IEventPlayTarget& t) : mngr(m), target(t) {}

// The target still holds a pointer to this player's tones and may hold one to its stroke, so both
// are withdrawn before the members are destroyed. The target must therefore outlive the player.
CEventPlayer::~CEventPlayer() {
  target.bindPlayTones(nullptr);
  dropStroke();
}

// The target is told first, while the stroke still exists, and only then is it freed. Calling this
// without a stroke is harmless.
void CEventPlayer::dropStroke() {
  if (stroke) target.releaseStroke(*stroke);
  stroke.reset();
}

// ---- queries ----

float CEventPlayer::getPlayProgress() const {
  const uint32_t total = mngr.eventCnt;
  // A stream without events would divide by zero; it reports 0. Otherwise the result is a
  // percentage: 25 of 200 events give 12.5.
  if (total == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(mngr.playEventCnt) * 100.0 / total);
}

uint8_t CEventPlayer::getPlayFileVersion(std::string& ext) const {
  ext = EventFileExtOfVersion(mngr.fileVersion);
  return mngr.fileVersion;
}

// The recording program's version as one number for comparisons: major 2, minor 22 gives 222.
// Until an application record has been read, 200 stands in, which counts as older than the limits
// 206 and 222 used here.
int CEventPlayer::getRecordedVersion() const {
  if (!mngr.evEnbStat.has(enbAppStat)) return 200;
  return int{mngr.appStat.verMajor} * 100 + int{mngr.appStat.verMinor};
}

// ---- walking the stream ----

bool WalkEventStreamFlags(CEventMngr& mngr, bool on, bool& query, uint16_t mask) {
  // Goes through the stream packet by packet to find the flag records (group 0, code 12). Since it
  // must know each length to reach the next header, a walk that returns true has also shown that
  // the packets fit together up to the end.
  const uint32_t end = mngr.getCurLength();
  if (end == 0) return false;
  // query works both ways. True on entry asks for a look without writing, and it comes back true
  // if a flag record has a bit of mask set. False on entry means the bits are rewritten according
  // to on.
  const bool queryMode = query;
  if (queryMode) query = false;
  uint32_t pos = 0;
  SEventHdr last{};
  uint32_t lastPos = 0;
  while (pos < end) {
    uint8_t h[2];
    if (pos + 2 > end || mngr.readAt(pos, h, 2) != 2) return false;
    const SEventHdr hdr{h[0], h[1]};
    if (hdr.group == 0 && hdr.code == 12) {
      uint8_t f[2];
      if (mngr.readAt(pos + 2, f, 2) != 2) return false;
      // The flags are stored low byte first and written back the same way, whatever the machine's
      // byte order.
      uint16_t flags = static_cast<uint16_t>(f[0] | (f[1] << 8));
      if (queryMode) {
        if (flags & mask) query = true;
      } else {
        // With mask 0x0004, flags 0x0003 become 0x0007 when on and 0x0007 becomes 0x0003 when off;
        // the other bits keep their recorded values.
        flags = on ? static_cast<uint16_t>(flags | mask) : static_cast<uint16_t>(flags & ~mask);
        const uint8_t out[2] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)};
        if (mngr.writeAt(pos + 2, out, 2) != 2) return false;
      }
      lastPos = pos;
      last = hdr;
      // Two header bytes and two flag bytes; the length lookup below is not needed for this
      // record.
      pos += 4;
      continue;
    }
    const int64_t len = mngr.getPacketLength(hdr, pos + 2);
    if (len < 0) {
      // The packet before the unknown one is named as well, since a wrong length there would lead
      // the walk to a false header here.
      char text[160];
      std::snprintf(text, sizeof text, "unknown packet at 0x%x(0x%x,0x%x)\rlast code at 0x%x(0x%x,0x%x)",
                    pos + 2, hdr.group, hdr.code, lastPos, last.group, last.code);
      ShowWarningMessage(text);
      return false;
    }
    // A last packet that claims more bytes than the stream holds is damage, not an end.
    if (uint64_t{pos} + 2 + static_cast<uint64_t>(len) > end) return false;
    lastPos = pos;
    last = hdr;
    pos += 2 + static_cast<uint32_t>(len);
  }
  return true;
}

// Usable without a player: walks the stream of mngr with the protection bit as mask. See
// WalkEventStreamFlags for the double role of query.
bool SetEventStreamProtect(CEventMngr& mngr, bool on, bool& query) {
  return WalkEventStreamFlags(mngr, on, query, CEventPlayer::kProtectBit);
}

bool CEventPlayer::walkStreamFlags(bool on, bool& query, uint16_t mask) {
  return WalkEventStreamFlags(mngr, on, query, mask);
}

bool CEventPlayer::setEventProtect(bool on, bool& query) { return walkStreamFlags(on, query, kProtectBit); }

// Copies the payload that starts at offset at, which is behind the two header bytes. The end is
// computed in 64 bits so that a huge length cannot wrap round and pass the test. An empty payload
// succeeds without a read.
bool CEventPlayer::readPacket(SEventHdr hdr, uint32_t at, Payload& out) const {
  const int64_t len = mngr.getPacketLength(hdr, at);
  if (len < 0 || uint64_t{at} + static_cast<uint64_t>(len) > mngr.curLength) return false;
  out.resize(static_cast<size_t>(len));
  return len == 0 || mngr.readData(at, out.data(), static_cast<uint32_t>(len)) == static_cast<uint32_t>(len);
}

// ---- start ----

eEvStartStat CEventPlayer::startPlaying() {
  // The old stroke goes before the new one is made, so the target lets go of the old pointer.
  // Everything gathered by an earlier playback, such as nibs, tones and counts, is reset as well.
  dropStroke();
  stroke = std::make_unique<TStroke>(5);
  target.bindPlayTones(&playToneMngr);
  nibList.clear();
  clearPlayMaps();
  counts.fill(0);
  closed.clear();
  eventHdrSeen = false;

  // Asks instead of writing: the false passed for on has no effect in this mode. The walk serves
  // both as a check of the whole stream and as the answer whether it is protected.
  bool query = true;
  if (!setEventProtect(false, query)) {
    if (!renderMode) ShowWarningMessage("イベントパケットが不正です");
    return ersErrQuery;
  }
  // A protected recording is refused only when rendering outside the viewer; in the other modes
  // playback goes on and the protection is just noted.
  if (renderMode && !viewerMode && query) return ersErrProtected;
  mngr.fileProtected = query;
  mngr.curStatus = esPlaying;
  mngr.playTopPos = mngr.playEventTop = mngr.playEventCnt = 0;

  SEventHdr hdr;
  // The first event must create a document (group 2, code 0 or 8), because the later events need
  // one to work on. Status records may come before it, as playStep runs past them.
  if (playStep(hdr) != epsContinue || hdr.group != 2 || (hdr.code != 0 && hdr.code != 8)) {
    mngr.curStatus = esNothing;
    return ersErrOther;
  }
  // The counts are those of the steps that follow the start: the creation is played here, before
  // any step, and is not one of them.
  eventHdrSeen = false;
  // The creation still gets its place in the table of event tops and makes playEventCnt 1; it is
  // only left out of the counts per kind.
  if (!closePlayedEvent()) {
    mngr.curStatus = esNothing;
    return ersErrOther;
  }
  mngr.evEnbStat.set(enbPlaying);
  return ersOK;
}

// ---- the step ----

void CEventPlayer::noteEventHeader(SEventHdr hdr) {
  // Status packets belong to the event that follows them, so they do not replace the header by
  // which closePlayedEvent counts.
  if (IsStatusOrInfoGroup(hdr.group)) return;
  eventHdr = hdr;
  eventHdrSeen = true;
}

// Plays the one packet at playTopPos and moves past it. On failure the position is put back to the
// packet's start, so playTopPos stands on a packet boundary whatever the result.
bool CEventPlayer::playPacket(SEventHdr& hdr) {
  uint8_t h[2];
  if (mngr.readAt(mngr.playTopPos, h, 2) != 2) return false;
  hdr = {h[0], h[1]};
  const bool point = hdr.group == 17 || hdr.group == 18;
  if (mngr.evEnbStat.has(enbPlayStroke)) {
    // A packet that cannot belong to a stroke ends the open one. The stroke is closed as an event
    // of its own before playTopPos moves, so its recorded end lies exactly in front of this
    // packet. Status and information packets may sit between points and leave the stroke open.
    if (hdr.group != 0 && hdr.group != 1 && !point) {
      playStrokeEnd();
      if (!closePlayedEvent()) return false;
    }
  } else if (point) {
    // Points without a begin: a stroke on the active layer of the play stroke's engine.
    if (!playStrokeBegin(16, strokeEngine, {})) return false;
  }
  Payload payload;
  if (!readPacket(hdr, mngr.playTopPos + 2, payload)) return false;
  const uint32_t start = mngr.playTopPos;
  // While a handler runs, the position stands behind the header; the payload is added only when it
  // has succeeded.
  mngr.playTopPos += 2;
  if (!dispatch(hdr, payload)) {
    mngr.playTopPos = start;
    return false;
  }
  mngr.playTopPos += static_cast<uint32_t>(payload.size());
  noteEventHeader(hdr);
  return true;
}

// Chooses the handler by group; the handler then chooses by code. Stroke groups pass on the engine
// version they stand for, for example 16 gives 0 and 80 gives 5. False from a handler makes the
// packet fail.
bool CEventPlayer::dispatch(SEventHdr hdr, const Payload& p) {
  switch (hdr.group) {
    case 0: return readStatusRecord(hdr.code, p);
    case 1: return true;  // information packets change nothing
    case 2: return playDocumentEvent(hdr.code, p);
    case 4: return playLayerEvent(hdr.code, p);
    case 5: return playLayerGroupEvent(hdr.code, p);
    case 7: return playLayersetEvent(hdr.code, p);
    case 10: return playSelectEvent(hdr.code, p);
    case 6: return playFillEvent(hdr.code, p);
    case 12: return playImageEvent(hdr.code, p);
    // Group 13 is shared: codes 0 to 5 are fills, the higher ones go to the alpha handler.
    case 13: return hdr.code <= 5 ? playFillAlphaEvent(hdr.code, p) : playAlphaEvent(hdr.code, p);
    case 14: return playRulerEvent(hdr.code, p);
    case 17: return readStrokePoints(hdr.code, false, p);
    case 18: return readStrokePoints(hdr.code, true, p);
    case 16: return playStrokeBegin(hdr.code, 0, p);
    case 21: return playStrokeBegin(hdr.code, 1, p);
    case 23: return playStrokeBegin(hdr.code, 2, p);
    case 48: return playStrokeBegin(hdr.code, 4, p);
    case 80: return playStrokeBegin(hdr.code, 5, p);
    case 20: case 22: case 24: case 49: case 81: {
      // Strokes drawn as shapes. The bit is what makes playStrokeEnd undo the raw-point setting,
      // and the level is switched before the stroke is set up and begun. Group 49, for example,
      // gives level kV4 and version 4.
      mngr.evEnbStat.set(enbPlayShape);
      const ePaintLevel level = hdr.group == 49 ? PAINT_LEVEL_kV4 : hdr.group == 81 ? PAINT_LEVEL_kV5 : PAINT_LEVEL_kV2;
      if (!target.switchPaintLevel(level)) return false;
      setupShapeStroke();
      const int version = hdr.group == 20 ? 0 : hdr.group == 22 ? 1 : hdr.group == 24 ? 2 : hdr.group == 49 ? 4 : 5;
      return playStrokeBegin(hdr.code, version, p);
    }
    case 32: case 33: case 34: case 35: case 38:
      return playFilterEvent(hdr.group, hdr.code, p);
    default:
      // Fill, selection, image, alpha and ruler events arrive with their commands.
      return target.layerCommand(hdr.group, hdr.code, p.data(), static_cast<uint32_t>(p.size()));
  }
}

// Plays status and information packets up to and including the first packet that is an event, and
// leaves that event's header in hdr.
bool CEventPlayer::playToEvent(SEventHdr& hdr) {
  if (!mngr.isActive() || !isPlaying()) return false;
  do {
    if (!playPacket(hdr)) return false;
  } while (IsStatusOrInfoGroup(hdr.group));
  return true;
}

// The end mark's handler only sets enbPlayEnding. Here the bit is taken back and turned into
// epsEnd, so it is reported once.
eEvPlayStat CEventPlayer::playStep(SEventHdr& hdr) {
  if (!playToEvent(hdr)) return epsError;
  if (mngr.evEnbStat.has(enbPlayEnding)) {
    mngr.evEnbStat.clear(enbPlayEnding);
    return epsEnd;
  }
  return epsContinue;
}

// Makes the stroke take its points as recorded. playStrokeEnd reverses these settings, provided
// enbPlayShape is set by then.
void CEventPlayer::setupShapeStroke() {
  stroke->m_bRawPoint = true;
  stroke->m_bDrawShape = true;
  target.shapeStroke(true);
}

// Plays one event, or one piece of a stroke when strokes are played step by step. closed
// afterwards lists the kinds finished by this call; there can be two, when an event's packet also
// ends a stroke that had no last point packet.
eEvPlayStat CEventPlayer::playEventSingle() {
  closed.clear();
  if (isPlayPaused()) return epsWait;
  if (!isPlaying()) return epsError;
  // A stroke left open by an earlier call goes on from its buffered points.
  if (mngr.evEnbStat.has(enbPlayStroke)) return playStrokeStep();
  if (mngr.evEnbStat.has(enbPlayShape)) {
    setupShapeStroke();
    mngr.evEnbStat.clear(enbPlayShape);
  }
  mngr.evEnbStat.clear(enbStroking);
  mngr.evEnbStat.clear(enbPlayStroke);
  playUpdt = 0;

  SEventHdr hdr{};
  eEvPlayStat r;
  // An ordinary event leaves no stroke open, so one pass is enough. A stroke keeps the loop going
  // from its begin packet through the point packets until the last one clears enbPlayStroke.
  while ((r = playStep(hdr)) == epsContinue && mngr.evEnbStat.has(enbPlayStroke)) {
    if (hdr.group == 17 || hdr.group == 18) {
      // In waiting mode the first point packet has drawn just its first point; the call returns
      // and playStrokeStep delivers the rest.
      if (mngr.evEnbStat.has(enbPlayStrokeWait)) break;
      continue;
    }
    if (hdr.group == 16 || hdr.group == 20 || hdr.group == 21 || hdr.group == 22 || hdr.group == 23 ||
        hdr.group == 24 || hdr.group == 48 || hdr.group == 49 || hdr.group == 80 || hdr.group == 81)
      continue;
    r = epsError;
    break;
  }
  playEventHdr = hdr;
  // An event is closed only when it is complete. With a stroke still open it waits, and the later
  // step that ends the stroke closes it.
  if (r != epsError && !mngr.evEnbStat.has(enbPlayStroke) && !closePlayedEvent()) r = epsError;
  if (r == epsEnd) mngr.curStatus = esEnd;
  return r;
}

// Advances an open stroke by one point. While the buffer holds unplayed points the next one is
// taken from it; after that the next packet is read, whose first point is played by
// readStrokePoints itself in waiting mode.
eEvPlayStat CEventPlayer::playStrokeStep() {
  if (playStrokeCnt < strokeCnt) {
    if (playStrokePoints(playStrokeCnt, 1) < 0) return epsError;
    ++playStrokeCnt;
    // The stroke ends here only if the buffer is used up and it came from the last point packet;
    // otherwise the next call carries on.
    if (playStrokeCnt < strokeCnt || !mngr.evEnbStat.has(enbPlayStrokeEnd)) return epsContinue;
    playStrokeEnd();
  } else {
    SEventHdr hdr;
    if (!playPacket(hdr)) return epsError;
    playEventHdr = hdr;
    // The end mark came while the stroke was open. playPacket has already closed the stroke, so
    // this closes the end mark's own event. enbPlayEnding is cleared by hand because playStep is
    // not involved on this path.
    if (hdr.group == 2 && hdr.code == 255) {
      mngr.evEnbStat.clear(enbPlayEnding);
      if (!closePlayedEvent()) return epsError;
      mngr.curStatus = esEnd;
      return epsEnd;
    }
    // A last packet of one point has ended the stroke inside readStrokePoints, so its event is
    // closed below. After a longer one, enbPlayStroke is still set and the remaining points come
    // first.
    if (hdr.group != 18 || mngr.evEnbStat.has(enbPlayStroke)) return epsContinue;
  }
  return closePlayedEvent() ? epsContinue : epsError;
}

// Finishes the drawing of an open stroke without closing its event: neither the event count nor
// the table of tops changes.
void CEventPlayer::endStrokeInDocument() {
  if (mngr.evEnbStat.has(enbPlayStroke)) playStrokeEnd();
}

// Repeats the step until the stroke is closed, an error occurs or the recording ends. Without an
// open stroke it answers epsContinue at once.
eEvPlayStat CEventPlayer::playStrokeToEnd() {
  closed.clear();
  eEvPlayStat r = epsContinue;
  while (mngr.evEnbStat.has(enbPlayStroke)) {
    r = playStrokeStep();
    if (r != epsContinue) break;
  }
  return r;
}

// Books everything played since the last call as one event. The ring receives the offset where it
// began, its status records included, and playEventTop moves on to the start of the next.
bool CEventPlayer::closePlayedEvent() {
  CRingBufDWORD& ring = mngr.evTopTable;
  // The first event sets the ring's value and the later ones are added behind it, so the count
  // must be raised after this choice.
  if (mngr.playEventCnt == 0) {
    if (!ring.setValue(mngr.playEventTop)) return false;
  } else {
    if (!ring.addValue(mngr.playEventTop)) return false;
  }
  ++mngr.playEventCnt;
  mngr.playEventTop = mngr.playTopPos;
  if (eventHdrSeen) {
    // Kind 0 and kinds beyond the table are left out of the tally, though the event has already
    // been counted in playEventCnt.
    const TEventCode kind = GetEventCode(eventHdr.group, eventHdr.code);
    if (kind != 0 && kind < kEventCodeCount) {
      ++counts[kind];
      closed.push_back(kind);
    }
    eventHdrSeen = false;
  }
  return true;
}

// Drops the nibs and tones together with the serials that lead to them. They must go together: the
// maps hold indexes into these lists, and an index kept after clearing would point to a different
// object or to none.
void CEventPlayer::clearPlayMaps() {
  mngr.mapPenShapeObj.clear();
  mngr.mapToneObj.clear();
  nibList.clear();
  playToneMngr.reset();
  playToneMngr.freeModPattern();
}

// ---- continuing to record ----

bool CEventPlayer::startRecordingContinue(bool load) {
  // A stream that was just loaded and not played is treated as if it had been played to its end.
  if (load && mngr.curStatus == esNothing) mngr.curStatus = esEnd;
  if (mngr.curStatus != esPlaying && mngr.curStatus != esEnd) return false;
  bool loaded = load;
  if (mngr.evEnbStat.has(enbPlaying)) {
    // Recording goes on from the playback position: what lies behind it no longer belongs to the
    // stream, and the event count is cut to the events played.
    mngr.curLength = mngr.topEventPos = mngr.playTopPos;
    mngr.eventCnt = mngr.playEventCnt;
  }
  if (mngr.curStatus == esPlaying) {
    mngr.shrinkBuffer();
    loaded = true;
  }
  // The cached records from playback no longer count as present, and serials, nibs, tones and the
  // stroke go with them.
  mngr.evEnbStat = {};
  mngr.fileLoaded = true;
  clearPlayMaps();
  dropStroke();
  if (!loaded) {
    // This branch is reached with status esEnd only: neither a load nor an unfinished playback is
    // involved.
    if (!mngr.removeEventFin()) return false;
  } else {
    // The stream ends at an event boundary: recording goes on right behind it. A stream that still
    // ends in its end mark gives that mark back first, so that new events follow the last edit.
    SEventHdr last;
    if (mngr.getLastEventHdr(last) && last.group == 2 && last.code == 255) {
      // Set to esEnd first, so that the end mark is taken away in the same state as in the branch
      // above.
      mngr.curStatus = esEnd;
      if (!mngr.removeEventFin()) return false;
    }
  }
  mngr.curStatus = esRecording;
  return true;
}

// ---- status records ----

bool CEventPlayer::readStatusRecord(uint8_t code, const Payload& p) {
  // Handles the group 0 records. Most are decoded into a cached copy in mngr, marked present by a
  // bit in evEnbStat and passed to the stroke or the target. False is returned for a record that
  // is damaged or has an unknown code.
  const uint8_t* d = p.data();
  const size_t n = p.size();
  switch (code) {
    case 0: {
      SEvAppStat r;
      if (!DecodeRecord(d, n, r)) return false;
      mngr.appStat = r;
      mngr.evEnbStat.set(enbAppStat);
      // The limit lies between minor 400 and 401 of major version 5: 5 with 400 still gets the
      // older mixing, 5 with 401 the newer.
      const bool old = r.verMajor < 5 || (r.verMajor == 5 && r.verMinor < 401);
      target.setVramMixVersion(old ? 0x30003u : 0x40000u);
      if (r.extFlags != 0) {
        if (!renderMode) ShowWarningMessage("eventMngr::readAppStat: extFlags version error!");
        return false;
      }
      return true;
    }
    case 2: {
      if (!DecodeRecord(d, n, mngr.paperColor)) return false;
      mngr.evEnbStat.set(enbPaperColor);
      return target.EventEditPC(ColorWord(mngr.paperColor.color));
    }
    case 3: {
      if (!DecodeRecord(d, n, mngr.bgColor)) return false;
      mngr.evEnbStat.set(enbBgColor);
      stroke->setBgCol(ColorWord(mngr.bgColor.color));
      // Bit 0 is stored reversed: set means that the canvas colour is switched off.
      target.switchVisCanvasColor(!(mngr.bgColor.flags & 1), (mngr.bgColor.flags & 2) != 0, true);
      playUpdt |= updtRefresh;
      return true;
    }
    case 4:
      if (!DecodeRecord(d, n, mngr.gradPos)) return false;
      mngr.evEnbStat.set(enbGradPos);
      target.setGradationFX(mngr.gradPos.fxpos0, mngr.gradPos.fxpos1);
      return true;
    case 5:
      if (!DecodeRecord(d, n, mngr.gradType)) return false;
      mngr.evEnbStat.set(enbGradType);
      target.setGradType(mngr.gradType.kind, mngr.gradType.map, mngr.gradType.rep, mngr.gradType.repCnt);
      return true;
    case 8: return readTrgtObj(p);
    case 12: return readEvFlags(p);
    case 13: {
      if (!DecodeRecord(d, n, mngr.penFlags)) return false;
      mngr.evEnbStat.set(enbPenFlags);
      stroke->SetPenIfSize(mngr.penFlags.flags & 1);
      stroke->SetPenIfTrans((mngr.penFlags.flags & 2) != 0);
      stroke->SetPenIfEdge((mngr.penFlags.flags & 4) != 0);
      return true;
    }
    case 16: {
      // Pen values that are no numbers or infinite reach every size and strength computation
      // of a stroke: they are refused here, where they enter.
      SEvPenAttr a;
      if (!DecodeRecord(d, n, a) || !std::isfinite(a.opaque)) return false;
      mngr.penAttr = a;
      mngr.evEnbStat.set(enbPenAttr);
      stroke->SetDrawColor(ColorWord(mngr.penAttr.color));
      stroke->SetDrawMode(mngr.penAttr.mode);
      stroke->setOpaque(mngr.penAttr.opaque);
      return true;
    }
    case 17: {
      SEvPenSize z;
      // Decoded into a local record first, so a refused one leaves the cached size and the stroke
      // as they were.
      if (!DecodeRecord(d, n, z) || !AllFinite({z.size, z.min})) return false;
      mngr.penSize = z;
      mngr.evEnbStat.set(enbPenSize);
      stroke->SetPenWidth(mngr.penSize.size);
      stroke->SetPenMin(mngr.penSize.min);
      return true;
    }
    case 18: {
      SEvPenEffect fx;
      if (!DecodeRecord(d, n, fx) || !AllFinite({fx.effect, fx.env, fx.speed, fx.gamma, fx.space})) return false;
      mngr.penEffect = fx;
      mngr.evEnbStat.set(enbPenEffect);
      const SEvPenEffect& e = mngr.penEffect;
      stroke->SetPenEffect(e.effect);
      stroke->SetPenEnv(e.env);
      stroke->SetPenSpeed(e.speed);
      stroke->SetPenGamma(e.gamma);
      stroke->setPenSpacing(e.space);
      stroke->setAirMapField(e.gradmap);
      return true;
    }
    case 32:
      if (!DecodeRecord(d, n, mngr.fontAttrA)) return false;
      mngr.evEnbStat.set(enbFontAttr);
      return true;
    case 34:
      if (!DecodeRecord(d, n, mngr.fontAttr)) return false;
      mngr.evEnbStat.set(enbFontAttr);
      return true;
    case 33: {
      EvReader r(d, n);
      const uint16_t bytes = r.u16();
      // The length in the record is compared with what the payload really holds before the text is
      // read.
      if (!r.ok() || bytes > r.remain()) return false;
      mngr.fontText = ReadUtf16(r, bytes);
      mngr.evEnbStat.set(enbFontText);
      return true;
    }
    case 35: {
      EvReader r(d, n);
      const int32_t idx = r.i16();
      const int32_t w = r.i32(), h = r.i32();
      const uint8_t lm = r.u8(), trans = r.u8();
      // An index equal to the layer count is allowed: it adds on top of the stack.
      if (!r.ok() || idx < 0 || idx > target.getLayerCount()) return false;
      if (!target.eventLayerAdd(idx, w, h, lm, trans, true)) return false;
      // The conversion goes to the active layer, so it depends on eventLayerAdd leaving the new
      // layer active.
      if (!target.setTextLayer(target.ActiveLayer())) return false;
      mngr.evEnbStat.set(enbTextLayer);
      return true;
    }
    case 46: return readTextData(p);
    case 47: return readTextOutline(p);
    case 36: return readToneObj(p);
    case 37: return readToneID(p);
    case 40: return readGradGroup(p);
    case 44: case 74: return readNibObject(code, p);
    case 45: case 75: return readNibID(code, p);
    case 48: case 50: case 52: case 53: case 56: case 57: case 58: case 60:
    case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71:
      return readPenRecord(code, p);
    case 80:
      if (!DecodeRecord(d, n, mngr.rulerAttr)) return false;
      mngr.evEnbStat.set(enbRulerAttr);
      return true;
    case 128: case 129:
      // Kept whole for the event that consumes it; the packet length already checked its sizes.
      imageObj[code - 128] = p;
      return true;
    case 136: {
      EvReader r(d, n);
      const uint32_t bytes = r.u32();
      if (!r.ok() || bytes > r.remain()) return false;
      colorRange.assign(p.begin() + 4, p.begin() + 4 + bytes);
      return true;
    }
    default:
      return false;
  }
}

// Makes the recorded layer and mask the active ones and points the play stroke at them. The whole
// pair is checked against the document before either is activated.
bool CEventPlayer::readTrgtObj(const Payload& p) {
  SEvTrgtObj t;
  if (!DecodeRecord(p.data(), p.size(), t)) return false;
  // 0xFFFF stands for whatever is active now; other values are plain indexes.
  int32_t layer = t.layer == 0xFFFF ? target.ActiveLayer() : t.layer;
  int32_t mask = t.select == 0xFFFF ? target.ActiveMask() : t.select;
  if (layer < 0 || layer >= target.getLayerCount() || mask < 0 || mask >= target.getMaskCount()) return false;
  const bool had = mngr.evEnbStat.has(enbTrgtObj);
  // The first record activates even when the index already matches. After that a repeated target
  // costs no activation and no redraw.
  if (!had || layer != target.ActiveLayer()) {
    if (!target.EventLayerActive(layer)) return false;
    playUpdt |= updtLayerWin;
  }
  if (!had || mask != target.ActiveMask()) {
    if (!target.eventSelectActivate(mask)) return false;
    playUpdt |= updtSelectWin;
  }
  SEvLayerState st;
  if (target.layerState(layer, st) && stroke->switchMaskProtection(st.lockTransparent, true)) playUpdt |= updtLayerWin;
  stroke->SetDrawLayer(layer);
  // Stored with 0xFFFF already resolved, so activateTargetLayer can later use the index as it
  // stands.
  mngr.trgtObj.layer = static_cast<uint16_t>(layer);
  mngr.trgtObj.select = static_cast<uint16_t>(mask);
  mngr.evEnbStat.set(enbTrgtObj);
  return true;
}

bool CEventPlayer::readEvFlags(const Payload& p) {
  if (!DecodeRecord(p.data(), p.size(), mngr.evFlags)) return false;
  mngr.evEnbStat.set(enbEvFlags);
  // Bit 0 enables the mask, bit 1 the screen tone and bit 3 the gradation. Flags 0x000A therefore
  // switch on tone and gradation with the mask off.
  const uint16_t f = mngr.evFlags.flags;
  target.eventMaskEnable(f & 1);
  stroke->switchScreenTone((f & 2) != 0, true);
  stroke->switchGradation((f & 8) != 0, true);
  // Bit 2 holds the transparency lock only for recordings before 206; for later ones it is ignored
  // here, and the lock comes with layer records.
  if (getRecordedVersion() < 206) giveTransparencyLock((f & 4) != 0);
  return true;
}

// Decodes one pen record of the two newer engines into its cached copy and then tells the target
// which code changed. The presence bit is chosen along with the copy, but set only after the
// decoding has succeeded, so a damaged record does not mark itself as present.
bool CEventPlayer::readPenRecord(uint8_t code, const Payload& p) {
  const uint8_t* d = p.data();
  const size_t n = p.size();
  bool ok = false;
  bEvEnb bit = enbPen5Map;
  switch (code) {
    case 48: ok = DecodeRecord(d, n, mngr.pen4Map), bit = enbPen4Map; break;
    case 50: ok = DecodeRecord(d, n, mngr.pen4Color), bit = enbPen4Color; break;
    case 52: ok = DecodeRecord(d, n, mngr.pen4Param), bit = enbPen4Param; break;
    case 53: ok = DecodeRecord(d, n, mngr.pen4Attr), bit = enbPen4Attr; break;
    case 56: ok = DecodeRecord(d, n, mngr.pen4RenderMode), bit = enbPen4RenderMode; break;
    case 57: ok = DecodeRecord(d, n, mngr.pen4RenderParam), bit = enbPen4RenderParam; break;
    case 58: ok = DecodeRecord(d, n, mngr.pen4RenderOpt), bit = enbPen4RenderOpt; break;
    case 60: ok = DecodeRecord(d, n, mngr.pen4StrokeParam), bit = enbPen4StrokeParam; break;
    case 64: ok = DecodeRecord(d, n, mngr.pen5Map), bit = enbPen5Map; break;
    case 65: ok = DecodeRecord(d, n, mngr.pen5Color), bit = enbPen5Color; break;
    case 66: ok = DecodeRecord(d, n, mngr.pen5Param), bit = enbPen5Param; break;
    case 67: ok = DecodeRecord(d, n, mngr.pen5Attr), bit = enbPen5Attr; break;
    case 68: ok = DecodeRecord(d, n, mngr.pen5RenderMode), bit = enbPen5RenderMode; break;
    case 69: ok = DecodeRecord(d, n, mngr.pen5RenderParam), bit = enbPen5RenderParam; break;
    case 70: ok = DecodeRecord(d, n, mngr.pen5RenderOpt), bit = enbPen5RenderOpt; break;
    case 71: ok = DecodeRecord(d, n, mngr.pen5StrokeParam), bit = enbPen5StrokeParam; break;
    default: return false;
  }
  if (!ok) return false;
  mngr.evEnbStat.set(bit);
  // Only says which pen window shows the changed values; the two colour records ask for no redraw.
  switch (code) {
    case 48: case 52: case 53: case 64: case 66: case 67: playUpdt |= updtPenShpWin; break;
    case 56: case 57: case 58: case 60: case 68: case 69: case 70: case 71: playUpdt |= updtPenMtdWin; break;
    default: break;
  }
  return target.applyPenStatus(code);
}

// Defines a nib: a serial number, a size and a packed picture. Code 74 belongs to engine 5, code
// 44 to engine 4. Later records select the nib again by its serial through readNibID.
bool CEventPlayer::readNibObject(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  const uint32_t serial = r.u32();
  const uint16_t zoom = r.u16();
  r.skip(2 + 2 + 2 + 8);
  const int32_t w = r.i32(), h = r.i32();
  const uint32_t raw = r.u32(), compressed = r.u32(), stored = r.u32();
  // The lengths form a chain: the packed bytes fit the stored field, and that fits what is left of
  // the payload. So the unpacking below stays inside the record.
  if (!r.ok() || w <= 0 || h <= 0 || compressed == 0 || compressed > stored || stored > r.remain()) return false;
  const uint64_t area = uint64_t(w) * uint64_t(h);
  // The unpacked data may be longer than the picture but not shorter; the surplus is cut off
  // further down.
  if (raw < area) return false;
  // A serial may be defined once until the maps are cleared; a second definition is refused and
  // the first stays.
  if (mngr.mapPenShapeObj.find(serial)) return false;
  NibImage img;
  img.w = w;
  img.h = h;
  if (!UnpackImage(p.data() + r.pos(), compressed, raw, img.pixels)) return false;
  img.pixels.resize(static_cast<size_t>(area));
  const bool e5 = code == 74;
  if (!target.setPlayNibImage(e5 ? 5 : 4, w, h, img.pixels.data(), zoom)) return false;
  // The map holds the place the nib is about to get, so this must run before push_back: the first
  // nib is stored under index 0.
  mngr.mapPenShapeObj.set(serial, static_cast<uint32_t>(nibList.size()));
  nibList.push_back(std::move(img));
  if (e5) {
    mngr.evEnbStat.set(enbPen5ShapeID);
  } else {
    mngr.pen4ShapeID.serial = serial;
    mngr.pen4ShapeID.zoom = zoom;
    mngr.pen4ShapeID.imgW = w;
    mngr.pen4ShapeID.imgH = h;
    mngr.evEnbStat.set(enbPen4ShapeID);
  }
  return true;
}

// Selects a nib defined earlier. The serial leads through the map to the index in nibList; a
// serial that was not defined, or was cleared since, makes the record fail. The zoom comes from
// this record, not from the definition.
bool CEventPlayer::readNibID(uint8_t code, const Payload& p) {
  const bool e5 = code == 75;
  SEvPenShapeID& id = e5 ? mngr.pen5ShapeID : mngr.pen4ShapeID;
  if (!DecodeRecord(p.data(), p.size(), id)) return false;
  mngr.evEnbStat.set(e5 ? enbPen5ShapeID : enbPen4ShapeID);
  uint32_t index;
  if (!mngr.mapPenShapeObj.find(id.serial, &index) || index >= nibList.size()) return false;
  const NibImage& img = nibList[index];
  return target.setPlayNibImage(e5 ? 5 : 4, img.w, img.h, img.pixels.data(), id.zoom);
}

// Defines a pattern (kind 0) or a tone (kind 1), adds it to the playback's own tone manager and
// makes it current. The serial is entered in the map last, so a record refused on the way cannot
// be found later.
bool CEventPlayer::readToneObj(const Payload& p) {
  // +0 serial, +12 the 72-byte item record of the tone set, +84 the name, +148 the raw,
  // compressed and stored lengths of the picture, +160 the stored picture.
  constexpr size_t kItemAt = 12, kNameAt = 84, kNameField = 64, kLengthsAt = 148;
  EvReader r(p.data(), p.size());
  const uint32_t serial = r.u32();
  r.skip(kLengthsAt - 4);
  const uint32_t raw = r.u32(), compressed = r.u32(), stored = r.u32();
  if (!r.ok() || compressed > stored || stored > r.remain()) return false;
  const uint8_t* item = p.data() + kItemAt;
  EvReader rec(item, kPatRecordBytes);
  const uint16_t bpp = rec.u16();
  const uint16_t kind = rec.u16();
  // The name field has 64 bytes; a larger recorded length is cut to that, so it cannot reach into
  // the lengths that follow.
  const uint16_t nameBytes = std::min<uint16_t>(rec.u16(), kNameField);
  rec.skip(2);
  const uint32_t flags = rec.u32();
  const int32_t zoom = rec.i32();
  sPos ofs;
  ofs.x = rec.i32();
  ofs.y = rec.i32();
  const int32_t w = rec.i32(), h = rec.i32();
  // Only 8-bit pictures of bounded size are taken. The product is formed in 64 bits, so large
  // edges cannot overflow it and slip past the comparison with raw.
  if (bpp != 8 || kind > 1 || w <= 0 || h <= 0 || w > kMaxImageChunkEdge || h > kMaxImageChunkEdge ||
      raw < uint64_t(w) * uint64_t(h))
    return false;
  // A serial met a second time is damage: the first definition stays.
  if (mngr.mapToneObj.find(serial)) return false;
  std::unique_ptr<TChannel> image;
  if (compressed != 0) {
    std::vector<uint8_t> pixels;
    if (!UnpackImage(p.data() + r.pos(), compressed, raw, pixels)) return false;
    image = std::make_unique<TChannel>(w, h);
    if (!image->isEnable()) return false;
    // In the channel's memory order, as the recorder took it.
    std::copy_n(pixels.data(), image->getImageDataBytes(), image->Buffer());
  }
  int idx;
  if (kind == 0) {
    // A pattern is nothing but its picture, so it needs one. A tone can do without and is then
    // made from its attributes.
    if (image == nullptr || zoom < 1) return false;
    idx = playToneMngr.appendPattern(*image, zoom, &ofs);
  } else {
    SToneAttr attr;
    ToneAttrFromChunkRecord(item, attr);
    if (zoom < 1 || !ToneAttrValid(attr)) return false;
    idx = playToneMngr.appendTone(attr, image == nullptr, image.get());
    if (idx >= 0) {
      playToneMngr.getPattern(idx)->setOffset(ofs);
      playToneMngr.getPattern(idx)->setZoom(zoom);
    }
  }
  if (idx < 0) return false;
  auto* pat = static_cast<CPat8*>(playToneMngr.getPattern(idx));
  pat->setName(Utf16LEToUtf8(p.data() + kNameAt, nameBytes));
  pat->setNega((flags & kPatNega) != 0);
  playToneMngr.setCurPat(idx);
  mngr.mapToneObj.set(serial, uint32_t(idx));
  mngr.toneCache.serial = serial;
  mngr.toneCache.objType = uint8_t(kind);
  // Bit 0 means inverted, bit 1 marks a tone; an inverted tone gives 3.
  mngr.toneCache.flags = uint8_t((pat->Nega() ? 1 : 0) | (kind == 1 ? 2 : 0));
  // The cache has 16 bits for the zoom: 70000 is held as 65535 instead of wrapping to 4464.
  mngr.toneCache.zoom = uint16_t(std::clamp(zoom, 0, 0xFFFF));
  mngr.toneCache.ofs = ofs;
  mngr.evEnbStat.set(enbToneObj);
  return true;
}

// Selects a tone or pattern defined earlier and gives it the offset, zoom and inversion of this
// record. These are written into the shared object itself, so they stay until another record
// changes them.
bool CEventPlayer::readToneID(const Payload& p) {
  if (!DecodeRecord(p.data(), p.size(), mngr.toneCache)) return false;
  mngr.evEnbStat.set(enbToneObj);
  uint32_t index;
  if (!mngr.mapToneObj.find(mngr.toneCache.serial, &index)) return false;
  auto* pat = dynamic_cast<CPat8*>(playToneMngr.getPattern(int(index)));
  if (pat == nullptr) return false;
  pat->setOffset(mngr.toneCache.ofs);
  pat->setZoom(mngr.toneCache.zoom);
  pat->setNega((mngr.toneCache.flags & 1) != 0);
  // The manager answers with the index it made current; another one means that the selection
  // failed.
  return playToneMngr.setCurPat(int(index)) == int(index);
}

// Takes the gradient's stops from behind a 12-byte head, whose bytes 6 and 7 hold their length,
// low byte first.
bool CEventPlayer::readGradGroup(const Payload& p) {
  if (p.size() < 12) return false;
  const uint32_t slotBytes = uint32_t{p[6]} | (uint32_t{p[7]} << 8);
  // The stops must come in whole entries of 24 bytes: 48 bytes are two entries and need a payload
  // of at least 60.
  if (slotBytes == 0 || slotBytes % 24 != 0 || slotBytes > p.size() - 12) return false;
  // The old group is dropped before the new one is tested, so after a refused record no gradient
  // is marked present.
  mngr.evEnbStat.clear(enbGradGroup);
  mngr.curGradGroup.clear();
  // The stops must make a gradient: no negative share, no more stops than a group holds.
  if (!GroupFromSlotImage(p.data() + 12, slotBytes)) return false;
  mngr.curGradGroup.assign(p.begin() + 12, p.begin() + 12 + slotBytes);
  mngr.evEnbStat.set(enbGradGroup);
  return true;
}

// ---- document, layer and layer-set events ----

bool CEventPlayer::playDocumentEvent(uint8_t code, const Payload& p) {
  // Handles the group 2 events. The reader is checked through ok() before its values are used, so
  // a payload that is too short leaves the document alone.
  EvReader r(p.data(), p.size());
  switch (code) {
    case 0: case 8: {
      const int32_t pw = r.i32(), ph = r.i32(), lw = r.i32(), lh = r.i32();
      int32_t dpi = 0;
      bool canvas = true, opaque = false;
      // Code 8 is the longer creation record. For code 0 the values above hold: dpi 0 for the
      // default, canvas shown, layer not opaque.
      if (code == 8) {
        dpi = ClampDocumentDpi(r.i32());
        canvas = r.u8() != 0;
        opaque = r.u8() != 0;
      }
      if (!r.ok()) return false;
      if (!target.eventEditCreate(pw, ph, lw, lh, dpi, canvas, opaque)) return false;
      if (code == 8) target.setInitialRuler();
      playUpdt |= kRefreshAll | updtSize;
      return true;
    }
    case 1: {
      const uint32_t color = r.u32();
      return r.ok() && target.EventEditPC(color);
    }
    case 7: case 10: {
      bool tp = false;
      int32_t ver = 0;
      // Code 7 has no parameters, so it merges with tp false and version 0.
      if (code == 10) {
        r.skip(4);
        tp = r.u8() != 0;
        ver = r.u8();
      }
      if (!r.ok()) return false;
      playUpdt |= kRefreshAll;
      return target.eventBindLayerAll(tp, ver);
    }
    case 13: {
      r.skip(2);
      const bool fill = r.u16() != 0;
      const uint32_t version = r.u32();
      if (!r.ok()) return false;
      playUpdt |= kRefreshAll;
      return target.eventAllVisibleLayerMerge(fill, version);
    }
    case 24: case 25: case 26: {
      const int32_t idx = r.i16();
      const uint16_t vis = r.u16();
      if (!r.ok()) return false;
      playUpdt |= kRefreshAll;
      if (code == 24) return target.eventLayerVisAll(idx, vis != 0);
      if (code == 25) return target.eventLayerVisOnly(idx);
      return target.eventLayerVisFlip(idx);
    }
    case 2: case 3: case 4: case 5: case 6: case 9: case 11: case 12:
    case 16: case 17: case 18: case 19: case 32: case 33: case 34: case 35:
      return playEditCommand(code, p);
    // From here on the recording may define the same serials anew; keeping the old ones would make
    // those definitions fail as duplicates.
    case 254:
      clearPlayMaps();
      return true;
    case 255:
      // The end is only noted here. Its event must still be closed by the caller, which then
      // reports epsEnd.
      mngr.evEnbStat.set(enbPlayEnding);
      return true;
    default: {
      const bool ok = target.documentCommand(code, p.data(), static_cast<uint32_t>(p.size()));
      if (code == 2 || code == 3 || code == 9 || code == 12) playUpdt |= kRefreshAll | updtSize;
      else if (ok) playUpdt |= kRefreshAll;
      return ok;
    }
  }
}

// Called before a layer or layer set is created, so that the layer the recording had as its target
// is active then. Without a target record, or when it is active already, there is nothing to do;
// an index outside the stack fails.
bool CEventPlayer::activateTargetLayer() {
  if (!mngr.evEnbStat.has(enbTrgtObj)) return true;
  const int32_t layer = mngr.trgtObj.layer;
  if (layer == target.ActiveLayer()) return true;
  if (layer < 0 || layer >= target.getLayerCount()) return false;
  return target.EventLayerActive(layer);
}

// Sets the lock in the play stroke and in the active layer, as the two must agree. After an added
// layer it reaches the new one only because that layer is active by then.
void CEventPlayer::giveTransparencyLock(bool lock) {
  if (stroke->switchMaskProtection(lock, true)) playUpdt |= updtLayerWin;
  target.setLayerMaskProtected(target.ActiveLayer(), lock);
}

// Brings a layer to a recorded state by comparing it with the present one and running commands for
// the differences alone. Flag bits: 1 visible, 2 transparency locked, 4 clipped, 16 dithered. So
// 0x15 means visible, clipped and dithered, but not locked.
bool CEventPlayer::layerStatusEvent(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  const int32_t idx = r.i16();
  const uint8_t mode = r.u8(), opacity = r.u8();
  const uint16_t flags = r.u16();
  uint8_t dither = 0, layerType = 0;
  uint32_t ditherState = 0;
  if (code == 21 || code == 70) {
    dither = r.u8();
    layerType = r.u8();
    ditherState = r.u32();
  }
  if (!r.ok()) return false;
  SEvLayerState cur;
  if (idx < 0 || !target.layerState(idx, cur)) return false;
  // A stream may not turn a layer into a set marker or the other way round.
  if (code == 21 && layerType != cur.layerType &&
      (target.isLayerSetMarker(idx) || layerType == ltSetBegin || layerType == ltSetEnd))
    return false;
  if (mode != cur.blendMode && !target.EventLayerMode(idx, mode)) return false;
  if (opacity != cur.opacity && !target.EventLayerTrans(idx, opacity)) return false;
  if (((flags & 1) != 0) != cur.visible && !target.EventLayerVisible(idx, (flags & 1) != 0)) return false;
  // eventLayerClipping takes no wanted state, just the layer, so it may run only when the recorded
  // and the present state differ.
  if (((flags & 4) != 0) != cur.clipped && !target.eventLayerClipping(idx)) return false;
  if (((flags & 2) != 0) != cur.lockTransparent && !target.eventLayerMaskProtected(idx, (flags & 2) != 0)) return false;
  if (code == 21) {
    const bool enb = (flags & 16) != 0;
    // The dither values travel as a group: if one of them differs, all are sent.
    if ((enb != cur.ditherEnabled || layerType != cur.layerType || ditherState != cur.ditherRandom ||
         dither != cur.ditherAmount) &&
        !target.eventLayerDither(idx, enb, dither, ditherState, layerType))
      return false;
  }
  // The layer pane shows the mode, opacity, visibility and clipping while the recording plays.
  playUpdt |= updtRefresh | updtLayerWin;
  return true;
}

// Handles the group 4 events. Codes with a larger job go to handlers of their own; the others are
// read here, checked with ok() and passed to the target. Most redraw bits are set before the
// command runs, so they remain even if it fails.
bool CEventPlayer::playLayerEvent(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  switch (code) {
    case 0: {
      const int32_t idx = r.i16();
      const int32_t w = r.i32(), h = r.i32();
      const uint8_t lm = r.u8(), trans = r.u8();
      const uint16_t flags = r.u16();
      // An index equal to the count is valid, as the new layer then goes on top.
      if (!r.ok() || idx < 0 || idx > target.getLayerCount()) return false;
      if (!activateTargetLayer()) return false;
      if (!target.eventLayerAdd(idx, w, h, lm, trans, flags & 1)) return false;
      giveTransparencyLock((flags & 2) != 0);
      playUpdt |= updtLayerWin;
      return true;
    }
    case 11: case 14: {
      const int32_t idx = r.i16();
      const int32_t w = r.i32(), h = r.i32();
      r.skip(8);
      const uint8_t lm = r.u8(), trans = r.u8();
      const uint16_t flags = r.u16();
      const uint32_t color = r.u32();
      // 26 bytes have been read so far; the skip leads to the name length at offset 40, with the
      // name itself at 42.
      r.skip(40 - 26);
      const uint16_t nameBytes = r.u16();
      if (!r.ok() || nameBytes > r.remain() || idx < 0 || idx > target.getLayerCount()) return false;
      const std::u16string name =
          code == 14 ? ReadUtf16(r, nameBytes) : ReadAnsi(p.data() + r.pos(), nameBytes);
      if (!activateTargetLayer()) return false;
      if (!target.eventLayerAddEx(idx, w, h, lm, trans, color, name, flags & 1)) return false;
      giveTransparencyLock((flags & 2) != 0);
      playUpdt |= updtLayerWin;
      return true;
    }
    case 16: case 17: case 18: case 20: case 21: case 52: case 53:
      return layerStatusEvent(code, p);
    case 9: case 24: case 25:
      return playFillLayerCmd(4, code, p);
    case 1: case 2: case 3: case 4: case 5: case 8: {
      // The codes share one layout, and b is used by the insertion alone, where a is the source
      // and b the destination.
      const int32_t a = r.i16(), b = r.i16();
      if (!r.ok()) return false;
      if (code != 8) playUpdt |= updtRefresh;
      // A layer gone, copied, moved or merged down changes the pane's list and its active layer.
      if (code != 2 && code != 8) playUpdt |= updtLayerWin;
      switch (code) {
        case 1: return target.EventLayerDelete(a);
        case 2: return target.EventLayerClear(a);
        case 3: return target.eventLayerCopy(a);
        case 4: return target.EventLayerInsert(a, b);
        case 5: return target.EventLayerCombLower(a);
        default: return target.eventLayerCutOutside(a);
      }
    }
    case 6: case 7: case 73: {
      const int32_t idx = r.i16();
      // The two bytes change their meaning with the code: for 7 they are t and the version, for 73
      // the first says whether the mask moves too, and 6 ignores them.
      const uint8_t b0 = r.u8(), b1 = r.u8();
      const int32_t x = r.i32(), y = r.i32();
      if (!r.ok()) return false;
      playUpdt |= updtRefresh;
      if (code == 6) return target.eventLayerMove(idx, x, y);
      if (code == 7) return target.eventLayerMoveEx(idx, b0, x, y, b1);
      return target.eventLayerMoveEx2(idx, x, y, b0 != 0);
    }
    case 10: case 85: {
      const int32_t idx = r.i16();
      r.skip(2);
      const uint32_t ver = r.u32();
      if (!r.ok()) return false;
      playUpdt |= updtRefresh;
      return code == 10 ? target.eventLayerBindBelow(idx, ver) : target.eventLayerBindBelowEx(idx, ver);
    }
    case 12: case 13: case 67: {
      const int32_t idx = r.i16(), midx = r.i16();
      const int32_t x = r.i32(), y = r.i32();
      const uint16_t t = r.u16();
      if (!r.ok()) return false;
      // The selection moves along with the pixels, so its outline must be redrawn as well.
      playUpdt |= updtRefresh | updtAnts;
      if (code == 12) return target.eventLayerSelectMove(idx, midx, {x, y});
      if (code == 13) return target.eventLayerSelectMoveEx(idx, midx, t, {x, y});
      return target.eventLayerLinkSelectMove(idx, midx, {x, y});
    }
    case 54: case 55: case 86: {
      const int32_t idx = r.i16();
      r.skip(2);
      const uint32_t ver = r.u32();
      if (!r.ok()) return false;
      if (code == 54) return target.eventReleaseClippingGroup(idx);
      if (code == 55) return target.eventBindClippingGroup(idx);
      return target.eventBindClippingGroupEx(idx, ver);
    }
    case 64: case 65: {
      const int32_t a = r.u16(), b = r.u16();
      return r.ok() && target.eventLayerLink(a, b);
    }
    case 66: {
      const int32_t idx = r.i16();
      r.skip(2);
      const int32_t x = r.i32(), y = r.i32();
      if (!r.ok()) return false;
      playUpdt |= updtRefresh;
      return target.eventLayerLinkMove(idx, {x, y});
    }
    case 69: {
      const int32_t idx = r.i16();
      const int32_t dx = r.i32(), dy = r.i32();
      return r.ok() && target.eventTextMove(idx, dx, dy);
    }
    case 81: {
      const bool vis = r.u16() != 0;
      const uint16_t count = r.u16();
      // One entry per layer: a list for another stack is not this document's.
      if (!r.ok() || count != target.getLayerCount() || count > r.remain()) return false;
      // The entries begin behind the two 16-bit words, at offset 4; the test above has shown that
      // count bytes are there.
      std::vector<uint8_t> targets(p.begin() + 4, p.begin() + 4 + count);
      playUpdt |= updtRefresh;
      return target.EventLayersVisible(vis, targets);
    }
    case 68: case 70:
      return playTextEvent(code, p);
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41:
    case 48: case 49: case 50: case 51:
      return playLayerImageCommand(code, p);
    case 56: case 57: case 80:
      return playFreeTransform(4, code, p);
    case 19: case 26: {
      const int32_t idx = r.i16();
      const uint16_t bytes = r.u16();
      if (!r.ok() || bytes > r.remain() || idx < 0 || idx >= target.getLayerCount()) return false;
      // Code 26 carries UTF-16 and code 19 single bytes; the length counts bytes in both.
      const std::u16string name = code == 26 ? ReadUtf16(r, bytes) : ReadAnsi(p.data() + r.pos(), bytes);
      if (!target.eventLayerName(idx, name)) return false;
      playUpdt |= updtLayerWin;
      return true;
    }
    default: {
      const bool ok = target.layerCommand(4, code, p.data(), static_cast<uint32_t>(p.size()));
      if (ok) playUpdt |= updtRefresh;
      return ok;
    }
  }
}

// Handles the group 5 events, which act on several layers at once. The payloads start with a layer
// index, so it is read before the code is looked at, and its validity is covered by the later ok()
// tests.
bool CEventPlayer::playLayerGroupEvent(uint8_t code, const Payload& p) {
  // The refresh is asked for also when the step fails: the stack may show a half-played state.
  playUpdt |= updtRefresh | ((code == 0 || code == 1) ? updtLayerWin : updtPreview);
  EvReader r(p.data(), p.size());
  const int32_t idx = r.u16();
  switch (code) {
    case 0: case 1: {
      const uint16_t count = r.u16();
      r.skip(2);
      const uint8_t kind = r.u8(), elem = r.u8();
      r.skip(4);
      const uint32_t bytes = r.u32();
      // The list's head must describe itself consistently: elements of 2 bytes and a byte length
      // of twice the count, so 3 layers need 6 bytes.
      if (!r.ok() || kind != 1 || elem != 2 || (bytes & 1) || bytes != uint32_t{count} * 2) return false;
      return target.eventLayerGroup(idx, code == 0);
    }
    case 8:
      return r.ok() && target.eventLayerGroupDelete(idx);
    case 11: {
      // Recorded as destination, then count; the command takes them the other way round.
      const int32_t dst = r.u16(), cnt = r.u16();
      return r.ok() && target.eventLayerGroupInsert(idx, cnt, dst);
    }
    case 12: case 13: {
      const int32_t cnt = r.u16();
      if (!r.ok()) return false;
      return code == 12 ? target.eventLayerGroupBind(idx, cnt) : target.eventGroupDelLayers(idx, cnt);
    }
    case 16: {
      r.skip(2);
      const uint16_t vis = r.u16(), cnt = r.u16();
      return r.ok() && target.eventLayerGroupVisible(idx, cnt, vis != 0);
    }
    case 9: case 10: {
      const int32_t midx = r.u16();
      const int32_t x = r.i32(), y = r.i32(), cnt = r.i32();
      if (!r.ok()) return false;
      if (code == 9) return target.eventLayerGroupMove(idx, cnt, {x, y});
      playUpdt |= updtAnts;
      return target.eventLayerGroupSelectMove(idx, midx, cnt, {x, y});
    }
    default:
      return false;
  }
}

// Handles the group 7 events. The creation returns directly with its own redraw, while the other
// codes leave through the common end, which asks for a redraw only on success.
bool CEventPlayer::playLayersetEvent(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  const int32_t idx = r.i16();
  bool ok = false;
  switch (code) {
    case 1: {
      r.skip(16);
      const uint8_t mode = r.u8();
      r.skip(1);
      const uint16_t flags = r.u16();
      // Leads to the name length at offset 40, the same place as in the layer records with a name.
      r.skip(18);
      const uint16_t bytes = r.u16();
      if (!r.ok() || bytes > r.remain()) return false;
      const std::u16string caption = ReadUtf16(r, bytes);
      if (!activateTargetLayer() || !target.eventLayersetCreate(idx, mode, caption)) return false;
      // Unlike for an added layer, a cleared bit does not remove a lock here; the call is simply
      // left out.
      if (flags & 2) giveTransparencyLock(true);
      playUpdt |= updtLayerWin;
      return true;
    }
    case 2: {
      const int32_t dst = r.i16();
      ok = r.ok() && target.eventLayersetInsert(idx, dst);
      break;
    }
    case 3:
      ok = r.ok() && target.eventLayersetDelete(idx);
      break;
    case 4: case 5: {
      r.skip(2);
      const uint32_t word = r.u32();
      if (!r.ok()) return false;
      // A duplicate that cannot be made changes nothing and plays on.
      ok = code == 4 ? target.eventLayersetMerge(idx, word) : (target.eventLayersetDuplicate(idx, word != 0), true);
      break;
    }
    default:
      return false;
  }
  if (ok) playUpdt |= updtLayerWin | updtRefresh;
  return ok;
}

// ---- image packets ----

bool CEventPlayer::playImageEvent(uint8_t code, const Payload& p) {
  // Unpacks a picture packet of group 12: a 22-byte head, an optional layer header, the name and
  // the pixels, in that order.
  EvReader r(p.data(), p.size());
  IEventPlayTarget::SPlayImage img;
  img.target = r.u16();
  img.width = r.i32();
  img.height = r.i32();
  const uint8_t bpp = r.u8(), hasHeader = r.u8();
  r.skip(4);
  const uint16_t nameBytes = r.u16();
  const uint32_t pixelBytes = r.u32();
  // A side of zero or less gives area 0, which is refused below. This avoids turning a negative
  // number into a huge unsigned one.
  const uint64_t area = img.width > 0 && img.height > 0 ? uint64_t(img.width) * uint64_t(img.height) : 0;
  if (!r.ok() || code > 5 || bpp != 32 || area == 0 || pixelBytes != area * 4) return false;
  const uint32_t headerBytes = hasHeader ? 72 : 0;
  // Checked as one sum in 64 bits before a pointer into the payload is formed. A 10 x 10 picture
  // with a header and 8 name bytes needs 72 + 8 + 400 = 480 bytes.
  if (uint64_t{headerBytes} + nameBytes + pixelBytes > r.remain()) return false;
  if (hasHeader) {
    img.layerHeader = p.data() + r.pos();
    r.skip(headerBytes);
  }
  const size_t nameAt = r.pos();
  // The older codes carry the name in the system's single-byte text.
  img.name = code <= 2 ? ReadAnsi(p.data() + nameAt, nameBytes) : ReadUtf16(r, nameBytes);
  // Placed by the name's length rather than by the reader, since ReadUtf16 can stop early at a
  // zero unit.
  EvReader px(p.data() + nameAt + nameBytes, pixelBytes);
  std::vector<uint32_t> pixels(static_cast<size_t>(area));
  for (uint32_t& v : pixels) v = px.u32();
  if (!px.ok()) return false;
  // The pixels and the layer header are borrowed from this call's buffers, so the target may use
  // them only until playImagePacket returns.
  img.pixels = pixels.data();
  playUpdt |= updtRefresh | updtPreview;
  return target.playImagePacket(code, img);
}

// ---- rulers ----

bool CEventPlayer::playRulerEvent(uint8_t code, const Payload& p) {
  EvReader r(p.data(), p.size());
  // Many ruler events do not name their ruler; they mean the one in the last attribute record.
  // Without such a record the index is -1 and the type 0.
  const int32_t attrIdx = mngr.evEnbStat.has(enbRulerAttr) ? mngr.rulerAttr.index : -1;
  const int32_t attrType = mngr.evEnbStat.has(enbRulerAttr) ? mngr.rulerAttr.rulerType : 0;
  auto readFPos = [&r] {
    const float x = r.f32();
    return sFPos{x, r.f32()};
  };
  switch (code) {
    case 0: {
      sRect rect;
      rect.x0 = r.i32(), rect.y0 = r.i32(), rect.x1 = r.i32(), rect.y1 = r.i32();
      const uint16_t bytes = r.u16();
      r.skip(4);
      if (!r.ok() || bytes > r.remain()) return false;
      const std::u16string title = ReadUtf16(r, bytes);
      playUpdt |= updtRulerWin | updtRulerImage;
      return target.eventCreateRuler(attrType, rect, title);
    }
    case 1: case 2: case 4: case 7: {
      SEvRulerAttr a;
      if (!DecodeRecord(p.data(), p.size(), a)) return false;
      playUpdt |= updtRulerWin | (code == 1 ? 0 : updtRulerImage);
      // The results are not looked at, here and in most ruler codes below: a ruler command that is
      // refused does not stop the playback. Payloads that cannot be read still do.
      if (code == 1) target.eventRulerDuplicate(a.index);
      else if (code == 2) target.eventRulerRemove(a.index);
      else if (code == 4) target.eventRulerActivate(a.index, a.visible != 0);
      else target.eventRulerVisible(a.index, a.visible != 0);
      return true;
    }
    case 3: {
      const int32_t from = r.u16(), to = r.u16();
      if (!r.ok()) return false;
      playUpdt |= updtRulerWin;
      target.eventRulerMove(from, to);
      return true;
    }
    case 5: {
      const uint16_t bytes = r.u16();
      if (!r.ok() || bytes > r.remain()) return false;
      playUpdt |= updtRulerWin;
      target.eventRulerChangeName(attrIdx, ReadUtf16(r, bytes));
      return true;
    }
    case 6: {
      const int32_t idx = r.u16();
      const uint8_t dens = r.u8();
      if (!r.ok()) return false;
      playUpdt |= updtRulerWin | updtRulerImage;
      target.eventRulerChangeDens(idx, dens);
      return true;
    }
    case 16: {
      // The stream has the command before the vanishing point; the call takes them in the opposite
      // order.
      const int32_t cmd = r.u16(), vanish = r.u16();
      const sFPos pos = readFPos();
      if (!r.ok()) return false;
      playUpdt |= updtRulerImage;
      target.eventPersMove(attrIdx, vanish, cmd, pos);
      return true;
    }
    case 17: {
      const int32_t cmd = r.u16();
      sFPos floor[4];
      for (sFPos& f : floor) f = readFPos();
      if (!r.ok()) return false;
      playUpdt |= updtRulerImage;
      target.eventPersMoveFloor(attrIdx, cmd, floor);
      return true;
    }
    case 18: {
      r.skip(2);
      const float angle = r.f32();
      // This code is stricter than its neighbours: a ruler that does not exist makes the step
      // fail.
      if (!r.ok() || !target.hasRuler(attrIdx)) return false;
      playUpdt |= updtRulerImage;
      target.eventPersRot(attrIdx, angle);
      return true;
    }
    case 19: {
      uint32_t colors[7];
      bool visible[7];
      for (uint32_t& c : colors) c = r.u32();
      for (bool& v : visible) v = r.u8() != 0;
      // The seven colours and switches apply to ruler types 1 to 3 only. The arrays take 7 x 4 + 7
      // = 35 bytes.
      if (!r.ok() || attrType < 1 || attrType > 3) return false;
      playUpdt |= updtRulerImage;
      target.eventPersOption(attrIdx, colors, visible);
      return true;
    }
    case 33: {
      const float angle = r.f32();
      if (!r.ok()) return false;
      playUpdt |= updtRulerImage;
      target.eventParallelRulerEdit(attrIdx, angle);
      return true;
    }
    case 34: case 36: {
      const uint32_t col = r.u32();
      const uint16_t dens = r.u16(), space = r.u16();
      if (!r.ok()) return false;
      playUpdt |= updtRulerImage;
      if (code == 34) target.eventParallelChangeOption(attrIdx, col, dens, space);
      else target.eventRadiantChangeOption(attrIdx, col, dens, space);
      return true;
    }
    case 35: {
      const sFPos pos = readFPos();
      if (!r.ok()) return false;
      playUpdt |= updtRulerImage;
      target.eventRadiantRulerMove(attrIdx, pos);
      return true;
    }
    default:
      return false;
  }
}

// ---- strokes ----

bool CEventPlayer::playStrokeBegin(uint8_t code, int penVersion, const Payload& p) {
  // Prepares a stroke without starting the engine: that needs a position, so it is left to the
  // first point in playStrokePoints. Points still buffered from an earlier stroke are forgotten
  // here.
  strokeCnt = playStrokeCnt = 0;
  stroke->m_versionID = penVersion;
  strokeEngine = penVersion;
  if (code == 0) {
    SEvStrokeTarget t;
    if (!DecodeRecord(p.data(), p.size(), t)) return false;
    if (t.layer >= target.getLayerCount()) return false;
    stroke->SetDrawLayer(t.layer);
  } else if (code == 16) {
    // Code 16 names no layer and has no payload to decode. playPacket uses it as well, for points
    // that arrive without a begin.
    stroke->SetDrawLayer(target.ActiveLayer());
  } else {
    return false;
  }
  mngr.evEnbStat.set(enbPlayStroke);
  // The waiting mode is copied for this stroke. The point handlers look at the copy, so switching
  // enbPlayWait in the middle does not split the handling of one stroke.
  if (mngr.evEnbStat.has(enbPlayWait)) mngr.evEnbStat.set(enbPlayStrokeWait);
  else mngr.evEnbStat.clear(enbPlayStrokeWait);
  mngr.evEnbStat.clear(enbPlayStrokeEnd);
  return true;
}

// Takes a packet of points into the buffer; its code is their number, and last tells that the
// stroke ends with it. Without waiting they are all played at once. In waiting mode the first is
// played here and the others by playStrokeStep.
bool CEventPlayer::readStrokePoints(uint8_t count, bool last, const Payload& p) {
  // The number is bounded before the loop writes into strokeList, and the payload must have
  // exactly the matching size.
  if (count < 1 || count > 16 || p.size() != size_t{count} * SEvStrokePoint::kSize) return false;
  EvReader r(p.data(), p.size());
  for (uint32_t i = 0; i < count; ++i) {
    strokeList[i].read(r);
    // A sample that is no number or infinite has no place on any paper: the packet is refused.
    if (!AllFinite({strokeList[i].x, strokeList[i].y, strokeList[i].pressure})) return false;
  }
  if (!r.ok()) return false;
  strokeCnt = count;
  playStrokeCnt = 0;
  if (mngr.evEnbStat.has(enbPlayStrokeWait)) {
    if (playStrokePoints(0, 1) < 0) return false;
    playStrokeCnt = 1;
    if (last) {
      // With one point nothing is left to wait for, so the stroke ends at once. With five, the bit
      // is set and four more steps follow, the last of which ends the stroke.
      if (count == 1) playStrokeEnd();
      else mngr.evEnbStat.set(enbPlayStrokeEnd);
    }
  } else {
    if (playStrokePoints(0, count) < 0) return false;
    playStrokeCnt = count;
    if (last) playStrokeEnd();
  }
  return true;
}

// Sends buffered points to the engine and returns how many were played, or -1 when the engine
// refuses one. The range is cut at strokeCnt, so asking for too many does no harm.
int CEventPlayer::playStrokePoints(uint32_t first, uint32_t count) {
  int played = 0;
  for (uint32_t i = first; i < first + count && i < strokeCnt; ++i) {
    const SEvStrokePoint& s = strokeList[i];
    // enbStroking tells whether the engine has begun: the first point of a stroke begins it, the
    // later ones are added.
    if (mngr.evEnbStat.has(enbStroking)) {
      if (!target.strokeAdd(strokeEngine, *stroke, s.x, s.y, s.pressure)) return -1;
    } else {
      // The engine version picks the paint level: 5 gives kV5, 4 gives kV4 and 0 to 2 give kV2.
      const ePaintLevel level =
          strokeEngine >= 5 ? PAINT_LEVEL_kV5 : strokeEngine == 4 ? PAINT_LEVEL_kV4 : PAINT_LEVEL_kV2;
      target.switchPaintLevel(level);
      // Older strokes recorded by 2.22 and before, and the first two kinds, begin the oldest way.
      const int begin = strokeEngine < 4 && (strokeEngine < 2 || getRecordedVersion() <= 222) ? 0 : strokeEngine;
      if (!target.strokeBegin(begin, *stroke, s.x, s.y, s.pressure)) return -1;
      mngr.evEnbStat.set(enbStroking);
    }
    ++played;
  }
  return played;
}

// Ends the drawing of the stroke and clears its state bits. The event stays open: the caller has
// to run closePlayedEvent, as playPacket and the step functions do.
void CEventPlayer::playStrokeEnd() {
  strokeCnt = 0;
  if (mngr.evEnbStat.has(enbPlayShape)) {
    mngr.evEnbStat.clear(enbPlayShape);
    stroke->m_bRawPoint = false;
    stroke->m_bDrawShape = false;
    target.shapeStroke(false);
  }
  // Read before the bit is cleared. A stroke without a point was not begun in the engine, so there
  // is nothing to end and nothing to merge.
  const bool began = mngr.evEnbStat.has(enbStroking);
  mngr.evEnbStat.clear(enbStroking);
  mngr.evEnbStat.clear(enbPlayStroke);
  mngr.evEnbStat.clear(enbPlayStrokeWait);
  mngr.evEnbStat.clear(enbPlayStrokeEnd);
  if (!began) return;
  sBox box{0, 0, 0, 0};
  // Only the touched box is merged again; an empty one would have nothing to bring up to date.
  if (target.strokeEnd(strokeEngine, *stroke, box) && box.w > 0 && box.h > 0) target.UpdateMergedImages(&box);
}
