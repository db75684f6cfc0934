// Reading a brush set file into the brush list, as opening a set does: any file gives a code, and
// the brushes that could be read.
#include "brush/brush_set_file.h"
#include "brush/pen_method.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".pmt");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CPenMethodMngr mngr;
    ReadBrushSet(path, mngr, false);
    return 0;
}
