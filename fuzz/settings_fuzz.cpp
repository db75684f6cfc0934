// Reading the settings profile from its file at start-up: any file gives a usable profile.
#include "base/profile.h"
#include "fuzz/fuzz_input.h"
#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    // A new name for every input: the store may keep what it read of a file it has seen.
    static unsigned serial = 0;
    const std::string path = fuzz::ScratchPath("_" + std::to_string(serial++ % 64) + ".ini");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    platform::SetRegistryFile(path);
    CAppProfile profile;
    LoadAppProfile(profile);
    return 0;
}
