// Opening a layered PSD file into a new document, as the open command does: whatever the file
// holds, the load ends with a document or an error code.
#include "document/paper.h"
#include "document/psd_file.h"
#include "fuzz/fuzz_input.h"

namespace {

// A document of up to this many pixels keeps each input fast enough for the fuzzer to move on.
// Larger ones are allowed to a user and cost time in proportion, not coverage.
constexpr uint64_t kLargestPaperPixels = 1024 * 1024;

uint64_t BeU32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    // The header's height and width.
    if (size >= 22 && BeU32(data + 14) * BeU32(data + 18) > kLargestPaperPixels) return 0;
    static const std::string path = fuzz::ScratchPath(".psd");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    LoadPsdFile(path, *paper);
    return 0;
}
