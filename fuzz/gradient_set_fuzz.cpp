// Reading a gradient set file into the gradient list, as opening a set does: any file gives a
// code, and the gradients that could be read.
#include "brush/grad_mngr.h"
#include "brush/gradient_set_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".kgs");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    // With the special gradient, as the gradient palette holds it.
    CGradMngr mngr(true);
    LoadGradientSet(path, mngr, false);
    return 0;
}
