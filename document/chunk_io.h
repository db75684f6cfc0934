// The chunks of the native document file on the common chunk framing (image/chunk_frame.h): their
// tags, the title helpers, where a chunk with data outside its size ends, and the file version of
// the load in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "base/resource_strings.h"
#include "image/chunk_frame.h"
#include "image/image_chunk.h"
#include "image/streams.h"

inline constexpr uint32_t kTagKPIM = ChunkTag("KPIM");
inline constexpr uint32_t kTagKLYR = ChunkTag("KLYR");
inline constexpr uint32_t kTagKBIM = ChunkTag("KBIM");
inline constexpr uint32_t kTagKLTC = ChunkTag("KLTC");
inline constexpr uint32_t kTagKLCC = ChunkTag("KLCC");
inline constexpr uint32_t kTagKMSK = ChunkTag("KMSK");
inline constexpr uint32_t kTagKBMK = ChunkTag("KBMK");
inline constexpr uint32_t kTagKRLR = ChunkTag("KRLR");
inline constexpr uint32_t kTagKRLI = ChunkTag("KRLI");
inline constexpr uint32_t kTagKEVP = ChunkTag("KEVP");
inline constexpr uint32_t kTagKEVS = ChunkTag("KEVS");
inline constexpr uint32_t kTagKBEV = ChunkTag("KBEV");

// n bytes of text into out: ANSI (Latin-1 taken as the code page, up to the first zero byte) or
// UTF-16LE (up to the first zero character); 0, 1 when n is absurd, 9 on a short read.
int ReadAnsiText(TStream& s, uint32_t n, std::string& out);
int ReadWideText(TStream& s, uint32_t n, std::string& out);

// A title as stored after layer, mask and ruler headers: UTF-16LE, one zero byte, zeros up to a
// multiple of 4. byteLength is the UTF-16 byte count (the stored length field is it plus 1).
struct SStoredTitle {
    std::vector<uint8_t> bytes;  // padded
    uint32_t byteLength = 0;
};
SStoredTitle EncodeTitle(const std::string& utf8);
// Decodes a stored title of the given document file version (1 or lower ANSI, else UTF-16).
std::string DecodeTitle(const uint8_t* p, size_t n, int32_t fileVersion);

std::u16string Utf8ToUtf16(const std::string& s);

// Where the chunk that starts at `start` with header h really ends: start + 8 + size, plus the
// data that follows a ruler chunk or a character chunk outside its size (read from the chunk's
// own length field). Computed in 64 bits, so it always lies beyond start. 0 or 9 (the length
// field could not be read); the stream position is left anywhere.
int ChunkEnd(TStream& s, const SChunkHeader& h, int64_t start, int64_t& end);

class TProgressDlg;
// Reads one chunk through body; the progress window advances one step whatever the result.
int ReadChunkCounted(TProgressDlg* progress, const std::function<int()>& body);

// Writes one layer, mask or ruler (kind: the resource text naming it) inside the cut-back
// wrapper and advances the progress a step. An item that fails is cut from the file, reported
// with its title and code, and the first such code kept in firstError; the next item is written.
// A write that fails (a full disk, a size limit) instead ends the save: firstError becomes
// kKviShortWrite and false is returned, with no message of its own, since the whole save is
// thrown away and reported once by its caller.
bool WriteListedItem(TStream& s, TProgressDlg* progress, TResString kind, const std::string& title,
                     const std::function<int()>& write, int* firstError);

// The document file version of the load in progress (titles of version 1 or lower are ANSI).
int32_t DocumentFileVersion();
void SetDocumentFileVersion(int32_t v);
