#include "image/block_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

// Every live block keeps the bytes written into it while others are taken and given back, in
// any order and from several threads at once: no two live blocks share memory.
TEST(BlockMemory, LiveBlocksNeverOverlap)
{
    const size_t inUseBefore = block_memory::BytesInUse();
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &faults] {
            std::mt19937 rng(uint32_t(t + 1));
            const size_t sizes[] = {16, 64, 256, 1024, 4096, 4, 65536};
            struct SLive {
                uint8_t* p;
                size_t bytes;
                uint8_t mark;
            };
            std::vector<SLive> live;
            for (int step = 0; step < 20000; ++step) {
                if (live.empty() || rng() % 3 != 0) {
                    const size_t bytes = sizes[rng() % 7];
                    uint8_t* p = nullptr;
                    size_t count = 1;
                    if (rng() % 8 == 0) {
                        count = 1 + rng() % 16;
                        p = block_memory::AllocateRun(bytes, count);
                    }
                    if (!p) {
                        count = 1;
                        p = block_memory::Allocate(bytes);
                    }
                    ASSERT_NE(p, nullptr);
                    for (size_t i = 0; i < count; ++i) {
                        uint8_t* b = p + i * bytes;
                        // Aligned to the size up to 4 KB, never below 16 (the tag bit of a block
                        // word needs an even address).
                        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % std::min<size_t>(std::max<size_t>(bytes, 16), 4096), 0u);
                        const uint8_t mark = uint8_t(rng());
                        std::memset(b, mark, bytes);
                        live.push_back({b, bytes, mark});
                    }
                } else {
                    // One block, or a batch of blocks of one size given back together.
                    const size_t bytes = live[rng() % live.size()].bytes;
                    const size_t batch = rng() % 4 == 0 ? 1 + rng() % 40 : 0;
                    std::vector<uint8_t*> many;
                    for (size_t n = 0; n < std::max<size_t>(batch, 1) && !live.empty(); ++n) {
                        const size_t k = rng() % live.size();
                        const SLive l = live[k];
                        if (batch && l.bytes != bytes) continue;
                        for (size_t i = 0; i < l.bytes; ++i)
                            if (l.p[i] != l.mark) {
                                ++faults[size_t(t)];
                                break;
                            }
                        if (batch) {
                            many.push_back(l.p);
                            if (rng() % 8 == 0) many.push_back(nullptr);
                        } else {
                            block_memory::Free(l.p, l.bytes);
                        }
                        live[k] = live.back();
                        live.pop_back();
                    }
                    block_memory::FreeMany(many.data(), many.size(), bytes);
                }
            }
            for (const SLive& l : live) {
                for (size_t i = 0; i < l.bytes; ++i)
                    if (l.p[i] != l.mark) {
                        ++faults[size_t(t)];
                        break;
                    }
                block_memory::Free(l.p, l.bytes);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(block_memory::BytesInUse(), inUseBefore);
}

TEST(BlockMemory, RunsAreContiguousAndFreedBlockByBlock)
{
    if (!block_memory::UsesSlabs()) GTEST_SKIP() << "blocks are single allocations in this build";
    const size_t heldBefore = block_memory::SlabBytesHeld();
    for (const bool together : {false, true}) {
        uint8_t* run = block_memory::AllocateRun(4096, 16);
        ASSERT_NE(run, nullptr);
        std::memset(run, 0x5A, 16 * 4096);
        // Given back in pieces, one by one or together, a block of the run is taken again as a
        // single block.
        std::map<uintptr_t, int> freed;
        std::vector<uint8_t*> pieces;
        for (int i = 0; i < 16; i += 2) {
            pieces.push_back(run + size_t(i) * 4096);
            freed[reinterpret_cast<uintptr_t>(pieces.back())] = i;
        }
        if (together) block_memory::FreeMany(pieces.data(), pieces.size(), 4096);
        else
            for (uint8_t* p : pieces) block_memory::Free(p, 4096);
        int reused = 0;
        std::vector<uint8_t*> again;
        for (int i = 0; i < 8; ++i) {
            again.push_back(block_memory::Allocate(4096));
            reused += freed.count(reinterpret_cast<uintptr_t>(again.back())) ? 1 : 0;
        }
        EXPECT_EQ(reused, 8) << together;
        for (uint8_t* p : again) block_memory::Free(p, 4096);
        for (int i = 1; i < 16; i += 2) block_memory::Free(run + size_t(i) * 4096, 4096);
    }
    // A run longer than a slab, or of a size the pool does not serve, is refused.
    EXPECT_EQ(block_memory::AllocateRun(65536, 64), nullptr);
    EXPECT_EQ(block_memory::AllocateRun(3000, 2), nullptr);
    EXPECT_EQ(block_memory::AllocateRun(4096, 0), nullptr);
    EXPECT_GE(block_memory::SlabBytesHeld(), heldBefore);
}

// Sizes the pool does not cut from slabs still get memory, from the general allocator.
TEST(BlockMemory, OtherSizesComeFromTheGeneralAllocator)
{
    for (size_t bytes : {size_t(3000), size_t(1) << 20, size_t(12)}) {
        uint8_t* p = block_memory::Allocate(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 1, bytes);
        block_memory::Free(p, bytes);
    }
}

}  // namespace
