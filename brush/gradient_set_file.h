// The gradient set file (".kgs"): a "GRST" header, then per gradient (the special one is never
// written) a "KGRD" chunk with its attributes, name and colour stops as 24-byte records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/chunk_frame.h"
#include "image/streams.h"

class CGradMngr;
class CGradObj;

inline constexpr uint32_t kTagGRST = ChunkTag("GRST");
inline constexpr uint32_t kTagKGRD = ChunkTag("KGRD");
inline constexpr uint32_t kGradChunkHeadBytes = 28;  // after the chunk's tag and size
inline constexpr uint16_t kGradientSetVersion = 2;

// 37 when the set holds no gradient besides the special one (no file), 5 when it cannot be
// created, 20 for a gradient whose stops are not packed, 8 short, 3 exception; on success the
// set's last path and Modified are updated.
int SaveGradientSet(const std::string& path, CGradMngr& mngr);
int LoadGradientSet(const std::string& path, CGradMngr& mngr, bool append);
// The same from a stream holding the file; path becomes the last path of a replacing load.
int LoadGradientSet(TStream& s, const std::string& path, CGradMngr& mngr, bool append);

// One gradient chunk (head, name, stops); cut back on failure.
int WriteGradientChunk(TStream& s, const CGradObj& grad);
// One gradient chunk's payload (size bytes after its head) into grad: 9 short, 12 too new, 20
// fewer than two stops or stops that make no gradient, 48 a stop that cannot be stored. The stops
// come out packed; attributes out of range read as the first of their kind.
int ReadGradientChunk(TStream& s, uint32_t size, CGradObj& grad);
