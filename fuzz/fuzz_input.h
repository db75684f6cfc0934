// What every fuzz program shares: the readers under test take paths, as the program hands them
// files, so each input is written to a scratch file first; warnings are swallowed, since a
// damaged input is expected to raise them and nobody reads them.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/warning.h"

namespace fuzz {

namespace detail {

// The scratch files this process has named; kept for the life of the process, so never freed.
inline std::set<std::string>& ScratchFiles()
{
    static auto* files = new std::set<std::string>;
    return *files;
}

inline void RemoveScratchFiles()
{
    for (const std::string& f : ScratchFiles()) ::unlink(f.c_str());
}

}  // namespace detail

// A file of this process in memory-backed storage where there is some; named with ext so that
// readers that choose by extension see the kind under test. Memory-backed storage outlives the
// process: what was written there is removed when the process ends its run.
inline std::string ScratchPath(const std::string& ext)
{
    static const bool removedAtExit = [] { return std::atexit(detail::RemoveScratchFiles) == 0; }();
    (void)removedAtExit;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", ec)
                                          ? std::filesystem::path("/dev/shm")
                                          : std::filesystem::temp_directory_path();
    std::string path = (dir / ("kestrova_fuzz_" + std::to_string(::getpid()) + ext)).string();
    detail::ScratchFiles().insert(path);
    return path;
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A little-endian field of the input, for the checks that keep an input affordable.
inline int32_t LeI32(const uint8_t* b)
{
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// Once per process: warnings go nowhere.
inline void QuietWarnings()
{
    static const bool once = [] {
        SetWarningBox([](std::string_view) {});
        return true;
    }();
    (void)once;
}

}  // namespace fuzz
