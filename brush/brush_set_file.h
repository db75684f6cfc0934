// The brush set file (".pmt"): a "PMST" header, then per brush a "PMTD" chunk (a 72-byte record
// and the name), followed by its icon's image chunk when it has an icon and by its nib chunk
// ("PSHP", nib_set_file.h) when it has a nib.
#pragma once

#include <cstdint>
#include <string>

#include "image/chunk_frame.h"
#include "image/image_chunk.h"
#include "image/streams.h"

class CPenMethodObj;
class CPenMethodMngr;

inline constexpr uint32_t kTagPMST = ChunkTag("PMST");
inline constexpr uint32_t kTagPMTD = ChunkTag("PMTD");
inline constexpr uint32_t kBrushRecordBytes = 72;

// The flags word of a brush record.
enum : uint32_t {
    kBrushHasNib = 0x1,
    kBrushHasIcon = 0x2,
    kBrushRenderType = 0x10,     // bit 0 of renderType
    kBrushGradient = 0x100,      // enbGrad
    kBrushTone = 0x200,          // enbTone
    kBrushPrsRadius = 0x10000,   // enbPrsRadius
    kBrushPrsOpaque = 0x20000,   // enbPrsOpaque
    kBrushOldVersion5 = 0x100000,  // records before version 4: render version prVersion5
};

// The scrambling of every brush icon this program writes.
SImageDescriptor BrushIconScrambling();

// 37 for an empty set (no file), 5 when it cannot be created, else the first brush's failure or
// 0; on success the manager's last path is the file and it is no longer modified.
int WriteBrushSet(const std::string& path, CPenMethodMngr& mngr);
int WriteBrushRecord(TStream& s, const CPenMethodObj& preset);
// Exceptions give 3; any failure cuts the stream back to the chunk's start.
int SafeWriteBrushRecord(TStream& s, const CPenMethodObj& preset);
int ReadBrushSet(const std::string& path, CPenMethodMngr& mngr, bool append);
// The same from a stream holding the file; path becomes the last path of a replacing load.
int ReadBrushSet(TStream& s, const std::string& path, CPenMethodMngr& mngr, bool append);
