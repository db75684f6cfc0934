#include "document/chunk_blocks.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/worker_pool.h"
#include "document/chunk_io.h"
#include "base/byte_fields.h"
#include "platform/sablewick_compress.h"

const SBlockChunkFormat kLayerBlockFormat{kTagKBIM, 32, kKviLayerBlockSize, kKviLayerRunEmpty,
                                          kKviLayerRunType, kKviLayerLengths, kKviLayerBlockPos};
const SBlockChunkFormat kMaskBlockFormat{kTagKBMK, 64, kKviMaskBlockSize, kKviMaskRunEmpty,
                                         kKviMaskRunType, kKviMaskLengths, kKviMaskBlockPos};

namespace {

constexpr uint32_t kBlockBytes = 4096;
// Runs handled together on the worker pool: at most 4 MB of pixels in flight.
constexpr int32_t kRunsPerBatch = 64;

void PutHeader(std::vector<uint8_t>& b, const SBlockChunkFormat& fmt, uint32_t size, uint32_t type,
               uint32_t count, uint32_t packed, uint32_t raw)
{
    EvWriter w(b);
    w.u32(fmt.tag);
    w.u32(size);
    w.u32(uint32_t(fmt.unit));
    w.u32(uint32_t(fmt.unit));
    w.u32(type);
    w.u32(count);
    w.u32(packed);
    w.u32(raw);
    w.zeros(8);
}

// The chunk of a committed run, header and compressed pixels, into out.
int PackCommittedRun(std::vector<uint8_t>& out, const CBlockImage& img, const SBlockChunkFormat& fmt, int32_t first,
                     int32_t count)
{
    std::vector<uint8_t> raw(size_t(count) * kBlockBytes);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(raw.data() + size_t(i) * kBlockBytes, img.blockMemory(first + i), kBlockBytes);
    std::vector<uint8_t> packed(sablewick::CompressBound(raw.size()));
    size_t packedLen = 0;
    const auto cr = sablewick::Compress(raw.data(), raw.size(), packed.data(), packed.size(), &packedLen,
                                          KviCompressLevel());
    if (cr == sablewick::CompressResult::OutOfMemory) return kKviNoMemory;
    if (cr != sablewick::CompressResult::Ok) return kKviException;
    const uint32_t pad = uint32_t((4 - (packedLen & 3)) & 3);
    std::vector<uint8_t>& b = out;
    b.clear();
    b.reserve(size_t(kBlockChunkHeaderBytes) + packedLen + pad);
    PutHeader(b, fmt, uint32_t(32 + packedLen + pad), kRunCommitted, uint32_t(count), uint32_t(packedLen),
              uint32_t(raw.size()));
    b.insert(b.end(), packed.begin(), packed.begin() + ptrdiff_t(packedLen));
    b.insert(b.end(), pad, 0);
    return kKviOk;
}

void PackSolidRun(std::vector<uint8_t>& b, const CBlockImage& img, const SBlockChunkFormat& fmt, int32_t first,
                  int32_t count)
{
    b.clear();
    b.reserve(size_t(kBlockChunkHeaderBytes) + size_t(count) * 4);
    PutHeader(b, fmt, uint32_t(32 + count * 4), kRunSolid, uint32_t(count), 0, uint32_t(count * 4));
    EvWriter w(b);
    for (int32_t i = 0; i < count; ++i) w.u32(img.blockColor(first + i));
}

void FillBlock(CBlockImage& img, int32_t idx, uint32_t value)
{
    uint8_t* mem = img.blockMemory(idx);
    if (img.PixelBytes() == 1) {
        std::memset(mem, int(value & 0xFF), kBlockBytes);
        return;
    }
    for (uint32_t i = 0; i < kBlockBytes; i += 4) {
        mem[i] = uint8_t(value);
        mem[i + 1] = uint8_t(value >> 8);
        mem[i + 2] = uint8_t(value >> 16);
        mem[i + 3] = uint8_t(value >> 24);
    }
}

// A committed run read from the file and waiting to be inflated into its blocks.
struct SPackedRun {
    int32_t first = 0;
    uint32_t count = 0;
    std::vector<uint8_t> packed;
    // Where the pixels go: the run's blocks themselves when they could be given one piece of
    // memory (direct), else a buffer of the run's own, copied into the blocks afterwards.
    uint8_t* direct = nullptr;
    std::vector<uint32_t> solidBefore;  // the blocks' values before a direct commit
    std::unique_ptr<uint8_t[]> raw;
    size_t rawCapacity = 0;
    std::vector<uint8_t*> blocks;  // the blocks of a buffered run, once committed
    int rc = kKviOk;
};

// One block chunk for the run starting at block `first`; covered receives how many blocks it
// covers. A solid run is set at once; a committed run's compressed bytes go to run (pending set)
// for InflateRun.
int ReadOneRun(TStream& s, CBlockImage& img, const SBlockChunkFormat& fmt, int32_t first, int32_t& covered,
               SPackedRun& run, bool& pending)
{
    covered = 0;
    pending = false;
    const int64_t start = s.Position();
    uint8_t hb[kBlockChunkHeaderBytes];
    if (!s.ReadBuffer(hb, kBlockChunkHeaderBytes)) return kKviShortRead;
    EvReader r(hb, sizeof hb);
    const uint32_t tag = r.u32();
    const uint32_t size = r.u32();
    const uint32_t bw = r.u32();
    const uint32_t bh = r.u32();
    const uint32_t type = r.u32();
    const uint32_t count = r.u32();
    const uint32_t packed = r.u32();
    const uint32_t raw = r.u32();
    if (tag != fmt.tag) return kKviWrongTag;
    if (bw != uint32_t(fmt.unit) || bh != uint32_t(fmt.unit)) return fmt.errUnit;
    if (size < 32) return fmt.errLengths;
    const uint64_t dataLen = uint64_t(size) - 32;
    const int64_t end = start + kChunkHeaderBytes + int64_t(size);
    if (type != kRunCommitted && type != kRunSolid) return fmt.errType;
    if (count == 0) return fmt.errEmpty;
    const uint64_t left = uint64_t(img.blockCount() - first);
    if (uint64_t(count) > left) return fmt.errPos;
    if (type == kRunCommitted) {
        if (uint64_t(raw) != uint64_t(count) * kBlockBytes) return fmt.errLengths;
        if (packed == 0 || packed > dataLen) return fmt.errLengths;
        if (int64_t(packed) > s.BytesLeft()) return kKviShortRead;
        try {
            run.packed.resize(packed);
        } catch (const std::bad_alloc&) {
            return kKviNoMemory;
        }
        if (!s.ReadBuffer(run.packed.data(), packed)) return kKviShortRead;
        const int rc = SkipTo(s, end);
        if (rc != kKviOk) return rc;
        run.first = first;
        run.count = count;
        pending = true;
        covered = int32_t(count);
        return kKviOk;
    }
    const uint64_t colBytes = uint64_t(count) * 4;
    if (colBytes > dataLen) return fmt.errLengths;
    if (int64_t(colBytes) > s.BytesLeft()) return kKviShortRead;
    std::vector<uint8_t> cols(colBytes);
    if (!s.ReadBuffer(cols.data(), int64_t(colBytes))) return kKviShortRead;
    const int rc = SkipTo(s, end);
    if (rc != kKviOk) return rc;
    EvReader cr(cols.data(), cols.size());
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t idx = first + int32_t(i);
        const uint32_t v = cr.u32();
        if (img.isCommitted(idx))
            FillBlock(img, idx, v);
        else
            img.setBlockColor(idx, img.PixelBytes() == 1 ? (v & 0xFF) : v);
        ++covered;
    }
    return kKviOk;
}

// Gives the run's blocks one piece of memory to be inflated into, on the reading thread; a run
// that cannot have it gets a buffer of its own instead (1 when there is none).
int PrepareRun(CBlockImage& img, SPackedRun& run)
{
    run.blocks.clear();
    run.rc = kKviOk;
    run.solidBefore.resize(run.count);
    for (uint32_t i = 0; i < run.count; ++i) run.solidBefore[i] = img.blockColor(run.first + int32_t(i));
    run.direct = img.commitRunForOverwrite(run.first, int32_t(run.count));
    if (run.direct) return kKviOk;
    const size_t raw = size_t(run.count) * kBlockBytes;
    if (run.rawCapacity < raw) {
        run.raw.reset(new (std::nothrow) uint8_t[raw]);  // kept between batches
        run.rawCapacity = run.raw ? raw : 0;
        if (!run.raw) return kKviNoMemory;
    }
    return kKviOk;
}

// Inflates a pending run into its blocks or its buffer; safe on any thread (it touches nothing
// shared), and where new block memory is first touched.
void InflateRun(SPackedRun& run, const SBlockChunkFormat& fmt)
{
    if (run.rc != kKviOk) return;
    const size_t raw = size_t(run.count) * kBlockBytes;
    uint8_t* out = run.direct ? run.direct : run.raw.get();
    size_t outLen = 0;
    const auto dr = sablewick::Decompress(run.packed.data(), run.packed.size(), out, raw, &outLen);
    if (dr == sablewick::CompressResult::OutOfMemory) run.rc = kKviNoMemory;
    else if (dr != sablewick::CompressResult::Ok || outLen != raw) run.rc = fmt.errLengths;
}

// A direct run that is not to be kept: its blocks read as they did before it.
void UndoDirectRun(CBlockImage& img, SPackedRun& run)
{
    if (!run.direct) return;
    for (uint32_t i = 0; i < run.count; ++i) {
        const int32_t idx = run.first + int32_t(i);
        img.decommitBlock(idx);
        img.setBlockColor(idx, run.solidBefore[i]);
    }
    run.direct = nullptr;
}

// Gives a buffered run's blocks memory, on the reading thread (allocation may warn); the pixels
// are copied in by CopyRun. The first failure is returned.
int CommitRun(CBlockImage& img, SPackedRun& run)
{
    run.blocks.assign(run.count, nullptr);
    for (uint32_t i = 0; i < run.count; ++i) {
        run.blocks[i] = img.commitBlockForOverwrite(run.first + int32_t(i));
        if (!run.blocks[i]) return kKviNoMemory;
    }
    return kKviOk;
}

// Copies a buffered run's pixels into its committed blocks; safe on any thread, and where the
// new memory is first touched.
void CopyRun(const SPackedRun& run)
{
    for (size_t i = 0; i < run.blocks.size() && run.blocks[i]; ++i)
        std::memcpy(run.blocks[i], run.raw.get() + i * kBlockBytes, kBlockBytes);
}

}  // namespace

bool StreamCanHoldRuns(TStream& s, int64_t blocks, int64_t before)
{
    return blocks * kMinRunBytesPerBlock <= s.BytesLeft() && (before + blocks) * kMinRunBytesPerBlock <= s.Size();
}

int WriteBlockRuns(TStream& s, const CBlockImage& img, const SBlockChunkFormat& fmt)
{
    if (img.BlockUnitSize() != fmt.unit || img.BlockBytes() != kBlockBytes) return fmt.errUnit;
    // Committed runs are compressed apart from each other, a batch of them at a time on the
    // worker pool, and written in block order: the file's bytes do not depend on the threads.
    struct SRun {
        int32_t first, count;
        bool committed;
    };
    std::vector<SRun> batch;
    std::vector<std::vector<uint8_t>> chunks(kRunsPerBatch);
    std::vector<int> codes(kRunsPerBatch);
    auto flush = [&]() -> int {
        worker_pool::ParallelFor(int32_t(batch.size()), [&](int32_t i) {
            const SRun& r = batch[size_t(i)];
            codes[size_t(i)] = r.committed ? PackCommittedRun(chunks[size_t(i)], img, fmt, r.first, r.count)
                                           : (PackSolidRun(chunks[size_t(i)], img, fmt, r.first, r.count), kKviOk);
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            if (codes[i] != kKviOk) return codes[i];
            if (!s.WriteBuffer(chunks[i].data(), int64_t(chunks[i].size()))) return kKviShortWrite;
        }
        batch.clear();
        return kKviOk;
    };
    const int32_t n = img.blockCount();
    int32_t runStart = 0;
    while (runStart < n) {
        const bool committed = img.isCommitted(runStart);
        int32_t len = 1;
        while (runStart + len < n && img.isCommitted(runStart + len) == committed &&
               (!committed || len < kMaxCommittedRun))
            ++len;
        batch.push_back({runStart, len, committed});
        if (int32_t(batch.size()) == kRunsPerBatch) {
            const int rc = flush();
            if (rc != kKviOk) return rc;
        }
        runStart += len;
    }
    return flush();
}

int ReadBlockRuns(TStream& s, CBlockImage& img, const SBlockChunkFormat& fmt)
{
    if (img.BlockUnitSize() != fmt.unit || img.BlockBytes() != kBlockBytes) return fmt.errUnit;
    // Chunks are read in file order; the committed runs' inflation, the bulk of the work, runs a
    // batch at a time on the worker pool, and their results are stored in block order, so the
    // first failure in the file is the one reported.
    std::vector<SPackedRun> batch(static_cast<size_t>(kRunsPerBatch));
    int32_t pending = 0;
    auto inflatePending = [&]() -> int {
        for (int32_t i = 0; i < pending; ++i) batch[size_t(i)].rc = PrepareRun(img, batch[size_t(i)]);
        worker_pool::ParallelFor(pending, [&](int32_t i) { InflateRun(batch[size_t(i)], fmt); });
        int32_t good = 0;
        int rc = kKviOk;
        for (; good < pending; ++good) {
            SPackedRun& run = batch[size_t(good)];
            rc = run.rc;
            if (rc == kKviOk && !run.direct) rc = CommitRun(img, run);
            if (rc != kKviOk) break;
        }
        // From the first failure on, the image keeps nothing of the batch: what was read
        // before it is all a failed layer shows.
        for (int32_t i = good; i < pending; ++i) UndoDirectRun(img, batch[size_t(i)]);
        // The blocks a failed run did commit get their pixels too: none is left undefined.
        const int32_t copy = good < pending ? good + 1 : good;
        worker_pool::ParallelFor(copy, [&](int32_t i) { CopyRun(batch[size_t(i)]); });
        pending = 0;
        return rc;
    };
    const int32_t total = img.blockCount();
    int32_t pos = 0;
    while (pos < total) {
        int32_t covered = 0;
        bool isPending = false;
        const int rc = ReadOneRun(s, img, fmt, pos, covered, batch[size_t(pending)], isPending);
        if (rc != kKviOk) {
            const int before = inflatePending();
            return before != kKviOk ? before : rc;
        }
        pos += covered;
        if (isPending && ++pending == kRunsPerBatch) {
            const int rb = inflatePending();
            if (rb != kKviOk) return rb;
        }
    }
    return inflatePending();
}
