// Opening a native document file into a new document, as the open command does, then composing
// it: whatever the file holds, the load ends with a document or an error code.
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".kvi");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    int chunkCode = 0;
    LoadPaperFile(path, *paper, &chunkCode);
    return 0;
}
