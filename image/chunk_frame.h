// Framing shared by every chunk file of the program (documents, event files, preset sets): a
// four-character tag and a 32-bit size, little-endian, followed by the payload. Also the result
// codes their readers and writers share (they first served the document file, hence the names),
// and the cut-back wrapper that keeps a failed item from leaving a partial chunk in a file.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "image/streams.h"
#include "platform/sablewick_compress.h"

// Result codes of the chunk file readers and writers (0 is success).
enum : int {
    kKviOk = 0,
    kKviNoMemory = 1,
    kKviStrayPart = 2,
    kKviException = 3,
    kKviFileMissing = 4,
    kKviCannotCreate = 5,
    kKviCannotOpen = 6,
    kKviShortWrite = 8,
    kKviShortRead = 9,
    kKviSeekFailed = 10,
    kKviBeyondEnd = 11,
    kKviVersion = 12,
    kKviTooLarge = 13,
    kKviWrongKind = 14,
    kKviWrongFormat = 15,
    kKviWrongTag = 16,
    kKviWrongSize = 17,
    kKviThumbnailSkipped = 19,
    kKviBadContent = 20,
    // layers and their blocks
    kKviLayerCreate = 21,
    kKviLayerBlockSize = 22,
    kKviLayerRunEmpty = 23,
    kKviLayerRunType = 24,
    kKviLayerLengths = 25,
    kKviLayerBlockPos = 26,
    // masks and their blocks
    kKviNoMaskMngr = 28,
    kKviMaskCreate = 29,
    kKviMaskBlockSize = 30,
    kKviMaskRunEmpty = 31,
    kKviMaskRunType = 32,
    kKviMaskLengths = 33,
    kKviMaskBlockPos = 34,
    kKviMaskInsert = 35,
    kKviBadEventBlock = 39,
    // rulers
    kKviNoRulerMngr = 67,
    kKviRulerCount = 68,
    kKviRulerCreate = 69,
    kKviRulerInsert = 70,
    kKviRulerKind = 71,
};

// A tag as the little-endian word of its four characters in file order.
constexpr uint32_t ChunkTag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
std::string ChunkTagText(uint32_t tag);

inline constexpr int64_t kChunkHeaderBytes = 8;

struct SChunkHeader {
    uint32_t tag = 0;
    uint32_t size = 0;  // unsigned: a chunk can only reach forward
};

// 0, or 9 on a short read.
int ReadChunkHeader(TStream& s, SChunkHeader& h);
int WriteChunkHeader(TStream& s, uint32_t tag, uint32_t size);
// 0 when the tag matches, else 16.
int CheckChunkTag(const SChunkHeader& h, uint32_t tag);
// 16 for another tag, else 17 for another size, else 0.
int CheckChunkHeader(const SChunkHeader& h, uint32_t tag, uint32_t size);

// Zero bytes up to the next multiple of 4 of the stream position; false on a short write.
bool PadToFour(TStream& s);
// Moves to pos when it lies inside the stream: 0, 11 beyond the end, 10 when the seek fails.
int SkipTo(TStream& s, int64_t pos);

// Runs one read or write step of a chunk file; out of memory and any other exception become the
// file's error codes instead of crossing the reader's boundary.
template <class Step>
int RunChunkStep(Step&& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return kKviNoMemory;
    } catch (...) {
        return kKviException;
    }
}

// Runs one item writer: an exception becomes 3, a bad_alloc 1, and on any failure the stream is
// moved back to where the item began and cut there, so no partial chunk stays behind.
int WriteCutBack(TStream& s, const std::function<int()>& writer);

// The deflate level of the block and image chunks written from now on (any level reads alike).
void SetKviCompressLevel(sablewick::CompressLevel level);
sablewick::CompressLevel KviCompressLevel();
