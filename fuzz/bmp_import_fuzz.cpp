// Opening a BMP file as a picture, as the open command does: a damaged file gives no image, quickly.
#include <cstdlib>

#include "document/image_import.h"
#include "fuzz/fuzz_input.h"
#include "image/tmtc.h"

namespace {

// Run-length files name their size in a few bytes; a picture of up to this many pixels keeps
// each input fast enough for the fuzzer to move on. Larger ones cost a user time in proportion,
// not coverage.
constexpr int64_t kLargestPicturePixels = 1024 * 1024;

int64_t LeI32(const uint8_t* b) { return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    // The 40-byte and larger headers' width and height.
    if (size >= 26 && data[14] != 12 && std::abs(LeI32(data + 18) * LeI32(data + 22)) > kLargestPicturePixels) return 0;
    static const std::string path = fuzz::ScratchPath(".bmp");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    int dpi = 0;
    LoadImageFile(path, &dpi);
    return 0;
}
