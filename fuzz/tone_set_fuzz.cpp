// Reading a tone set file into the pattern list, as opening a set does: any file gives a code, and
// the patterns and tones that could be read.
#include "brush/tone_mngr.h"
#include "brush/tone_set_file.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".kts");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CToneMngr mngr;
    LoadToneSet(path, mngr, false);
    return 0;
}
