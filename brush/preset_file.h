// The parts every preset set file shares: a 32-byte header chunk (tag, size 24, then 24 bytes that
// each format lays out itself), item chunks walked in one loop that skips what it cannot use, and
// item names stored as UTF-16 (CP932 in older records) followed by zeros up to a multiple of 4.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/resource_strings.h"
#include "brush/preset_mngr.h"
#include "image/chunk_frame.h"
#include "image/streams.h"

// Codes of the preset files beyond the common chunk codes.
enum : int {
    kPresetNothing = 37,      // nothing to write, or nothing read
    kPresetRefused = 48,      // an item its manager would not take
    kPresetWriteFailed = 64,  // a palette that could not be written
};

inline constexpr int64_t kSetHeaderBytes = 32;
inline constexpr uint32_t kSetHeaderSize = 24;

// 0 with the stream open for reading; 4 when the file is missing, 6 when it cannot be opened.
int OpenPresetFile(const std::string& path, std::unique_ptr<TStream>& out);
// 0 with a new (or emptied) file open for writing; 5 when it cannot be created.
int CreatePresetFile(const std::string& path, std::unique_ptr<TStream>& out);

// Reads the header chunk: 9 short, 16 another tag, 17 another size; body receives the 24 bytes
// after tag and size.
int ReadSetHeader(TStream& s, uint32_t tag, uint8_t body[kSetHeaderSize]);
int WriteSetHeader(TStream& s, uint32_t tag, const std::vector<uint8_t>& body);

// The item chunks after a header: while `expected` items remain and bytes remain, a chunk head
// (9 when the file ends inside it; 10 when its size reaches past the end) and then, for chunks of
// `tag`, readItem with the stream just after the head. readItem returns a code and adds to
// `following` the bytes of the chunks it read after the item's own (image or nib chunks). Each
// chunk is left at its end plus those bytes, so an item that fails costs only itself and chunks
// of other tags are passed over. `read` counts the items that succeeded; the result is the loop's
// own code (0, 9 or 10).
using PresetItemReader = std::function<int(const SChunkHeader& head, int64_t& following)>;
int ReadSetChunks(TStream& s, uint32_t tag, int expected, const PresetItemReader& readItem, int& read);

// Writing a whole set: 37 for no items (no file is made), 20 for more than the 16-bit count
// holds, 5 when the file cannot be created; then the header and each item (writeItem gets the
// item's number, 0..count-1); the first failing item ends the write with its code, keeping the
// items before it. On success the file becomes the manager's last path, the manager is no longer
// modified, and the result is 0.
int SavePresetSet(const std::string& path, CPresetMngrBase& mngr, int count, uint32_t headerTag,
                  const std::vector<uint8_t>& header, const std::function<int(TStream&, int)>& writeItem);

// The part of loading a set that every format shares, after its header was read and checked:
// count 0 gives 37; unless appending the manager is emptied (reset); the items are read
// (ReadSetChunks); none read gives 37. Otherwise, unless appending, select picks the current item
// and the file becomes the last path; loaded (when given) runs in both cases; the manager is
// modified exactly when appending, and the count warning names the set when items were missing.
// The result is the item loop's code.
struct SPresetSetLoad {
    uint32_t itemTag = 0;
    int count = 0;
    TResString setName = rsCount;
    std::function<void()> reset;
    PresetItemReader readItem;
    std::function<void()> select;
    std::function<void()> loaded;
};
int LoadPresetSetItems(TStream& s, const std::string& path, bool append, CPresetMngrBase& mngr,
                       const SPresetSetLoad& how);

// The header of the nib and brush sets: version, a zero word, count and current index.
struct SSetHeaderV1 {
    uint16_t version = 0;
    int count = 0;
    int curIndex = -1;
};
SSetHeaderV1 DecodeSetHeaderV1(const uint8_t body[kSetHeaderSize]);
std::vector<uint8_t> EncodeSetHeaderV1(uint16_t version, int count, int curIndex);

// A name as an item record stores it: UTF-16LE without terminator, at most 65532 bytes (the
// length field is 16-bit), and the zeros up to a multiple of 4.
struct SPresetName {
    std::vector<uint8_t> bytes;  // name and padding
    uint16_t length = 0;         // name bytes without padding
};
SPresetName EncodePresetName(const std::string& utf8);
// n name bytes at the position: UTF-16LE (wide) or CP932; 9 on a short read.
int ReadPresetName(TStream& s, uint32_t n, bool wide, std::string& out);
