// The segment store under CEventMngr: positional reads and writes that may cross one segment
// boundary, growth by whole segments, and export and import of the stream bytes.
#include <algorithm>
#include <cstring>
#include <new>

#include "events/event_mngr.h"
#include "events/packet_length.h"
#include "image/block_memory.h"

// Free takes the byte count along with the pointer, so the deleter carries the size that was
// actually allocated.
void SMemSegFree::operator()(uint8_t* p) const { block_memory::Free(p, bytes); }

// Works on a local owner first, so a failed allocation leaves the old buffer and length as they
// were. A size of 0 still takes one byte, which gives a non-null buffer with length 0.
bool CMemSeg::alloc(uint32_t size) {
  const uint32_t bytes = std::max<uint32_t>(size, 1);
  std::unique_ptr<uint8_t[], SMemSegFree> p(block_memory::Allocate(bytes), SMemSegFree{bytes});
  if (!p) return false;
  // The move releases the previous block with its own recorded size, then takes over the new
  // pointer and deleter together.
  buffer = std::move(p);
  length = size;
  return true;
}

void CMemSeg::freeBuf() {
  buffer.reset();
  length = 0;
}

uint32_t CMemSeg::writeData(const void* src, uint32_t ofs, uint32_t len) {
  // Testing ofs first keeps length - ofs from wrapping. With length 100, ofs 90 and len 20, 10
  // bytes are copied and 10 is returned.
  if (!isValid() || ofs >= length) return 0;
  const uint32_t n = std::min(len, length - ofs);
  if (n) std::memcpy(buffer.get() + ofs, src, n);
  return n;
}

uint32_t CMemSeg::readData(uint32_t ofs, void* dst, uint32_t len) const {
  if (!isValid() || ofs >= length) return 0;
  const uint32_t n = std::min(len, length - ofs);
  if (n) std::memcpy(dst, buffer.get() + ofs, n);
  return n;
}

// limitLen grows only after the segment is stored, so a failure leaves it in step with segs. The
// 64-bit sum refuses growth past UINT32_MAX before it can wrap.
bool CEventMngr::addSegment() {
  if (unitLen == 0 || uint64_t{limitLen} + unitLen > UINT32_MAX) return false;
  try {
    auto seg = std::make_unique<CMemSeg>();
    if (!seg->alloc(unitLen)) return false;
    segs.push_back(std::move(seg));
  } catch (const std::bad_alloc&) {
    return false;
  }
  limitLen += unitLen;
  return true;
}

bool CEventMngr::reserve(uint32_t len) {
  // The comparison is strict, so a write that would exactly fill the last segment already adds the
  // next one. With limitLen 100, curLength 90 and len 10, 100 < 100 fails and a segment is added.
  if (uint64_t{curLength} + len < limitLen) return true;
  // One segment is enough for writeAt, which passes at most unitLen bytes.
  return addSegment();
}

void CEventMngr::locate(uint32_t pos, uint32_t& seg, uint32_t& ofs) const {
  seg = unitLen ? pos / unitLen : 0;
  ofs = unitLen ? pos % unitLen : 0;
}

// Leaves curLength alone; writeDataEx raises it from the returned count. pos may equal curLength,
// which appends, but may not lie beyond it, as that would leave a gap.
uint32_t CEventMngr::writeAt(uint32_t pos, const void* src, uint32_t len) {
  if (len == 0 || len > unitLen || pos > curLength) return 0;
  const uint64_t end = uint64_t{pos} + len;
  if (end > UINT32_MAX) return 0;
  if (end > curLength && !reserve(len)) return 0;
  uint32_t si, ofs;
  locate(pos, si, ofs);
  if (si >= segs.size()) return 0;
  const auto* s = static_cast<const uint8_t*>(src);
  // With unitLen 100, pos 95 and len 10, 5 bytes end segment 0 and 5 start segment 1. Since len is
  // at most unitLen, a third segment is not reached.
  const uint32_t first = std::min(len, unitLen - ofs);
  uint32_t done = segs[si]->writeData(s, ofs, first);
  if (done == first && len > first) {
    if (si + 1 >= segs.size()) return done;
    done += segs[si + 1]->writeData(s + first, 0, len - first);
  }
  return done;
}

uint32_t CEventMngr::writeDataEx(uint32_t pos, const void* src, uint32_t len) {
  const auto* s = static_cast<const uint8_t*>(src);
  uint32_t total = 0;
  while (total < len) {
    const uint32_t portion = std::min(len - total, unitLen);
    const uint32_t n = writeAt(pos + total, s + total, portion);
    total += n;
    // The maximum keeps an overwrite of earlier bytes from shortening the stream. It is taken on
    // each pass because writeAt refuses a position beyond curLength, so the next portion needs the
    // new end.
    curLength = std::max(curLength, pos + total);
    if (n != portion) break;
  }
  return total;
}

uint32_t CEventMngr::readAt(uint32_t pos, void* dst, uint32_t len) const {
  // A range that runs past curLength yields nothing, not the part that exists.
  if (len == 0 || len > unitLen || uint64_t{pos} + len > curLength) return 0;
  uint32_t si, ofs;
  locate(pos, si, ofs);
  if (si >= segs.size()) return 0;
  auto* d = static_cast<uint8_t*>(dst);
  const uint32_t first = std::min(len, unitLen - ofs);
  uint32_t done = segs[si]->readData(ofs, d, first);
  if (done == first && len > first) {
    if (si + 1 >= segs.size()) return done;
    done += segs[si + 1]->readData(0, d + first, len - first);
  }
  return done;
}

// Reads in portions of at most unitLen, so each crosses one boundary at most. With unitLen 100 and
// curLength 250, a request for 300 bytes from 0 returns 200, because the last portion would pass
// the end.
uint32_t CEventMngr::readData(uint32_t pos, void* dst, uint32_t len) const {
  auto* d = static_cast<uint8_t*>(dst);
  uint32_t total = 0;
  while (total < len) {
    const uint32_t portion = std::min(len - total, unitLen);
    const uint32_t n = readAt(pos + total, d + total, portion);
    total += n;
    if (n != portion) break;
  }
  return total;
}

// Hands segment memory straight to the stream without a copy, so each portion stops at its
// segment's end. A range beyond curLength writes nothing.
uint32_t CEventMngr::saveData(TStream& stream, uint32_t ofs, uint32_t len) const {
  if (uint64_t{ofs} + len > curLength || unitLen == 0) return 0;
  uint32_t total = 0;
  while (total < len) {
    uint32_t si, so;
    locate(ofs + total, si, so);
    if (si >= segs.size() || !segs[si]->isValid()) break;
    const uint32_t portion = std::min(len - total, unitLen - so);
    const int64_t n = stream.Write(segs[si]->buffer.get() + so, portion);
    // A negative result is not counted, and like a short write it ends the loop below.
    if (n > 0) total += static_cast<uint32_t>(n);
    if (n != portion) break;
  }
  return total;
}

uint32_t CEventMngr::getDataSegCount() const {
  if (unitLen == 0) return 0;
  // Rounds up: with unitLen 100, a topEventPos of 100 gives 1 and 101 gives 2. The 64-bit sum
  // cannot wrap near the 32-bit limit.
  return static_cast<uint32_t>((uint64_t{topEventPos} + unitLen - 1) / unitLen);
}

// The segment keeps ownership; the pointer dies when clearStream or shrinkBuffer drops that
// segment.
const uint8_t* CEventMngr::segmentData(uint32_t index) const {
  return index < segs.size() ? segs[index]->buffer.get() : nullptr;
}

bool CEventMngr::shrinkBuffer() {
  if (unitLen == 0) return false;
  // Keeps the segment that holds position curLength, even if it is still empty: with unitLen 100,
  // 200 bytes keep 3 segments. This matches the strict test in reserve.
  const size_t keep = size_t{curLength / unitLen} + 1;
  if (segs.size() <= keep) return false;
  segs.resize(keep);
  limitLen = static_cast<uint32_t>(segs.size()) * unitLen;
  return true;
}

void CEventMngr::resetCachedStatus() {
  appStat = {}; paperColor = {}; bgColor = {}; gradPos = {}; gradType = {}; trgtObj = {};
  evFlags = {}; penFlags = {}; penAttr = {}; penSize = {}; penEffect = {};
  fontAttrA = {}; fontAttr = {}; textData = {}; fontText.clear(); toneCache = {};
  curGradGroup.clear(); rulerAttr = {};
  pen4Map = pen5Map = {}; pen4Color = pen5Color = {}; pen4Param = pen5Param = {};
  pen4Attr = pen5Attr = {}; pen4ShapeID = pen5ShapeID = {};
  pen4RenderMode = pen5RenderMode = {}; pen4RenderParam = pen5RenderParam = {};
  pen4RenderOpt = pen5RenderOpt = {}; pen4StrokeParam = {}; pen5StrokeParam = {};
  // Serials in the maps point into the stream; with the stream gone the definitions must be
  // written again.
  mapToneObj.clear();
  mapPenShapeObj.clear();
  evEnbStat = {};
  strokeTotalCnt = strokePacketCnt = strokeCnt = 0;
  strokeTarget = {};
}

// Drops all segments and positions but leaves evTopTable untouched; restart resets the table as
// well.
bool CEventMngr::clearStream() {
  if (!isInitOK() || !evTopTable.isValid()) return false;
  segs.clear();
  limitLen = curLength = topEventPos = eventCnt = 0;
  playTopPos = playEventTop = playEventCnt = 0;
  resetCachedStatus();
  curStatus = esNothing;
  return true;
}

// The old contents are gone once clearStream succeeds, even if a later step fails.
bool CEventMngr::restart() {
  if (!clearStream()) return false;
  if (!evTopTable.restart()) return false;
  return addSegment();
}

uint32_t CEventMngr::loadData(TStream& stream, uint32_t len, uint32_t cnt) {
  if (!restart()) return 0;
  // restart has succeeded here, so unitLen is not 0: addSegment refuses a zero unit.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[unitLen]);
  if (!buf) return 0;
  uint32_t loaded = 0;
  while (loaded < len) {
    const uint32_t portion = std::min(len - loaded, unitLen);
    // A short read drops its whole portion and skips setupPlayPos, so a result below len marks an
    // incomplete load.
    if (stream.Read(buf.get(), portion) != portion) return loaded;
    const uint32_t n = write(buf.get(), portion);
    curLength += n;
    loaded += n;
    if (n != portion) return loaded;
  }
  setupPlayPos(loaded, cnt);
  return loaded;
}

void CEventMngr::setupPlayPos(uint32_t len, uint32_t cnt) {
  curLength = topEventPos = len;
  eventCnt = cnt;
  playTopPos = playEventTop = playEventCnt = 0;
}

namespace {
struct StreamPeekCtx {
  const CEventMngr* m;
  uint32_t base;
};
bool PeekStream(const void* ctx, uint32_t ofs, void* dst, uint32_t n) {
  const auto* c = static_cast<const StreamPeekCtx*>(ctx);
  const uint64_t at = uint64_t{c->base} + ofs;
  if (at > UINT32_MAX) return false;
  return c->m->readData(static_cast<uint32_t>(at), dst, n) == n;
}
}  // namespace

// pos is the first payload byte, after the two header bytes. The context lives on the stack, just
// for the duration of the call.
int64_t CEventMngr::getPacketLength(SEventHdr hdr, uint32_t pos) const {
  const StreamPeekCtx ctx{this, pos};
  return EvPacketLength(hdr.group, hdr.code, &PeekStream, &ctx);
}

// Checks that packets follow one another from start and that the last ends exactly on end. Each
// step advances by at least the 2 header bytes, so empty payloads cannot stall the loop.
bool CEventMngr::walkPackets(uint32_t start, uint32_t end) const {
  uint64_t p = start;
  while (p < end) {
    uint8_t h[2];
    if (p + 2 > end || readAt(static_cast<uint32_t>(p), h, 2) != 2) return false;
    const int64_t len = getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p + 2));
    if (len < 0) return false;
    const uint64_t next = p + 2 + static_cast<uint64_t>(len);
    if (next > end) return false;
    p = next;
  }
  return true;
}
