#include "platform/sablewick_compress.h"

#include <gtest/gtest.h>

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

}  // namespace
