// Opening a colour palette into the swatches: every input is read as each of the formats the
// extension may choose, since a file of one kind is easily given another's name.
#include "brush/swatch.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string paths[] = {fuzz::ScratchPath(".kpl"), fuzz::ScratchPath(".txt"), fuzz::ScratchPath(".aco")};
    for (const std::string& path : paths) {
        if (!fuzz::WriteInput(path, data, size)) return 0;
        TSwatchMngr swatches;
        swatches.Load(path, false);
    }
    return 0;
}
