// Event chunks and event files: "KEVS" (the raw stream), "KEVP" (a header) followed by "KBEV"
// blocks (compressed segments), optionally after a "KTNL" thumbnail chunk. Every size read from a
// file is bounded before it is used, and a failed read leaves no partial stream to play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/progress.h"
#include "events/event_mngr.h"
#include "image/geometry.h"
#include "image/streams.h"
#include "platform/atomic_output.h"

// Result codes of the event chunk readers and writers (0 is success).
enum : int {
  kEvFileOk = 0,
  kEvFileNoMemory = 1,
  kEvFileException = 3,
  kEvFileNotFound = 4,
  kEvFileCannotOpen = 6,
  kEvFileShortWrite = 8,
  kEvFileShortRead = 9,
  kEvFileVersionNewer = 12,
  kEvFileFlags = 15,
  kEvFileWrongTag = 16,
  kEvFileWrongSize = 17,
  kEvFileNoManager = 40,
  kEvFileStreamShort = 41,  // also: a packet of the stream runs past its end
  kEvFileNothing = 42,
  kEvFileSegmentShort = 43,
  kEvFileBlockSize = 44,
  kEvFileAppend = 45,
};

constexpr uint32_t kEvTagKEVS = 0x5356454B;  // "KEVS" as a little-endian word
constexpr uint32_t kEvTagKEVP = 0x5056454B;  // "KEVP"
constexpr uint32_t kEvTagKBEV = 0x5645424B;  // "KBEV"
constexpr uint32_t kEvTagKTNL = 0x4C4E544B;  // "KTNL"

// What an export needs of the document.
class IEventFileDocument {
 public:
  virtual ~IEventFileDocument() = default;
  virtual CEventMngr* eventMngr() = 0;
  virtual sSize paperSize() const = 0;
  // Drops the document's redo history and, while recording, the redo side of the event ring.
  virtual void disposeRedo() = 0;
  // Writes the document's thumbnail chunk ("KTNL"); 0 on success.
  virtual int writeThumbnailChunk(TStream& stream, bool newerKind) = 0;
};

// Writers.
int WriteEventDataBlocks(TStream& stream, const CEventMngr& mngr, TProgressDlg* progress);
// version < 0: none given.
int WriteEventPacketChunk(TStream& stream, const CEventMngr& mngr, sSize paper, int version,
                          TProgressDlg* progress, uint16_t flags);
int WriteEventStreamChunk(TStream& stream, const CEventMngr& mngr, sSize paper);
int SaveEventsToStream(TStream& stream, const CEventMngr& mngr, sSize paper, TProgressDlg* progress);

// Readers.
int ReadEventChunkHeader(TStream& stream, uint8_t header[40]);
int ReadEventDataBlock(TStream& stream, CEventMngr& mngr, uint32_t& appended);
int ReadEventDataBlocks(TStream& stream, CEventMngr& mngr, uint32_t length, TProgressDlg* progress,
                        uint32_t& appended);
int ReadEventPacketChunk(TStream& stream, CEventMngr& mngr, TProgressDlg* progress, bool strict);
int ReadEventChunks(TStream& stream, CEventMngr& mngr, TProgressDlg* progress, bool strict);
int LoadEventsFromStream(TStream& stream, CEventMngr& mngr, TProgressDlg* progress);
int LoadEventFile(const std::string& path, CEventMngr* mngr, TProgressDlg* progress = nullptr);

// Reads the paper size of the event header (when paper is given), rewinds, and hands the stream
// to the thumbnail reader, whose result is returned.
using EvThumbnailReader = std::function<int(TStream& stream)>;
int ReadEventFileThumbnail(const std::string& path, const EvThumbnailReader& reader, sSize* paper);

// Writes the document's recording as an event file; version < 0: none given.
bool ExportEventFile(const platform::SOutputTarget& path, IEventFileDocument& doc, bool withThumbnail, uint16_t flags,
                     int version, bool packetForm, TProgressDlg* progress = nullptr);
