// The nib set file (".psh"): a "PSST" header, then per nib a "PSHP" chunk (a 120-byte record and
// the name) followed, for an image nib, by the image chunk of its 8-bit picture. The same nib
// chunk is embedded in every brush of a brush set file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/chunk_frame.h"
#include "image/image_chunk.h"
#include "image/streams.h"

class CPenShapeObj;
class CPenShapeMngr;

inline constexpr uint32_t kTagPSST = ChunkTag("PSST");
inline constexpr uint32_t kTagPSHP = ChunkTag("PSHP");
inline constexpr uint32_t kNibRecordBytes = 120;
inline constexpr uint16_t kNibRecordVersion = 2;  // names in UTF-16 from this version on

// The scrambling of every nib picture this program writes (any set reads alike).
SImageDescriptor NibImageScrambling();

// 37 for an empty set (no file made), 5 when the file cannot be created, else the first item's
// failure or 0; on success the manager's last path is the file and it is no longer modified.
int WriteNibSet(const std::string& path, CPenShapeMngr& mngr);
// The chunk head, record, name and padding, and the picture's chunk for an image nib; 8 short.
int WriteNibRecord(TStream& s, const CPenShapeObj& nib);
// 20 for a nib of no known type; any failure cuts the stream back to the chunk's start.
int SafeWriteNibRecord(TStream& s, const CPenShapeObj& nib);

int ReadNibSet(const std::string& path, CPenShapeMngr& mngr, bool append);
// The same from a stream holding the file; path becomes the last path of a replacing load.
int ReadNibSet(TStream& s, const std::string& path, CPenShapeMngr& mngr, bool append);
// One nib chunk's payload (size bytes after its head) and the picture chunk that follows it; the
// picture chunk's bytes are added to consumed. The stream is left anywhere on failure.
int ReadNibRecord(TStream& s, uint32_t size, int64_t& consumed, std::unique_ptr<CPenShapeObj>& out);
