// Image file codecs of the imaging layer: PNG and JPEG files decode into 32-bit pixels with the
// file's resolution, and 32-bit pixels encode back. Results are the small integer codes the
// program's readers use (0 success).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sablewick {

enum ImageResult : int {
    kImageOk = 0,
    kImageNoMemory = 1,
    kImageFileMissing = 4,
    kImageCannotCreate = 5,
    kImageCannotOpen = 6,
    kImageWriteFailed = 8,
    kImageTooLarge = 13,
    kImageWrongKind = 14,
    kImageBadContent = 20,
};

// What a decoder learns of a picture besides its pixels.
struct ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    bool hasAlpha = false;  // the file carried transparency (an alpha channel or tRNS)
    int32_t dpiX = 0;       // 0 when the file states no physical resolution
    int32_t dpiY = 0;
};

// Decoded pixels: sBGRA words (blue in the low byte), rows top-down, no padding.
struct DecodedImage : ImageInfo {
    std::vector<uint32_t> pixels;
};

// Largest image any decoder hands out; beyond it a file is refused as too large rather than
// exhausting memory.
inline constexpr int32_t kMaxDecodeEdge = 30000;
inline constexpr int64_t kMaxDecodePixels = int64_t(1) << 28;

int DecodePNG(const std::string& path, DecodedImage& out);
int DecodeJPEG(const std::string& path, DecodedImage& out);
int DecodePNGMemory(const uint8_t* data, size_t size, DecodedImage& out);
int DecodeJPEGMemory(const uint8_t* data, size_t size, DecodedImage& out);

// Where a decoder puts a picture: told its size once the header is read, then handed each row to
// fill, so that the picture is decoded straight into the caller's image and never held twice. A
// damaged file is refused as soon as the damage shows; rows filled before stay as they are.
class IDecodeTarget {
public:
    virtual ~IDecodeTarget() = default;
    // False when a picture of w x h cannot be had (the decode then fails with kImageNoMemory).
    virtual bool allocate(int32_t w, int32_t h) = 0;
    // What the PNG decoder calls in place of allocate: the picture's size with what the header
    // told of it besides (resolution, transparency).
    virtual bool begin(const ImageInfo& info) { return allocate(info.width, info.height); }
    // Row y (0 the top) of the allocated picture: its sBGRA words.
    virtual uint32_t* row(int32_t y) = 0;
    // Rows 0 .. end-1 are final: the decoder writes them no more, and asks for them no more. The
    // PNG decoder tells this as it goes (an interlaced file only at its end), so that a target may
    // pass rows on and reuse their memory; a decoder that never tells hands every row once.
    virtual void rowsDone(int32_t end) { (void)end; }
};

int DecodePNG(const std::string& path, IDecodeTarget& target, ImageInfo& info);
int DecodeJPEG(const std::string& path, IDecodeTarget& target, ImageInfo& info);
// The picture reduced in the decoder by 1/2, 1/4 or 1/8, as far as its longer side stays at least
// minSide (a thumbnail needs no more): the target gets the reduced picture, info the file's size.
int DecodeJPEGReduced(const std::string& path, int32_t minSide, IDecodeTarget& target, ImageInfo& info);

// Runs body(ctx, first, last) over tasks [0, count), each exactly once, in any order and on any
// threads, and returns when all are done. The encoders cut their work into tasks that depend
// only on the picture, so the file comes out the same bytes however the tasks are run.
using TaskRunner = void (*)(int32_t count, void (*body)(void* ctx, int32_t first, int32_t last), void* ctx);

struct PngOptions {
    bool withAlpha = false;  // write RGBA, else RGB
    int32_t dpi = 0;         // written as pHYs when positive
    TaskRunner runTasks = nullptr;  // nullptr: everything on the calling thread
};

// Where an encoder reads a picture from: row y (0 the top) as sBGRA words. Called from the
// threads of the task runner, for any row, any number of times.
class IEncodeSource {
public:
    virtual ~IEncodeSource() = default;
    virtual const uint32_t* row(int32_t y) const = 0;
};

struct JpegOptions {
    int quality = 90;          // 0..100
    bool progressive = false;
    bool grayscale = false;
    int smoothing = 0;         // 0..100
    int32_t dpi = 0;           // JFIF density when positive
};

// pixels: sBGRA words, `stride` pixels per row, rows top-down.
int EncodePNG(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
              const PngOptions& options);
int EncodePNG(const std::string& path, const IEncodeSource& source, int32_t width, int32_t height,
              const PngOptions& options);
int EncodeJPEG(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
               const JpegOptions& options);
// The same JPEG into out. stride may be negative: rows then run from pixels upward in memory,
// as a bottom-up bitmap's do when pixels points at its last stored row.
int EncodeJPEGMemory(std::vector<uint8_t>& out, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                     const JpegOptions& options);

}  // namespace sablewick
