// The tone set file (".kts"): a "PTST" header, then per pattern a "KPAT" chunk (a 72-byte record
// and the name) directly followed by the image chunk of its 8-bit picture. The 72-byte record is
// also what a recording stores for a pattern a stroke paints through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/chunk_frame.h"
#include "image/image_chunk.h"
#include "image/streams.h"

class CPat8;
class CPat8Tone;
class CToneMngr;
struct SToneAttr;

inline constexpr uint32_t kTagPTST = ChunkTag("PTST");
inline constexpr uint32_t kTagKPAT = ChunkTag("KPAT");
inline constexpr uint32_t kPatRecordBytes = 72;

// The flags word of a pattern record.
enum : uint32_t { kPatGenName = 0x1, kPatNega = 0x2, kPatPlain = 0x100 };

// The scrambling of every pattern picture this program writes, for both kinds of item.
SImageDescriptor PatternImageScrambling();

// The 72-byte record of a plain pattern and of a tone (name length from the UTF-16 name).
void MakePatChunkRecord(std::vector<uint8_t>& record, const CPat8& pat);
void MakeToneChunkRecord(std::vector<uint8_t>& record, const CPat8Tone& tone);
// genName and the six tone numbers of a record (the name is not in the record).
void ToneAttrFromChunkRecord(const uint8_t* record, SToneAttr& attr);
// The tone numbers a tone can be built from: finite, with a positive resolution and line count.
bool ToneAttrValid(const SToneAttr& attr);

// 37 for an empty set (no file), 5 when it cannot be created, 20 for an item of another kind,
// else the first failure or 0; on success the set's last path and Modified are updated.
int SaveToneSet(const std::string& path, CToneMngr& mngr);
int LoadToneSet(const std::string& path, CToneMngr& mngr, bool append);
// The same from a stream holding the file; path becomes the last path of a replacing load.
int LoadToneSet(TStream& s, const std::string& path, CToneMngr& mngr, bool append);
