// Framing shared by every chunk of the native document file: a four-character tag and a 32-bit
// size, little-endian, chunk starts on multiples of 4. Also the result codes of the document
// readers and writers, the title helpers, and the cut-back wrapper that keeps a failed item from
// leaving a partial chunk in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "image/streams.h"
#include "platform/sablewick_compress.h"

// Result codes of the document file readers and writers (0 is success).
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

inline constexpr uint32_t kTagKPIM = ChunkTag("KPIM");
inline constexpr uint32_t kTagKTNL = ChunkTag("KTNL");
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

// Zero bytes up to the next multiple of 4 of the stream position; false on a short write.
bool PadToFour(TStream& s);
// Moves to pos when it lies inside the stream: 0, 11 beyond the end, 10 when the seek fails.
int SkipTo(TStream& s, int64_t pos);

// Runs one read or write step of a document file; out of memory and any other exception
// become the file's error codes instead of crossing the reader's boundary.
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

class TProgressDlg;
// Reads one chunk through body; the progress window advances one step whatever the result.
int ReadChunkCounted(TProgressDlg* progress, const std::function<int()>& body);

// Runs one item writer: an exception becomes 3, a bad_alloc 1, and on any failure the stream is
// moved back to where the item began and cut there, so no partial chunk stays behind.
int WriteCutBack(TStream& s, const std::function<int()>& writer);

// The deflate level of the block and image chunks written from now on (any level reads alike).
void SetKviCompressLevel(sablewick::CompressLevel level);
sablewick::CompressLevel KviCompressLevel();

// The document file version of the load in progress (titles of version 1 or lower are ANSI).
int32_t DocumentFileVersion();
void SetDocumentFileVersion(int32_t v);
