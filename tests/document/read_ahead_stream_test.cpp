#include "document/read_ahead_stream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A stream that counts how often it is asked, over a memory stream.
class CCountingStream final : public TStream {
public:
    explicit CCountingStream(const std::vector<uint8_t>& bytes)
    {
        m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        m.SetPosition(0);
    }
    int64_t Read(void* b, int64_t n) override
    {
        ++reads;
        return m.Read(b, n);
    }
    int64_t Write(const void* b, int64_t n) override { return m.Write(b, n); }
    int64_t Seek(int64_t o, TSeekOrigin w) override { return m.Seek(o, w); }
    bool SetSize(int64_t n) override { return m.SetSize(n); }
    int64_t Size() override { return m.Size(); }
    int reads = 0;

private:
    TMemoryStream m;
};

// Random reads and seeks, small and large, across window edges, before the start and past the
// end, give what the plain stream gives: the same bytes, counts and positions.
TEST(ReadAheadStream, ReadsAndSeeksAsThePlainStream)
{
    std::mt19937 rng(8);
    std::vector<uint8_t> bytes(100000);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    TMemoryStream plain;
    plain.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    plain.SetPosition(0);
    CCountingStream inner(bytes);
    CReadAheadStream ahead(inner, 4096);
    EXPECT_EQ(ahead.Size(), plain.Size());
    for (int step = 0; step < 5000; ++step) {
        const int what = int(rng() % 8);
        if (what == 0) {
            const int64_t to = int64_t(rng() % 110000) - 5000;
            ASSERT_EQ(ahead.Seek(to, soBeginning), plain.Seek(to, soBeginning)) << step;
        } else if (what == 1) {
            const int64_t by = int64_t(rng() % 20000) - 10000;
            ASSERT_EQ(ahead.Seek(by, soCurrent), plain.Seek(by, soCurrent)) << step;
        } else if (what == 2) {
            const int64_t back = 100 - int64_t(rng() % 300);
            ASSERT_EQ(ahead.Seek(back, soEnd), plain.Seek(back, soEnd)) << step;
        } else {
            const int64_t n = what == 3 ? int64_t(rng() % 20000) : int64_t(rng() % 200);
            std::vector<uint8_t> a(size_t(n) + 1, 0xEE), p(size_t(n) + 1, 0xEE);
            ASSERT_EQ(ahead.Read(a.data(), n), plain.Read(p.data(), n)) << step;
            ASSERT_EQ(a, p) << step;
        }
        ASSERT_EQ(ahead.Position(), plain.Position()) << step;
        ASSERT_EQ(ahead.BytesLeft(), plain.BytesLeft()) << step;
    }
    // Reading the whole stream in small pieces asks the inner stream about once a window.
    CCountingStream fresh(bytes);
    CReadAheadStream sequential(fresh, 4096);
    std::vector<uint8_t> all(bytes.size());
    for (size_t at = 0; at < all.size(); at += 40)
        ASSERT_TRUE(sequential.ReadBuffer(all.data() + at, int64_t(std::min<size_t>(40, all.size() - at))));
    EXPECT_EQ(all, bytes);
    EXPECT_LE(fresh.reads, int(bytes.size() / 4096) + 2);
    EXPECT_EQ(sequential.Write(all.data(), 4), 0);
    EXPECT_FALSE(sequential.SetSize(10));
}

}  // namespace
