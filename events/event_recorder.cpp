// Recording side of CEventMngr: packet and event writing with rollback, the ring of event starts
// that undo and redo of events move through, and strokes.
#include <cstring>
#include <exception>

#include "events/event_mngr.h"
#include "events/event_code.h"
#include "events/packet_length.h"
#include "base/resource_strings.h"
#include "base/warning.h"

// Builds the stream of recorded events and keeps it consistent when a write fails or an event is
// taken back. Packets are appended at curLength; closing an event stores its start offset in the
// ring evTopTable and moves topEventPos up to curLength, so the bytes between the two belong to
// the event still open. Undo and redo move these offsets along the ring and leave the bytes in
// place, while cached status bits and serials that belong to a cut range are forgotten. A stroke
// runs from begin through its added points to end as a single event.
CEventMngr::CEventMngr(IEventRecordSource* owner, uint32_t maxLen, uint32_t unitLen_)
    : ownerSource(owner), unitLen(unitLen_) {
  if (unitLen) {
    // Rounds up to whole segments, in 64 bits so the sum cannot wrap: maxLen 1000 with unitLen 64
    // gives 1063 / 64 = 16. This reserves room in the list; start adds the first segment.
    const uint64_t want = (uint64_t{maxLen} + unitLen - 1) / unitLen;
    segs.reserve(static_cast<size_t>(want < 10 ? 10 : want));
  }
}

CEventMngr::~CEventMngr() = default;

bool CEventMngr::isInitOK() const { return unitLen != 0; }

bool CEventMngr::isActive() const {
  return isInitOK() && evTopTable.isValid() && limitLen != 0 && !segs.empty();
}

uint32_t CEventMngr::getUndoCnt() const { return static_cast<uint32_t>(evTopTable.getBackCnt()); }

// The ring holds one more offset ahead than there are events to redo, because undoEvent adds the
// end of the last event as a closing mark. After one undo there are 2 entries ahead and 1 possible
// redo.
uint32_t CEventMngr::getRedoCnt() const {
  const int fore = evTopTable.getForeCnt();
  return fore < 2 ? 0 : static_cast<uint32_t>(fore - 1);
}

bool CEventMngr::start(uint32_t backCnt, uint32_t foreCnt) {
  if (!isInitOK()) return false;
  // The ring may not exist yet on the first start, so the stream is reset directly rather than
  // through clearStream (which insists on an allocated ring).
  segs.clear();
  limitLen = curLength = topEventPos = eventCnt = 0;
  playTopPos = playEventTop = playEventCnt = 0;
  resetCachedStatus();
  curStatus = esNothing;
  if (!evTopTable.alloc(static_cast<int>(backCnt), static_cast<int>(foreCnt))) return false;
  return addSegment();
}

bool CEventMngr::startRecording(uint32_t backCnt, uint32_t foreCnt) {
  if (!start(backCnt, foreCnt)) return false;
  curStatus = esRecording;
  // The result is not a plain bool: 2 is the value treated as failure here.
  return writeAppStat() != 2;
}

bool CEventMngr::changeBufSize(uint32_t backCnt, uint32_t foreCnt) {
  if (evTopTable.realloc(static_cast<int>(backCnt), static_cast<int>(foreCnt))) return true;
  ShowWarningMessage(LoadResString(rsUndoCountChangeFailed));
  return false;
}

// Returns true without writing when recording is off, so callers can treat that as success. On a
// failed write it returns false with curLength possibly already advanced; writePacket does the
// rollback.
bool CEventMngr::writePacketData(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var,
                                 uint32_t varLen) {
  if (!canRecord()) return true;
  // Writing past the end of the closed events overwrites what a redo would restore.
  if (evTopTable.getForeCnt() > 0) evTopTable.clearForeCnt();
  const uint8_t h[2] = {hdr.group, hdr.code};
  if (write(h, 2) != 2) return false;
  curLength += 2;
  if (!IsStatusOrInfoGroup(hdr.group)) {
    // A later packet of the same event replaces this, so closeEvent reports the last header
    // outside the status and info groups.
    openEventHdr = hdr;
    openEventHdrSeen = true;
  }
  if (fixedLen) {
    if (!fixed || write(fixed, fixedLen) != fixedLen) return false;
    curLength += fixedLen;
  }
  if (varLen) {
    // No addition to curLength follows here, unlike after the plain write calls above.
    if (!var || writeDataEx(var, varLen) != varLen) return false;
  }
  return true;
}

bool CEventMngr::writePacket(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var,
                             uint32_t varLen) {
  if (!canRecord()) return true;
  const uint32_t start = curLength;
  try {
    if (writePacketData(hdr, fixed, fixedLen, var, varLen)) return true;
    curLength = start;
    return false;
  } catch (const std::exception&) {
  } catch (...) {
  }
  // Whatever failed inside may have left the open event half written: cut it away completely
  // (with the status bits it set) and stop recording, so that the kept stream stays playable.
  curLength = start;
  // curLength is already back at the packet start, so abandonOpenEvent walks whole packets and
  // does not run into the half-written one.
  ShowWarningMessage(LoadResString(rsEventRecordStopped));
  abandonOpenEvent();
  evEnbStat.clear(enbStroking);
  curStatus = esNothing;
  return false;
}

// Turns the bytes from topEventPos to curLength into one finished event. With a first event of 10
// bytes and a second of 20, the ring gets 0 and then 10, and topEventPos ends at 30.
bool CEventMngr::closeEvent() {
  if (!canRecord()) return true;
  // A new event ends every redo: the bytes a redo would restore have just been overwritten.
  evTopTable.clearForeCnt();
  if (eventCnt == 0) {
    if (!evTopTable.setValue(topEventPos)) return false;
  } else {
    if (!evTopTable.addValue(topEventPos)) return false;
  }
  ++eventCnt;
  topEventPos = curLength;
  if (openEventHdrSeen) {
    openEventHdrSeen = false;
    const TEventCode kind = GetEventCode(openEventHdr.group, openEventHdr.code);
    if (onEventRecorded && kind != 0 && kind < kEventCodeCount) onEventRecorded(kind);
  }
  return true;
}

// Appends optional trailing data to the open packet, then closes the event. If the data cannot be
// written, just that data is cut and the event stays open.
bool CEventMngr::finishEvent(const void* data, uint32_t len) {
  if (!canRecord()) return true;
  if (data && len) {
    const uint32_t start = curLength;
    if (writeDataEx(data, len) != len) {
      curLength = start;
      return false;
    }
  }
  return closeEvent();
}

bool CEventMngr::writeEvent(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var,
                            uint32_t varLen) {
  if (!canRecord()) return true;
  const uint32_t start = curLength;
  // No rollback is needed on this path, since writePacket has already restored the length itself.
  if (!writePacket(hdr, fixed, fixedLen)) return false;
  if (!finishEvent(var, varLen)) {
    curLength = start;
    return false;
  }
  return true;
}

// ---- undo and redo ----

namespace {

// Maps the code of a group 0 packet to the cached status it carries. Several codes may share one
// bit, and enbCount marks a known code with nothing cached. An unknown code returns false, which
// makes dropStatusOfRange stop.
bool StatusBitOf(uint8_t code, bEvEnb& bit) {
  switch (code) {
    case 0: bit = enbAppStat; return true;
    case 2: bit = enbPaperColor; return true;
    case 3: bit = enbBgColor; return true;
    case 4: bit = enbGradPos; return true;
    case 5: bit = enbGradType; return true;
    case 8: bit = enbTrgtObj; return true;
    case 12: bit = enbEvFlags; return true;
    case 13: bit = enbPenFlags; return true;
    case 16: bit = enbPenAttr; return true;
    case 17: bit = enbPenSize; return true;
    case 18: bit = enbPenEffect; return true;
    case 32: case 34: case 46: bit = enbFontAttr; return true;
    case 33: case 47: bit = enbFontText; return true;
    case 35: bit = enbTextLayer; return true;
    case 36: case 37: bit = enbToneObj; return true;
    case 40: bit = enbGradGroup; return true;
    case 44: case 45: bit = enbPen4ShapeID; return true;
    case 48: bit = enbPen4Map; return true;
    case 50: bit = enbPen4Color; return true;
    case 52: bit = enbPen4Param; return true;
    case 53: bit = enbPen4Attr; return true;
    case 56: bit = enbPen4RenderMode; return true;
    case 57: bit = enbPen4RenderParam; return true;
    case 58: bit = enbPen4RenderOpt; return true;
    case 60: bit = enbPen4StrokeParam; return true;
    case 64: bit = enbPen5Map; return true;
    case 65: bit = enbPen5Color; return true;
    case 66: bit = enbPen5Param; return true;
    case 67: bit = enbPen5Attr; return true;
    case 68: bit = enbPen5RenderMode; return true;
    case 69: bit = enbPen5RenderParam; return true;
    case 70: bit = enbPen5RenderOpt; return true;
    case 71: bit = enbPen5StrokeParam; return true;
    case 74: case 75: bit = enbPen5ShapeID; return true;
    case 80: bit = enbRulerAttr; return true;
    case 128: case 129: case 136: bit = enbCount; return true;  // nothing cached
    default: return false;
  }
}

}  // namespace

// Walks the packets of a range about to be cut and clears the cached status they set, so that it
// is not taken as still present in the stream. The range must start on a packet boundary and lie
// within curLength. Bits cleared before a failure stay cleared.
bool CEventMngr::dropStatusOfRange(uint32_t start, uint32_t length) {
  const uint64_t end = uint64_t{start} + length;
  if (end > curLength) return false;
  uint64_t p = start;
  while (p < end) {
    uint8_t h[2];
    if (p + 2 > end || readAt(static_cast<uint32_t>(p), h, 2) != 2) return false;
    const int64_t len = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p + 2));
    // A packet reaching past the end means the range does not hold whole packets, so the walk
    // gives up.
    if (len < 0 || p + 2 + static_cast<uint64_t>(len) > end) return false;
    if (h[0] == 0) {
      bEvEnb bit;
      if (!StatusBitOf(h[1], bit)) return false;
      if (bit != enbCount) evEnbStat.clear(bit);
      // A definition cut away must be written again by the next use of its serial.
      if (h[1] == 36 || h[1] == 44 || h[1] == 74) {
        uint8_t s[4];
        if (readData(static_cast<uint32_t>(p + 2), s, 4) != 4) return false;
        // The serial is the first four payload bytes, lowest first: 44, 1, 0, 0 gives 300. The
        // cast keeps the top byte from being shifted into the sign of an int.
        const uint32_t serial = s[0] | (s[1] << 8) | (s[2] << 16) | (uint32_t{s[3]} << 24);
        CMapDD& map = h[1] == 36 ? mapToneObj : mapPenShapeObj;
        if (!map.remove(serial)) return false;
      }
    }
    p += 2 + static_cast<uint64_t>(len);
  }
  return true;
}

void CEventMngr::abandonOpenEvent() {
  // The walk must come before curLength is lowered, because dropStatusOfRange refuses a range that
  // ends beyond it.
  if (curLength > topEventPos) dropStatusOfRange(topEventPos, curLength - topEventPos);
  curLength = topEventPos;
  openEventHdrSeen = false;
}

// Steps back over the last event but keeps its bytes for redo. With events at 0 and 10 and the end
// at 20, the first undo adds 20 to the ring, steps back to 10, cuts there, then steps back once
// more to 0.
bool CEventMngr::undoEvent() {
  if (eventCnt == 0 || evTopTable.getBackCnt() == 0) return false;
  if (evTopTable.getForeCnt() == 0) {
    // Only the first undo of a run needs this end mark; redoEvent reads it as the end of the last
    // event.
    if (!evTopTable.addValue(topEventPos)) return false;
    if (!evTopTable.last()) return false;
  }
  const uint32_t s = evTopTable.getTopValue();
  if (s > topEventPos) return false;
  // The open part beyond the last event is cut as well, so its status bits go too.
  if (!dropStatusOfRange(s, curLength - s)) return false;
  if (!evTopTable.last()) return false;
  topEventPos = curLength = s;
  --eventCnt;
  return true;
}

bool CEventMngr::redoEvent() {
  if (evTopTable.getForeCnt() < 2) return false;
  if (!evTopTable.next()) return false;
  uint32_t end = 0;
  // The next offset in the ring is the end of the event being restored. If it is missing or out of
  // range, the step is taken back so the ring still matches eventCnt.
  if (!evTopTable.getValue(1, end) || end < topEventPos || end > limitLen) {
    evTopTable.last();
    return false;
  }
  topEventPos = curLength = end;
  ++eventCnt;
  return true;
}

bool CEventMngr::clearUndo() { return evTopTable.clearForeCnt() > 0; }

bool CEventMngr::clearRedo() { return evTopTable.clearForeCnt() > 0; }

bool CEventMngr::removeLastEvent() {
  if (eventCnt == 0 || evTopTable.getBackCnt() == 0) return false;
  const uint32_t s = evTopTable.getTopValue();
  if (s > topEventPos) return false;
  dropStatusOfRange(s, curLength - s);
  topEventPos = curLength = s;
  // The entry is deleted instead of stepped over as in undoEvent, so this event is not left for a
  // redo.
  evTopTable.delValue();
  --eventCnt;
  return true;
}

// Finds the first packet of the last closed event that is outside the status and info groups,
// skipping those written ahead of it. Returns false if there is none or a length cannot be read.
bool CEventMngr::getLastEventHdr(SEventHdr& hdr) const {
  if (eventCnt == 0 || evTopTable.getBackCnt() == 0) return false;
  uint64_t p = evTopTable.getTopValue();
  while (p < topEventPos) {
    uint8_t h[2];
    if (p + 2 > topEventPos || readAt(static_cast<uint32_t>(p), h, 2) != 2) return false;
    if (!IsStatusOrInfoGroup(h[0])) {
      hdr = {h[0], h[1]};
      return true;
    }
    const int64_t len = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p + 2));
    if (len < 0) return false;
    p += 2 + static_cast<uint64_t>(len);
  }
  return false;
}

// ---- begin and end of a recording ----

bool CEventMngr::pushEventBegin() {
  if (!canRecord()) return true;
  if (!writeBasicStatus()) return false;
  if (!writeInfoAll()) return false;
  return writeEventHdr(2, 254);
}

bool CEventMngr::pushEventFin() {
  if (!canRecord()) return true;
  if (!writeEventHdr(2, 255)) return false;
  curStatus = esEnd;
  return true;
}

bool CEventMngr::removeEventFin() {
  if (curStatus != esEnd) return false;
  SEventHdr h;
  // Checked before removal, so that an event other than the end mark is not deleted by mistake.
  if (!getLastEventHdr(h) || h.group != 2 || h.code != 255) return false;
  if (!removeLastEvent()) return false;
  curStatus = esRecording;
  return true;
}

// ---- strokes ----

bool CEventMngr::pushEventStrokeBegin(float x, float y, float pressure, bool shape) {
  if (!canRecord()) return true;
  if (!ownerSource) return false;
  // A stroke left open would nest inside the new one; it ends with what it has.
  if (isStroking()) pushEventStrokeEnd();
  const ePaintLevel level = ownerSource->paintLevel();
  uint8_t group;
  switch (level) {
    case PAINT_LEVEL_kV2: group = 23; break;
    case PAINT_LEVEL_kV4: group = 48; break;
    case PAINT_LEVEL_kV5: group = 80; break;
    default: return false;
  }
  // Shape strokes use the next group number: 23 becomes 24, 48 becomes 49 and 80 becomes 81.
  if (shape) ++group;
  // Status goes ahead of the begin packet so that it is in the stream before the stroke that
  // depends on it.
  if (!writeStrokeStatus()) return false;
  SEvStrokeState st = strokeSnapshot();
  SEvPaperState ps = paperSnapshot();
  strokeTarget.layer = static_cast<uint16_t>(st.drawLayer);
  strokeTarget.select = static_cast<uint16_t>(ps.activeMask);
  if (!writePacketBytes(group, 0, EncodeRecord(strokeTarget))) return false;
  strokeTotalCnt = strokePacketCnt = strokeCnt = 0;
  // The first point is held in memory and goes out with the first flush, not with the begin
  // packet.
  strokeList[0] = {x, y, pressure};
  strokeCnt = 1;
  strokeTotalCnt = 1;
  evEnbStat.set(enbStroking);
  return true;
}

// Writes the buffered points as one packet whose code is their number, 1 to 16. Group 18 ends the
// stroke and goes through writeEventHdr; group 17 leaves the event open. The buffer is emptied
// only on success.
bool CEventMngr::flushStrokePoints(uint8_t group) {
  // Points are written field by field into a fixed buffer: this runs for every 16 pen samples.
  uint8_t pts[16 * SEvStrokePoint::kSize];
  uint8_t* d = pts;
  for (uint32_t i = 0; i < strokeCnt; ++i) {
    for (float v : {strokeList[i].x, strokeList[i].y, strokeList[i].pressure}) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      // Stores the float's bits lowest byte first whatever the machine's order: 1.0 becomes 00 00
      // 80 3F.
      for (int k = 0; k < 4; ++k) *d++ = static_cast<uint8_t>(bits >> (8 * k));
    }
  }
  const uint8_t code = static_cast<uint8_t>(strokeCnt);
  const uint32_t len = strokeCnt * SEvStrokePoint::kSize;
  const bool ok = group == 18 ? writeEventHdr(group, code, pts, len) : writePacketHdr(group, code, pts, len);
  if (ok) {
    ++strokePacketCnt;
    strokeCnt = 0;
  }
  return ok;
}

bool CEventMngr::pushEventStrokeAdd(float x, float y, float pressure) {
  if (!canRecord()) return true;
  if (!isStroking()) return false;
  // A full buffer is flushed when the next point arrives, so at least one point is left for the
  // end packet. A stroke of 20 points gives a packet of 16 in group 17 and one of 4 in group 18;
  // one of exactly 16 needs just the end packet.
  if (strokeCnt == 16 && !flushStrokePoints(17)) {
    // A stroke missing its middle would replay wrongly; drop it whole.
    abandonOpenEvent();
    evEnbStat.clear(enbStroking);
    return false;
  }
  strokeList[strokeCnt++] = {x, y, pressure};
  ++strokeTotalCnt;
  return true;
}

bool CEventMngr::pushEventStrokeEnd() {
  if (!canRecord()) return true;
  if (!isStroking()) return false;
  const bool ok = strokeCnt > 0 && flushStrokePoints(18);
  // Without its end packet the stroke cannot be closed, so everything since the last closed event
  // is cut.
  if (!ok) abandonOpenEvent();
  evEnbStat.clear(enbStroking);
  strokeTotalCnt = strokePacketCnt = strokeCnt = 0;
  return ok;
}
