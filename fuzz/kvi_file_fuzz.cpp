// Opening a native document file into a new document, as the open command does, then composing
// it: whatever the file holds, the load ends with a document or an error code.
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "fuzz/fuzz_input.h"

namespace {

// A document of up to this many pixels keeps each input fast enough for the fuzzer to move on.
// Larger ones, up to the largest paper, are allowed to a user: the merged images and the working
// copy of the layer alone cost time in proportion, and no more coverage.
constexpr int64_t kLargestPaperPixels = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    if (size >= 16 && int64_t(fuzz::LeI32(data + 8)) * fuzz::LeI32(data + 12) > kLargestPaperPixels) return 0;
    static const std::string path = fuzz::ScratchPath(".kvi");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    int chunkCode = 0;
    LoadPaperFile(path, *paper, &chunkCode);
    return 0;
}
