// Reading a nib set file into the nib list, as opening a set does: any file gives a code, and the
// nibs that could be read.
#include "brush/nib_set_file.h"
#include "brush/pen_shape.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".psh");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CPenShapeMngr mngr;
    ReadNibSet(path, mngr, false);
    return 0;
}
