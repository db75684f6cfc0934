/*
 * Turns the event manager's packet stream into chunks, inside a document or as a standalone event
 * file, and reads them back. A common header is followed either by the raw stream or by compressed
 * blocks, one for each memory segment. Readers find the event chunk, stepping over a thumbnail,
 * check its header, fill the manager and walk the packets before they mark the stream as loaded.
 * Loading from a document accepts newer versions, loading a file refuses them. Export closes the
 * recording with an end event for the time of writing and takes it out again afterwards.
 */
#include "events/event_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <vector>

#include "base/resource_strings.h"
#include "platform/atomic_output.h"
#include "platform/sablewick_compress.h"
#include "base/warning.h"

namespace {

// Header lengths in bytes, with tag and size field counted. The size field itself leaves those
// eight bytes out, so the 56-byte packet header announces 48.
constexpr uint32_t kKevsHeader = 40;
constexpr uint32_t kKevpHeader = 56;
constexpr uint32_t kKbevHeader = 28;
constexpr uint32_t kKevpSize = 48;
// The largest file version this build understands; newer streams may hold unknown packets.
constexpr uint32_t kMaxFileVersion = CEventMngr::kFileVersion;

// Bytes needed to reach the next multiple of four: n = 5 gives (4 - 1) & 3 = 3, while n = 8 gives
// 4 & 3 = 0. The outer mask turns a full four into none.
uint32_t Pad4(uint32_t n) { return (4 - (n & 3)) & 3; }

bool WriteAll(TStream& s, const void* p, size_t n) { return n == 0 || s.WriteBuffer(p, static_cast<int64_t>(n)); }

// n may not exceed the four bytes of the array; the callers pass a Pad4 result, which is at most
// 3.
bool WriteZeros(TStream& s, size_t n) {
  static const uint8_t zeros[4] = {};
  return n == 0 || WriteAll(s, zeros, n);
}

// The 40 bytes that "KEVS" and "KEVP" share.
void PutCommonHeader(EvWriter& w, uint32_t tag, uint32_t size, sSize paper, uint16_t version, uint16_t flags,
                     const CEventMngr& m) {
  w.u32(tag);
  w.u32(size);
  w.i32(paper.x);
  w.i32(paper.y);
  w.u16(version);
  w.u16(flags);
  w.u16(CEventMngr::kAppVerMajor);
  w.u16(CEventMngr::kAppVerMinor);
  // Count and length are taken at this moment, so the manager must not change until the payload
  // behind the header is written.
  w.u32(m.getEventCnt());
  w.u32(m.getTopEventPos());
  w.zeros(8);
}

struct CommonHeader {
  uint32_t tag, size;
  int32_t paperW, paperH;
  uint16_t version, flags, major, minor;
  uint32_t eventCnt, streamLen;
};

// h must hold 40 bytes. The fields are read in the order PutCommonHeader writes them, so both have
// to change together; the last eight bytes are zeros and are left unread.
CommonHeader ParseCommonHeader(const uint8_t* h) {
  EvReader r(h, kKevsHeader);
  CommonHeader c{};
  c.tag = r.u32();
  c.size = r.u32();
  c.paperW = r.i32();
  c.paperH = r.i32();
  c.version = r.u16();
  c.flags = r.u16();
  c.major = r.u16();
  c.minor = r.u16();
  c.eventCnt = r.u32();
  c.streamLen = r.u32();
  return c;
}

int64_t Remaining(TStream& s) { return s.BytesLeft(); }

// After a failed read the manager must not offer a partial stream for playing.
void DropPartialStream(CEventMngr& m) {
  m.restart();
  m.fileLoaded = false;
}

// Whether the loaded stream is a clean sequence of packets; newer versions may hold kinds this
// build does not know, so only streams of known versions are walked.
bool StreamIsWhole(const CEventMngr& m, uint16_t version) {
  if (version > kMaxFileVersion) return true;
  return m.walkPackets(0, m.getTopEventPos());
}

// Only regular files count: a directory or a device at the path is reported as not found.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- writers ----

int WriteEventDataBlocks(TStream& stream, const CEventMngr& mngr, TProgressDlg* progress) {
  try {
    const uint32_t segCount = mngr.getDataSegCount();
    const uint32_t total = mngr.getTopEventPos();
    if (segCount == 0 || total == 0) return kEvFileNothing;
    const uint32_t unit = mngr.getUnitLen();
    std::vector<uint8_t> packed;
    packed.reserve(0x10000);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < segCount; ++i) {
      // Each segment is taken as full except the last. With a unit of 1000 and a total of 2500,
      // three segments give blocks of 1000, 1000 and 500.
      const uint32_t raw = std::min(unit, total - offset);
      if (raw > unit) return kEvFileBlockSize;
      const uint8_t* seg = mngr.segmentData(i);
      if (!seg) return kEvFileSegmentShort;
      // Blocks are compressed straight from segment memory; the stream is never copied whole.
      // Stroke data compresses nearly as well at the fast level, at several times the speed.
      if (sablewick::CompressToMemory(seg, raw, packed, sablewick::CompressLevel::Fast) == 0)
        return kEvFileNoMemory;
      const uint32_t clen = static_cast<uint32_t>(packed.size());
      std::vector<uint8_t> h;
      EvWriter w(h);
      w.u32(kEvTagKBEV);
      // The size counts what follows tag and size: 20 more header bytes, the data and its padding.
      // For 10 compressed bytes that is 10 + 2 + 20 = 32. The exact 10 is stored separately below,
      // so that a reader can leave the padding out.
      w.u32(clen + Pad4(clen) + 20);
      w.u32(offset);
      w.u32(raw);
      w.u32(clen);
      w.zeros(8);
      if (!WriteAll(stream, h.data(), h.size()) || !WriteAll(stream, packed.data(), clen) ||
          !WriteZeros(stream, Pad4(clen)))
        return kEvFileShortWrite;
      offset += raw;
      if (progress) progress->incStep(1);
    }
    return kEvFileOk;
  } catch (const std::bad_alloc&) {
    return kEvFileNoMemory;
  } catch (...) {
    return kEvFileException;
  }
}

int WriteEventPacketChunk(TStream& stream, const CEventMngr& mngr, sSize paper, int version,
                          TProgressDlg* progress, uint16_t flags) {
  // An empty recording is turned away before anything is written, so no header stands without
  // blocks.
  if (mngr.getTopEventPos() == 0) return kEvFileNothing;
  // A version outside the known range counts as none given. The larger of the manager's and this
  // build's version is then written, so a stream loaded from a newer version keeps its higher
  // number and is not passed off as a known one.
  const uint16_t ver = (version >= 0 && version <= static_cast<int>(kMaxFileVersion))
                           ? static_cast<uint16_t>(version)
                           : std::max<uint16_t>(mngr.fileVersion, kMaxFileVersion);
  std::vector<uint8_t> h;
  EvWriter w(h);
  PutCommonHeader(w, kEvTagKEVP, kKevpSize, paper, ver, flags, mngr);
  w.u32(mngr.getDataSegCount());
  w.u32(mngr.getUnitLen());
  w.zeros(8);
  if (!WriteAll(stream, h.data(), h.size())) return kEvFileShortWrite;
  return WriteEventDataBlocks(stream, mngr, progress);
}

int WriteEventStreamChunk(TStream& stream, const CEventMngr& mngr, sSize paper) {
  const uint32_t len = mngr.getTopEventPos();
  std::vector<uint8_t> h;
  EvWriter w(h);
  // Unlike the packet form, this one carries the stream uncompressed within the chunk. The 32 is
  // the rest of the common header after tag and size; a stream of 10 bytes gives 10 + 2 + 32 = 44.
  PutCommonHeader(w, kEvTagKEVS, len + Pad4(len) + 32, paper, kMaxFileVersion, 0, mngr);
  if (!WriteAll(stream, h.data(), h.size())) return kEvFileShortWrite;
  if (mngr.saveDataAll(stream) != len) return kEvFileShortWrite;
  if (!WriteZeros(stream, Pad4(len))) return kEvFileShortWrite;
  return kEvFileOk;
}

// Writes the packet form at the current position. A failure cuts the stream back to that position,
// which also drops whatever followed it, so the chunk belongs at the end of the stream. An empty
// recording takes the same path and returns kEvFileNothing.
int SaveEventsToStream(TStream& stream, const CEventMngr& mngr, sSize paper, TProgressDlg* progress) {
  const int64_t start = stream.Position();
  int rc;
  try {
    rc = WriteEventPacketChunk(stream, mngr, paper, -1, progress, 0);
  } catch (...) {
    rc = kEvFileException;
  }
  if (rc != kEvFileOk) {
    // The document file must not keep a partial event chunk.
    stream.SetSize(start);
    stream.SetPosition(start);
  }
  return rc;
}

// ---- readers ----

int ReadEventChunkHeader(TStream& stream, uint8_t header[40]) {
  // On success header holds the event chunk's header and the stream stands 40 bytes into that
  // chunk. On failure the position is left where reading stopped; rewinding is up to the caller.
  if (!stream.ReadBuffer(header, kKevsHeader)) return kEvFileShortRead;
  CommonHeader c = ParseCommonHeader(header);
  if (c.tag == kEvTagKTNL) {
    // 32 of the thumbnail's payload bytes are already read; its size may not claim fewer.
    if (c.size < 32) return kEvFileWrongSize;
    // The 40 bytes read were eight of tag and size plus 32 of payload. A thumbnail of size 100
    // therefore has 68 bytes left to skip.
    const int64_t skip = int64_t{c.size} - 32;
    if (skip > Remaining(stream) || !stream.SetPosition(stream.Position() + skip)) return kEvFileShortRead;
    if (!stream.ReadBuffer(header, kKevsHeader)) return kEvFileShortRead;
    c = ParseCommonHeader(header);
  }
  if (c.tag != kEvTagKEVP && c.tag != kEvTagKEVS) return kEvFileWrongTag;
  return kEvFileOk;
}

int ReadEventDataBlock(TStream& stream, CEventMngr& mngr, uint32_t& appended) {
  appended = 0;
  try {
    uint8_t hb[kKbevHeader];
    if (!stream.ReadBuffer(hb, kKbevHeader)) return kEvFileShortRead;
    EvReader r(hb, kKbevHeader);
    const uint32_t tag = r.u32();
    const uint32_t size = r.u32();
    r.u32();  // stream offset of the block's first byte
    const uint32_t raw = r.u32();
    const uint32_t clen = r.u32();
    if (tag != kEvTagKBEV) return kEvFileWrongTag;
    // The test against 20 has to come first, because the unsigned subtraction would wrap for a
    // smaller size and let a huge clen pass.
    if (size < 20 || clen > size - 20 || clen == 0) return kEvFileWrongSize;
    if (raw == 0 || raw > mngr.getUnitLen()) return kEvFileBlockSize;
    // Blocks are appended in file order; the offset a writer noted is not read.
    const uint32_t body = size - 20;
    // Checked before the buffers are allocated, so a false size cannot ask for more memory than
    // the stream has bytes left.
    if (int64_t{body} > Remaining(stream)) return kEvFileShortRead;
    std::vector<uint8_t> packed, unpacked;
    try {
      packed.resize(body);
      unpacked.resize(raw);
    } catch (const std::bad_alloc&) {
      return kEvFileNoMemory;
    }
    if (!stream.ReadBuffer(packed.data(), body)) return kEvFileShortRead;
    size_t got = 0;
    // The body may end in padding, so only clen bytes are unpacked. The result must fill exactly
    // the announced raw length; a shorter one is refused before anything reaches the manager.
    if (sablewick::Decompress(packed.data(), clen, unpacked.data(), raw, &got) != sablewick::CompressResult::Ok ||
        got != raw)
      return kEvFileAppend;
    appended = mngr.writeDataEx(unpacked.data(), raw);
    if (appended != raw) return kEvFileAppend;
    return kEvFileOk;
  } catch (...) {
    return kEvFileException;
  }
}

int ReadEventDataBlocks(TStream& stream, CEventMngr& mngr, uint32_t length, TProgressDlg* progress,
                        uint32_t& appended) {
  appended = 0;
  // Every block that succeeds adds at least one byte, since an empty one is refused, so the loop
  // comes to an end.
  while (appended < length) {
    const int64_t blockStart = stream.Position();
    uint32_t n = 0;
    const int rc = ReadEventDataBlock(stream, mngr, n);
    appended += n;
    // Blocks must meet the announced length exactly. For a length of 1500, two blocks of 1000
    // reach 2000 and fail. The surplus is already in the manager by then, and the caller has to
    // drop it.
    if (rc == kEvFileOk && appended > length) {
      stream.SetPosition(blockStart);
      return kEvFileBlockSize;
    }
    if (rc != kEvFileOk) {
      stream.SetPosition(blockStart);
      return rc;
    }
    if (progress) progress->incStep(1);
  }
  return kEvFileOk;
}

int ReadEventPacketChunk(TStream& stream, CEventMngr& mngr, TProgressDlg* progress, bool strict) {
  uint8_t hb[kKevpHeader];
  if (!stream.ReadBuffer(hb, kKevpHeader)) return kEvFileShortRead;
  const CommonHeader c = ParseCommonHeader(hb);
  EvReader r(hb + 40, 16);
  const uint32_t blockCount = r.u32();
  const uint32_t unit = r.u32();
  if (c.tag != kEvTagKEVP) return kEvFileWrongTag;
  // These header checks come before restart(), so a chunk refused here leaves the manager's
  // present stream as it was.
  if (c.size != kKevpSize) return kEvFileWrongSize;
  if (!mngr.isInitOK()) return kEvFileNoManager;
  if (strict && c.version > kMaxFileVersion) return kEvFileVersionNewer;
  if (blockCount == 0 || c.streamLen == 0) return kEvFileNothing;
  if (unit != mngr.getUnitLen()) return kEvFileBlockSize;
  // The count only sizes the progress: blocks are read until they hold the announced length.
  if (!mngr.restart()) return kEvFileNoManager;
  if (progress) progress->reset(static_cast<int>(blockCount), 0);
  uint32_t appended = 0;
  int rc = ReadEventDataBlocks(stream, mngr, c.streamLen, progress, appended);
  if (rc == kEvFileOk && appended != c.streamLen) rc = kEvFileStreamShort;
  if (rc == kEvFileOk) {
    // The length and event count are handed over before the walk, which runs up to the manager's
    // top position.
    mngr.setupPlayPos(appended, c.eventCnt);
    if (!StreamIsWhole(mngr, c.version)) rc = kEvFileStreamShort;
  }
  if (rc != kEvFileOk) {
    DropPartialStream(mngr);
    return rc;
  }
  mngr.fileVersion = static_cast<uint8_t>(c.version);
  mngr.fileExtFlags = c.flags;
  mngr.fileLoaded = true;
  return kEvFileOk;
}

int ReadEventChunks(TStream& stream, CEventMngr& mngr, TProgressDlg* progress, bool strict) {
  uint8_t hb[kKevsHeader];
  int rc = ReadEventChunkHeader(stream, hb);
  if (rc != kEvFileOk) return rc;
  const CommonHeader c = ParseCommonHeader(hb);
  if (c.tag == kEvTagKEVP) {
    // The packet reader reads its 56-byte header from the start, so the 40 bytes already taken are
    // given back.
    stream.SetPosition(stream.Position() - kKevsHeader);
    return ReadEventPacketChunk(stream, mngr, progress, strict);
  }
  if (strict && c.version > kMaxFileVersion) return kEvFileVersionNewer;
  if (c.flags != 0) return kEvFileFlags;
  // Computed in 64 bits so that a size too small for its stream shows as negative. A size of 44
  // with a stream of 10 leaves 2 bytes of padding.
  const int64_t padding = int64_t{c.size} - c.streamLen - 32;
  if (padding < 0) return kEvFileWrongSize;
  if (!mngr.isInitOK()) return kEvFileNoManager;
  if (int64_t{c.streamLen} > Remaining(stream)) return kEvFileStreamShort;
  if (mngr.loadData(stream, c.streamLen, c.eventCnt) != c.streamLen || mngr.getTopEventPos() != c.streamLen) {
    DropPartialStream(mngr);
    return kEvFileStreamShort;
  }
  if (!StreamIsWhole(mngr, c.version)) {
    DropPartialStream(mngr);
    return kEvFileStreamShort;
  }
  mngr.fileVersion = static_cast<uint8_t>(c.version);
  mngr.fileExtFlags = c.flags;
  mngr.fileLoaded = true;
  // Padding is skipped only when all of it is there; a stream that ends right after its last
  // packet still loads.
  if (padding && Remaining(stream) >= padding) stream.SetPosition(stream.Position() + padding);
  return kEvFileOk;
}

int LoadEventsFromStream(TStream& stream, CEventMngr& mngr, TProgressDlg* progress) {
  const int64_t start = stream.Position();
  int rc;
  try {
    // Not strict: a newer version is read too, though StreamIsWhole does not walk its packets.
    rc = ReadEventChunks(stream, mngr, progress, false);
  } catch (...) {
    rc = kEvFileException;
  }
  if (rc != kEvFileOk) stream.SetPosition(start);
  return rc;
}

int LoadEventFile(const std::string& path, CEventMngr* mngr, TProgressDlg* progress) {
  if (!FileExists(path)) return kEvFileNotFound;
  if (!mngr || !mngr->isInitOK()) return kEvFileNoManager;
  try {
    auto f = TryCreateFileStream(path, fmOpenRead | fmShareDenyNone);
    if (!f) return kEvFileCannotOpen;
    if (progress) progress->setMsg2(FormatResString(rsLoadingFmt, LoadResString(rsEventData)));
    return ReadEventChunks(*f, *mngr, progress, true);
  } catch (...) {
    return kEvFileException;
  }
}

int ReadEventFileThumbnail(const std::string& path, const EvThumbnailReader& reader, sSize* paper) {
  if (!FileExists(path)) return kEvFileNotFound;
  try {
    auto f = TryCreateFileStream(path, fmOpenRead | fmShareDenyNone);
    if (!f) return kEvFileCannotOpen;
    uint8_t hb[kKevsHeader];
    const int rc = ReadEventChunkHeader(*f, hb);
    if (rc != kEvFileOk) return rc;
    // The size is stored before the thumbnail reader runs, so it stays set even if that reader
    // fails.
    if (paper) {
      const CommonHeader c = ParseCommonHeader(hb);
      *paper = {c.paperW, c.paperH};
    }
    // The header search has already passed the thumbnail, so the reader gets the stream from its
    // first byte.
    if (!f->SetPosition(0)) return kEvFileShortRead;
    return reader ? reader(*f) : kEvFileOk;
  } catch (...) {
    return kEvFileException;
  }
}

bool ExportEventFile(const platform::SOutputTarget& path, IEventFileDocument& doc, bool withThumbnail, uint16_t flags,
                     int version, bool packetForm, TProgressDlg* progress) {
  CEventMngr* m = doc.eventMngr();
  if (!m || !m->isRecording()) return false;
  // The redo history is gone from here on, whether or not the export succeeds.
  doc.disposeRedo();
  if (!m->pushEventFin()) return false;
  // Counted with the end event in place, to match the segments the packet writer steps through.
  // The raw form reports no step of its own.
  if (progress) progress->reset((withThumbnail ? 1 : 0) + static_cast<int>(m->getDataSegCount()), 0);
  const bool ok = platform::WriteAtomically(path, [&](const std::string& fresh) {
    auto f = TryCreateFileStream(fresh, fmCreate);
    if (!f) return false;
    if (withThumbnail) {
      if (progress) progress->setMsg2(FormatResString(rsSavingFmt, LoadResString(rsThumbnail)));
      // A missing thumbnail does not spoil the export.
      doc.writeThumbnailChunk(*f, version > 15);
      if (progress) progress->incStep(1);
    }
    if (progress) progress->setMsg2(FormatResString(rsSavingFmt, LoadResString(rsEventData)));
    // version and flags reach the packet form only; the raw form writes this build's version and
    // zero flags.
    const int rc = packetForm ? WriteEventPacketChunk(*f, *m, doc.paperSize(), version, progress, flags)
                              : WriteEventStreamChunk(*f, *m, doc.paperSize());
    return rc == kEvFileOk;
  });
  // The cause of a failure outlasts the clean-up for the caller's message.
  const int cause = errno;
  // Runs after success and failure alike, since the recording goes on and its next event must not
  // follow an end event.
  if (!m->removeEventFin()) ShowWarningMessage("Alert: failed to remove EventFin!");
  errno = cause;
  return ok;
}
