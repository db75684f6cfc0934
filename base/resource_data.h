#pragma once
// Binary resources built into the program (resources/ of the source tree, embedded at build time):
// looked up by their file name.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct SResourceData {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The resource of that file name (e.g. "mode_pencil.bmp"); empty when there is none.
SResourceData FindResourceData(std::string_view name);
