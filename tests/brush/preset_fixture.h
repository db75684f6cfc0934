// Shared by the preset set tests: a fresh folder per test, whole-file bytes, a little-endian byte
// walker for checking layouts independently of the writers, and damaged-file sweeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/profile.h"
#include "base/warning.h"
#include "image/streams.h"

class PresetFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrova_preset_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ResetWarningLog();
        // The texts stay in the warning log for the tests to read; nothing is printed.
        SetWarningBox([](std::string_view) {});
        saved_ = AppProfile();
    }
    void TearDown() override
    {
        SetWarningBox(nullptr);
        AppProfile() = saved_;
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    CAppProfile saved_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b.at(at) | (b.at(at + 1) << 8)); }
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline std::string TagAt(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// The chunks of a file in order: tag and offset, walking by each chunk's own size (what an
// independent reader sees, without knowing which chunks follow others outside their size).
struct SChunkAt {
    std::string tag;
    size_t at;
    uint32_t size;
};
inline std::vector<SChunkAt> WalkChunks(const std::vector<uint8_t>& b)
{
    std::vector<SChunkAt> out;
    for (size_t at = 0; at + 8 <= b.size();) {
        out.push_back({TagAt(b, at), at, Le32(b, at + 4)});
        at += 8 + Le32(b, at + 4);
    }
    return out;
}

// Loads every truncation of a good file and every single-byte corruption (each byte inverted,
// and set to 0x00 and 0x80 in the first 160 bytes), then a run of random multi-byte damage, from
// memory; load must answer without crashing, and check (when given) sees the manager after each.
inline void SweepDamagedFile(const std::vector<uint8_t>& good, const std::function<int(TStream&)>& load,
                             const std::function<void()>& check = nullptr)
{
    auto run = [&](const std::vector<uint8_t>& bytes) {
        CFixedMemStream s(bytes.data(), int64_t(bytes.size()));
        load(s);
        if (check) check();
    };
    for (size_t n = 0; n < good.size(); ++n) run(std::vector<uint8_t>(good.begin(), good.begin() + n));
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0xFF;
        run(bad);
        if (i < 160) {
            for (uint8_t v : {uint8_t(0x00), uint8_t(0x80)}) {
                bad[i] = v;
                run(bad);
            }
        }
    }
    uint32_t seed = 12345;
    for (int k = 0; k < 300; ++k) {
        std::vector<uint8_t> bad = good;
        for (int j = 0; j < 4; ++j) {
            seed = seed * 134775813u + 1u;
            bad[(seed >> 8) % bad.size()] = uint8_t(seed >> 24);
        }
        run(bad);
    }
}
