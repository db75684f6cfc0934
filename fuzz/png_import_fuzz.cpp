// Opening a PNG file as a picture, as the open command does: a damaged file gives no image, quickly.
#include "document/image_import.h"
#include "fuzz/fuzz_input.h"
#include "image/tmtc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".png");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    int dpi = 0;
    LoadImageFile(path, &dpi);
    return 0;
}
