#include "platform/sablewick_compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> MakeData(size_t n, uint32_t seed, bool compressible) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = compressible ? static_cast<uint8_t>((i / 7) & 0x3F) : static_cast<uint8_t>(rng());
  return v;
}

TEST(SablewickCompress, RoundTripsSizesAndContents) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{17}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    for (bool comp : {true, false}) {
      const auto src = MakeData(n, static_cast<uint32_t>(n), comp);
      std::vector<uint8_t> packed;
      const size_t len = sablewick::CompressToMemory(src.data(), src.size(), packed);
      ASSERT_GT(len, 0u) << n;
      ASSERT_EQ(len, packed.size());
      std::vector<uint8_t> out(n + 1, 0xEE);
      size_t outLen = 99;
      ASSERT_EQ(sablewick::Decompress(packed.data(), packed.size(), out.data(), out.size(), &outLen),
                sablewick::CompressResult::Ok);
      ASSERT_EQ(outLen, n);
      out.resize(n);
      EXPECT_EQ(out, src);
    }
  }
}

// Packed into memory a stretch at a time, a stream is byte for byte what one call into room for
// the whole bound gives, at every level, for data that packs well, badly or not at all.
TEST(SablewickCompress, MemoryStreamEqualsOneCall) {
  std::mt19937 rng(8);
  for (size_t n : {size_t{0}, size_t{1}, size_t{300000}, (size_t{1} << 20) + 5}) {
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<uint8_t> src = MakeData(n, static_cast<uint32_t>(n + kind), kind == 0);
      if (kind == 2)
        for (size_t i = 0; i < n; ++i) src[i] = rng() % 16 == 0 ? static_cast<uint8_t>(rng()) : 0;
      for (auto level : {sablewick::CompressLevel::Fast, sablewick::CompressLevel::Default, sablewick::CompressLevel::Best}) {
        std::vector<uint8_t> whole(sablewick::CompressBound(n));
        size_t wholeLen = 0;
        ASSERT_EQ(sablewick::Compress(src.data(), n, whole.data(), whole.size(), &wholeLen, level), sablewick::CompressResult::Ok);
        whole.resize(wholeLen);
        std::vector<uint8_t> packed = {1, 2, 3};
        EXPECT_EQ(sablewick::CompressToMemory(src.data(), n, packed, level), wholeLen) << n << ", " << kind;
        EXPECT_TRUE(packed == whole) << n << ", " << kind << ", level " << int(level);
      }
    }
  }
}

TEST(SablewickCompress, BoundedOutputAndDamageAreReported) {
  const auto src = MakeData(5000, 3, false);
  std::vector<uint8_t> packed;
  ASSERT_GT(sablewick::CompressToMemory(src.data(), src.size(), packed), 0u);

  size_t outLen = 1;
  std::vector<uint8_t> small(4999);
  EXPECT_EQ(sablewick::Decompress(packed.data(), packed.size(), small.data(), small.size(), &outLen),
            sablewick::CompressResult::OutputFull);
  EXPECT_EQ(outLen, 0u);

  std::vector<uint8_t> tiny(10);
  EXPECT_EQ(sablewick::Compress(src.data(), src.size(), tiny.data(), tiny.size(), &outLen),
            sablewick::CompressResult::OutputFull);

  std::vector<uint8_t> out(src.size());
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, packed.size() / 2, packed.size() - 1}) {
    EXPECT_NE(sablewick::Decompress(packed.data(), cut, out.data(), out.size(), &outLen),
              sablewick::CompressResult::Ok)
        << cut;
  }
  auto withTail = packed;
  withTail.push_back(0);
  EXPECT_EQ(sablewick::Decompress(withTail.data(), withTail.size(), out.data(), out.size(), &outLen),
            sablewick::CompressResult::TrailingData);

  // Byte flips either fail or (rarely, inside stored data) still produce at most the capacity;
  // the checksum catches nearly all of them.
  int failures = 0;
  for (size_t i = 0; i < packed.size(); i += 37) {
    auto bad = packed;
    bad[i] ^= 0x5A;
    const auto rc = sablewick::Decompress(bad.data(), bad.size(), out.data(), out.size(), &outLen);
    if (rc != sablewick::CompressResult::Ok) ++failures;
    else EXPECT_LE(outLen, out.size());
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(sablewick::Decompress(nullptr, 5, out.data(), out.size(), &outLen),
            sablewick::CompressResult::BadArgument);
}

// The sum taken 32 bytes a step against zlib's own, over lengths around the step and the stretch
// between reductions, with bytes of 255 (the largest sums) and random ones.
TEST(SablewickCompress, AdlerSumEqualsZlibs) {
  std::mt19937 rng(4);
  std::vector<size_t> lengths;
  for (size_t n = 0; n < 100; ++n) lengths.push_back(n);
  for (size_t n : {size_t{5520}, size_t{5551}, size_t{5552}, size_t{5553}, size_t{5584}, size_t{11104}, size_t{65536},
                   size_t{1000003}})
    lengths.push_back(n);
  for (size_t n : lengths) {
    for (int kind = 0; kind < 2; ++kind) {
      std::vector<uint8_t> v(n + 1);
      for (uint8_t& b : v) b = kind == 0 ? 255 : uint8_t(rng());
      // Also from an odd address: the loads need no alignment.
      for (size_t off : {size_t{0}, size_t{1}}) {
        if (off > v.size() - n) continue;
        const uint32_t want = uint32_t(adler32(adler32(0, nullptr, 0), v.data() + off, uInt(n)));
        ASSERT_EQ(sablewick::Adler32(v.data() + off, n), want) << n << " kind " << kind << " offset " << off;
      }
    }
  }
}

// Whatever the bytes, inflation succeeds exactly when zlib's own one-shot inflation does, with
// the same bytes: streams of other windows and levels, a preset dictionary's flag, another
// method, a damaged sum, bytes after the end, truncation and random damage.
TEST(SablewickCompress, InflationAgreesWithZlibOnAnyInput) {
  std::mt19937 rng(21);
  std::vector<std::vector<uint8_t>> streams;
  const auto data = MakeData(20000, 9, true);
  for (int windowBits : {8, 9, 12, 15}) {
    for (int level : {0, 1, 6, 9}) {
      z_stream zs{};
      ASSERT_EQ(deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
      std::vector<uint8_t> out(deflateBound(&zs, uLong(data.size())));
      zs.next_in = const_cast<Bytef*>(data.data());
      zs.avail_in = uInt(data.size());
      zs.next_out = out.data();
      zs.avail_out = uInt(out.size());
      ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
      out.resize(zs.total_out);
      deflateEnd(&zs);
      streams.push_back(out);
    }
  }
  const std::vector<uint8_t> good = streams.back();
  auto variant = [&](auto change) {
    auto v = good;
    change(v);
    streams.push_back(v);
  };
  variant([](auto& v) {  // a preset dictionary
    v[1] = uint8_t((v[1] & 0xC0) | 0x20);
    v[1] = uint8_t(v[1] | (31 - ((v[0] << 8 | v[1]) % 31)) % 31);
  });
  variant([](auto& v) { v[0] = 0x88; v[1] = uint8_t(31 - (0x88 << 8) % 31); });  // a 64 KB window
  variant([](auto& v) { v[0] = 0x77; v[1] = uint8_t(31 - (0x77 << 8) % 31); });  // method 7
  variant([](auto& v) { v.back() ^= 1; });
  variant([](auto& v) { v.push_back(0); });
  variant([](auto& v) { v.pop_back(); });
  for (int i = 0; i < 300; ++i) {
    variant([&](auto& v) {
      for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k) v[rng() % v.size()] ^= uint8_t(1u << (rng() % 8));
    });
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    const auto& s = streams[i];
    for (size_t cap : {data.size(), data.size() + 7, data.size() - 1}) {
      std::vector<uint8_t> want(cap, 0xEE), got(cap, 0xEE);
      uLongf wantLen = uLongf(cap);
      uLong used = uLong(s.size());
      const bool zlibOk = uncompress2(want.data(), &wantLen, s.data(), &used) == Z_OK && used == s.size();
      size_t gotLen = 0;
      const bool ok = sablewick::Decompress(s.data(), s.size(), got.data(), cap, &gotLen) == sablewick::CompressResult::Ok;
      ASSERT_EQ(ok, zlibOk) << "stream " << i << " capacity " << cap;
      if (ok) {
        ASSERT_EQ(gotLen, size_t(wantLen));
        ASSERT_EQ(got, want);
      }
    }
  }
}

}  // namespace
