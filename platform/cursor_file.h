// The user's own cursor file (".cur", or the first frame of an animated ".ani"): its picture and
// hot spot. Every size and offset the file names is checked against the file before it is used,
// so a truncated or damaged file is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SCursorImage {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;  // B, G, R, A from the low byte, rows top-down, alpha straight
};

// False for a file that is not a whole cursor (or icon) file.
bool LoadCursorFile(const std::string& path, SCursorImage& out);
bool DecodeCursor(const uint8_t* data, size_t size, SCursorImage& out);

}  // namespace platform
